// The host's component handler as the adapter's calls out reach it, on whichever
// thread the effect calls the host (the editor's deliveries among them), while the
// host may set it or terminate the component on its main thread.
//
// Once closed (terminate), no call through the gate begins. The handler is released
// once no call made through the gate is under way: a call under way may be waiting
// in the host for the very thread that closes the gate, so closing never waits. The
// gate's lock guards its fields only and is never held across a call into the host.
#pragma once

#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <mutex>
#include <vector>

namespace Steinberg {
namespace Vst {

class HandlerGate
{
public:
    HandlerGate() = default;
    ~HandlerGate();
    HandlerGate(const HandlerGate&) = delete;
    HandlerGate& operator=(const HandlerGate&) = delete;

    // The handler for the calls from now on, or none (which closes the gate). Main
    // thread.
    void set(IComponentHandler* handler);

    // The handler, held for one call: empty when the gate is closed.
    class Use
    {
    public:
        Use(HandlerGate* gate, IComponentHandler* handler) : gate(gate), handler(handler) {}
        Use(Use&& other) noexcept : gate(other.gate), handler(other.handler)
        {
            other.gate = nullptr;
            other.handler = nullptr;
        }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        Use& operator=(Use&&) = delete;
        ~Use();

        explicit operator bool() const { return handler != nullptr; }
        IComponentHandler* operator->() const { return handler; }

    private:
        HandlerGate* gate;
        IComponentHandler* handler;
    };
    Use use();
    // A handler is set right now.
    bool isOpen();

private:
    void endUse();

    std::mutex mutex;
    IComponentHandler* handler = nullptr;   // one reference of ours
    int users = 0;                          // calls under way
    std::vector<IComponentHandler*> retired; // replaced while in use; released after
};

} // namespace Vst
} // namespace Steinberg
