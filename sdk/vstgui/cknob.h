// Rotary knobs: `CKnob` draws a handle line at an angle for its value, `CAnimKnob`
// shows one frame of a vertical film strip.
#pragma once

#include "ccolor.h"
#include "ccontrol.h"

namespace VSTGUI {

class CKnob : public CControl
{
public:
    // The handle bitmap is held and sets the inset; the handle itself is drawn as a line.
    CKnob(const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background,
          CBitmap* handle, const CPoint& offset = CPoint(0, 0));
    ~CKnob() override;

    void draw(CDrawContext* context) override;
    // A line from the handle point to the centre in the handle colour.
    virtual void drawHandle(CDrawContext* context);

    // One wheel unit moves the normalised value by the wheel increment, a tenth of it
    // with the zoom modifier.
    bool onWheel(const CPoint& where, const float& distance, const CButtonState& buttons) override;
    // The arrows step like the wheel (up and right raise); other keys are not taken.
    int32_t onKeyDown(VstKeyCode& keyCode) override;

    // The handle point for the current value, in the knob's own coordinates.
    virtual void valueToPoint(CPoint& point) const;

    void setStartAngle(float val) { startAngle = val; }
    float getStartAngle() const { return startAngle; }
    void setRangeAngle(float val) { rangeAngle = val; }
    float getRangeAngle() const { return rangeAngle; }
    void setInsetValue(CCoord val) { inset = val; }
    CCoord getInsetValue() const { return inset; }
    void setZoomFactor(float val) { zoomFactor = val; }
    float getZoomFactor() const { return zoomFactor; }
    void setHandleColor(const CColor& color) { colorHandle = color; }
    CColor getHandleColor() const { return colorHandle; }
    CBitmap* getHandleBitmap() const { return handleBitmap; }
    const CPoint& getOffset() const { return offset; }

protected:
    // Moves the normalised value by `step` and, when that changed the value, redraws
    // and reports it inside one edit: a wheel step or an arrow key.
    void stepValue(float step);

    CPoint offset;
    CBitmap* handleBitmap;
    CColor colorHandle = kWhiteCColor;
    float startAngle;
    float rangeAngle;
    float zoomFactor = 1.5f;
    CCoord inset;
};

// The number of frames and the height of one frame of a film-strip control.
class IMultiBitmapControl
{
public:
    virtual ~IMultiBitmapControl() = default;
    virtual void setHeightOfOneImage(const CCoord& height) { heightOfOneImage = height; }
    virtual CCoord getHeightOfOneImage() const { return heightOfOneImage; }
    virtual void setNumSubPixmaps(int32_t count) { subPixmaps = count; }
    virtual int32_t getNumSubPixmaps() const { return subPixmaps; }

protected:
    CCoord heightOfOneImage = 0;
    int32_t subPixmaps = 0;
};

class CAnimKnob : public CKnob, public IMultiBitmapControl
{
public:
    CAnimKnob(const CRect& size, IControlListener* listener, int32_t tag, int32_t subPixmaps,
              CCoord heightOfOneImage, CBitmap* background, const CPoint& offset = CPoint(0, 0));
    ~CAnimKnob() override;

    // Frame floor(value × height × (frames − 1)), lowered to the top of its frame.
    void draw(CDrawContext* context) override;
    // Width of the strip, height of one frame.
    virtual bool sizeToFit();
};

} // namespace VSTGUI
