// Reference counting for the SDK's FObject in one atomic step per call. The SDK's own
// FObject::release reads the count again after its decrement, and on Linux its
// atomicAdd reads it again after the add: a host may release an object on its main
// thread while a delivery of ours releases it on the host's runner, and both can then
// see zero, or one read the count of an object the other already deleted. Objects
// that are handed to a host count with these instead: what a call returns is the
// count that its own step made.
#pragma once

#include "pluginterfaces/base/ftypes.h"

namespace Steinberg {

// Returns the count after this reference was added.
inline uint32 atomicAddRef(int32& count)
{
    return static_cast<uint32>(__atomic_add_fetch(&count, 1, __ATOMIC_RELAXED));
}

// Drops one reference to `object` and deletes it at zero; returns the count after this
// reference was dropped. Acquire and release, so that everything done through the
// other references happens before the deletion.
template <class T>
uint32 atomicReleaseRef(T* object, int32& count)
{
    const int32 left = __atomic_sub_fetch(&count, 1, __ATOMIC_ACQ_REL);
    if (left == 0)
        delete object;
    return static_cast<uint32>(left);
}

} // namespace Steinberg
