// Draws the editor's three bitmaps with cairo:
//   bmp00128.png  background, 340 x 300
//   bmp00129.png  zone light, 14 x 14, unlit above, lit below
//   bmp00131.png  small knob, 201 frames of 60 x 60 stacked vertically
// Usage: drawbitmaps <output folder>. The committed PNGs were made with it
// (`cmake --build build --target bitmaps` writes them into resources/).
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

namespace {

constexpr double kPi = 3.14159265358979323846;
// The controls' places in the editor; the background draws their surroundings.
constexpr int kWidth = 340;
constexpr int kHeight = 300;
constexpr double kMainX = 171, kMainY = 127; // centre of the main knob (80,36)-(262,218)
constexpr int kSmall = 60;                     // one frame of the small knob
constexpr int kFrames = 201;
constexpr int kLed = 14;
// Knob angles: value 0 at the lower left, 1 at the lower right, clockwise.
constexpr double kStartAngle = 3 * kPi / 4;
constexpr double kRangeAngle = 3 * kPi / 2;

void rgb(cairo_t* cr, int r, int g, int b, double a = 1)
{
    cairo_set_source_rgba(cr, r / 255., g / 255., b / 255., a);
}

void text(cairo_t* cr, const char* s, double centreX, double baseline, double size, bool bold)
{
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s, &e);
    cairo_move_to(cr, centreX - e.width / 2 - e.x_bearing, baseline);
    cairo_show_text(cr, s);
}

bool save(cairo_surface_t* surface, const std::string& folder, const char* name)
{
    const std::string path = folder + "/" + name;
    if (cairo_surface_write_to_png(surface, path.c_str()) != CAIRO_STATUS_SUCCESS)
    {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// Ticks around a knob from value 0 to 1.
void ticks(cairo_t* cr, double cx, double cy, double inner, double outer, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const double a = kStartAngle + kRangeAngle * i / (count - 1);
        cairo_move_to(cr, cx + std::cos(a) * inner, cy + std::sin(a) * inner);
        cairo_line_to(cr, cx + std::cos(a) * outer, cy + std::sin(a) * outer);
    }
    cairo_stroke(cr);
}

void drawBackground(cairo_t* cr)
{
    cairo_pattern_t* panel = cairo_pattern_create_linear(0, 0, 0, kHeight);
    cairo_pattern_add_color_stop_rgb(panel, 0, 0.19, 0.21, 0.24);
    cairo_pattern_add_color_stop_rgb(panel, 1, 0.10, 0.11, 0.13);
    cairo_set_source(cr, panel);
    cairo_paint(cr);
    cairo_pattern_destroy(panel);

    rgb(cr, 255, 255, 255, 0.08);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, 0.5, 0.5, kWidth - 1, kHeight - 1);
    cairo_stroke(cr);

    // Name on the left; the vendor in the top right corner, where the invisible web
    // button lies.
    rgb(cr, 225, 230, 236);
    text(cr, "FERROVANE", 58, 28, 13, true);
    rgb(cr, 138, 165, 185);
    text(cr, "ostrevan", 289, 28, 11, false);

    // The read-out's window; the label draws its white text on it.
    rgb(cr, 12, 14, 16);
    cairo_rectangle(cr, 138, 12, 68, 24);
    cairo_fill(cr);
    rgb(cr, 255, 255, 255, 0.12);
    cairo_rectangle(cr, 138.5, 12.5, 67, 23);
    cairo_stroke(cr);

    // The main knob's body; the knob itself draws only its line on top.
    rgb(cr, 138, 165, 185, 0.6);
    cairo_set_line_width(cr, 2);
    ticks(cr, kMainX, kMainY, 86, 91, 21);
    cairo_pattern_t* body = cairo_pattern_create_radial(kMainX - 25, kMainY - 30, 10, kMainX, kMainY, 82);
    cairo_pattern_add_color_stop_rgb(body, 0, 0.33, 0.36, 0.40);
    cairo_pattern_add_color_stop_rgb(body, 1, 0.13, 0.14, 0.16);
    cairo_set_source(cr, body);
    cairo_arc(cr, kMainX, kMainY, 82, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(body);
    rgb(cr, 0, 0, 0, 0.5);
    cairo_set_line_width(cr, 2);
    cairo_arc(cr, kMainX, kMainY, 82, 0, 2 * kPi);
    cairo_stroke(cr);

    rgb(cr, 170, 180, 190);
    text(cr, "LP", 98, 232, 10, true);
    text(cr, "HP", 244, 232, 10, true);

    // Beds and names of the two small knobs.
    for (const auto& k : {std::make_pair(26 + kSmall / 2., "DRIVE"), std::make_pair(252 + kSmall / 2., "RESO")})
    {
        rgb(cr, 0, 0, 0, 0.35);
        cairo_arc(cr, k.first, 216 + kSmall / 2., kSmall / 2. + 2, 0, 2 * kPi);
        cairo_fill(cr);
        rgb(cr, 170, 180, 190);
        text(cr, k.second, k.first, 291, 10, true);
    }
}

void drawLed(cairo_t* cr, double top, bool lit)
{
    const double c = kLed / 2.;
    rgb(cr, 0, 0, 0, 0.6);
    cairo_arc(cr, c, top + c, c - 0.5, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_t* glass = cairo_pattern_create_radial(c - 2, top + c - 2, 0.5, c, top + c, c - 1.5);
    if (lit)
    {
        cairo_pattern_add_color_stop_rgb(glass, 0, 0.85, 0.93, 1.0);
        cairo_pattern_add_color_stop_rgb(glass, 1, 40 / 255., 131 / 255., 1.0);
    }
    else
    {
        cairo_pattern_add_color_stop_rgb(glass, 0, 0.30, 0.34, 0.40);
        cairo_pattern_add_color_stop_rgb(glass, 1, 0.12, 0.14, 0.17);
    }
    cairo_set_source(cr, glass);
    cairo_arc(cr, c, top + c, c - 1.5, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(glass);
}

void drawSmallKnob(cairo_t* cr, double top, double value)
{
    const double cx = kSmall / 2., cy = top + kSmall / 2.;
    // Value arc, then the body and its pointer.
    rgb(cr, 255, 255, 255, 0.12);
    cairo_set_line_width(cr, 3);
    cairo_arc(cr, cx, cy, 26, kStartAngle, kStartAngle + kRangeAngle);
    cairo_stroke(cr);
    const double angle = kStartAngle + kRangeAngle * value;
    if (value > 0)
    {
        rgb(cr, 40, 131, 255);
        cairo_arc(cr, cx, cy, 26, kStartAngle, angle);
        cairo_stroke(cr);
    }
    cairo_pattern_t* body = cairo_pattern_create_radial(cx - 6, cy - 8, 2, cx, cy, 21);
    cairo_pattern_add_color_stop_rgb(body, 0, 0.38, 0.41, 0.45);
    cairo_pattern_add_color_stop_rgb(body, 1, 0.15, 0.16, 0.18);
    cairo_set_source(cr, body);
    cairo_arc(cr, cx, cy, 21, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(body);
    rgb(cr, 230, 235, 240);
    cairo_set_line_width(cr, 3);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, cx + std::cos(angle) * 7, cy + std::sin(angle) * 7);
    cairo_line_to(cr, cx + std::cos(angle) * 18, cy + std::sin(angle) * 18);
    cairo_stroke(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = true;

    cairo_surface_t* background = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(background);
    drawBackground(cr);
    cairo_destroy(cr);
    ok = save(background, folder, "bmp00128.png") && ok;
    cairo_surface_destroy(background);

    cairo_surface_t* led = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kLed, 2 * kLed);
    cr = cairo_create(led);
    drawLed(cr, 0, false);
    drawLed(cr, kLed, true);
    cairo_destroy(cr);
    ok = save(led, folder, "bmp00129.png") && ok;
    cairo_surface_destroy(led);

    cairo_surface_t* strip = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSmall, kSmall * kFrames);
    cr = cairo_create(strip);
    for (int i = 0; i < kFrames; ++i)
    {
        cairo_save(cr);
        cairo_rectangle(cr, 0, i * kSmall, kSmall, kSmall);
        cairo_clip(cr);
        drawSmallKnob(cr, i * kSmall, i / (kFrames - 1.));
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    ok = save(strip, folder, "bmp00131.png") && ok;
    cairo_surface_destroy(strip);

    return ok ? 0 : 1;
}
