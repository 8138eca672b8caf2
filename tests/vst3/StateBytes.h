#pragma once

// Builders for state streams: parameter floats, the "VstW" header and the
// program and bank file headers in chunk form.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace StateBytes {

using Bytes = std::vector<uint8_t>;

inline void appendBigEndian(Bytes& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 24));
    out.push_back(static_cast<uint8_t>(value >> 16));
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

inline void appendMark(Bytes& out, const char* mark)
{
    out.insert(out.end(), mark, mark + 4);
}

inline void appendFloat(Bytes& out, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(bits >> shift));
}

// The parameter form: little-endian floats, one after the other.
inline Bytes floats(std::initializer_list<float> values)
{
    Bytes out;
    for (float v : values)
        appendFloat(out, v);
    return out;
}

inline Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// "VstW", L, version, then L - 4 filler bytes when L exceeds 4.
inline Bytes vstwHeader(uint32_t length, uint32_t version, uint8_t filler = 0xEE)
{
    Bytes out;
    appendMark(out, "VstW");
    appendBigEndian(out, length);
    appendBigEndian(out, version);
    if (length > 4)
        out.insert(out.end(), length - 4, filler);
    return out;
}

// A program file header ("CcnK", "FPCh") of 60 bytes ending in the chunk size.
inline Bytes programHeader(int32_t chunkSize, const char* kind = "FPCh")
{
    Bytes out;
    appendMark(out, "CcnK");
    appendBigEndian(out, 0x11111111);
    appendMark(out, kind);
    out.insert(out.end(), 44, 0x22);
    appendBigEndian(out, static_cast<uint32_t>(chunkSize));
    return out;
}

// A bank file header ("CcnK", "FBCh") of 160 bytes ending in the chunk size.
inline Bytes bankHeader(int32_t chunkSize, const char* kind = "FBCh")
{
    Bytes out;
    appendMark(out, "CcnK");
    appendBigEndian(out, 0x33333333);
    appendMark(out, kind);
    out.insert(out.end(), 144, 0x44);
    appendBigEndian(out, static_cast<uint32_t>(chunkSize));
    return out;
}

inline Bytes filled(size_t count, uint8_t first = 1)
{
    Bytes out(count);
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<uint8_t>(first + i);
    return out;
}

} // namespace StateBytes
