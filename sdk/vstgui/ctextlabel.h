// A line of text on a background colour or bitmap.
#pragma once

#include "ccolor.h"
#include "cdrawcontext.h"
#include "ccontrol.h"

#include <string>

namespace VSTGUI {

enum CTextLabelStyle : int32_t
{
    kShadowText = 1 << 2,
    k3DIn = 1 << 3,
    k3DOut = 1 << 4,
    kNoTextStyle = 1 << 11,
    kNoDrawStyle = 1 << 12,
    kNoFrame = 1 << 14,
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
    void setStyle(int32_t newStyle) { style = newStyle; }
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
