// The adapter's component state: what getState writes, and what setState makes
// of parameter floats, "VstW" headers and program and bank file headers.

#include "StateAdapter.h"
#include "StateBytes.h"
#include "StateStream.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace StateBytes;
using StateAdapter::Adapter;

namespace {

using Values = std::array<float, 4>;

// Formats each byte as two uppercase hex digits and a space, so a failed comparison prints
// readable bytes; `digits` holds exactly the two digits, the space and the terminator.
std::string hex(const Bytes& bytes)
{
    std::string out;
    char digits[4];
    for (uint8_t b : bytes)
    {
        std::snprintf(digits, sizeof(digits), "%02X ", b);
        out += digits;
    }
    return out;
}

// Runs getState into a fresh stream that starts at position 0 and grows on write, so the returned
// vector is exactly what the adapter wrote.
Bytes stateOf(WrapProbe& wrap)
{
    StateStream stream;
    EXPECT_EQ(wrap.getState(&stream), kResultOk);
    return stream.bytes;
}

// Hands the bytes over in a stream that misbehaves in no way and returns setState's own answer.
tresult restore(WrapProbe& wrap, Bytes bytes)
{
    StateStream stream(std::move(bytes));
    return wrap.setState(&stream);
}

// Both the effect's values and the adapter's cache hold `expected`.
void expectValues(WrapProbe& wrap, const Values& expected)
{
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE("parameter " + std::to_string(i));
        // Compares exactly: a float widens to double without loss, so the adapter's cached value
        // must equal the float that was stored.
        EXPECT_EQ(wrap.getParamNormalized(ParamID(i)), double(expected[i]));
        // "Bypass" reads back as 0 or 1.
        const float effectValue = i == 3 ? (expected[i] != 0.f ? 1.f : 0.f) : expected[i];
        EXPECT_EQ(wrap.effect->getParameter(i), effectValue);
    }
}

// Overwrites the four bytes at `offset` with `mark`; `offset + 4` must lie within the bytes. The
// copy is taken by value, so the caller's header stays unchanged.
Bytes withMark(Bytes bytes, size_t offset, const char* mark)
{
    std::copy(mark, mark + 4, bytes.begin() + long(offset));
    return bytes;
}

// Keeps only the low byte of each int, so values above 255 would wrap.
Bytes raw(std::initializer_list<int> values)
{
    Bytes out;
    for (int v : values)
        out.push_back(uint8_t(v));
    return out;
}

} // namespace

TEST(ComponentState, GetStateWritesTheFourValuesAsLittleEndianFloats)
{
    Adapter adapter;
    // The effect's start values as stored: 0.5 is 0x3F000000, which in little-endian order is 00
    // 00 00 3F.
    const Bytes state = stateOf(*adapter);
    // knob 0.5, drive 0, reso 0.5, Bypass 0
    EXPECT_EQ(hex(state), hex(raw({0, 0, 0, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0x3F, 0, 0, 0, 0})));

    adapter->effect->setParameter(1, 0.25f);
    // getState reads the values back from the effect, so Bypass is written as 1, not 0.3.
    adapter->effect->setParameter(3, 0.3f); // reads back as 1
    EXPECT_EQ(stateOf(*adapter), floats({0.5f, 0.25f, 0.5f, 1.f}));
}

TEST(ComponentState, GetStateWritesOnceAndPassesOnTheStreamsAnswer)
{
    // Whatever the stream answers, the state goes out in one write of all 16 bytes; StateStream
    // stores them even when it answers a failure.
    for (tresult answer : {kResultOk, kResultFalse, kOutOfMemory})
    {
        Adapter adapter;
        StateStream stream;
        stream.writeResult = answer;
        EXPECT_EQ(adapter->getState(&stream), answer);
        EXPECT_EQ(stream.writeCalls, 1);
        EXPECT_EQ(stream.bytes.size(), 16u);
    }
}

// A stream that stores only part of the state (a full disk, a broken pipe) and
// says so: the host must not be told the state was saved. One that stores it all
// but leaves the count alone is believed.
TEST(ComponentState, StateCutShortIsNotReportedAsSaved)
{
    struct Case
    {
        int64 storeAtMost;
        bool reportsWritten;
        tresult expected;
    };
    // 15 of 16 bytes is already a failure and 16 is enough; without a count (`reportsWritten`
    // false) all 16 are stored, so that case is believed.
    const Case cases[] = {{6, true, kResultFalse},  {0, true, kResultFalse},
                          {15, true, kResultFalse}, {16, true, kResultOk},
                          {-1, true, kResultOk},    {-1, false, kResultOk}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.storeAtMost << (c.reportsWritten ? "" : ", no count"));
        Adapter adapter;
        StateStream stream;
        stream.storeAtMost = c.storeAtMost;
        stream.reportsWritten = c.reportsWritten;
        EXPECT_EQ(adapter->getState(&stream), c.expected);
        EXPECT_EQ(stream.writeCalls, 1);
    }
}

TEST(ComponentState, NullStreamsAreRefused)
{
    Adapter adapter;
    // Both directions refuse a null stream with kResultFalse rather than succeeding with nothing.
    EXPECT_EQ(adapter->getState(nullptr), kResultFalse);
    EXPECT_EQ(adapter->setState(nullptr), kResultFalse);
}

TEST(ComponentState, SetStateRestoresValuesThatGetParamNormalizedAgreesWith)
{
    Adapter source;
    source->effect->setParameter(0, 0.125f);
    source->effect->setParameter(1, 0.75f);
    source->effect->setParameter(2, 0.0625f);
    source->effect->setParameter(3, 1.f);
    // The values are set on the effect directly, so the state carries what the effect holds, not
    // what the adapter cached.
    const Bytes state = stateOf(*source);

    Adapter target;
    EXPECT_EQ(restore(*target, state), kResultOk);
    expectValues(*target, {0.125f, 0.75f, 0.0625f, 1.f});
    // Restoring and saving again gives the same bytes, so the state survives a round trip
    // unchanged.
    EXPECT_EQ(stateOf(*target), state);
}

// Every case starts from the values 0.1, 0.2, 0.3 and 1 and then hands the
// adapter of this system's effect one stream.
TEST(ComponentState, SetStateCases)
{
    const Values before = {0.1f, 0.2f, 0.3f, 1.f};
    // Every value differs from `before`, so each case shows which parameters its stream touched;
    // `four` is these values as 16 bytes.
    const Values after = {0.9f, 0.8f, 0.7f, 0.f};
    const Bytes four = floats({0.9f, 0.8f, 0.7f, 0.f});

    // A bare 12-byte header with no filler, since its length could never be written out.
    Bytes vstwWrapping;
    appendMark(vstwWrapping, "VstW");
    appendBigEndian(vstwWrapping, 0xFFFFFFF8u); // 8 + L is 2^32: wraps to 0 in 32 bits
    appendBigEndian(vstwWrapping, 1);

    Bytes vstwPastEnd;
    appendMark(vstwPastEnd, "VstW");
    // L is 100, but only the version and 16 bytes follow it.
    appendBigEndian(vstwPastEnd, 100);
    appendBigEndian(vstwPastEnd, 1);

    struct Case
    {
        const char* name;
        Bytes stream;
        tresult result;
        Values values;
    };
    // As the table shows, 4 to 16 bytes set one value per whole float (14 bytes set three), fewer
    // than 4 or more than 16 set nothing, and only a header whose size overruns the data gets
    // kResultFalse; zero or negative chunk sizes are accepted and set nothing.
    const Case cases[] = {
        {"sixteen bytes set all four", four, kResultOk, after},
        {"eight bytes set the first two", floats({0.9f, 0.8f}), kResultOk, {0.9f, 0.8f, 0.3f, 1.f}},
        {"fourteen bytes set three", concat({floats({0.9f, 0.8f, 0.7f}), raw({1, 2})}), kResultOk,
         {0.9f, 0.8f, 0.7f, 1.f}},
        {"three bytes set nothing", raw({0, 0, 0}), kResultOk, before},
        {"seventeen bytes set nothing", concat({four, raw({0})}), kResultOk, before},
        {"twenty bytes set nothing", floats({0.9f, 0.8f, 0.7f, 0.f, 0.6f}), kResultOk, before},
        {"an empty stream sets nothing", {}, kResultOk, before},
        {"VstW version 1, L 8, then the floats", concat({vstwHeader(8, 1), four}), kResultOk,
         after},
        {"VstW version 1, L 4: the data follows the version",
         concat({vstwHeader(4, 1), four}), kResultOk, after},
        {"VstW version 2 is no header: 32 bytes of data are too long",
         concat({vstwHeader(8, 2), four}), kResultOk, before},
        {"VstW whose length reaches the end", vstwHeader(8, 1), kResultFalse, before},
        {"VstW whose length reaches past the end", concat({vstwPastEnd, four}), kResultFalse,
         before},
        {"VstW whose length would wrap round in 32 bits", concat({vstwWrapping, four}),
         kResultFalse, before},
        {"program header, chunk 16", concat({programHeader(16), four}), kResultOk, after},
        {"program header, chunk 8 of 16 bytes", concat({programHeader(8), four}), kResultOk,
         {0.9f, 0.8f, 0.3f, 1.f}},
        {"program header, chunk 0", concat({programHeader(0), four}), kResultOk, before},
        {"program header, chunk -16", concat({programHeader(-16), four}), kResultOk, before},
        {"program header, chunk INT32_MIN", concat({programHeader(INT_MIN), four}), kResultOk,
         before},
        {"program header, chunk 17 of 16 bytes", concat({programHeader(17), four}), kResultFalse,
         before},
        {"program header, chunk INT32_MAX", concat({programHeader(INT_MAX), four}), kResultFalse,
         before},
        {"program header with nothing after it is no header", programHeader(16), kResultOk,
         before},
        {"bank header, chunk 16", concat({bankHeader(16), four}), kResultOk, after},
        {"bank header, chunk 4", concat({bankHeader(4), four}), kResultOk,
         {0.9f, 0.2f, 0.3f, 1.f}},
        {"bank header, chunk 0", concat({bankHeader(0), four}), kResultOk, before},
        {"bank header, chunk -1", concat({bankHeader(-1), four}), kResultOk, before},
        {"bank header, chunk 17 of 16 bytes", concat({bankHeader(17), four}), kResultFalse,
         before},
        {"bank mark in fewer than 161 bytes is data", bankHeader(16), kResultOk, before},
        {"VstW then a program header", concat({vstwHeader(8, 1), programHeader(16), four}),
         kResultOk, after},
        {"VstW then a program header with too large a chunk",
         concat({vstwHeader(8, 1), programHeader(20), four}), kResultFalse, before},
        {"VstW then a bank header", concat({vstwHeader(12, 1), bankHeader(16), four}), kResultOk,
         after},
        {"marks are case-sensitive",
         concat({withMark(programHeader(16), 0, "ccnk"), four}), kResultOk, before},
        {"a program file in parameter form is data",
         concat({programHeader(16, "FxCk"), four}), kResultOk, before},
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Adapter adapter;
        // Restoring `before` first lets each case tell parameters it left alone from ones it set,
        // since the effect's own start values would hide some of them.
        ASSERT_EQ(restore(*adapter, floats({before[0], before[1], before[2], before[3]})),
                  kResultOk);
        EXPECT_EQ(restore(*adapter, c.stream), c.result);
        expectValues(*adapter, c.values);
    }
}

TEST(ComponentState, StreamIsReadFromItsFirstByteWhereverItStands)
{
    // Position 40 lies past the 16 bytes, and StateStream's read delivers nothing from there, so
    // the values arrive only if the adapter moves the stream back to its start.
    for (Steinberg::int64 position : {Steinberg::int64(0), Steinberg::int64(5),
                                      Steinberg::int64(16), Steinberg::int64(40)})
    {
        SCOPED_TRACE(position);
        Adapter adapter;
        StateStream stream(floats({0.9f, 0.8f, 0.7f, 1.f}));
        stream.position = position;
        EXPECT_EQ(adapter->setState(&stream), kResultOk);
        expectValues(*adapter, {0.9f, 0.8f, 0.7f, 1.f});
    }
}

TEST(ComponentState, StreamsThatMisbehave)
{
    // The effect's start values, the same ones GetStateWritesTheFourValuesAsLittleEndianFloats
    // sees: a case that ends on these applied nothing.
    const Values defaults = {0.5f, 0.f, 0.5f, 0.f};
    struct Case
    {
        const char* name;
        void (*spoil)(StateStream&);
        Values values;
    };
    // A claimed length beyond the data does no harm because only bytes that arrive are used; 7
    // delivered bytes give one float and drop the three left over; a reported count above what was
    // asked is not believed, and a negative one means nothing arrived.
    const Case cases[] = {
        {"tell fails: nothing applied", [](StateStream& s) { s.tellFails = true; }, defaults},
        {"read delivers 8 of 16 bytes: a shorter state",
         [](StateStream& s) { s.deliverAtMost = 8; }, {0.9f, 0.8f, 0.5f, 0.f}},
        {"read delivers 7 of 16 bytes: one float",
         [](StateStream& s) { s.deliverAtMost = 7; }, {0.9f, 0.f, 0.5f, 0.f}},
        {"read delivers nothing", [](StateStream& s) { s.deliverAtMost = 0; }, defaults},
        {"tell claims 1000 bytes more than there are",
         [](StateStream& s) { s.lengthBias = 1000; }, {0.9f, 0.8f, 0.7f, 1.f}},
        {"tell claims a terabyte", [](StateStream& s) { s.lengthBias = 1LL << 40; },
         {0.9f, 0.8f, 0.7f, 1.f}},
        {"tell claims a negative length", [](StateStream& s) { s.lengthBias = -100; }, defaults},
        {"read fails after delivering", [](StateStream& s) { s.readResult = kResultFalse; },
         {0.9f, 0.8f, 0.7f, 1.f}},
        {"read reports more bytes than it was asked for",
         [](StateStream& s) { s.reportExtra = 1000; }, {0.9f, 0.8f, 0.7f, 1.f}},
        {"read reports a negative count", [](StateStream& s) { s.reportExtra = -1000; },
         defaults},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Adapter adapter;
        StateStream stream(floats({0.9f, 0.8f, 0.7f, 1.f}));
        // Spoiled before setState sees the stream, so the adapter meets the misbehaviour from its
        // first call.
        c.spoil(stream);
        // Every case answers kResultOk, even where nothing was applied.
        EXPECT_EQ(adapter->setState(&stream), kResultOk);
        expectValues(*adapter, c.values);
    }
}

TEST(ComponentState, ValuesGoToTheEffectInIndexOrder)
{
    StateEffectOptions options;
    options.numParams = 6;
    // Six parameters, so a three-value state is shorter than the effect and leaves indices 3 to 5
    // alone.
    Adapter adapter(options);
    // Clears what construction recorded, so only calls made by the restore are counted.
    adapter.testEffect->forget();

    EXPECT_EQ(restore(*adapter, floats({0.5f, 0.25f, 0.125f})), kResultOk);
    ASSERT_EQ(adapter.testEffect->setCalls.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(adapter.testEffect->setCalls[size_t(i)].index, i);
        // The three values are 0.5, 0.25 and 0.125, that is 0.5 / 2^i for index i; each is exact
        // in float and double.
        EXPECT_EQ(adapter.testEffect->setCalls[size_t(i)].value, 0.5f / float(1 << i));
        EXPECT_EQ(adapter->getParamNormalized(ParamID(i)), 0.5 / double(1 << i));
    }
    EXPECT_EQ(adapter->getParamNormalized(3), 0.25); // untouched: the test effect's start value

    // A state of seven values belongs to another effect: ignored as a whole.
    adapter.testEffect->forget();
    // Seven floats are 28 bytes, more than the six parameters hold, so not even the first six are
    // applied, and the answer is still kResultOk.
    EXPECT_EQ(restore(*adapter, floats({1, 1, 1, 1, 1, 1, 1})), kResultOk);
    EXPECT_TRUE(adapter.testEffect->setCalls.empty());
}

TEST(ComponentState, DamagedValuesAreLeftOutOrLimited)
{
    // Values that are no numbers leave their parameter as it was; values outside
    // 0..1 are limited to the range.
    Adapter adapter;
    const float nan = std::nanf("");
    // Set through the adapter, so the checks below can tell a value that was left out from one set
    // to 0.
    adapter->setParamNormalized(0, 0.25);
    adapter->setParamNormalized(1, 0.75);
    // Per the checks, an infinity is left out like a NaN rather than limited, while -1 and 2 are
    // limited to 0 and 1.
    EXPECT_EQ(restore(*adapter, floats({nan, INFINITY, -1.f, 2.f})), kResultOk);
    EXPECT_EQ(adapter->getParamNormalized(0), 0.25);
    EXPECT_EQ(adapter->getParamNormalized(1), 0.75);
    EXPECT_EQ(adapter->getParamNormalized(2), 0.0);
    EXPECT_EQ(adapter->getParamNormalized(3), 1.0);
    EXPECT_EQ(restore(*adapter, floats({-INFINITY, 0.5f, 1e-30f, 1.f})), kResultOk);
    EXPECT_EQ(adapter->getParamNormalized(0), 0.25);
    EXPECT_EQ(adapter->getParamNormalized(1), 0.5);
    // A tiny positive value inside the range is kept as it is, not rounded to 0.
    EXPECT_EQ(adapter->getParamNormalized(2), double(1e-30f));
}

TEST(ComponentState, EffectWithoutParameters)
{
    StateEffectOptions options;
    options.numParams = 0;
    Adapter adapter(options);

    StateStream stream;
    // With no parameters getState still writes once, with zero bytes, and reports success.
    EXPECT_EQ(adapter->getState(&stream), kResultOk);
    EXPECT_EQ(stream.writeCalls, 1);
    EXPECT_TRUE(stream.bytes.empty());

    adapter.testEffect->forget();
    // Four bytes are more than a state of no parameters holds, so nothing is set.
    EXPECT_EQ(restore(*adapter, floats({0.5f})), kResultOk);
    EXPECT_TRUE(adapter.testEffect->setCalls.empty());
}

// --- chunk form ----------------------------------------------------------------

TEST(ComponentStateChunks, GetStateWritesTheBankChunkUnchanged)
{
    StateEffectOptions options;
    options.chunks = true;
    Adapter adapter(options);
    // Bytes 200 up to 236, none wrapping past 255, so each position is told apart.
    adapter.testEffect->chunkOut = filled(37, 200);

    StateStream stream;
    EXPECT_EQ(adapter->getState(&stream), kResultOk);
    EXPECT_EQ(adapter.testEffect->getChunkCalls, 1);
    // getState asks for the bank chunk (not a preset) and writes it in a single write, with no
    // header of its own.
    EXPECT_FALSE(adapter.testEffect->getChunkPreset);
    EXPECT_EQ(stream.writeCalls, 1);
    EXPECT_EQ(stream.bytes, filled(37, 200));
}

TEST(ComponentStateChunks, ChunkCutShortIsNotReportedAsSaved)
{
    StateEffectOptions options;
    options.chunks = true;
    // Six bytes and 36 bytes, one short of the 37: any shortfall fails.
    for (int64 storeAtMost : {int64(6), int64(36)})
    {
        SCOPED_TRACE(storeAtMost);
        Adapter adapter(options);
        adapter.testEffect->chunkOut = filled(37, 200);
        StateStream stream;
        stream.storeAtMost = storeAtMost;
        EXPECT_EQ(adapter->getState(&stream), kResultFalse);
        EXPECT_EQ(stream.writeCalls, 1);
    }
}

TEST(ComponentStateChunks, GetStateOfAnEmptyOrMissingChunk)
{
    StateEffectOptions options;
    options.chunks = true;
    Adapter adapter(options);

    StateStream empty;
    EXPECT_EQ(adapter->getState(&empty), kResultOk);
    // An empty chunk is no failure, but nothing is written.
    EXPECT_EQ(empty.writeCalls, 0);

    // A size without an address: nothing to copy, and no success to report.
    adapter.testEffect->chunkOut = filled(8);
    // The effect reports eight bytes but no address for them.
    adapter.testEffect->chunkOutNull = true;
    StateStream broken;
    EXPECT_EQ(adapter->getState(&broken), kResultFalse);
    EXPECT_EQ(broken.writeCalls, 0);
}

TEST(ComponentStateChunks, SetStateCases)
{
    const Bytes chunk = filled(16, 1);
    Bytes shortBank = bankHeader(16);
    // Cut to 100 bytes, below the 161 a bank header with data needs, so the bank mark is taken as
    // data.
    shortBank.resize(100);
    struct Case
    {
        const char* name;
        Bytes stream;
        tresult result;
        bool called;
        Bytes chunk;
        bool preset;
    };
    // A program header makes the chunk a preset and a bank header or no header does not; a chunk
    // size of 0 is accepted without calling setChunk, an overrunning size is refused, and anything
    // that is not a header (VstW version 2, "FxCk") goes to the effect with the rest of the data.
    const Case cases[] = {
        {"no header: every byte, not a preset", chunk, kResultOk, true, chunk, false},
        {"program header: the chunk, a preset", concat({programHeader(16), chunk}), kResultOk,
         true, chunk, true},
        {"bank header: the chunk, not a preset", concat({bankHeader(16), chunk}), kResultOk, true,
         chunk, false},
        {"program header, chunk 8: the first 8 bytes", concat({programHeader(8), chunk}),
         kResultOk, true, filled(8, 1), true},
        {"bank header, chunk 17 of 16 bytes", concat({bankHeader(17), chunk}), kResultFalse,
         false, {}, false},
        {"program header, chunk 0", concat({programHeader(0), chunk}), kResultOk, false, {},
         false},
        {"bank mark in 100 bytes: the whole data, header included",
         shortBank, kResultOk, true, shortBank, false},
        {"VstW then a bank header", concat({vstwHeader(8, 1), bankHeader(16), chunk}), kResultOk,
         true, chunk, false},
        {"VstW then a program header", concat({vstwHeader(8, 1), programHeader(16), chunk}),
         kResultOk, true, chunk, true},
        {"VstW alone", concat({vstwHeader(20, 1), chunk}), kResultOk, true, chunk, false},
        {"VstW version 2 is data", concat({vstwHeader(8, 2), chunk}), kResultOk, true,
         concat({vstwHeader(8, 2), chunk}), false},
        {"a program file in parameter form is data", concat({programHeader(16, "FxCk"), chunk}),
         kResultOk, true, concat({programHeader(16, "FxCk"), chunk}), false},
        {"an empty stream", {}, kResultOk, false, {}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StateEffectOptions options;
        options.chunks = true;
        Adapter adapter(options);
        // Forgets the calls construction made, so `setChunkCalls` counts only this restore.
        adapter.testEffect->forget();
        EXPECT_EQ(restore(*adapter, c.stream), c.result);
        // When `called` is false the expected chunk and preset flag are ignored.
        EXPECT_EQ(adapter.testEffect->setChunkCalls, c.called ? 1 : 0);
        if (c.called)
        {
            EXPECT_EQ(hex(adapter.testEffect->chunkIn), hex(c.chunk));
            EXPECT_EQ(adapter.testEffect->chunkInPreset, c.preset);
        }
        EXPECT_TRUE(adapter.testEffect->setCalls.empty()); // chunks carry no parameters
    }
}

TEST(ComponentStateChunks, ChunkTravelsFromOneInstanceToAnother)
{
    StateEffectOptions options;
    options.chunks = true;
    Adapter source(options);
    // 300 bytes counting up from 7, wrapping past 255.
    source.testEffect->chunkOut = filled(300, 7);
    const Bytes state = stateOf(*source);

    Adapter target(options);
    EXPECT_EQ(restore(*target, state), kResultOk);
    EXPECT_EQ(target.testEffect->chunkIn, filled(300, 7));
    // getState wrote no header, so the restored chunk arrives as a bank chunk, not a preset.
    EXPECT_FALSE(target.testEffect->chunkInPreset);
}

TEST(ComponentStateChunks, LargeChunkArrivesWholeOverSeveralReads)
{
    StateEffectOptions options;
    options.chunks = true;
    Adapter target(options);
    Bytes big(300000);
    // Adding `i / 256` shifts each run of 256 bytes, so a piece put in the wrong place or read
    // twice shows as a mismatch.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = uint8_t(i * 7 + i / 256);

    // L 8 covers the version and four filler bytes; the bank header's size matches the 300000
    // bytes exactly.
    StateStream stream(concat({vstwHeader(8, 1), bankHeader(int32_t(big.size())), big}));
    EXPECT_EQ(target->setState(&stream), kResultOk);
    // More than one read call shows the chunk came in pieces, and the exact match shows they were
    // joined in order.
    EXPECT_GT(stream.readCalls, 1);
    EXPECT_TRUE(target.testEffect->chunkIn == big);
}
