// A line of text on a background colour or bitmap.
#pragma once

#include "ccolor.h"
#include "cdrawcontext.h"
#include "ccontrol.h"

#include <string>

namespace VSTGUI {

enum CTextLabelStyle : int32_t
{
    kNoFrame = 1 << 14, // no one-pixel frame in the frame colour around the text
};

// A label has no listener and the tag -1; it does not handle the mouse.
class CTextLabel : public CControl
{
public:
    CTextLabel(const CRect& size, UTF8StringPtr text = nullptr, CBitmap* background = nullptr,
               int32_t style = 0);
    ~CTextLabel() override;

    void draw(CDrawContext* context) override;

    void setText(UTF8StringPtr newText);
    const std::string& getText() const { return text; }
    void setFont(CFontRef newFont) { font = newFont ? newFont : gNormalFont; }
    CFontRef getFont() const { return font; }
    void setFontColor(const CColor& color) { fontColor = color; }
    CColor getFontColor() const { return fontColor; }
    void setBackColor(const CColor& color) { backColor = color; }
    CColor getBackColor() const { return backColor; }
    void setFrameColor(const CColor& color) { frameColor = color; }
    CColor getFrameColor() const { return frameColor; }
    void setHoriAlign(CHoriTxtAlign align) { horiAlign = align; }
    CHoriTxtAlign getHoriAlign() const { return horiAlign; }
    int32_t getStyle() const { return style; }

private:
    std::string text;
    CFontRef font = gNormalFont;
    CColor fontColor = kWhiteCColor;
    CColor backColor = kBlackCColor;
    CColor frameColor = kBlackCColor;
    CHoriTxtAlign horiAlign = kCenterText;
    int32_t style;
};

} // namespace VSTGUI
