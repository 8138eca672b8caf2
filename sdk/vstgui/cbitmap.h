// Bitmaps loaded by resource number: from the bundle's resource folder, or from PNG
// bytes carried inside the library.
#pragma once

#include "cgeometry.h"
#include "vstguibase.h"

#include <cstddef>
#include <memory>
#include <string>

typedef struct _cairo_surface cairo_surface_t;

namespace VSTGUI {

class CDrawContext;

struct CResourceDescription
{
    explicit CResourceDescription(int32_t id) : id(id) {}
    int32_t id;
};

// Where bitmaps are looked for: `Contents/Resources` of the bundle that holds the
// loaded library (the real path, through any symbolic link), unless a directory has
// been set (tests point it at their own files).
std::string getResourceDirectory();
void setResourceDirectory(const std::string& directory);
// The file for a resource: "bmp%05d" plus the first of .png, .bmp, .jpg, .pict that
// exists; empty when there is none.
std::string findResourceFile(int32_t id);

// PNG bytes of a resource linked into the library; a bitmap with no file of its own
// is decoded from them.
struct CEmbeddedResource
{
    int32_t id;
    const unsigned char* data;
    size_t size;
};
// The table must outlive every bitmap; a library registers its own once, while it
// loads. Null or 0 clears it.
void setEmbeddedResources(const CEmbeddedResource* table, size_t count);

// A bitmap that is missing or cannot be decoded is empty: 0 by 0, and draws nothing.
// Only PNG files are decoded.
//
// The decoded pixels are shared: every bitmap of the same file (or the same embedded
// resource) uses one image, decoded when the first of them is made and released with
// the last. Bitmaps may be made and released on more than one thread (a lock guards
// the shared images); drawing only reads them.
class CBitmap : public CBaseObject
{
public:
    explicit CBitmap(const CResourceDescription& desc);
    ~CBitmap() override;

    CCoord getWidth() const { return width; }
    CCoord getHeight() const { return height; }
    const CResourceDescription& getResourceDescription() const { return resource; }

    // Draws the part of the bitmap that starts at `offset` into `dest`, clipped to it.
    void draw(CDrawContext* context, const CRect& dest, const CPoint& offset = CPoint(0, 0),
              float alpha = 1.f);

private:
    CResourceDescription resource;
    std::shared_ptr<cairo_surface_t> surface;
    CCoord width = 0;
    CCoord height = 0;
};

} // namespace VSTGUI
