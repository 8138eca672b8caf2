// Drawing on a cairo context: colours, lines, rectangles, bitmaps and text.
#pragma once

#include "ccolor.h"
#include "cgeometry.h"

#include <string>

// Forward-declares cairo's context type, so this header does not need to include cairo.h.
typedef struct _cairo cairo_t;

namespace VSTGUI {

// A cap and join pair that the draw context reads when it strokes. The enum values index
// three-entry cairo tables in the .cpp, so any new value needs a matching table entry in the same
// position.
class CLineStyle
{
public:
    enum LineCap
    {
        kLineCapButt = 0,
        kLineCapRound,
        kLineCapSquare,
    };
    enum LineJoin
    {
        kLineJoinMiter = 0,
        kLineJoinRound,
        kLineJoinBevel,
    };

    CLineStyle(LineCap cap = kLineCapButt, LineJoin join = kLineJoinMiter)
        : cap(cap), join(join)
    {
    }
    LineCap getLineCap() const { return cap; }
    LineJoin getLineJoin() const { return join; }

private:
    LineCap cap;
    LineJoin join;
};

// Bit flags tested with &; only kAntiAliasing is read by the drawing code.
enum CDrawModeFlags : int32_t
{
    kAliasing = 0,
    kAntiAliasing = 1,
};

enum CHoriTxtAlign
{
    kLeftText = 0,
    kCenterText,
    kRightText,
};

// Chooses how drawRect paints: outline only, fill only, or fill and then outline along the same
// path.
enum CDrawStyle
{
    kDrawStroked = 0,
    kDrawFilled,
    kDrawFilledAndStroked,
};

struct CFontDesc
{
    std::string name;
    CCoord size;
};
using CFontRef = const CFontDesc*;

extern const CFontDesc* const gNormalFont; // "Arial", 12 points

// The context does not own the cairo context; the frame creates one per redraw.
class CDrawContext
{
public:
    explicit CDrawContext(cairo_t* cr);
    ~CDrawContext();

    void setFrameColor(const CColor& color) { frameColor = color; }
    const CColor& getFrameColor() const { return frameColor; }
    void setFillColor(const CColor& color) { fillColor = color; }
    const CColor& getFillColor() const { return fillColor; }
    void setFontColor(const CColor& color) { fontColor = color; }
    const CColor& getFontColor() const { return fontColor; }
    void setLineWidth(CCoord width) { lineWidth = width; }
    CCoord getLineWidth() const { return lineWidth; }
    void setLineStyle(const CLineStyle& style) { lineStyle = style; }
    const CLineStyle& getLineStyle() const { return lineStyle; }
    void setDrawMode(int32_t mode) { drawMode = mode; }
    int32_t getDrawMode() const { return drawMode; }
    // A null font falls back to gNormalFont, so drawString can use the font without checking it.
    void setFont(CFontRef newFont) { font = newFont ? newFont : gNormalFont; }
    CFontRef getFont() const { return font; }

    void drawLine(const CPoint& start, const CPoint& end);
    void drawRect(const CRect& rect, CDrawStyle style = kDrawStroked);
    void drawString(const char* text, const CRect& rect, CHoriTxtAlign align = kCenterText);

    // Gives callers the raw cairo context for drawing that this class does not offer. Settings
    // made on it last only until the destructor restores the state saved at construction.
    cairo_t* getCairo() const { return cr; }

private:
    void applyStroke();

    // Not owned. It must stay valid for this object's whole lifetime, because the destructor
    // restores its state.
    cairo_t* cr;
    // Defaults: black frame, white fill and text, a 1-pixel line with butt cap and miter join, and
    // no smoothing.
    CColor frameColor = kBlackCColor;
    CColor fillColor = kWhiteCColor;
    CColor fontColor = kWhiteCColor;
    CCoord lineWidth = 1;
    CLineStyle lineStyle;
    int32_t drawMode = kAliasing;
    CFontRef font = gNormalFont;
};

} // namespace VSTGUI
