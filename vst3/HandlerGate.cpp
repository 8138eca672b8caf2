/*
 * Keeps one reference on the current handler and counts the calls under way: use raises the count
 * under the lock, the Use's destructor lowers it through endUse, and set swaps the handler in.
 */
#include "HandlerGate.h"

namespace Steinberg {
namespace Vst {

HandlerGate::~HandlerGate()
{
    set(nullptr);
}

void HandlerGate::set(IComponentHandler* newHandler)
{
    if (newHandler)
        newHandler->addRef();
    IComponentHandler* old = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        old = handler;
        handler = newHandler;
        // A replaced handler with calls still under way is parked, and whichever endUse brings
        // users to 0 releases every parked one.
        if (old && users > 0)
        {
            retired.push_back(old);
            old = nullptr;
        }
    }
    if (old)
        old->release();
}

HandlerGate::Use HandlerGate::use()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!handler)
        return Use(nullptr, nullptr);
    ++users;
    return Use(this, handler);
}

bool HandlerGate::isOpen()
{
    std::lock_guard<std::mutex> lock(mutex);
    return handler != nullptr;
}

void HandlerGate::endUse()
{
    std::vector<IComponentHandler*> done;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (--users == 0)
            done.swap(retired);
    }
    for (IComponentHandler* h : done)
        h->release();
}

HandlerGate::Use::~Use()
{
    if (gate)
        gate->endUse();
}

} // namespace Vst
} // namespace Steinberg
