// Feeds generated streams through setState: random bytes, parameter floats,
// "VstW", program and bank headers with good and bad sizes, cut short or
// corrupted, handed over by streams that lie about their length, deliver
// fewer bytes than asked, fail to tell or misreport what they read.
//
// Each stream goes to an adapter as it is and, as an honest stream holding
// only the bytes that the first one really handed out, to a twin adapter: both
// must come to the same result and hand their effects the same values or
// chunk. The sanitizer build catches any read beyond the bytes that arrived.
// The seed is fixed: a failure names its case number, and a rerun replays it.

#include "StateAdapter.h"
#include "StateBytes.h"
#include "StateStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace StateBytes;
using StateAdapter::Adapter;

namespace {

constexpr int kCases = 100000;
constexpr uint64_t kSeed = 0x5EED5A7E2026ull;

class Generator
{
public:
    explicit Generator(uint64_t seed) : rng(seed) {}

    uint64_t below(uint64_t n) { return n ? rng() % n : 0; }
    bool oneIn(uint64_t n) { return below(n) == 0; }
    uint32_t any32() { return uint32_t(rng()); }

    Bytes randomBytes(size_t maxLength)
    {
        Bytes out(below(maxLength + 1));
        for (uint8_t& b : out)
            b = uint8_t(rng());
        return out;
    }

    Bytes parameterFloats()
    {
        Bytes out;
        const uint64_t count = below(7);
        for (uint64_t i = 0; i < count; ++i)
        {
            if (oneIn(4))
                appendBigEndian(out, any32()); // any bit pattern: NaNs, infinities, huge
            else
                appendFloat(out, float(below(1001)) / 1000.f);
        }
        if (oneIn(4))
            out.resize(out.size() + below(4), uint8_t(rng()));
        return out;
    }

    int32_t chunkSize(size_t following)
    {
        switch (below(8))
        {
        case 0: return 0;
        case 1: return -int32_t(below(100)) - 1;
        case 2: return INT_MIN;
        case 3: return INT_MAX;
        case 4: return int32_t(following) + 1 + int32_t(below(8)); // a little too large
        case 5: return int32_t(any32());
        default: return int32_t(following ? 1 + below(following) : 0); // fits
        }
    }

    Bytes payload()
    {
        return oneIn(2) ? parameterFloats() : randomBytes(40);
    }

    Bytes fileHeader(bool bank)
    {
        const Bytes data = payload();
        const int32_t size = chunkSize(data.size());
        const char* mark = bank ? "FBCh" : "FPCh";
        if (oneIn(16))
            mark = bank ? "FPCh" : "FBCh";
        return concat({bank ? bankHeader(size, mark) : programHeader(size, mark), data});
    }

    Bytes vstw(const Bytes& inner)
    {
        uint32_t length;
        switch (below(8))
        {
        case 0: length = 0; break;
        case 1: length = 4; break;
        case 2: length = 0xFFFFFFF8u; break; // 8 + L is 2^32
        case 3: length = 0xFFFFFFFFu; break;
        case 4: length = any32(); break;
        default: length = uint32_t(below(48)); break;
        }
        const uint32_t version = oneIn(4) ? (oneIn(2) ? 2 : any32()) : 1;
        Bytes out;
        appendMark(out, "VstW");
        appendBigEndian(out, length);
        appendBigEndian(out, version);
        if (length > 4 && length < 64)
            out.insert(out.end(), length - 4, uint8_t(rng()));
        return concat({out, inner});
    }

    Bytes stream()
    {
        Bytes out;
        switch (below(7))
        {
        case 0: out = randomBytes(200); break;
        case 1: out = parameterFloats(); break;
        case 2: out = vstw(payload()); break;
        case 3: out = fileHeader(false); break;
        case 4: out = fileHeader(true); break;
        case 5: out = vstw(fileHeader(oneIn(2))); break;
        default: out = vstw(vstw(payload())); break;
        }
        if (!out.empty() && oneIn(3)) // cut short
            out.resize(below(out.size()));
        if (!out.empty() && oneIn(3)) // corrupted
        {
            const uint64_t flips = 1 + below(4);
            for (uint64_t i = 0; i < flips; ++i)
                out[below(out.size())] ^= uint8_t(1 + below(255));
        }
        return out;
    }

    void misbehave(StateStream& s)
    {
        const int64_t size = int64_t(s.bytes.size());
        if (oneIn(4))
            s.position = int64_t(below(uint64_t(size) + 10));
        if (oneIn(4))
            s.deliverAtMost = int64_t(below(uint64_t(size) + 1));
        if (oneIn(4))
        {
            switch (below(5))
            {
            case 0: s.lengthBias = int64_t(below(100)) + 1; break;
            case 1: s.lengthBias = int64_t(1) << 31; break;
            case 2: s.lengthBias = int64_t(1) << 40; break;
            case 3: s.lengthBias = INT64_MAX / 2; break;
            default: s.lengthBias = -int64_t(below(uint64_t(size) + 5)); break;
            }
        }
        if (oneIn(32))
            s.tellFails = true;
        if (oneIn(8))
            s.reportExtra = int32_t(below(129)) - 64;
        if (oneIn(16))
            s.readResult = kResultFalse;
    }

private:
    std::mt19937_64 rng;
};

std::string describe(int index, const StateStream& s)
{
    std::ostringstream out;
    out << "case " << index << ": " << s.bytes.size() << " bytes, position " << s.position
        << ", lengthBias " << s.lengthBias << ", deliverAtMost " << s.deliverAtMost
        << ", tellFails " << s.tellFails << ", reportExtra " << s.reportExtra << ", bytes";
    for (size_t i = 0; i < std::min<size_t>(s.bytes.size(), 96); ++i)
        out << ' ' << std::hex << int(s.bytes[i]) << std::dec;
    return out.str();
}

// The bytes the adapter was given: those the stream handed out, up to the
// count it reported (a count beyond what was asked is not believed; bytes it
// claims without copying them are the adapter's own zeros).
Bytes bytesSeen(const StateStream& s, const Bytes& original)
{
    if (s.readCalls == 0)
        return {};
    Bytes seen(original.begin(), original.begin() + long(s.delivered));
    const int64_t claimed = std::max<int64_t>(0, s.bytes.size() + s.lengthBias);
    const int64_t asked = std::min<int64_t>(claimed, 1 << 16);
    const int64_t reported = std::clamp<int64_t>(s.delivered + s.reportExtra, 0, asked);
    seen.resize(size_t(reported), 0);
    return seen;
}

bool sameCalls(const StateTestEffect& a, const StateTestEffect& b)
{
    if (a.setCalls.size() != b.setCalls.size() || a.setChunkCalls != b.setChunkCalls)
        return false;
    for (size_t i = 0; i < a.setCalls.size(); ++i)
    {
        if (a.setCalls[i].index != b.setCalls[i].index ||
            std::memcmp(&a.setCalls[i].value, &b.setCalls[i].value, 4) != 0)
            return false;
    }
    return a.chunkIn == b.chunkIn && (a.setChunkCalls == 0 || a.chunkInPreset == b.chunkInPreset);
}

// What an applied state can be: parameter values in index order taken from
// consecutive bytes of the stream, or a chunk that is a run of its bytes.
bool plausible(const StateTestEffect& effect, tresult result, const Bytes& seen)
{
    if (result != kResultOk && result != kResultFalse)
        return false;
    const bool applied = !effect.setCalls.empty() || effect.setChunkCalls != 0;
    if (result == kResultFalse && applied)
        return false;
    if (effect.setCalls.size() > size_t(effect.options.numParams))
        return false;
    // Values go to the effect in index order, limited to 0..1 (damaged ones are
    // left out); each one inside the range must stand in the bytes that arrived.
    int lastIndex = -1;
    for (const auto& call : effect.setCalls)
    {
        if (call.index <= lastIndex || !(call.value >= 0.f && call.value <= 1.f))
            return false;
        lastIndex = call.index;
        if (call.value > 0.f && call.value < 1.f)
        {
            Bytes one;
            appendFloat(one, call.value);
            if (std::search(seen.begin(), seen.end(), one.begin(), one.end()) == seen.end())
                return false;
        }
    }
    const Bytes& run = effect.chunkIn;
    return effect.setChunkCalls == 0 || run.empty() ||
           std::search(seen.begin(), seen.end(), run.begin(), run.end()) != seen.end();
}

void processBlock(WrapProbe& wrap)
{
    float left[64], right[64], outLeft[64], outRight[64];
    for (int i = 0; i < 64; ++i)
        left[i] = right[i] = std::sin(float(i) * 0.2f);
    float* in[2] = {left, right};
    float* out[2] = {outLeft, outRight};
    wrap.effect->processReplacing(in, out, 64);
    for (int i = 0; i < 64; ++i)
    {
        ASSERT_TRUE(std::isfinite(outLeft[i]));
        ASSERT_TRUE(std::isfinite(outRight[i]));
    }
}

} // namespace

TEST(ComponentStateFuzz, GeneratedStreamsNeverCrashNorReadPastWhatArrived)
{
    StateEffectOptions parameterForm;
    parameterForm.numParams = 4;
    StateEffectOptions chunkForm = parameterForm;
    chunkForm.chunks = true;

    Adapter parameters(parameterForm), parametersTwin(parameterForm);
    Adapter chunks(chunkForm), chunksTwin(chunkForm);
    Adapter system; // this system's effect
    system->effect->setSampleRate(48000.f);

    Generator generate(kSeed);
    int rejected = 0;
    for (int index = 0; index < kCases; ++index)
    {
        StateStream templateStream(generate.stream());
        generate.misbehave(templateStream);
        const Bytes original = templateStream.bytes;

        for (Adapter* pair : {&parameters, &chunks})
        {
            Adapter& twin = pair == &parameters ? parametersTwin : chunksTwin;
            (*pair).testEffect->forget();
            twin.testEffect->forget();

            StateStream lying = templateStream;
            const tresult result = (*pair)->setState(&lying);
            const Bytes seen = bytesSeen(lying, original);
            StateStream honest(seen);
            const tresult twinResult = twin->setState(&honest);

            ASSERT_EQ(result, twinResult) << describe(index, templateStream);
            ASSERT_TRUE(sameCalls(*(*pair).testEffect, *twin.testEffect))
                << describe(index, templateStream);
            ASSERT_TRUE(plausible(*(*pair).testEffect, result, seen))
                << describe(index, templateStream);
            if (result == kResultFalse && pair == &parameters)
                ++rejected;
        }

        StateStream forSystem = templateStream;
        const tresult result = system->setState(&forSystem);
        ASSERT_TRUE(result == kResultOk || result == kResultFalse)
            << describe(index, templateStream);
        if (index % 16 == 0)
        {
            processBlock(*system);
            if (HasFatalFailure())
                FAIL() << describe(index, templateStream);
        }
    }
    // The generator reaches the refusing paths too, not only the accepting ones.
    EXPECT_GT(rejected, kCases / 50);
}
