#pragma once

// Adapters for state and unit tests: one around the system's own effect, one
// around a StateTestEffect made with the given options.

#include "StateTestEffect.h"
#include "WrapProbe.h"

#include <utility>

namespace StateAdapter {

// The creation function is a plain function pointer, so the options reach it
// through these two; tests make adapters on one thread.
inline StateEffectOptions& pendingOptions()
{
    static StateEffectOptions options;
    return options;
}

inline StateTestEffect*& lastEffect()
{
    static StateTestEffect* effect = nullptr;
    return effect;
}

inline AudioEffect* makeTestEffect(audioMasterCallback audioMaster)
{
    auto* effect = new StateTestEffect(audioMaster, pendingOptions());
    effect->resume();
    lastEffect() = effect;
    return effect;
}

// Holds the one reference that construction gives and releases it at the end.
class Adapter
{
public:
    // The system's effect.
    Adapter() : wrap(new WrapProbe()) {}

    // A StateTestEffect; `effect` is the adapter's, valid while the adapter lives.
    explicit Adapter(StateEffectOptions options)
    {
        pendingOptions() = std::move(options);
        wrap = new WrapProbe(makeTestEffect);
        testEffect = lastEffect();
        lastEffect() = nullptr;
    }

    ~Adapter()
    {
        if (wrap)
            wrap->release();
    }

    Adapter(const Adapter&) = delete;
    Adapter& operator=(const Adapter&) = delete;

    WrapProbe* operator->() const { return wrap; }
    WrapProbe& operator*() const { return *wrap; }

    WrapProbe* wrap = nullptr;
    StateTestEffect* testEffect = nullptr;
};

} // namespace StateAdapter
