// The editor of the built library as a VST 2.4 host on Linux reaches it (run under
// xvfb-run): through a symbolic link in a plug-in folder that points into the bundle,
// and as a lone copy of the library with no bundle around it. Either way the editor
// is 340 by 300 and shows its bitmaps: the bundle's files where it has them, the
// library's own copies for the rest.
#include "BundleLoader.h"
#include "X11Parent.h"

#include <cairo.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace TestHost;

namespace {

VstIntPtr hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

constexpr int kWidth = 340;
constexpr int kHeight = 300;

// The places of the editor's controls, which draw over the background.
bool underAControl(int x, int y)
{
    const int controls[][4] = {
        {138, 12, 206, 36},   // read-out
        {114, 162, 128, 176}, // zone light
        {80, 36, 262, 218},   // main knob
        {252, 216, 312, 276}, // resonance knob
        {26, 216, 86, 276},   // drive knob
    };
    for (const auto& c : controls)
        if (x >= c[0] && x < c[2] && y >= c[1] && y < c[3])
            return true;
    return false;
}

// 0xRRGGBB per pixel, row by row.
std::vector<uint32_t> pngPixels(const std::string& path)
{
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    std::vector<uint32_t> pixels;
    if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS &&
        cairo_image_surface_get_width(png) == kWidth && cairo_image_surface_get_height(png) == kHeight)
    {
        const unsigned char* data = cairo_image_surface_get_data(png);
        const int stride = cairo_image_surface_get_stride(png);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                uint32_t argb = 0;
                std::memcpy(&argb, data + y * stride + x * 4, 4);
                pixels.push_back(argb & 0xffffff);
            }
    }
    cairo_surface_destroy(png);
    return pixels;
}

// Whether the `size` by `size` square at (left, top) of `shown` is one of the `frames`
// pictures stacked in the PNG file `path`, drawn over the plain colour `rgb`.
bool showsAFrameOf(const std::vector<uint32_t>& shown, int left, int top, const std::string& path,
                   int size, int frames, uint32_t rgb)
{
    if (shown.size() != size_t(kWidth) * kHeight)
        return false;
    cairo_surface_t* picture = cairo_image_surface_create_from_png(path.c_str());
    cairo_surface_t* square = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(square);
    bool found = false;
    if (cairo_surface_status(picture) == CAIRO_STATUS_SUCCESS &&
        cairo_image_surface_get_width(picture) == size &&
        cairo_image_surface_get_height(picture) == size * frames)
        for (int frame = 0; frame < frames && !found; ++frame)
        {
            cairo_set_source_rgb(cr, (rgb >> 16) / 255., ((rgb >> 8) & 0xff) / 255.,
                                 (rgb & 0xff) / 255.);
            cairo_paint(cr);
            cairo_set_source_surface(cr, picture, 0, -frame * size);
            cairo_paint(cr);
            cairo_surface_flush(square);
            const unsigned char* data = cairo_image_surface_get_data(square);
            const int stride = cairo_image_surface_get_stride(square);
            found = true;
            for (int y = 0; y < size && found; ++y)
                for (int x = 0; x < size && found; ++x)
                {
                    uint32_t argb = 0;
                    std::memcpy(&argb, data + y * stride + x * 4, 4);
                    found = (argb & 0xffffff) == shown[(top + y) * kWidth + left + x];
                }
        }
    cairo_destroy(cr);
    cairo_surface_destroy(square);
    cairo_surface_destroy(picture);
    return found;
}

void writePlainPng(const std::string& path, uint32_t rgb)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, (rgb >> 16) / 255., ((rgb >> 8) & 0xff) / 255., (rgb & 0xff) / 255.);
    cairo_paint(cr);
    cairo_destroy(cr);
    EXPECT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
}

class Vst2InstallHost : public X11ParentTest
{
protected:
    Vst2InstallHost() : X11ParentTest(0, 0, kWidth, kHeight, false) {}
    void SetUp() override
    {
        X11ParentTest::SetUp();
        if (IsSkipped())
            return;
        char pattern[] = "/tmp/ferrovane-install-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
    }
    void TearDown() override
    {
        if (effect.effect)
            effect.dispatch(effEditClose);
        effect.close();
        // The library stays loaded (it is not made to be unloaded); its file may go.
        std::error_code ignored;
        if (!root.empty())
            fs::remove_all(root, ignored);
    }

    // Each case loads its own copy: the loader hands out a library it already has
    // for the same file, whatever path names it.
    std::string bundleWithLinkFromPluginFolder()
    {
        const fs::path contents = fs::path(root) / "Ferrovane.vst3" / "Contents";
        fs::create_directories(contents / "x86_64-linux");
        fs::create_directories(contents / "Resources");
        fs::copy_file(FERROVANE_LIBRARY, contents / "x86_64-linux" / "Ferrovane.so");
        fs::create_directories(fs::path(root) / "vst");
        const fs::path link = fs::path(root) / "vst" / "Ferrovane.so";
        fs::create_symlink(contents / "x86_64-linux" / "Ferrovane.so", link);
        return link.string();
    }
    std::string resources() const { return root + "/Ferrovane.vst3/Contents/Resources"; }

    // Loads the library, checks the size the host is told, opens the editor in the
    // parent window and returns what the editor's window shows, 0xRRGGBB per pixel.
    std::vector<uint32_t> openEditorThrough(const std::string& path)
    {
        EXPECT_TRUE(bundle.open(path.c_str()));
        if (!bundle.library)
            return {};
        EXPECT_TRUE(effect.create(bundle, hostCallback));
        if (!effect.effect)
            return {};
        EXPECT_TRUE(effect->flags & effFlagsHasEditor);
        effect.dispatch(effOpen);

        ERect* rect = nullptr;
        EXPECT_EQ(effect.dispatch(effEditGetRect, 0, 0, &rect), 1);
        EXPECT_NE(rect, nullptr);
        if (!rect)
            return {};
        EXPECT_EQ(rect->top, 0);
        EXPECT_EQ(rect->left, 0);
        EXPECT_EQ(rect->right, kWidth);
        EXPECT_EQ(rect->bottom, kHeight);

        EXPECT_EQ(effect.dispatch(effEditOpen, 0, 0, x11.handle()), 1);
        const std::vector<Window> children = x11.children();
        const Window editorWindow = children.size() == 1 ? children[0] : 0;
        EXPECT_NE(editorWindow, 0u) << "the editor opened no window in the parent";
        if (!editorWindow)
            return {};
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, editorWindow, &attributes);
        EXPECT_EQ(attributes.width, kWidth);
        EXPECT_EQ(attributes.height, kHeight);

        // The host idles the editor for a while: it reads its window's events and draws.
        for (int i = 0; i < 20; ++i)
        {
            effect.dispatch(effEditIdle);
            XSync(display, False);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const std::vector<unsigned long> shown = x11.pixels(editorWindow, kWidth, kHeight);
        EXPECT_FALSE(shown.empty()) << "the editor's window could not be read";
        return std::vector<uint32_t>(shown.begin(), shown.end());
    }

    // Pixels outside the controls that differ from `expected`.
    static int backgroundMismatches(const std::vector<uint32_t>& shown,
                                    const std::vector<uint32_t>& expected)
    {
        if (shown.size() != expected.size() || shown.empty())
            return -1;
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                wrong += !underAControl(x, y) && shown[y * kWidth + x] != expected[y * kWidth + x];
        return wrong;
    }

    std::string root;
    BundleLoader bundle;
    Vst2Effect effect; // closed before the library
};

// The bundle holds a background of its own and none of the other bitmaps: the
// background comes from the bundle, found through the link, and the knobs and the
// zone light from the copies inside the library, drawn over that background.
TEST_F(Vst2InstallHost, LinkFromAPluginFolderIntoTheBundle)
{
    const std::string link = bundleWithLinkFromPluginFolder();
    constexpr uint32_t kOwn = 0x6a1f38;
    writePlainPng(resources() + "/bmp00128.png", kOwn);
    const std::vector<uint32_t> shown = openEditorThrough(link);
    EXPECT_EQ(backgroundMismatches(shown, std::vector<uint32_t>(kWidth * kHeight, kOwn)), 0)
        << "not the bundle's background";
    const struct
    {
        const char* what;
        int left, top, size, frames;
        const char* file;
    } controls[] = {
        {"drive knob", 26, 216, 60, 201, "bmp00131.png"},
        {"resonance knob", 252, 216, 60, 201, "bmp00131.png"},
        {"zone light", 114, 162, 14, 2, "bmp00129.png"},
    };
    for (const auto& c : controls)
        EXPECT_TRUE(showsAFrameOf(shown, c.left, c.top,
                                  std::string(FERROVANE_RESOURCES) + "/" + c.file, c.size,
                                  c.frames, kOwn))
            << c.what << " does not show the library's " << c.file;
}

// The bundle's own files are found through the link: a plain background put there
// shows instead of the one the library carries.
TEST_F(Vst2InstallHost, LinkFindsTheBundlesOwnFiles)
{
    const std::string link = bundleWithLinkFromPluginFolder();
    writePlainPng(resources() + "/bmp00128.png", 0x2050a0);
    EXPECT_EQ(backgroundMismatches(openEditorThrough(link),
                                   std::vector<uint32_t>(kWidth * kHeight, 0x2050a0)),
              0);
}

TEST_F(Vst2InstallHost, LoneCopyInAnEmptyFolder)
{
    const fs::path lone = fs::path(root) / "Ferrovane.so";
    fs::copy_file(FERROVANE_LIBRARY, lone);
    const std::vector<uint32_t> background = pngPixels(FERROVANE_RESOURCES "/bmp00128.png");
    ASSERT_FALSE(background.empty());
    EXPECT_EQ(backgroundMismatches(openEditorThrough(lone.string()), background), 0);
}

} // namespace
