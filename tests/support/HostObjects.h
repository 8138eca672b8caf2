// Small host-side objects for driving a VST 3 plug-in in tests: a host
// application with a name, a component handler that records its calls,
// parameter-change queues, event lists. Built on the public VST 3 interfaces
// only. The objects live in the test (stack or fixture) and are never deleted
// through release; their reference counts show that the plug-in balanced them.
#pragma once

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

#include <atomic>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace TestHost {

using namespace Steinberg;
using namespace Steinberg::Vst;

// TUID is a 16-byte array, so the IDs are compared byte for byte; every queryInterface below
// decides with this which interfaces it hands out.
inline bool sameIid(const TUID a, const TUID b)
{
    return std::memcmp(a, b, sizeof(TUID)) == 0;
}

// Reference counting for objects owned by the test.
#define TESTHOST_REFCOUNT                                                                          \
    std::atomic<int> refs{1};                                                                      \
    uint32 PLUGIN_API addRef() override { return static_cast<uint32>(++refs); }                   \
    uint32 PLUGIN_API release() override { return static_cast<uint32>(--refs); }

// Widens each char on its own into one UTF-16 unit, so only plain ASCII text comes through
// unchanged.
inline std::u16string u16(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// Keeps the low byte of each unit up to the zero; a null pointer gives an empty string. Both u'A'
// (0x41) and 0x0141 come out as 'A'.
inline std::string narrow(const TChar* text)
{
    std::string out;
    for (; text && *text; ++text)
        out.push_back(static_cast<char>(*text & 0xFF));
    return out;
}

// Names itself with `name` and refuses to create any object, so a plug-in that asks this host for
// helper objects gets none.
class HostApplication : public IHostApplication
{
public:
    explicit HostApplication(std::u16string name) : name(std::move(name)) {}

    tresult PLUGIN_API getName(String128 out) override
    {
        // Copies up to 128 units: a name of 128 units fills the record without a zero.
        size_t i = 0;
        for (; i < name.size() && i < 128; ++i)
            out[i] = static_cast<TChar>(name[i]);
        // A 5-unit name fills units 0 to 4 and puts the zero at 5.
        if (i < 128)
            out[i] = 0;
        return kResultOk;
    }
    tresult PLUGIN_API createInstance(TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kResultFalse;
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        // Each interface handed out carries an addRef, so a plug-in that releases what it got
        // brings refs back to 1.
        if (sameIid(iid, IHostApplication::iid) || sameIid(iid, FUnknown::iid))
        {
            addRef();
            *obj = static_cast<IHostApplication*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    // refs starts at 1 for the test's own hold, and release never deletes, so a test reads the
    // plug-in's balance straight from refs.
    TESTHOST_REFCOUNT

    std::u16string name;
};

// A host context that offers no host application.
class PlainContext : public FUnknown
{
public:
    // Answers only FUnknown, so a plug-in asking this context for IHostApplication gets
    // kNoInterface and a null pointer.
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (sameIid(iid, FUnknown::iid))
        {
            addRef();
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    TESTHOST_REFCOUNT
};

class ComponentHandler : public IComponentHandler
{
public:
    // One handler call as recorded; a restart has id 0 and carries its flags in `value`.
    struct Call
    {
        char kind; // 'b' begin, 'p' perform, 'e' end, 'r' restart
        ParamID id;
        double value;
        bool operator==(const Call& other) const
        {
            // Values are compared exactly, so a test expects the very double the plug-in passed.
            return kind == other.kind && id == other.id && value == other.value;
        }
    };

    tresult PLUGIN_API beginEdit(ParamID id) override { return record({'b', id, 0.0}); }
    tresult PLUGIN_API performEdit(ParamID id, ParamValue value) override
    {
        record({'p', id, value});
        // The edit is recorded first, then answered with performAnswer, so a test can make the
        // host refuse an edit and still see it was tried.
        return performAnswer;
    }
    tresult PLUGIN_API endEdit(ParamID id) override { return record({'e', id, 0.0}); }
    tresult PLUGIN_API restartComponent(int32 flags) override
    {
        return record({'r', 0, static_cast<double>(flags)});
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (sameIid(iid, IComponentHandler::iid) || sameIid(iid, FUnknown::iid))
        {
            addRef();
            *obj = static_cast<IComponentHandler*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    TESTHOST_REFCOUNT

    tresult record(const Call& call)
    {
        // callCount rises on every call; the calls vector is left alone when recording is off,
        // since several threads pushing into it at once would race.
        if (recording)
            calls.push_back(call);
        ++callCount;
        return kResultOk;
    }

    std::vector<Call> calls;
    std::atomic<long> callCount{0};
    bool recording = true; // off when several threads call at once
    tresult performAnswer = kResultOk;
};

// A read-only queue over fixed points: addPoint always refuses.
class ParamQueue : public IParamValueQueue
{
public:
    struct Point
    {
        int32 offset;
        ParamValue value;
    };
    ParamQueue(ParamID id, std::vector<Point> points) : id(id), points(std::move(points)) {}

    ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override
    {
        // With claimedPoints 5 and two points, the count is 5 while getPoint answers kResultFalse
        // for indices 2 to 4.
        return claimedPoints >= 0 ? claimedPoints : static_cast<int32>(points.size());
    }
    tresult PLUGIN_API getPoint(int32 index, int32& offset, ParamValue& value) override
    {
        // failGetPoint makes every read fail, even for a point that exists.
        if (failGetPoint || index < 0 || index >= static_cast<int32>(points.size()))
            return kResultFalse;
        offset = points[static_cast<size_t>(index)].offset;
        value = points[static_cast<size_t>(index)].value;
        return kResultOk;
    }
    tresult PLUGIN_API addPoint(int32, ParamValue, int32&) override { return kResultFalse; }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (sameIid(iid, IParamValueQueue::iid) || sameIid(iid, FUnknown::iid))
        {
            addRef();
            *obj = static_cast<IParamValueQueue*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    TESTHOST_REFCOUNT

    ParamID id;
    std::vector<Point> points;
    bool failGetPoint = false;
    int32 claimedPoints = -1; // a count that lies about `points`, unless below 0
};

class ParamChanges : public IParameterChanges
{
public:
    ParamQueue& add(ParamID id, std::vector<ParamQueue::Point> points)
    {
        // Queues are appended in order and a slot points at each one; the deque keeps that pointer
        // and the returned reference valid as more are added.
        queues.emplace_back(id, std::move(points));
        slots.push_back(&queues.back());
        return queues.back();
    }
    int32 PLUGIN_API getParameterCount() override
    {
        // Two queues with nullSlots 1 give a count of 3, and getParameterData(2) answers null.
        return static_cast<int32>(queues.size()) + nullSlots;
    }
    IParamValueQueue* PLUGIN_API getParameterData(int32 index) override
    {
        if (index < 0 || index >= static_cast<int32>(slots.size()))
            return nullptr; // the slots past the queues answer null
        return slots[static_cast<size_t>(index)];
    }
    IParamValueQueue* PLUGIN_API addParameterData(const ParamID&, int32&) override
    {
        // Always null, so a plug-in cannot write output changes into this list.
        return nullptr;
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (sameIid(iid, IParameterChanges::iid) || sameIid(iid, FUnknown::iid))
        {
            addRef();
            *obj = static_cast<IParameterChanges*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    TESTHOST_REFCOUNT

    std::deque<ParamQueue> queues; // a deque never moves its queues
    std::vector<ParamQueue*> slots;
    int32 nullSlots = 0;
};

class EventList : public IEventList
{
public:
    // The reserve lets the first 256 added events go in without reallocating.
    EventList() { events.reserve(256); }

    int32 PLUGIN_API getEventCount() override { return static_cast<int32>(events.size()); }
    tresult PLUGIN_API getEvent(int32 index, Event& e) override
    {
        // failIndex makes the read of one index fail while getEventCount still counts it.
        if (index < 0 || index >= static_cast<int32>(events.size()) || index == failIndex)
            return kResultFalse;
        e = events[static_cast<size_t>(index)];
        return kResultOk;
    }
    tresult PLUGIN_API addEvent(Event& e) override
    {
        events.push_back(e);
        return kResultOk;
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (sameIid(iid, IEventList::iid) || sameIid(iid, FUnknown::iid))
        {
            addRef();
            *obj = static_cast<IEventList*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    TESTHOST_REFCOUNT

    std::vector<Event> events;
    int32 failIndex = -1;
};

// One stereo bus each way over channel pointers that the caller owns.
struct StereoBuses
{
    // `in` and `out` must each point to two channel pointers that stay valid while the buses are
    // in use.
    void point(float** in, float** out)
    {
        input.numChannels = 2;
        input.channelBuffers32 = in;
        output.numChannels = 2;
        output.channelBuffers32 = out;
    }
    // Fills `data` for one 32-bit real-time block over these buses.
    void attach(ProcessData& data, int32 frames)
    {
        // `data` keeps the addresses of `input` and `output`; fields left unset here, such as
        // parameter changes, events and context, stay as the caller made them.
        data.processMode = kRealtime;
        data.symbolicSampleSize = kSample32;
        data.numSamples = frames;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &input;
        data.outputs = &output;
    }

    AudioBusBuffers input{};
    AudioBusBuffers output{};
};

// Stereo in, stereo out, 32-bit buffers of a fixed size.
struct StereoBuffers : StereoBuses
{
    // Each channel holds `frames` zeroed samples. The buses point at inPtrs and outPtrs of this
    // same object, so `data` stays good only while this object stays in place.
    explicit StereoBuffers(int32 frames)
        : inL(static_cast<size_t>(frames)), inR(static_cast<size_t>(frames)),
          outL(static_cast<size_t>(frames)), outR(static_cast<size_t>(frames))
    {
        inPtrs[0] = inL.data();
        inPtrs[1] = inR.data();
        outPtrs[0] = outL.data();
        outPtrs[1] = outR.data();
        point(inPtrs, outPtrs);
    }

    std::vector<float> inL, inR, outL, outR;
    float* inPtrs[2];
    float* outPtrs[2];
};

} // namespace TestHost
