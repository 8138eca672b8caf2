#include "cbitmap.h"

#include "cdrawcontext.h"

#include <cairo.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>

namespace VSTGUI {

namespace {

std::string& resourceDirectoryOverride()
{
    static std::string directory;
    return directory;
}

// The library holding this code lies in Contents/<arch>/, its bitmaps in Contents/Resources/.
std::string bundleResourceDirectory()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&bundleResourceDirectory), &info) == 0 ||
        info.dli_fname == nullptr)
        return std::string();
    std::string path(info.dli_fname);
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return "../Resources";
    return path.substr(0, slash) + "/../Resources";
}

bool isRegularFile(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

std::string getResourceDirectory()
{
    if (!resourceDirectoryOverride().empty())
        return resourceDirectoryOverride();
    return bundleResourceDirectory();
}

void setResourceDirectory(const std::string& directory)
{
    resourceDirectoryOverride() = directory;
}

std::string findResourceFile(int32_t id)
{
    const std::string directory = getResourceDirectory();
    if (directory.empty())
        return std::string();
    char name[32];
    std::snprintf(name, sizeof(name), "/bmp%05d", static_cast<int>(id));
    for (const char* extension : {".png", ".bmp", ".jpg", ".pict"})
    {
        const std::string path = directory + name + extension;
        if (isRegularFile(path))
            return path;
    }
    return std::string();
}

CBitmap::CBitmap(const CResourceDescription& desc) : resource(desc)
{
    const std::string path = findResourceFile(desc.id);
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".png") != 0)
        return;
    cairo_surface_t* loaded = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(loaded) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(loaded);
        return;
    }
    surface = loaded;
    width = cairo_image_surface_get_width(surface);
    height = cairo_image_surface_get_height(surface);
}

CBitmap::~CBitmap()
{
    if (surface)
        cairo_surface_destroy(surface);
}

void CBitmap::draw(CDrawContext* context, const CRect& dest, const CPoint& offset, float alpha)
{
    if (!surface || !context || dest.isEmpty())
        return;
    cairo_t* cr = context->getCairo();
    cairo_save(cr);
    cairo_rectangle(cr, dest.left, dest.top, dest.getWidth(), dest.getHeight());
    cairo_clip(cr);
    cairo_set_source_surface(cr, surface, dest.left - offset.x, dest.top - offset.y);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

} // namespace VSTGUI
