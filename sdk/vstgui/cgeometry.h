// Points and rectangles in pixels; y grows downward.
#pragma once

#include "vstguibase.h"

#include <algorithm>

namespace VSTGUI {

// A point or a size in CCoord units; both uses store it in x and y.
struct CPoint
{
    CPoint(CCoord x = 0, CCoord y = 0) : x(x), y(y) {}

    bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const CPoint& o) const { return !(*this == o); }
    CPoint operator+(const CPoint& o) const { return CPoint(x + o.x, y + o.y); }
    CPoint operator-(const CPoint& o) const { return CPoint(x - o.x, y - o.y); }
    CPoint& offset(CCoord dx, CCoord dy)
    {
        x += dx;
        y += dy;
        return *this;
    }

    CCoord x;
    CCoord y;
};

// Stored as edges, not as origin and size, so width is right − left.
struct CRect
{
    CRect(CCoord left = 0, CCoord top = 0, CCoord right = 0, CCoord bottom = 0)
        : left(left), top(top), right(right), bottom(bottom)
    {
    }
    // The second point is a size: CRect(CPoint(10,20), CPoint(30,40)) spans left 10, top 20, right
    // 40, bottom 60.
    CRect(const CPoint& origin, const CPoint& size)
        : left(origin.x), top(origin.y), right(origin.x + size.x), bottom(origin.y + size.y)
    {
    }

    bool operator==(const CRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const CRect& o) const { return !(*this == o); }

    CCoord getWidth() const { return right - left; }
    CCoord getHeight() const { return bottom - top; }
    CPoint getTopLeft() const { return CPoint(left, top); }
    CPoint getCenter() const { return CPoint(left + getWidth() / 2., top + getHeight() / 2.); }
    // Zero or negative width or height counts as empty, so a default CRect is empty.
    bool isEmpty() const { return right <= left || bottom <= top; }

    CRect& setWidth(CCoord w)
    {
        right = left + w;
        return *this;
    }
    CRect& setHeight(CCoord h)
    {
        bottom = top + h;
        return *this;
    }
    CRect& offset(CCoord dx, CCoord dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
        return *this;
    }
    // Left and top edges inside, right and bottom edges outside.
    bool pointInside(const CPoint& p) const
    {
        // For (0,0,10,10), x = 0 is inside and x = 10 is outside.
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    bool rectOverlap(const CRect& o) const
    {
        // The comparisons are strict, so rectangles that only touch along an edge do not overlap.
        return right > o.left && left < o.right && bottom > o.top && top < o.bottom;
    }
    // Intersects with o. When nothing remains, right and bottom are pulled back to left and top,
    // so the result is empty rather than inverted. Example: (50,0,60,10) bound by (0,0,20,20)
    // gives left 50 and right 50, which is empty.
    CRect& bound(const CRect& o)
    {
        left = std::max(left, o.left);
        top = std::max(top, o.top);
        right = std::max(left, std::min(right, o.right));
        bottom = std::max(top, std::min(bottom, o.bottom));
        return *this;
    }
    // Takes the bounding box of both rectangles. An empty one is ignored, so uniting into a
    // default CRect simply copies o.
    CRect& unite(const CRect& o)
    {
        if (isEmpty())
            return *this = o;
        if (o.isEmpty())
            return *this;
        left = std::min(left, o.left);
        top = std::min(top, o.top);
        right = std::max(right, o.right);
        bottom = std::max(bottom, o.bottom);
        return *this;
    }

    CCoord left;
    CCoord top;
    CCoord right;
    CCoord bottom;
};

} // namespace VSTGUI
