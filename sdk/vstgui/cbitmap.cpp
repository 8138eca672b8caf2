/*
 * Loads bitmaps by resource number and draws them through cairo. A bitmap's constructor asks the
 * process-wide image cache for its id. The cache first looks for a file in the resource directory,
 * which is either the set override or the bundle's Resources folder found through the loaded
 * library's own path. When no file exists, it falls back to the registered embedded PNG table.
 * Each decoded surface is held by shared_ptr in the bitmaps and only by weak_ptr in the cache, so
 * one surface serves every bitmap of a source until the last of them goes.
 */
#include "cbitmap.h"

#include "cdrawcontext.h"

#include <cairo.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace VSTGUI {

namespace {

// Empty means no override is set, and getResourceDirectory then falls back to the bundle.
std::string& resourceDirectoryOverride()
{
    static std::string directory;
    return directory;
}

// The library holding this code lies in Contents/<arch>/, its bitmaps in
// Contents/Resources/. A host may reach the library through a symbolic link (a VST
// folder linked into the bundle); the bundle is where the real file lies.
std::string bundleResourceDirectory()
{
    // dladdr on this function's own address names the shared object that holds this code; on
    // failure the empty result makes findResourceFile find nothing.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&bundleResourceDirectory), &info) == 0 ||
        info.dli_fname == nullptr)
        return std::string();
    std::string path(info.dli_fname);
    // realpath resolves symbolic links; if it fails, the name dladdr gave is kept.
    if (char* real = ::realpath(info.dli_fname, nullptr))
    {
        path = real;
        std::free(real);
    }
    // For example, "/x/P.vst/Contents/x86_64-linux/P.so" gives
    // "/x/P.vst/Contents/x86_64-linux/../Resources"; a name with no slash gives a path relative to
    // the working directory.
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return "../Resources";
    return path.substr(0, slash) + "/../Resources";
}

bool isRegularFile(const std::string& path)
{
    struct stat st{};
    // stat follows links; a directory or a missing path answers false, so the next extension is
    // tried.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isPng(const std::string& path)
{
    // The check is case-sensitive, so "bmp00001.PNG" is not decoded.
    return path.size() >= 4 && path.compare(path.size() - 4, 4, ".png") == 0;
}

struct EmbeddedTable
{
    const CEmbeddedResource* entries = nullptr;
    size_t count = 0;
};

EmbeddedTable& embeddedTable()
{
    static EmbeddedTable table;
    return table;
}

const CEmbeddedResource* findEmbedded(int32_t id)
{
    const EmbeddedTable& table = embeddedTable();
    // Linear scan: the first entry with the id and non-null data wins, so an entry without data
    // lets a later duplicate be found.
    for (size_t i = 0; i < table.count; ++i)
        if (table.entries[i].id == id && table.entries[i].data)
            return &table.entries[i];
    return nullptr;
}

struct ByteReader
{
    const unsigned char* data;
    size_t left;
};

cairo_status_t readBytes(void* closure, unsigned char* out, unsigned int length)
{
    auto* reader = static_cast<ByteReader*>(closure);
    // cairo expects exactly `length` bytes; with 10 bytes left and 16 asked, this answers a read
    // error and decoding fails inside the buffer.
    if (length > reader->left)
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, reader->data, length);
    reader->data += length;
    reader->left -= length;
    return CAIRO_STATUS_SUCCESS;
}

using Image = std::shared_ptr<cairo_surface_t>;

// Null when the source cannot be decoded.
Image keep(cairo_surface_t* decoded)
{
    // cairo reports failure with an error surface rather than null, and that surface must still be
    // destroyed.
    if (cairo_surface_status(decoded) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(decoded);
        return nullptr;
    }
    return Image(decoded, &cairo_surface_destroy);
}

// The images that some bitmap still uses, by source: a file's path, or "#<id>" for
// an embedded resource. Only the first bitmap of a source decodes it; a source is
// decoded again once every bitmap of it has gone.
class ImageCache
{
public:
    static ImageCache& get()
    {
        static ImageCache cache;
        return cache;
    }

    Image find(int32_t id)
    {
        // A file takes precedence; the embedded table is consulted only when there is no file, so
        // a non-PNG file such as "bmp00012.bmp" yields null even if id 12 is embedded.
        const std::string path = findResourceFile(id);
        const CEmbeddedResource* embedded = path.empty() ? findEmbedded(id) : nullptr;
        if (path.empty() ? !embedded : !isPng(path))
            return nullptr;
        // Id 12 from the table is keyed "#12"; a file is keyed by its full path.
        const std::string key = path.empty() ? "#" + std::to_string(id) : path;

        std::lock_guard<std::mutex> hold(lock);
        // Expired entries are swept on each call, so keys of released images do not pile up.
        for (auto it = images.begin(); it != images.end();)
            it = it->second.expired() ? images.erase(it) : std::next(it);
        // operator[] inserts an empty weak_ptr when the key is absent, and locking that yields
        // null.
        if (Image image = images[key].lock())
            return image;
        Image image;
        // Decoding happens under the lock, so two threads making the first bitmap of one source
        // decode it once.
        if (embedded)
        {
            ByteReader reader{embedded->data, embedded->size};
            image = keep(cairo_image_surface_create_from_png_stream(&readBytes, &reader));
        }
        else
            image = keep(cairo_image_surface_create_from_png(path.c_str()));
        // On failure the placeholder from operator[] is erased, and a later bitmap tries decoding
        // again.
        if (image)
            images[key] = image;
        else
            images.erase(key);
        return image;
    }

private:
    std::mutex lock;
    std::map<std::string, std::weak_ptr<cairo_surface_t>> images;
};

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
    // Id 7 gives "/bmp00007"; ids wider than five digits are not cut, e.g. 123456 gives
    // "/bmp123456".
    std::snprintf(name, sizeof(name), "/bmp%05d", static_cast<int>(id));
    // The first regular file wins even when it is not a PNG, which the cache then rejects.
    for (const char* extension : {".png", ".bmp", ".jpg", ".pict"})
    {
        const std::string path = directory + name + extension;
        if (isRegularFile(path))
            return path;
    }
    return std::string();
}

void setEmbeddedResources(const CEmbeddedResource* table, size_t count)
{
    // Only the pointer is stored; a null table forces count 0, so findEmbedded never reads through
    // it.
    embeddedTable() = EmbeddedTable{table, table ? count : 0};
}

CBitmap::CBitmap(const CResourceDescription& desc)
    : resource(desc), surface(ImageCache::get().find(desc.id))
{
    // Without a surface, width and height stay 0.
    if (!surface)
        return;
    width = cairo_image_surface_get_width(surface.get());
    height = cairo_image_surface_get_height(surface.get());
}

CBitmap::~CBitmap() = default;

void CBitmap::draw(CDrawContext* context, const CRect& dest, const CPoint& offset, float alpha)
{
    if (!surface || !context || dest.isEmpty())
        return;
    cairo_t* cr = context->getCairo();
    cairo_save(cr);
    cairo_rectangle(cr, dest.left, dest.top, dest.getWidth(), dest.getHeight());
    cairo_clip(cr);
    // The offset point lands at dest's top-left: dest (10, 20) with offset (0, 30) puts the
    // surface origin at (10, -10), so its row 30 shows at y 20.
    cairo_set_source_surface(cr, surface.get(), dest.left - offset.x, dest.top - offset.y);
    cairo_paint_with_alpha(cr, alpha);
    // Restoring drops the clip, so later drawing on the context is not confined to dest.
    cairo_restore(cr);
}

} // namespace VSTGUI
