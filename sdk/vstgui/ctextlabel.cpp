/*
 * Draws a text label in layers: a fill in the back colour unless that colour is fully transparent,
 * then an optional background bitmap, then the text, then a one-pixel frame unless kNoFrame is in
 * the style. setText marks the label dirty only when the text actually changes.
 */
#include "ctextlabel.h"

#include "cbitmap.h"

namespace VSTGUI {

CTextLabel::CTextLabel(const CRect& size, UTF8StringPtr txt, CBitmap* background, int32_t style)
    : CControl(size, nullptr, -1, background), style(style)
{
    setText(txt);
}

CTextLabel::~CTextLabel() = default;

void CTextLabel::setText(UTF8StringPtr newText)
{
    // Null text is stored as an empty string, which drawString then skips.
    const std::string next = newText ? newText : "";
    if (next != text)
    {
        text = next;
        setDirty(true);
    }
}

void CTextLabel::draw(CDrawContext* context)
{
    if (backColor.alpha != 0)
    {
        context->setFillColor(backColor);
        context->drawRect(size, kDrawFilled);
    }
    if (CBitmap* bitmap = getDrawBackground())
        bitmap->draw(context, size);
    context->setFont(font);
    context->setFontColor(fontColor);
    context->drawString(text.c_str(), size, horiAlign);
    if (!(style & kNoFrame))
    {
        context->setLineWidth(1);
        context->setFrameColor(frameColor);
        CRect r(size);
        // Insetting by half a pixel centres the 1-pixel stroke on the outermost row and column of
        // pixels, so the frame stays inside the view's clip.
        r.left += 0.5;
        r.top += 0.5;
        r.right -= 0.5;
        r.bottom -= 0.5;
        context->drawRect(r, kDrawStroked);
    }
    setDirty(false);
}

} // namespace VSTGUI
