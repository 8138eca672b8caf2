// A view with a value in a range, a tag and a listener.
#pragma once

#include "cview.h"
#include "icontrollistener.h"

namespace VSTGUI {

class CControl : public CView
{
public:
    CControl(const CRect& size, IControlListener* listener = nullptr, int32_t tag = 0,
             CBitmap* background = nullptr);
    ~CControl() override;

    // Limited to [min, max]; nothing is reported to the listener.
    virtual void setValue(float val);
    virtual float getValue() const { return value; }
    // Limited to [0, 1], then mapped onto the range.
    virtual void setValueNormalized(float val);
    virtual float getValueNormalized() const;

    virtual void setMin(float val) { vmin = val; }
    virtual float getMin() const { return vmin; }
    virtual void setMax(float val) { vmax = val; }
    virtual float getMax() const { return vmax; }
    float getRange() const { return vmax - vmin; }
    virtual void setOldValue(float val) { oldValue = val; }
    virtual float getOldValue() const { return oldValue; }
    virtual void setDefaultValue(float val) { defaultValue = val; }
    virtual float getDefaultValue() const { return defaultValue; }
    virtual void setTag(int32_t val) { tag = val; }
    virtual int32_t getTag() const { return tag; }
    virtual void setWheelInc(float val) { wheelInc = val; }
    virtual float getWheelInc() const { return wheelInc; }
    virtual void setListener(IControlListener* l) { listener = l; }
    IControlListener* getListener() const { return listener; }

    // Reports the value to the listener.
    virtual void valueChanged();
    // Tell the listener and the frame (and so the editor) that an edit begins or ends.
    virtual void beginEdit();
    virtual void endEdit();

    // Pulls the value back into [min, max].
    virtual void bounceValue();
    // A left click with exactly the default-value modifier sets the default value (inside
    // one edit, when it differs) and answers true.
    virtual bool checkDefaultValue(CButtonState button);

    // Dirty while the value differs from the value last drawn.
    bool isDirty() const override;
    // Clearing records the current value as drawn.
    void setDirty(bool state = true) override;

    static constexpr int32_t kZoomModifier = kShift;
    static constexpr int32_t kDefaultValueModifier = kControl;

protected:
    IControlListener* listener;
    int32_t tag;
    float value = 0.f;
    float vmin = 0.f;
    float vmax = 1.f;
    float oldValue = 1.f;
    float defaultValue = 0.5f;
    float wheelInc = 0.1f;
};

} // namespace VSTGUI
