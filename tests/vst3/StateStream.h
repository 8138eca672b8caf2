#pragma once

// A byte stream for state tests that can behave like a broken host stream:
// a length from `tell` that the data does not have, a `read` that delivers
// fewer bytes than asked (or says it delivered more), a failing `tell`, and a
// position other than the start when it is handed over.

#include "pluginterfaces/base/ibstream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

class StateStream : public Steinberg::IBStream
{
public:
    using tresult = Steinberg::tresult;
    using int32 = Steinberg::int32;
    using int64 = Steinberg::int64;

    StateStream() = default;
    explicit StateStream(std::vector<uint8_t> data) : bytes(std::move(data)) {}

    std::vector<uint8_t> bytes;
    int64 position = 0;

    // --- ways to misbehave ---------------------------------------------------
    int64 lengthBias = 0;        // added to the end position that `seek` to the end reaches
    bool tellFails = false;      // `tell` answers kResultFalse and leaves the position alone
    int64 deliverAtMost = -1;    // bytes that all reads together deliver; below 0: every byte
    int32 reportExtra = 0;       // added to the count that `read` reports
    tresult readResult = Steinberg::kResultOk;
    tresult writeResult = Steinberg::kResultOk;
    int64 storeAtMost = -1;      // bytes that all writes together store (and report); below 0: every byte
    bool reportsWritten = true;  // false: `write` leaves the count it is handed alone

    // --- what the caller did -------------------------------------------------
    int readCalls = 0;
    int writeCalls = 0;
    int64 delivered = 0;         // bytes `read` really copied out
    int64 stored = 0;            // bytes `write` really stored

    tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        ++readCalls;
        int64 count = 0;
        if (numBytes > 0 && position >= 0 && position < static_cast<int64>(bytes.size()))
        {
            count = std::min<int64>(numBytes, static_cast<int64>(bytes.size()) - position);
            if (deliverAtMost >= 0)
                count = std::min(count, std::max<int64>(0, deliverAtMost - delivered));
            std::memcpy(buffer, bytes.data() + position, static_cast<size_t>(count));
            position += count;
            delivered += count;
        }
        if (numBytesRead)
            *numBytesRead = static_cast<int32>(count) + reportExtra;
        return readResult;
    }

    tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        ++writeCalls;
        int32 count = numBytes > 0 ? numBytes : 0;
        if (storeAtMost >= 0)
            count = static_cast<int32>(std::min<int64>(count, std::max<int64>(0, storeAtMost - stored)));
        if (count > 0 && position >= 0)
        {
            const size_t end = static_cast<size_t>(position) + static_cast<size_t>(count);
            if (bytes.size() < end)
                bytes.resize(end);
            std::memcpy(bytes.data() + position, buffer, static_cast<size_t>(count));
            position += count;
            stored += count;
        }
        if (numBytesWritten && reportsWritten)
            *numBytesWritten = count;
        return writeResult;
    }

    tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result) override
    {
        switch (mode)
        {
        case kIBSeekSet: position = pos; break;
        case kIBSeekCur: position += pos; break;
        case kIBSeekEnd: position = static_cast<int64>(bytes.size()) + lengthBias + pos; break;
        default: return Steinberg::kInvalidArgument;
        }
        if (result)
            *result = position;
        return Steinberg::kResultOk;
    }

    tresult PLUGIN_API tell(int64* pos) override
    {
        if (tellFails)
            return Steinberg::kResultFalse;
        if (pos)
            *pos = position;
        return Steinberg::kResultOk;
    }

    // Lives on the stack of a test: reference counting is a formality.
    tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown::iid) ||
            Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::IBStream::iid))
        {
            *obj = this;
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};
