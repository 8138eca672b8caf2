// Helpers for tests of the GUI kit: pixels of an offscreen frame, bitmap files made
// on the fly, and a recording editor interface.
#pragma once

#include "cbitmap.h"
#include "ccolor.h"
#include "cframe.h"
#include "vstguieditorinterface.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace GuiTestSupport {

// The colour of one pixel of an ARGB32 cairo image surface, un-premultiplied.
inline VSTGUI::CColor pixelAt(cairo_surface_t* surface, int x, int y)
{
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    uint32_t argb = 0;
    std::memcpy(&argb, data + y * stride + x * 4, 4);
    const unsigned a = argb >> 24;
    auto channel = [a](unsigned c) { return static_cast<uint8_t>(a ? (c * 255 + a / 2) / a : 0); };
    return VSTGUI::CColor(channel((argb >> 16) & 0xff), channel((argb >> 8) & 0xff),
                          channel(argb & 0xff), static_cast<uint8_t>(a));
}

inline VSTGUI::CColor framePixel(VSTGUI::CFrame& frame, int x, int y)
{
    return pixelAt(frame.getOffscreenSurface(), x, y);
}

// The PNG file of a picture of one colour, as bytes.
inline std::vector<unsigned char> pngBytes(int width, int height, const VSTGUI::CColor& c)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgba(cr, c.red / 255., c.green / 255., c.blue / 255., c.alpha / 255.);
    cairo_paint(cr);
    cairo_destroy(cr);
    std::vector<unsigned char> bytes;
    cairo_surface_write_to_png_stream(
        surface,
        [](void* out, const unsigned char* data, unsigned int length) {
            auto* v = static_cast<std::vector<unsigned char>*>(out);
            v->insert(v->end(), data, data + length);
            return CAIRO_STATUS_SUCCESS;
        },
        &bytes);
    cairo_surface_destroy(surface);
    return bytes;
}

// A temporary folder that the kit takes as its resource folder while it lives.
class ResourceFolder
{
public:
    ResourceFolder()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ferrovane-gui-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back(0);
        const char* made = ::mkdtemp(buffer.data());
        EXPECT_NE(made, nullptr);
        path = made ? made : "";
        VSTGUI::setResourceDirectory(path);
    }
    ~ResourceFolder()
    {
        VSTGUI::setResourceDirectory("");
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }

    std::string file(int id, const char* extension) const
    {
        char name[32];
        std::snprintf(name, sizeof(name), "/bmp%05d%s", id, extension);
        return path + name;
    }

    // A vertical strip of `colors.size()` frames of width × frameHeight, each one colour.
    void writeStrip(int id, int width, int frameHeight, const std::vector<VSTGUI::CColor>& colors)
    {
        const int height = frameHeight * static_cast<int>(colors.size());
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* cr = cairo_create(surface);
        for (size_t i = 0; i < colors.size(); ++i)
        {
            const auto& c = colors[i];
            cairo_set_source_rgba(cr, c.red / 255., c.green / 255., c.blue / 255., c.alpha / 255.);
            cairo_rectangle(cr, 0, static_cast<double>(i) * frameHeight, width, frameHeight);
            cairo_fill(cr);
        }
        cairo_destroy(cr);
        EXPECT_EQ(cairo_surface_write_to_png(surface, file(id, ".png").c_str()), CAIRO_STATUS_SUCCESS);
        cairo_surface_destroy(surface);
    }

    std::string path;
};

// Records the edit gestures that a frame passes to its editor.
struct RecordingEditorInterface : VSTGUI::VSTGUIEditorInterface
{
    void beginEdit(int32_t index) override { events.push_back("begin " + std::to_string(index)); }
    void endEdit(int32_t index) override { events.push_back("end " + std::to_string(index)); }
    std::vector<std::string> events;
};

} // namespace GuiTestSupport
