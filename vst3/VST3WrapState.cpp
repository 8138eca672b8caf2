// Component state: the effect's parameter values, or its chunk for an effect
// whose programs are chunks. On reading, a "VstW" header and the headers of a
// VST 2.4 program or bank file in chunk form are skipped.

#include "VST3Wrap.h"

#include "pluginterfaces/base/ibstream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace Steinberg {
namespace Vst {

namespace {

// A stream's length is only its own claim: the buffer grows with the bytes
// that really arrive, so a stream that lies about its length cannot make us
// allocate for it. States up to this size come in one read; beyond it each
// read asks for as much as has arrived so far.
constexpr int64 kFirstRead = 1 << 16;

bool hasMark(const uint8* data, const char* mark)
{
    return std::memcmp(data, mark, 4) == 0;
}

uint32 readBigEndian(const uint8* data)
{
    return (uint32(data[0]) << 24) | (uint32(data[1]) << 16) | (uint32(data[2]) << 8) |
           uint32(data[3]);
}

float readLittleEndianFloat(const uint8* data)
{
    const uint32 bits = uint32(data[0]) | (uint32(data[1]) << 8) | (uint32(data[2]) << 16) |
                        (uint32(data[3]) << 24);
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

void writeLittleEndianFloat(uint8* data, float value)
{
    uint32 bits;
    std::memcpy(&bits, &value, sizeof(bits));
    for (int i = 0; i < 4; ++i)
        data[i] = uint8(bits >> (8 * i));
}

// Reads up to `length` bytes from the stream's current position. Stops at the
// first read that delivers less than it was asked for; a count that a stream
// reports beyond what it was asked for is not believed. The result holds
// exactly the bytes delivered.
std::vector<uint8> readWhole(IBStream* stream, int64 length)
{
    std::vector<uint8> bytes;
    while (int64(bytes.size()) < length)
    {
        const int64 step = std::max<int64>(kFirstRead, int64(bytes.size()));
        const int32 ask = int32(std::min(step, length - int64(bytes.size())));
        const size_t start = bytes.size();
        bytes.resize(start + size_t(ask));
        int32 got = 0;
        stream->read(bytes.data() + start, ask, &got);
        got = std::clamp<int32>(got, 0, ask);
        bytes.resize(start + size_t(got));
        if (got < ask)
            break;
    }
    bytes.shrink_to_fit();
    return bytes;
}

// Writes the bytes and answers the stream's result, or kResultFalse when the
// stream took fewer bytes than it was given: a host must not believe a state
// saved that was cut short. A stream that succeeds without filling in the count
// is taken at its word, as it always was, rather than losing every save.
tresult writeWhole(IBStream* stream, void* data, int32 size)
{
    int32 written = size;
    const tresult result = stream->write(data, size, &written);
    if (result != kResultOk)
        return result;
    return written < size ? kResultFalse : kResultOk;
}

} // namespace

//--- from IComponent ---------------------------------------------------------

tresult PLUGIN_API VST3Wrap::getState(IBStream* state)
{
    if (!state)
        return kResultFalse;

    if (programsAreChunks)
    {
        // The chunk stays the effect's; we only copy it out.
        void* chunk = nullptr;
        const int32 size = effect->getChunk(&chunk, false);
        if (size <= 0)
            return kResultOk;
        if (!chunk)
            return kResultFalse;
        return writeWhole(state, chunk, size);
    }

    std::vector<uint8> bytes(size_t(numParams) * 4);
    for (int64 i = 0; i < numParams; ++i)
        writeLittleEndianFloat(bytes.data() + 4 * i, effect->getParameter(int32(i)));
    uint8 none = 0;
    return writeWhole(state, bytes.empty() ? &none : bytes.data(), int32(bytes.size()));
}

tresult PLUGIN_API VST3Wrap::setState(IBStream* state)
{
    if (!state)
        return kResultFalse;

    // The state is the whole stream from its first byte, wherever the host left
    // the position.
    int64 length = 0;
    state->seek(0, IBStream::kIBSeekEnd, nullptr);
    if (state->tell(&length) != kResultOk)
        length = 0;
    state->seek(0, IBStream::kIBSeekSet, nullptr);
    if (length <= 0)
        return kResultOk;

    // One byte more than a chunk size can express is enough to know a state
    // is too large; a stream that only claims such a length still works.
    constexpr int64 kLargest = std::numeric_limits<int32>::max();
    const std::vector<uint8> bytes = readWhole(state, std::min(length, kLargest + 1));
    if (bytes.empty())
        return kResultOk;
    if (int64(bytes.size()) > kLargest)
        return kResultFalse;

    const uint8* data = bytes.data();
    int64 size = int64(bytes.size());
    bool isPreset = false;

    if (size >= 12 && hasMark(data, "VstW") && readBigEndian(data + 8) == 1)
    {
        // 64-bit sum: a length near 2^32 must not wrap round to a small offset.
        const int64 offset = 8 + int64(readBigEndian(data + 4));
        if (offset >= size)
            return kResultFalse;
        data += offset;
        size -= offset;
    }

    if (size >= 61 && hasMark(data, "CcnK"))
    {
        if (hasMark(data + 8, "FPCh"))
        {
            const int32 chunkSize = int32(readBigEndian(data + 56));
            if (chunkSize <= 0)
                return kResultOk;
            if (chunkSize > size - 60)
                return kResultFalse;
            data += 60;
            size = chunkSize;
            isPreset = true;
        }
        else if (size >= 161 && hasMark(data + 8, "FBCh"))
        {
            const int32 chunkSize = int32(readBigEndian(data + 156));
            if (chunkSize <= 0)
                return kResultOk;
            if (chunkSize > size - 160)
                return kResultFalse;
            data += 160;
            size = chunkSize;
        }
    }

    if (programsAreChunks)
    {
        // setChunk takes a modifiable pointer but reads only `size` bytes.
        effect->setChunk(const_cast<uint8*>(data), int32(size), isPreset);
        return kResultOk;
    }

    // A state of another effect (more values than we have) is ignored as a whole.
    if (size < 4 || size > numParams * 4)
        return kResultOk;
    for (int64 i = 0; i < size / 4; ++i)
    {
        // Saved values are normalised; anything else is a damaged state. A value
        // that is no number leaves its parameter alone (the knob's smoothing would
        // keep a NaN for good), one outside 0..1 is limited to the range, as a
        // host's value is.
        ParamValue value = readLittleEndianFloat(data + 4 * i);
        if (!takeNormalizedValue(value))
            continue;
        effect->setParameter(int32(i), float(value));
        paramValues[size_t(i)].store(value, std::memory_order_relaxed);
    }
    return kResultOk;
}

} // namespace Vst
} // namespace Steinberg
