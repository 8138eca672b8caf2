/*
 * Wraps a cairo context it does not own and keeps the drawing settings as plain fields: colours,
 * line width and style, draw mode and font. Those settings reach cairo only when a draw call runs,
 * so the setters never touch cairo. The constructor saves the cairo state and the destructor
 * restores it, so anything a draw call sets (source colour, antialias, line settings) does not
 * outlive this object. Lines and rectangle outlines share one stroke helper, and text is clipped
 * to its rectangle inside a nested save and restore.
 */
#include "cdrawcontext.h"

#include <cairo.h>

namespace VSTGUI {

namespace {
// The default font. gNormalFont points to it, and it is used whenever no font, or a null font, has
// been set.
const CFontDesc normalFont{"Arial", 12};

// CColor channels run from 0 to 255 while cairo takes 0 to 1, so each channel is divided by 255;
// for example, red 128 becomes about 0.502.
void setColor(cairo_t* cr, const CColor& c)
{
    cairo_set_source_rgba(cr, c.red / 255., c.green / 255., c.blue / 255., c.alpha / 255.);
}
} // namespace

const CFontDesc* const gNormalFont = &normalFont;

CDrawContext::CDrawContext(cairo_t* cr) : cr(cr)
{
    cairo_save(cr);
}

CDrawContext::~CDrawContext()
{
    cairo_restore(cr);
}

void CDrawContext::applyStroke()
{
    setColor(cr, frameColor);
    cairo_set_line_width(cr, lineWidth);
    // These tables are indexed directly by the CLineStyle enum values, so their order must match
    // kLineCapButt, Round, Square and kLineJoinMiter, Round, Bevel, all starting at 0.
    static const cairo_line_cap_t caps[] = {CAIRO_LINE_CAP_BUTT, CAIRO_LINE_CAP_ROUND,
                                            CAIRO_LINE_CAP_SQUARE};
    static const cairo_line_join_t joins[] = {CAIRO_LINE_JOIN_MITER, CAIRO_LINE_JOIN_ROUND,
                                              CAIRO_LINE_JOIN_BEVEL};
    cairo_set_line_cap(cr, caps[lineStyle.getLineCap()]);
    cairo_set_line_join(cr, joins[lineStyle.getLineJoin()]);
    // Clears any dash pattern, so every stroke is solid.
    cairo_set_dash(cr, nullptr, 0, 0);
    // The default draw mode, kAliasing, draws strokes without smoothing.
    cairo_set_antialias(cr, (drawMode & kAntiAliasing) ? CAIRO_ANTIALIAS_DEFAULT
                                                        : CAIRO_ANTIALIAS_NONE);
}

void CDrawContext::drawLine(const CPoint& start, const CPoint& end)
{
    applyStroke();
    cairo_new_path(cr);
    cairo_move_to(cr, start.x, start.y);
    cairo_line_to(cr, end.x, end.y);
    cairo_stroke(cr);
}

void CDrawContext::drawRect(const CRect& rect, CDrawStyle style)
{
    cairo_new_path(cr);
    cairo_rectangle(cr, rect.left, rect.top, rect.getWidth(), rect.getHeight());
    if (style != kDrawStroked)
    {
        setColor(cr, fillColor);
        // A fill ignores the draw mode and always turns antialiasing off, whatever was set before.
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        // fill_preserve keeps the path so that the stroke below outlines the same rectangle; a
        // plain fill consumes the path.
        if (style == kDrawFilledAndStroked)
            cairo_fill_preserve(cr);
        else
            cairo_fill(cr);
    }
    if (style != kDrawFilled)
    {
        applyStroke();
        cairo_stroke(cr);
    }
    cairo_new_path(cr);
}

void CDrawContext::drawString(const char* text, const CRect& rect, CHoriTxtAlign align)
{
    // Null text, empty text or an empty rectangle draws nothing, and no cairo state is touched.
    if (!text || !*text || rect.isEmpty())
        return;
    // The nested save lets the clip, font and antialias set here be undone at the end, so later
    // draws are not clipped to this text box.
    cairo_save(cr);
    cairo_rectangle(cr, rect.left, rect.top, rect.getWidth(), rect.getHeight());
    cairo_clip(cr);
    cairo_select_font_face(cr, font->name.c_str(), CAIRO_FONT_SLANT_NORMAL,
                           CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, font->size);
    // Without kAntiAliasing, text falls back to grey smoothing rather than none.
    cairo_set_antialias(cr, (drawMode & kAntiAliasing) ? CAIRO_ANTIALIAS_DEFAULT
                                                        : CAIRO_ANTIALIAS_GRAY);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text, &extents);
    cairo_font_extents_t fontExtents;
    cairo_font_extents(cr, &fontExtents);
    // Subtracting x_bearing puts the left edge of the ink, not the pen origin, at the rectangle's
    // edge. Centred example: left 10, width 100, text width 40, bearing 1 gives x = 10 + 30 − 1 =
    // 39.
    double x = rect.left - extents.x_bearing;
    if (align == kCenterText)
        x = rect.left + (rect.getWidth() - extents.width) / 2. - extents.x_bearing;
    else if (align == kRightText)
        x = rect.right - extents.width - extents.x_bearing;
    // Centres the font's ascent-plus-descent band vertically. Example: top 0, height 20, ascent
    // 10, descent 3 gives baseline y = 13.5, so the band runs from 3.5 to 16.5 inside 0–20.
    const double y = rect.top + (rect.getHeight() + fontExtents.ascent - fontExtents.descent) / 2.;
    setColor(cr, fontColor);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, text);
    cairo_restore(cr);
}

} // namespace VSTGUI
