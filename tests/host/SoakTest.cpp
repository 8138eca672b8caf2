// Seeded soak of the built library: random host sequences played through the
// VST 2.4 record (VSTPluginMain and the dispatcher) and through the public VST 3
// interfaces of the bundle. Each round draws one sequence of host actions:
// blocks of noise and of long silence (0 to 8,192 frames), parameter values,
// restarts at odd sample rates, suspend/resume, state save and load, new
// instances and, with a display, the editor opened, idled and closed. The same
// sequence is played several ways that must not change a sample: in place and
// out of place, split into other blocks, and (in rounds without hostile values)
// through VST 2.4 and through VST 3. Every sample must be finite and within a
// sane bound, the audio path must not allocate, and a knob turned into the
// low-pass zone must filter, whatever came before. A dispatcher fuzz calls every
// VST 2.4 opcode with random arguments and the pointers that each opcode's contract
// gives, in buffers that fault on any access beyond them, with the editor closed and
// open.
//
//   soak_tests [gtest flags] [--seed=N] [--length=ROUNDS]
// A failure names its round; --seed with --length one past it replays it.
#define INIT_CLASS_IID // this program defines the interface IDs it uses
#include "BundleLoader.h"
#include "PlugFrame.h"
#include "RealtimeCheck.h"
#include "StateStream.h"
#include "X11Parent.h"

#include "pluginterfaces/gui/iplugview.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace TestHost;

namespace {

uint64_t gSeed = 20240611;
int gRounds = 96; // CI's length: about half a minute under the sanitizers

// No output sample may be larger. The effect resets a filter whose state grows
// past 2^32, so its output stays within 2^33 even where out-of-range values make
// a filter unstable; stable settings stay far below (thousands at the most).
constexpr float kOutputBound = 8589934592.f; // 2^33
// The largest block a host hands over, and its set-up's maximum.
constexpr int kMaxBlock = 8192;
// A quiet stretch this long lets the filters ring down towards subnormal numbers.
constexpr int kLongSilence = 2049;
// The knob in the low-pass zone for the filter probe, and the share of the
// output's energy that may lie in its sample-to-sample differences there
// (white noise has 2; a low-pass near 100 Hz at 44.1 kHz far below 0.01).
constexpr float kProbeKnob = 0.05f;
constexpr double kProbeRoughness = 0.05;
constexpr int kProbeFrames = 16384;
constexpr int kProbeTail = 4096;
// A knob value far outside 0..1 that a VST 2.4 host set glides back like any
// other, 0.05 % of the way per sample: from the largest float that takes about
// 187,000 samples, which a hostile round's probe waits out first.
constexpr int kKnobReturn = 190000;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// A small, fast generator with a 64-bit state (splitmix64).
class Random
{
public:
    explicit Random(uint64_t seed) : state(seed) {}
    uint64_t next()
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    template <typename T, size_t N>
    const T& pick(const T (&table)[N])
    {
        return table[below(static_cast<int>(N))];
    }

private:
    uint64_t state;
};

// A value as a VST 2.4 host passes it: the double narrowed to a float, where
// values beyond the float range become infinities.
float narrowed(double value)
{
    if (value > std::numeric_limits<float>::max())
        return std::numeric_limits<float>::infinity();
    if (value < -std::numeric_limits<float>::max())
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

//--------------------------------------------------------------------------------------------------
// The script: what the host does, the same for every way of playing it.

enum class Kind
{
    Process,     // one block of the script's input at `offset`
    SetParam,    // parameter `param` to `value` (VST 3: in the next block's changes)
    Restart,     // new sample rate `value`; the effect is suspended and resumed
    Pause,       // suspend, then resume (VST 3: processing and activity off and on)
    SaveLoad,    // the state saved and loaded back into the same instance
    Recreate,    // the instance destroyed and a new one made at rate `value`
    Damage,      // hostile: a damaged state or hostile dispatcher calls (`salt`)
    HostEdit,    // VST 3 controller: setParamNormalized(`param`, `value`)
    EditorOpen,  // with a display
    EditorIdle,  // `frames` turns of the host's loop
    EditorClose, //
    ParentDies,  // the editor's parent window is destroyed while it is open
};

struct Action
{
    Kind kind;
    int frames = 0;
    size_t offset = 0;
    int param = 0;
    double value = 0.0;
    uint64_t salt = 0;
};

struct Probe
{
    size_t offset; // where the probe's last kProbeTail frames start
    size_t action; // the action that processed them
};

struct Script
{
    bool hostile = false;
    bool editor = false;
    std::vector<Action> actions;
    std::vector<float> inL, inR;
    std::vector<Probe> probes;
    double startRate = 44100.0;
};

const char* kindName(Kind kind)
{
    switch (kind)
    {
    case Kind::Process: return "process";
    case Kind::SetParam: return "set parameter";
    case Kind::Restart: return "restart at rate";
    case Kind::Pause: return "suspend and resume";
    case Kind::SaveLoad: return "save and load state";
    case Kind::Recreate: return "new instance at rate";
    case Kind::Damage: return "damaged state / hostile calls";
    case Kind::HostEdit: return "setParamNormalized";
    case Kind::EditorOpen: return "editor open";
    case Kind::EditorIdle: return "editor idle";
    case Kind::EditorClose: return "editor close";
    case Kind::ParentDies: return "editor's parent destroyed";
    }
    return "?";
}

// The round's actions up to `last`, runs of blocks folded into one line, for a
// failure message.
std::string describe(const Script& script, size_t last)
{
    std::ostringstream out;
    size_t blocks = 0, frames = 0, silent = 0;
    auto flushBlocks = [&] {
        if (blocks)
            out << "  " << blocks << " blocks, " << frames << " frames (" << silent
                << " of them silent)\n";
        blocks = frames = silent = 0;
    };
    for (size_t i = 0; i <= last && i < script.actions.size(); ++i)
    {
        const Action& a = script.actions[i];
        if (a.kind == Kind::Process)
        {
            ++blocks;
            frames += static_cast<size_t>(a.frames);
            if (a.frames > 0 && script.inL[a.offset] == 0.f)
                silent += static_cast<size_t>(a.frames);
            continue;
        }
        flushBlocks();
        out << "  #" << i << " " << kindName(a.kind);
        if (a.kind == Kind::SetParam || a.kind == Kind::HostEdit)
            out << " " << a.param << " = " << a.value;
        else if (a.kind == Kind::Restart || a.kind == Kind::Recreate)
            out << " " << a.value;
        out << "\n";
    }
    flushBlocks();
    return out.str();
}

class ScriptWriter
{
public:
    ScriptWriter(uint64_t seed, bool hostile, bool editor) : random(seed)
    {
        script.hostile = hostile;
        script.editor = editor;
    }

    Script write(size_t frames)
    {
        script.inL.reserve(frames + kMaxBlock * 4 + kProbeFrames);
        script.inR.reserve(script.inL.capacity());
        // A new instance's filters rest at zero: silence right away is replayed soon.
        if (random.chance(50))
            silences();
        while (script.inL.size() < frames)
            step();
        if (editorOpen)
            add({Kind::EditorClose});
        probe(); // every round ends by showing that the knob still works
        return std::move(script);
    }

private:
    void add(Action a) { script.actions.push_back(a); }

    int blockSize()
    {
        switch (random.below(6))
        {
        case 0: return random.chance(30) ? 0 : 1 + random.below(8);
        case 1: return 1 << random.below(14); // 1 to 8,192
        case 2: return kMaxBlock;
        default: return 1 + random.below(1500);
        }
    }

    // `frames` of noise (or silence) as one block.
    void block(int frames, float level)
    {
        Action a{Kind::Process};
        a.frames = frames;
        a.offset = script.inL.size();
        for (int i = 0; i < frames; ++i)
        {
            // Silence is +0, as hosts send it (a product with 0 could be -0).
            const float l = level == 0.f ? 0.f : level * (2.f * float(random.unit()) - 1.f);
            const float r = level == 0.f ? 0.f : level * (2.f * float(random.unit()) - 1.f);
            script.inL.push_back(l);
            script.inR.push_back(random.chance(5) ? l : r);
        }
        add(a);
    }

    // Silence long enough to be replayed, sometimes through a suspend and resume.
    void silences()
    {
        stretch(1100 + random.below(5000), 0.f);
        if (random.chance(50))
            add({Kind::Pause});
        stretch(kLongSilence + random.below(8000), 0.f);
    }

    void stretch(int total, float level)
    {
        while (total > 0)
        {
            const int n = std::min(total, std::max(blockSize(), 1));
            block(n, level);
            total -= n;
        }
    }

    double paramValue()
    {
        static const double edges[] = {0.0, 1.0, 0.5, 0.25, 0.75, 0.499, 0.501};
        static const double hostile[] = {kNaN, kInf, -kInf, -0.5, 2.0, 1e300, -1e300, 1e-45,
                                         -0.0, 3.4e38, 1.0000001};
        if (script.hostile && random.chance(35))
            return random.pick(hostile);
        if (random.chance(25))
            return random.pick(edges);
        return random.unit();
    }

    double rate()
    {
        static const double usual[] = {44100.0, 48000.0, 88200.0, 96000.0, 192000.0,
                                       22050.0, 32000.0, 44000.0, 8000.0};
        static const double hostile[] = {0.0, -44100.0, kNaN, kInf, 1e30, 1e300, 3.5e38, 1e-30};
        if (script.hostile && random.chance(40))
            return random.pick(hostile);
        return random.pick(usual);
    }

    // The knob into the low-pass zone, other parameters plain, after a clean
    // restart: the probe's last frames must sound low-passed.
    void probe()
    {
        add({Kind::Restart, 0, 0, 0, 44100.0});
        const double values[4] = {kProbeKnob, 0.0, 0.5, 0.0};
        for (int p = 0; p < 4; ++p)
            add({Kind::SetParam, 0, 0, p, values[p]});
        if (script.hostile)
            stretch(kKnobReturn, 0.f);
        for (int done = 0; done < kProbeFrames; done += 1024)
            block(1024, 0.5f);
        script.probes.push_back({script.inL.size() - kProbeTail, script.actions.size() - 1});
    }

    void step()
    {
        const int roll = random.below(100);
        if (roll < 30)
            stretch(1 + random.below(3 * kMaxBlock), random.chance(10) ? 8.f : 0.8f);
        else if (roll < 45)
        {
            // Now and then the filters ring down for seconds, into what is replayed.
            if (random.chance(15))
                stretch(4 * 44100, 0.f);
            silences();
        }
        else if (roll < 65)
        {
            const int count = 1 + random.below(4);
            for (int i = 0; i < count; ++i)
                add({Kind::SetParam, 0, 0, random.below(4), paramValue()});
        }
        else if (roll < 70)
            add({Kind::Restart, 0, 0, 0, rate()});
        else if (roll < 75)
            add({Kind::Pause});
        else if (roll < 80)
            add({Kind::SaveLoad});
        else if (roll < 82)
        {
            add({Kind::Recreate, 0, 0, 0, rate()});
            if (random.chance(50))
                silences();
        }
        else if (roll < 86)
            block(0, 0.f);
        else if (roll < 90 && script.hostile)
            add({Kind::Damage, 0, 0, 0, 0.0, random.next()});
        else if (roll < 93)
            add({Kind::HostEdit, 0, 0, random.below(4), paramValue()});
        else if (roll < 95 && script.hostile)
            probe();
        else if (script.editor)
            editorStep();
    }

    void editorStep()
    {
        if (!editorOpen)
        {
            add({Kind::EditorOpen});
            editorOpen = true;
            return;
        }
        const int roll = random.below(10);
        if (roll < 6)
            add({Kind::EditorIdle, 1 + random.below(20)});
        else if (roll < 9 || !script.hostile)
        {
            add({Kind::EditorClose});
            editorOpen = false;
        }
        else
        {
            add({Kind::ParentDies});
            add({Kind::EditorIdle, 1 + random.below(5)});
            add({Kind::EditorClose});
            editorOpen = false;
        }
    }

    Random random;
    Script script;
    bool editorOpen = false;
};

//--------------------------------------------------------------------------------------------------
// The hosts. Each plays the script into its own output, the way a variant asks.

struct Variant
{
    bool vst3;
    bool inPlace;
    bool split;
    const char* name;
};

// Where the editor embeds: a parent window shared by every host, when there is a display.
X11Parent* gParent = nullptr;

class Host
{
public:
    virtual ~Host() = default;
    virtual void create(double rate) = 0;
    virtual void destroy() = 0;
    virtual void setParam(int param, double value) = 0;
    virtual void restart(double rate) = 0;
    virtual void pause() = 0;
    virtual void saveLoad() = 0;
    virtual void damage(uint64_t salt) = 0;
    virtual void hostEdit(int param, double value) = 0;
    // One block; `first` is false for the later pieces of a block that was split.
    virtual void process(float** in, float** out, int frames, bool first) = 0;
    virtual void editorOpen() = 0;
    virtual void editorIdle(int turns) = 0;
    virtual void editorClose() = 0;

    long allocations = 0;
};

VstIntPtr hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

class Vst2Host : public Host
{
public:
    explicit Vst2Host(const BundleLoader& bundle) : bundle(bundle) {}
    ~Vst2Host() override { destroy(); }

    void create(double rate) override
    {
        ASSERT_TRUE(effect.create(bundle, hostCallback));
        effect.dispatch(effOpen);
        restart(rate);
    }
    void destroy() override
    {
        // A hostile host closes the effect with its editor still open.
        editorIsOpen = false;
        effect.close();
    }
    void setParam(int param, double value) override
    {
        effect->setParameter(effect.effect, param, narrowed(value));
    }
    // The same calls reach the effect as through the VST 3 adapter's restart:
    // rate and block size, then two resumes.
    void restart(double rate) override
    {
        effect.dispatch(effMainsChanged, 0, 0);
        effect.dispatch(effSetSampleRate, 0, 0, nullptr, narrowed(rate));
        effect.dispatch(effSetBlockSize, 0, kMaxBlock);
        effect.dispatch(effMainsChanged, 0, 1);
        effect.dispatch(effMainsChanged, 0, 0);
        effect.dispatch(effMainsChanged, 0, 1);
    }
    void pause() override
    {
        effect.dispatch(effMainsChanged, 0, 0);
        effect.dispatch(effMainsChanged, 0, 1);
    }
    // A host without chunks keeps the parameter values and sets them back.
    void saveLoad() override
    {
        float values[4];
        for (int p = 0; p < 4; ++p)
            values[p] = effect->getParameter(effect.effect, p);
        for (int p = 0; p < 4; ++p)
            effect->setParameter(effect.effect, p, values[p]);
    }
    void damage(uint64_t salt) override
    {
        Random random(salt);
        std::vector<uint8_t> bytes(static_cast<size_t>(random.below(64)) + 1);
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(random.next());
        effect.dispatch(effSetChunk, random.below(2), static_cast<VstIntPtr>(bytes.size()),
                        bytes.data());
        void* chunk = nullptr;
        effect.dispatch(effGetChunk, random.below(2), 0, &chunk);
        char text[256] = {};
        const VstInt32 indices[] = {-1, 4, 99, -2147483647 - 1};
        for (VstInt32 index : indices)
        {
            effect.dispatch(effGetParamDisplay, index, 0, text);
            effect.dispatch(effGetParamName, index, 0, text);
            effect.dispatch(effGetParamLabel, index, 0, text);
            effect->setParameter(effect.effect, index, 0.5f);
            effect->getParameter(effect.effect, index);
        }
        effect.dispatch(effSetProgram, 0, random.chance(50) ? -1 : 7);
        effect.dispatch(effSetBlockSize, 0, random.chance(50) ? -1 : 0);
        effect.dispatch(effSetBlockSize, 0, kMaxBlock);
    }
    void hostEdit(int, double) override {}
    void process(float** in, float** out, int frames, bool) override
    {
        RealtimeCheck::start();
        effect->processReplacing(effect.effect, in, out, frames);
        allocations += RealtimeCheck::stop().allocations;
    }
    void editorOpen() override
    {
        if (!gParent)
            return;
        ERect* rect = nullptr;
        effect.dispatch(effEditGetRect, 0, 0, &rect);
        editorIsOpen = effect.dispatch(effEditOpen, 0, 0, gParent->handle()) != 0;
    }
    void editorIdle(int turns) override
    {
        if (!editorIsOpen)
            return;
        for (int i = 0; i < turns; ++i)
            effect.dispatch(effEditIdle);
    }
    void editorClose() override
    {
        if (!editorIsOpen)
            return;
        effect.dispatch(effEditClose);
        editorIsOpen = false;
    }

private:
    const BundleLoader& bundle;
    Vst2Effect effect;
    bool editorIsOpen = false;
};

class Vst3Host : public Host
{
public:
    Vst3Host(BundleLoader& bundle, bool hostile) : bundle(bundle), hostile(hostile) {}
    ~Vst3Host() override { destroy(); }

    void create(double rate) override
    {
        ASSERT_TRUE(bundle.createPlugin(&hostApp, component, processor, controller));
        setup(rate);
        component->setActive(true);
        processor->setProcessing(true);
    }
    void destroy() override
    {
        if (!component)
            return;
        editorClose();
        processor->setProcessing(false);
        component->setActive(false);
        processor->release();
        controller->release();
        component->terminate();
        EXPECT_EQ(component->release(), 0u) << "the plug-in outlived its last release";
        component = nullptr;
        pending.clear();
    }
    void setParam(int param, double value) override { pending.push_back({param, value}); }
    void restart(double rate) override
    {
        flush();
        processor->setProcessing(false);
        component->setActive(false);
        setup(rate);
        component->setActive(true);
        processor->setProcessing(true);
    }
    void pause() override
    {
        flush();
        processor->setProcessing(false);
        component->setActive(false);
        component->setActive(true);
        processor->setProcessing(true);
    }
    void saveLoad() override
    {
        flush();
        StateStream state;
        EXPECT_EQ(component->getState(&state), kResultOk);
        state.position = 0;
        EXPECT_EQ(component->setState(&state), kResultOk);
    }
    void damage(uint64_t salt) override
    {
        flush();
        Random random(salt);
        std::vector<uint8_t> bytes(static_cast<size_t>(random.below(48)));
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(random.next());
        if (random.chance(50))
        {
            // Floats that are no parameter values: NaN, infinities, huge, negative.
            const float odd[] = {std::nanf(""), INFINITY, -INFINITY, 1e30f, -3.f, 7.f};
            bytes.resize(16);
            for (int i = 0; i < 4; ++i)
                std::memcpy(bytes.data() + 4 * i, &odd[random.below(6)], 4);
        }
        StateStream state(bytes);
        state.lengthBias = random.chance(30) ? random.below(1 << 20) - (1 << 19) : 0;
        state.deliverAtMost = random.chance(30) ? random.below(20) : -1;
        state.reportExtra = random.chance(20) ? random.below(100) : 0;
        state.tellFails = random.chance(10);
        state.position = random.below(8);
        component->setState(&state);
        controller->setComponentState(&state);
        for (ParamID id : {0u, 1u, 2u, 3u})
            checkControllerValue(id);
    }
    void hostEdit(int param, double value) override
    {
        controller->setParamNormalized(static_cast<ParamID>(param), value);
        checkControllerValue(static_cast<ParamID>(param));
    }
    void process(float** in, float** out, int frames, bool first) override
    {
        ParamChanges changes;
        if (first)
            addChanges(changes, frames);
        StereoBuses buses;
        buses.point(in, out);
        ProcessData data{};
        buses.attach(data, frames);
        data.inputParameterChanges = &changes;
        ProcessContext context{};
        if (hostile)
        {
            // Rates the adapter must not take from the context.
            const double odd[] = {0.0, -48000.0, kNaN, kInf, -kInf};
            context.sampleRate = odd[frames % 5];
            data.processContext = &context;
        }
        RealtimeCheck::start();
        EXPECT_EQ(processor->process(data), kResultOk);
        allocations += RealtimeCheck::stop().allocations;
    }
    void editorOpen() override
    {
        if (!gParent)
            return;
        view = controller->createView(ViewType::kEditor);
        if (!view)
            return;
        view->setFrame(&frame);
        if (view->attached(gParent->handle(), kPlatformTypeX11EmbedWindowID) != kResultOk)
            ADD_FAILURE() << "the editor did not attach";
    }
    void editorIdle(int turns) override
    {
        for (int i = 0; i < turns && view; ++i)
        {
            frame.fireEvents();
            frame.fireTimers();
        }
    }
    void editorClose() override
    {
        if (!view)
            return;
        view->removed();
        view->setFrame(nullptr);
        EXPECT_EQ(view->release(), 0u);
        view = nullptr;
    }

private:
    struct Change
    {
        int param;
        double value;
    };

    void setup(double rate)
    {
        ProcessSetup setup{kRealtime, kSample32, kMaxBlock, rate};
        processor->setupProcessing(setup);
    }

    // The parameter changes so far, for a block of `frames`: one queue per change,
    // its value as the last point. Hostile rounds add points before it that the
    // last one overrides, queues that fail, null slots, unknown ids and an id in
    // the range the adapter keeps for MIDI controllers whose count lies.
    void addChanges(ParamChanges& changes, int frames)
    {
        for (const Change& c : pending)
        {
            std::vector<ParamQueue::Point> points;
            if (hostile)
                points = {{-7, 1e300}, {frames + 100, kNaN}, {0, -kInf}};
            points.push_back({frames > 0 ? frames - 1 : 0, c.value});
            changes.add(static_cast<ParamID>(c.param), points);
        }
        pending.clear();
        if (!hostile)
            return;
        changes.add(0, {{0, 0.3}}).failGetPoint = true;
        changes.add(0xFFFFFFFFu, {{0, kNaN}});
        changes.add(kNoParamId - 1, {{0, 1e300}});
        changes.add(0x6374726C + 7, {{0, 0.5}}).claimedPoints = 0x7FFFFFFF;
        changes.nullSlots = 2;
    }

    // Parameter changes waiting for a block go out in a call without buses, so
    // they reach the effect before what comes next, as with VST 2.4.
    void flush()
    {
        if (pending.empty())
            return;
        ParamChanges changes;
        addChanges(changes, 0);
        ProcessData data{};
        data.processMode = kRealtime;
        data.symbolicSampleSize = kSample32;
        data.inputParameterChanges = &changes;
        EXPECT_EQ(processor->process(data), kResultOk);
    }

    // Whatever the host sent, the controller reports a normalised value (the
    // first value that is not is reported, once per instance).
    void checkControllerValue(ParamID id)
    {
        const double value = controller->getParamNormalized(id);
        if (!(value >= 0.0 && value <= 1.0) && !reportedValue)
        {
            reportedValue = true;
            ADD_FAILURE() << "parameter " << id << " reports " << value << " to the host";
        }
    }

    BundleLoader& bundle;
    const bool hostile;
    HostApplication hostApp{u"Ferrovane Soak Host"};
    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    IEditController* controller = nullptr;
    std::vector<Change> pending;
    FakePlugFrame frame;
    IPlugView* view = nullptr;
    bool reportedValue = false;
};

// Plays `script` through `host` into `outL`/`outR` (sized like the input).
void play(const Script& script, Host& host, const Variant& variant, std::vector<float>& outL,
          std::vector<float>& outR, uint64_t seed)
{
    Random splitter(seed ^ 0x5157u);
    std::vector<float> inL = script.inL, inR = script.inR; // in-place blocks overwrite these
    host.create(script.startRate);
    if (testing::Test::HasFatalFailure())
        return;
    for (size_t i = 0; i < script.actions.size(); ++i)
    {
        const Action& a = script.actions[i];
        switch (a.kind)
        {
        case Kind::Process: {
            int done = 0;
            do
            {
                int frames = a.frames - done;
                if (variant.split && frames > 1 && splitter.chance(70))
                    frames = 1 + splitter.below(frames);
                const size_t at = a.offset + static_cast<size_t>(done);
                float* in[2] = {inL.data() + at, inR.data() + at};
                float* out[2] = {outL.data() + at, outR.data() + at};
                if (variant.inPlace)
                {
                    std::copy_n(in[0], frames, out[0]);
                    std::copy_n(in[1], frames, out[1]);
                    host.process(out, out, frames, done == 0);
                }
                else
                    host.process(in, out, frames, done == 0);
                done += frames;
            } while (done < a.frames);
            break;
        }
        case Kind::SetParam: host.setParam(a.param, a.value); break;
        case Kind::Restart: host.restart(a.value); break;
        case Kind::Pause: host.pause(); break;
        case Kind::SaveLoad: host.saveLoad(); break;
        case Kind::Recreate:
            host.destroy();
            host.create(a.value);
            break;
        case Kind::Damage: host.damage(a.salt); break;
        case Kind::HostEdit: host.hostEdit(a.param, a.value); break;
        case Kind::EditorOpen: host.editorOpen(); break;
        case Kind::EditorIdle: host.editorIdle(a.frames); break;
        case Kind::EditorClose: host.editorClose(); break;
        case Kind::ParentDies:
            if (gParent)
                gParent->destroyWindow();
            break;
        }
        if (gParent && !gParent->window)
            gParent->makeWindow(); // the next editor gets a new parent
        if (testing::Test::HasFatalFailure())
        {
            ADD_FAILURE() << variant.name << " stopped after:\n" << describe(script, i);
            return;
        }
    }
    host.destroy();
}

// The action whose block holds frame `frame`, for a failure message.
size_t actionAt(const Script& script, size_t frame)
{
    for (size_t i = 0; i < script.actions.size(); ++i)
    {
        const Action& a = script.actions[i];
        if (a.kind == Kind::Process && frame >= a.offset &&
            frame < a.offset + static_cast<size_t>(a.frames))
            return i;
    }
    return script.actions.size() - 1;
}

// Finite, bounded output; probes that show a low-pass.
void checkOutput(const Script& script, const Variant& variant, const std::vector<float>& outL,
                 const std::vector<float>& outR)
{
    for (size_t i = 0; i < outL.size(); ++i)
    {
        for (float y : {outL[i], outR[i]})
        {
            if (!std::isfinite(y) || std::fabs(y) > kOutputBound)
            {
                ADD_FAILURE() << variant.name << ": sample " << y << " at frame " << i
                              << " after:\n"
                              << describe(script, actionAt(script, i));
                return;
            }
        }
    }
    for (const Probe& probe : script.probes)
    {
        double energy = 0.0, roughness = 0.0;
        for (size_t i = probe.offset + 1; i < probe.offset + kProbeTail; ++i)
        {
            energy += double(outL[i]) * outL[i];
            const double d = double(outL[i]) - outL[i - 1];
            roughness += d * d;
        }
        if (!(roughness <= kProbeRoughness * energy) || energy == 0.0)
        {
            ADD_FAILURE() << variant.name << ": the knob at " << kProbeKnob
                          << " does not low-pass (difference energy " << roughness << " of "
                          << energy << ") after:\n"
                          << describe(script, probe.action);
        }
    }
}

bool sameSamples(const Script& script, const char* what, const std::vector<float>& a,
                 const std::vector<float>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0)
        {
            ADD_FAILURE() << what << " differ first at frame " << i << " (" << a[i] << " vs "
                          << b[i] << ") in the block of:\n"
                          << describe(script, actionAt(script, i));
            return false;
        }
    }
    return true;
}

//--------------------------------------------------------------------------------------------------
// Dispatcher fuzz: every VST 2.4 opcode from 0 to 80, with random index, value and opt
// and a pointer that is null or what the opcode's contract says it points to.

// A buffer that ends right before a page that may not be touched: a read or write past
// the size the contract gives faults at once, in every build. Of size 0 it points at
// that page itself, for opcodes whose pointer the effect must leave alone.
class GuardedBuffer
{
public:
    explicit GuardedBuffer(size_t size) : size(size)
    {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        const size_t usable = (size + page - 1) / page * page;
        length = usable + page;
        void* mapped =
            mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            std::abort();
        base = static_cast<char*>(mapped);
        mprotect(base + usable, page, PROT_NONE);
        data = base + usable - size; // zero-filled
    }
    ~GuardedBuffer() { munmap(base, length); }
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    char* data = nullptr;
    size_t size;

private:
    char* base = nullptr;
    size_t length = 0;
};

// What an opcode's pointer (and, for two opcodes, its value) points to.
enum class Arg
{
    Unused,     // not used: a zero-size guarded pointer (or null)
    TextIn,     // a terminated text within `size` bytes
    TextOut,    // the effect writes a terminated text of at most `size` bytes
    Record,     // a record of `size` bytes that the effect may fill
    RectOut,    // ERect**: the effect stores a pointer to its size record
    Window,     // effEditOpen: the parent window
    ChunkOut,   // void**: the effect stores a pointer to `return value` bytes
    ChunkIn,    // `value` bytes
    Events,     // VstEvents
    Vendor,     // the private calls: a 128-byte text that starts with a float
    Speakers,   // value and ptr: records of `size` bytes each
    CanDo,      // a capability text
};

struct Contract
{
    VstInt32 opcode;
    Arg arg;
    size_t size;
};

// Records of the 2.4 interface that the effect never fills, by their size there.
constexpr size_t kParameterPropertiesSize = 152;
constexpr size_t kMidiProgramNameSize = 80;
constexpr size_t kMidiProgramCategorySize = 76;
constexpr size_t kMidiKeyNameSize = 80;
constexpr size_t kSpeakerArrangementSize = 904;
constexpr size_t kPatchChunkInfoSize = 64;
constexpr size_t kErrorTextSize = 256;

const Contract kContracts[] = {
    {effOpen, Arg::Unused, 0},
    {effClose, Arg::Unused, 0}, // the last call of a run: it deletes the effect
    {effSetProgram, Arg::Unused, 0},
    {effGetProgram, Arg::Unused, 0},
    {effSetProgramName, Arg::TextIn, kVstMaxProgNameLen},
    {effGetProgramName, Arg::TextOut, kVstMaxProgNameLen},
    {effGetParamLabel, Arg::TextOut, kVstMaxParamStrLen},
    {effGetParamDisplay, Arg::TextOut, kVstMaxParamStrLen},
    {effGetParamName, Arg::TextOut, kVstMaxParamStrLen},
    {effGetVu, Arg::Unused, 0},
    {effSetSampleRate, Arg::Unused, 0},
    {effSetBlockSize, Arg::Unused, 0},
    {effMainsChanged, Arg::Unused, 0},
    {effEditGetRect, Arg::RectOut, sizeof(ERect*)},
    {effEditOpen, Arg::Window, 0},
    {effEditClose, Arg::Unused, 0},
    {effEditDraw, Arg::Record, sizeof(ERect)},
    {effEditMouse, Arg::Unused, 0},
    {effEditKey, Arg::Unused, 0},
    {effEditIdle, Arg::Unused, 0},
    {effEditTop, Arg::Unused, 0},
    {effEditSleep, Arg::Unused, 0},
    {effIdentify, Arg::Unused, 0},
    {effGetChunk, Arg::ChunkOut, sizeof(void*)},
    {effSetChunk, Arg::ChunkIn, 0},
    {effProcessEvents, Arg::Events, 0},
    {effCanBeAutomated, Arg::Unused, 0},
    {effString2Parameter, Arg::TextIn, kVstMaxNameLen},
    {effGetNumProgramCategories, Arg::Unused, 0},
    {effGetProgramNameIndexed, Arg::TextOut, kVstMaxProgNameLen},
    {effCopyProgram, Arg::Unused, 0},
    {effConnectInput, Arg::Unused, 0},
    {effConnectOutput, Arg::Unused, 0},
    {effGetInputProperties, Arg::Record, sizeof(VstPinProperties)},
    {effGetOutputProperties, Arg::Record, sizeof(VstPinProperties)},
    {effGetPlugCategory, Arg::Unused, 0},
    {effGetCurrentPosition, Arg::Unused, 0},
    {effGetDestinationBuffer, Arg::Unused, 0},
    {effOfflineNotify, Arg::Unused, 0},  // offline records: the effect offers no offline
    {effOfflinePrepare, Arg::Unused, 0}, // processing and must not touch them
    {effOfflineRun, Arg::Unused, 0},
    {effProcessVarIo, Arg::Unused, 0},
    {effSetSpeakerArrangement, Arg::Speakers, kSpeakerArrangementSize},
    {effSetBlockSizeAndSampleRate, Arg::Unused, 0},
    {effSetBypass, Arg::Unused, 0},
    {effGetEffectName, Arg::TextOut, kVstMaxEffectNameLen},
    {effGetErrorText, Arg::TextOut, kErrorTextSize},
    {effGetVendorString, Arg::TextOut, kVstMaxVendorStrLen},
    {effGetProductString, Arg::TextOut, kVstMaxProductStrLen},
    {effGetVendorVersion, Arg::Unused, 0},
    {effVendorSpecific, Arg::Vendor, 128},
    {effCanDo, Arg::CanDo, 0},
    {effGetTailSize, Arg::Unused, 0},
    {effIdle, Arg::Unused, 0},
    {effGetIcon, Arg::Unused, 0},
    {effSetViewPosition, Arg::Unused, 0},
    {effGetParameterProperties, Arg::Record, kParameterPropertiesSize},
    {effKeysRequired, Arg::Unused, 0},
    {effGetVstVersion, Arg::Unused, 0},
    {effEditKeyDown, Arg::Unused, 0},
    {effEditKeyUp, Arg::Unused, 0},
    {effSetEditKnobMode, Arg::Unused, 0},
    {effGetMidiProgramName, Arg::Record, kMidiProgramNameSize},
    {effGetCurrentMidiProgram, Arg::Record, kMidiProgramNameSize},
    {effGetMidiProgramCategory, Arg::Record, kMidiProgramCategorySize},
    {effHasMidiProgramsChanged, Arg::Unused, 0},
    {effGetMidiKeyName, Arg::Record, kMidiKeyNameSize},
    {effBeginSetProgram, Arg::Unused, 0},
    {effEndSetProgram, Arg::Unused, 0},
    {effGetSpeakerArrangement, Arg::Speakers, sizeof(void*)}, // two pointers to pointers
    {effShellGetNextPlugin, Arg::TextOut, kVstMaxProductStrLen},
    {effStartProcess, Arg::Unused, 0},
    {effStopProcess, Arg::Unused, 0},
    {effSetTotalSampleToProcess, Arg::Unused, 0},
    {effSetPanLaw, Arg::Unused, 0},
    {effBeginLoadBank, Arg::Record, kPatchChunkInfoSize},
    {effBeginLoadProgram, Arg::Record, kPatchChunkInfoSize},
    {effSetProcessPrecision, Arg::Unused, 0},
    {effGetNumMidiInputChannels, Arg::Unused, 0},
    {effGetNumMidiOutputChannels, Arg::Unused, 0},
    {effGetNumMidiOutputChannels + 1, Arg::Unused, 0}, // beyond 2.4: unknown to the effect
};
constexpr int kNumOpcodes = 81;
static_assert(sizeof(kContracts) / sizeof(kContracts[0]) == kNumOpcodes, "opcodes 0 to 80");

class DispatcherFuzz
{
public:
    DispatcherFuzz(const BundleLoader& bundle, uint64_t seed, bool withEditor)
        : bundle(bundle), random(seed), withEditor(withEditor)
    {
        for (int i = 0; i < kNumOpcodes; ++i)
            if (kContracts[i].opcode != i)
                ADD_FAILURE() << "the table lists opcode " << kContracts[i].opcode << " at " << i;
    }

    // `passes` times every opcode but effClose in a random order, a block of audio after
    // each pass; effClose last.
    void run(int passes)
    {
        ASSERT_TRUE(effect.create(bundle, hostCallback));
        effect.dispatch(effOpen);
        effect.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.f);
        effect.dispatch(effSetBlockSize, 0, kBlock);
        effect.dispatch(effMainsChanged, 0, 1);
        if (withEditor)
        {
            ASSERT_EQ(effect.dispatch(effEditOpen, 0, 0, gParent->handle()), 1);
        }
        std::vector<VstInt32> order;
        for (VstInt32 op = 0; op < kNumOpcodes; ++op)
            if (op != effClose)
                order.push_back(op);
        for (int pass = 0; pass < passes && !testing::Test::HasFatalFailure(); ++pass)
        {
            for (size_t i = order.size() - 1; i > 0; --i)
                std::swap(order[i], order[static_cast<size_t>(random.below(static_cast<int>(i) + 1))]);
            for (VstInt32 op : order)
            {
                call(kContracts[op]);
                if (testing::Test::HasFailure())
                    return;
            }
            processBlock(pass);
            if (withEditor)
                effect.dispatch(effEditIdle);
        }
        if (withEditor)
            effect.dispatch(effEditClose);
        call(kContracts[effClose]);
        effect.effect = nullptr; // effClose deleted it
    }

private:
    static constexpr int kBlock = 64;

    VstInt32 randomIndex()
    {
        static const VstInt32 special[] = {0, 1, 2, 3, 4, 5, -1, -2, 127,
                                           std::numeric_limits<VstInt32>::min(),
                                           std::numeric_limits<VstInt32>::max()};
        return random.chance(70) ? random.pick(special) : static_cast<VstInt32>(random.next());
    }
    VstIntPtr randomValue()
    {
        static const VstIntPtr special[] = {0, 1, 2, 3, -1, 4, 7, 1 << 31, kMaxBlock,
                                            std::numeric_limits<VstInt32>::min(),
                                            std::numeric_limits<VstInt32>::max(),
                                            std::numeric_limits<VstIntPtr>::min(),
                                            std::numeric_limits<VstIntPtr>::max()};
        return random.chance(70) ? random.pick(special) : static_cast<VstIntPtr>(random.next());
    }
    float randomOpt()
    {
        const float inf = std::numeric_limits<float>::infinity();
        static const float special[] = {0.f, 1.f, -1.f, 0.5f, 2.f, 255.f, 256.f, 44100.f,
                                        std::numeric_limits<float>::quiet_NaN(), inf, -inf,
                                        std::numeric_limits<float>::max(),
                                        -std::numeric_limits<float>::max(),
                                        std::numeric_limits<float>::denorm_min(), 1.2e19f,
                                        3.4e38f, -1.2e19f};
        if (random.chance(75))
            return random.pick(special);
        return static_cast<float>((random.unit() - 0.5) * 4000.0);
    }
    void randomText(GuardedBuffer& buffer)
    {
        if (buffer.size == 0)
            return;
        const size_t length = static_cast<size_t>(random.below(static_cast<int>(buffer.size)));
        for (size_t i = 0; i < length; ++i)
            buffer.data[i] = static_cast<char>(1 + random.below(255));
        buffer.data[length] = 0;
    }

    void call(const Contract& contract)
    {
        const VstInt32 op = contract.opcode;
        VstInt32 index = randomIndex();
        VstIntPtr value = randomValue();
        const float opt = randomOpt();
        const bool null = random.chance(20);
        std::optional<GuardedBuffer> buffer, second;
        std::vector<VstMidiEvent> midi;
        void* ptr = nullptr;
        switch (contract.arg)
        {
        case Arg::Unused:
            if (!null)
                ptr = buffer.emplace(0).data;
            break;
        case Arg::TextIn:
            randomText(buffer.emplace(contract.size));
            ptr = null ? nullptr : buffer->data;
            break;
        case Arg::TextOut:
        case Arg::Record:
        case Arg::RectOut:
        case Arg::ChunkOut:
            ptr = null ? nullptr : buffer.emplace(contract.size).data;
            break;
        case Arg::Window:
            // The editor is open in the host's window, or it stays closed.
            if (!withEditor)
                return;
            ptr = gParent->handle();
            break;
        case Arg::ChunkIn:
        {
            value = random.below(513);
            buffer.emplace(static_cast<size_t>(value));
            for (size_t i = 0; i < buffer->size; ++i)
                buffer->data[i] = static_cast<char>(random.next());
            ptr = null ? nullptr : buffer->data;
            if (null)
                value = random.chance(50) ? 0 : value;
            break;
        }
        case Arg::Events:
        {
            const int count = random.below(5);
            midi.resize(static_cast<size_t>(count));
            const size_t size = offsetof(VstEvents, events) + sizeof(VstEvent*) * count;
            buffer.emplace(size);
            auto* events = reinterpret_cast<VstEvents*>(buffer->data);
            events->numEvents = count;
            for (int i = 0; i < count; ++i)
            {
                VstMidiEvent& e = midi[static_cast<size_t>(i)];
                e = VstMidiEvent{};
                e.type = kVstMidiType;
                e.byteSize = sizeof(VstMidiEvent);
                e.deltaFrames = random.below(kBlock);
                for (char& b : e.midiData)
                    b = static_cast<char>(random.next());
                VstEvent* pointer = reinterpret_cast<VstEvent*>(&e);
                std::memcpy(buffer->data + offsetof(VstEvents, events) + sizeof(VstEvent*) * i,
                            &pointer, sizeof(pointer));
            }
            ptr = null ? nullptr : buffer->data;
            break;
        }
        case Arg::Vendor:
        {
            static const VstInt32 tags[] = {
                vstFourCC('O', 's', 't', 'v'), vstFourCC('s', 'V', '2', 'S'),
                vstFourCC('s', 'S', '2', 'V'), vstFourCC('s', 'H', 'i', '!'),
                vstFourCC('s', 'A', 'I', 'O')};
            if (random.chance(50))
                index = random.pick(tags);
            buffer.emplace(contract.size);
            const float number = randomOpt();
            std::memcpy(buffer->data, &number, sizeof(number));
            ptr = null ? nullptr : buffer->data;
            break;
        }
        case Arg::Speakers:
            buffer.emplace(contract.size);
            second.emplace(contract.size);
            ptr = null ? nullptr : buffer->data;
            value = random.chance(20) ? 0 : reinterpret_cast<VstIntPtr>(second->data);
            break;
        case Arg::CanDo:
        {
            static const char* const texts[] = {"receiveVstEvents", "sendVstEvents", "bypass",
                                                "plugAsChannelInsert", "", "x"};
            const std::string text = random.chance(50) ? random.pick(texts) : std::string(
                static_cast<size_t>(random.below(40)), static_cast<char>('a' + random.below(26)));
            buffer.emplace(text.size() + 1);
            std::memcpy(buffer->data, text.c_str(), text.size() + 1);
            ptr = null ? nullptr : buffer->data;
            break;
        }
        }
        SCOPED_TRACE(testing::Message() << "opcode " << op << ", index " << index << ", value "
                                        << value << ", opt " << opt << ", ptr "
                                        << (ptr ? "set" : "null"));
        const VstIntPtr answer = effect.dispatch(op, index, value, ptr, opt);
        if (op == effClose)
            return;
        // The editor stays open for the rest of the run.
        if (withEditor && op == effEditClose)
        {
            ASSERT_EQ(effect.dispatch(effEditOpen, 0, 0, gParent->handle()), 1);
        }
        if (!ptr)
            return;
        switch (contract.arg)
        {
        case Arg::TextOut:
            EXPECT_NE(std::memchr(buffer->data, 0, buffer->size), nullptr) << "an unended text";
            break;
        case Arg::RectOut:
        {
            ERect* rect = nullptr;
            std::memcpy(&rect, buffer->data, sizeof(rect));
            if (answer && rect)
                touched = touched + rect->right - rect->left + rect->bottom - rect->top;
            break;
        }
        case Arg::ChunkOut:
        {
            const unsigned char* chunk = nullptr;
            std::memcpy(&chunk, buffer->data, sizeof(chunk));
            if (answer > 0 && chunk)
                for (VstIntPtr i = 0; i < answer; ++i)
                    touched = touched + chunk[i];
            break;
        }
        case Arg::Window:
            EXPECT_EQ(answer, 1) << "the editor opens in the host's window";
            break;
        default:
            break;
        }
    }

    void processBlock(int pass)
    {
        // A host processes after resuming, at a rate it chose itself.
        effect.dispatch(effMainsChanged, 0, 1);
        std::vector<float> in[2], out[2];
        for (int c = 0; c < 2; ++c)
        {
            in[c].resize(kBlock);
            out[c].assign(kBlock, 0.f);
            for (float& x : in[c])
                x = static_cast<float>(random.unit() * 2.0 - 1.0);
        }
        float* inputs[] = {in[0].data(), in[1].data()};
        float* outputs[] = {out[0].data(), out[1].data()};
        effect->processReplacing(effect.effect, inputs, outputs, kBlock);
        for (int c = 0; c < 2; ++c)
            for (float y : out[c])
                if (!std::isfinite(y) || std::fabs(y) > kOutputBound)
                {
                    ADD_FAILURE() << "pass " << pass << ": sample " << y;
                    return;
                }
    }

    const BundleLoader& bundle;
    Random random;
    bool withEditor;
    Vst2Effect effect;
    volatile unsigned touched = 0; // keeps the reads of what the effect handed out
};

class Soak : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bundle.open());
        ASSERT_TRUE(bundle.enterModule());
    }

    // One round: the script played every way; results compared.
    void round(int index, bool editor)
    {
        const uint64_t seed = gSeed * 1000003u + static_cast<uint64_t>(index);
        const bool hostile = index % 2 == 1;
        const Script script = ScriptWriter(seed, hostile, editor).write(150000);
        SCOPED_TRACE(testing::Message() << "seed " << gSeed << ", round " << index
                                        << (hostile ? " (hostile)" : "") << ", "
                                        << script.actions.size() << " actions");
        static const Variant variants[] = {
            {false, false, false, "VST 2.4"},
            {false, true, false, "VST 2.4 in place"},
            {false, false, true, "VST 2.4 in other blocks"},
            {true, false, false, "VST 3"},
            {true, true, true, "VST 3 in place, in other blocks"},
        };
        // Every output is as large as the input, made before any block is played.
        const size_t frames = script.inL.size();
        std::vector<float> outL[5], outR[5];
        for (int v = 0; v < 5; ++v)
        {
            outL[v].assign(frames, 0.f);
            outR[v].assign(frames, 0.f);
        }
        for (int v = 0; v < 5; ++v)
        {
            const Variant& variant = variants[v];
            if (variant.vst3 && variant.split && !hostile)
                continue;
            std::unique_ptr<Host> host;
            if (variant.vst3)
                host = std::make_unique<Vst3Host>(bundle, hostile);
            else
                host = std::make_unique<Vst2Host>(bundle);
            play(script, *host, variant, outL[v], outR[v], seed);
            EXPECT_EQ(host->allocations, 0) << variant.name << ": the audio path allocated";
            checkOutput(script, variant, outL[v], outR[v]);
            if (HasFailure())
                return;
            // Rounds with hostile values only compare within one interface: the
            // adapter turns some values away that VST 2.4 hands on as they are.
            const int reference = variant.vst3 && hostile ? 3 : 0;
            if (v == reference)
                continue;
            const std::string what =
                std::string(variant.name) + " and " + variants[reference].name;
            if (!sameSamples(script, (what + " (left)").c_str(), outL[reference], outL[v]) ||
                !sameSamples(script, (what + " (right)").c_str(), outR[reference], outR[v]))
                return;
        }
    }

    BundleLoader bundle;
};

TEST_F(Soak, RandomHostSequences)
{
    for (int r = 0; r < gRounds && !HasFailure(); ++r)
        round(r, false);
}

TEST_F(Soak, RandomHostSequencesWithTheEditor)
{
    X11Parent parent;
    if (const char* missing = parent.open(0, 0, 400, 400))
        GTEST_SKIP() << "editor part not run: " << missing;
    gParent = &parent;
    // Fewer rounds: the editor's windows cost more than the audio.
    for (int r = 0; r < std::max(1, gRounds / 4) && !HasFailure(); ++r)
        round(1000 + r, true);
    gParent = nullptr;
}

// Every opcode from 0 to 80 with random arguments, the editor closed.
TEST_F(Soak, DispatcherFuzz)
{
    DispatcherFuzz(bundle, gSeed * 1000003u + 7001u, false).run(std::max(1, gRounds / 2));
}

TEST_F(Soak, DispatcherFuzzWithTheEditorOpen)
{
    X11Parent parent;
    if (const char* missing = parent.open(0, 0, 400, 400))
        GTEST_SKIP() << "editor part not run: " << missing;
    gParent = &parent;
    DispatcherFuzz(bundle, gSeed * 1000003u + 7002u, true).run(std::max(1, gRounds / 4));
    gParent = nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg.rfind("--seed=", 0) == 0)
            gSeed = std::strtoull(arg.c_str() + 7, nullptr, 10);
        else if (arg.rfind("--length=", 0) == 0)
            gRounds = std::atoi(arg.c_str() + 9);
        else
        {
            std::fprintf(stderr, "usage: %s [gtest flags] [--seed=N] [--length=ROUNDS]\n",
                         argv[0]);
            return 2;
        }
    }
    std::printf("soak: --seed=%llu --length=%d\n", static_cast<unsigned long long>(gSeed),
                gRounds);
    return RUN_ALL_TESTS();
}
