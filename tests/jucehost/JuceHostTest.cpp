// A host that we did not write: JUCE's VST 3 hosting finds the built bundle,
// instantiates the plug-in and drives it through JUCE's AudioPluginInstance,
// as a JUCE-based host application would.
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// The bundle's one plug-in as JUCE describes it, looked up once.
const juce::PluginDescription& description()
{
    static const juce::PluginDescription found = [] {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile(types, FERROVANE_BUNDLE);
        return types.size() == 1 ? *types[0] : juce::PluginDescription{};
    }();
    return found;
}

std::unique_ptr<juce::AudioPluginInstance> instantiate()
{
    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription(description(), kRate, kBlock, error);
    EXPECT_NE(instance, nullptr) << error;
    return instance;
}

// Lets the message thread deliver what JUCE queued for it (parameter changes
// on their way to the edit controller, component handler calls).
void pumpMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
}

void fillNoise(juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample(ch, i, random.nextFloat() - 0.5f);
}

// Processes one block of noise; tells whether the output equals the input
// bit for bit, and fails on any non-finite output sample.
bool processNoise(juce::AudioPluginInstance& plugin, juce::Random& random, int samples = kBlock)
{
    juce::AudioBuffer<float> input(2, samples);
    fillNoise(input, random);
    juce::AudioBuffer<float> buffer(input);
    juce::MidiBuffer midi;
    plugin.processBlock(buffer, midi);
    bool equal = true;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < samples; ++i)
        {
            const float out = buffer.getSample(ch, i);
            EXPECT_TRUE(std::isfinite(out)) << "channel " << ch << " sample " << i;
            if (std::memcmp(&out, input.getReadPointer(ch) + i, sizeof out) != 0)
                equal = false;
        }
    return equal;
}

// Processes about `seconds` of noise; counts the blocks that came out unchanged.
int processSeconds(juce::AudioPluginInstance& plugin, juce::Random& random, double seconds)
{
    const int blocks = static_cast<int>(seconds * kRate / kBlock);
    int unchanged = 0;
    for (int b = 0; b < blocks; ++b)
        unchanged += processNoise(plugin, random) ? 1 : 0;
    return unchanged;
}

TEST(JuceHost, Description)
{
    const juce::PluginDescription& d = description();
    EXPECT_EQ(d.pluginFormatName, "VST3");
    EXPECT_EQ(d.name, "Ferrovane");
    EXPECT_EQ(d.manufacturerName, "Ostrevan");
    EXPECT_EQ(d.category, "Fx|Filter");
    EXPECT_EQ(d.version, "1.2.5");
    EXPECT_EQ(d.numInputChannels, 2);
    EXPECT_EQ(d.numOutputChannels, 2);
    EXPECT_FALSE(d.isInstrument);
    EXPECT_TRUE(d.fileOrIdentifier.endsWith("Ferrovane.vst3")) << d.fileOrIdentifier;
}

TEST(JuceHost, Parameters)
{
    auto plugin = instantiate();
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->getName(), "Ferrovane");
    EXPECT_EQ(plugin->getTotalNumInputChannels(), 2);
    EXPECT_EQ(plugin->getTotalNumOutputChannels(), 2);

    const auto& params = plugin->getParameters();
    ASSERT_EQ(params.size(), 5);
    struct Row
    {
        const char* name;
        const char* label;
        const char* id;
        bool discrete;
    };
    // The program parameter is hidden from the VST 3 view but JUCE lists it
    // like any other, as a two-step discrete parameter under its ID.
    const Row rows[] = {{"knob", "Hz", "0", false},
                        {"drive", "%", "1", false},
                        {"reso", "%", "2", false},
                        {"Bypass", "", "3", false},
                        {"Program", "", "1886547815", true}};
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        auto* p = params[i];
        EXPECT_EQ(p->getName(100), rows[i].name);
        EXPECT_EQ(p->getLabel(), rows[i].label);
        EXPECT_TRUE(p->isAutomatable());
        EXPECT_EQ(p->isDiscrete(), rows[i].discrete);
        auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*>(p);
        ASSERT_NE(withId, nullptr);
        EXPECT_EQ(withId->getParameterID(), rows[i].id);
        EXPECT_EQ(p->getValue(), p->getDefaultValue());
    }
    EXPECT_EQ(params[4]->getNumSteps(), 2);
    EXPECT_EQ(plugin->getBypassParameter(), params[3]);

    // JUCE takes the programs from the unit's program list.
    EXPECT_EQ(plugin->getNumPrograms(), 1);
    EXPECT_EQ(plugin->getProgramName(0), "Init");
    EXPECT_EQ(plugin->getCurrentProgram(), 0);

    struct Text
    {
        int index;
        float value;
        const char* text;
    };
    const Text texts[] = {{0, 0.25f, "1169"}, {0, 0.5f, "---"}, {2, 0.5f, "50"},
                          {3, 1.0f, "On"},    {3, 0.0f, "Off"}, {4, 0.0f, "1"}};
    for (const Text& t : texts)
        EXPECT_EQ(params[t.index]->getText(t.value, 100), t.text)
            << params[t.index]->getName(100) << " at " << t.value;
    EXPECT_EQ(params[0]->getCurrentValueAsText(), "---");
    EXPECT_EQ(params[1]->getValueForText("50"), 0.5f);
}

TEST(JuceHost, Processing)
{
    auto plugin = instantiate();
    ASSERT_NE(plugin, nullptr);
    plugin->prepareToPlay(kRate, kBlock);
    EXPECT_EQ(plugin->getLatencySamples(), 0);
    EXPECT_EQ(plugin->getTailLengthSeconds(), 1.0 / kRate);
    EXPECT_FALSE(plugin->supportsDoublePrecisionProcessing());
    EXPECT_FALSE(plugin->acceptsMidi());
    juce::Random random(1234);

    // At its defaults the effect passes audio unchanged.
    EXPECT_EQ(processSeconds(*plugin, random, 0.5), static_cast<int>(0.5 * kRate / kBlock));

    // Knob low: a filter in the path; the output differs and stays finite.
    plugin->getParameters()[0]->setValueNotifyingHost(0.1f);
    EXPECT_EQ(processSeconds(*plugin, random, 3.0), 0);
    pumpMessages();
    EXPECT_EQ(plugin->getParameters()[0]->getValue(), 0.1f);

    // Bypass on: the input comes out as it went in.
    plugin->getBypassParameter()->setValueNotifyingHost(1.0f);
    EXPECT_TRUE(processNoise(*plugin, random));
    EXPECT_EQ(processSeconds(*plugin, random, 0.5), static_cast<int>(0.5 * kRate / kBlock));

    // Bypass off again: filtered once more.
    plugin->getBypassParameter()->setValueNotifyingHost(0.0f);
    EXPECT_EQ(processSeconds(*plugin, random, 0.5), 0);
    plugin->releaseResources();
}

TEST(JuceHost, StateRoundTrip)
{
    const float values[] = {0.1f, 0.7f, 0.3f, 1.0f};
    juce::MemoryBlock state;
    {
        auto plugin = instantiate();
        ASSERT_NE(plugin, nullptr);
        plugin->prepareToPlay(kRate, kBlock);
        for (int i = 0; i < 4; ++i)
            plugin->getParameters()[i]->setValueNotifyingHost(values[i]);
        juce::Random random(99);
        processNoise(*plugin, random);
        pumpMessages();
        plugin->getStateInformation(state);
        plugin->releaseResources();
    }
    ASSERT_GT(state.getSize(), 0u);

    auto restored = instantiate();
    ASSERT_NE(restored, nullptr);
    restored->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    pumpMessages();
    const auto& params = restored->getParameters();
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(params[i]->getValue(), values[i], 1e-6f) << params[i]->getName(100);
    EXPECT_EQ(params[0]->getCurrentValueAsText(), params[0]->getText(values[0], 100));

    // The restored bypass holds: audio passes; with bypass off the restored
    // knob filters it.
    restored->prepareToPlay(kRate, kBlock);
    juce::Random random(7);
    EXPECT_TRUE(processNoise(*restored, random));
    restored->getBypassParameter()->setValueNotifyingHost(0.0f);
    EXPECT_EQ(processSeconds(*restored, random, 0.5), 0);
    restored->releaseResources();
}

// A project file may come back damaged, and JUCE hands whatever its
// component chunk holds to the plug-in: every cut of a saved chunk, one whose
// bytes are all 0xFF (NaN where floats stand), and values outside 0 to 1.
std::vector<juce::MemoryBlock> damagedStates()
{
    juce::MemoryBlock state;
    {
        auto plugin = instantiate();
        if (plugin == nullptr)
            return {};
        plugin->getParameters()[0]->setValueNotifyingHost(0.1f);
        plugin->getParameters()[2]->setValueNotifyingHost(0.9f);
        pumpMessages();
        plugin->getStateInformation(state);
    }
    auto xml = juce::AudioProcessor::getXmlFromBinary(state.getData(), static_cast<int>(state.getSize()));
    juce::XmlElement* component = xml ? xml->getChildByName("IComponent") : nullptr;
    juce::MemoryBlock chunk;
    if (component == nullptr || !chunk.fromBase64Encoding(component->getAllSubText()))
    {
        ADD_FAILURE() << "no component state in JUCE's state";
        return {};
    }

    std::vector<juce::MemoryBlock> chunks;
    for (size_t cut = 0; cut < chunk.getSize(); ++cut)
        chunks.emplace_back(chunk.getData(), cut);
    chunks.emplace_back(chunk.getSize(), false);
    chunks.back().fillWith(0xFF);
    for (float v : {5.0f, -3.0f, 1e30f, -1e30f, INFINITY, -INFINITY, 1e-40f})
    {
        const float four[4] = {v, v, v, v};
        chunks.emplace_back(four, sizeof four);
    }

    std::vector<juce::MemoryBlock> states;
    for (const juce::MemoryBlock& bad : chunks)
    {
        component->deleteAllTextElements();
        component->addTextElement(bad.toBase64Encoding());
        states.emplace_back();
        juce::AudioProcessor::copyXmlToBinary(*xml, states.back());
    }
    return states;
}

TEST(JuceHost, DamagedStateKeepsAudioFinite)
{
    juce::Random random(11);
    const auto states = damagedStates();
    ASSERT_FALSE(states.empty());
    for (size_t n = 0; n < states.size(); ++n)
    {
        SCOPED_TRACE(n);
        auto plugin = instantiate();
        ASSERT_NE(plugin, nullptr);
        plugin->setStateInformation(states[n].getData(), static_cast<int>(states[n].getSize()));
        plugin->prepareToPlay(kRate, kBlock);
        for (int b = 0; b < 8; ++b)
            processNoise(*plugin, random);
        plugin->releaseResources();
    }
}

// Damaged values in a state never come back to the host as parameter values
// outside 0 to 1, nor go into the next saved state.
TEST(JuceHost, DamagedStateKeepsValuesNormalised)
{
    const auto states = damagedStates();
    ASSERT_FALSE(states.empty());
    for (size_t n = 0; n < states.size(); ++n)
    {
        SCOPED_TRACE(n);
        auto plugin = instantiate();
        ASSERT_NE(plugin, nullptr);
        plugin->setStateInformation(states[n].getData(), static_cast<int>(states[n].getSize()));
        for (auto* p : plugin->getParameters())
        {
            const float v = p->getValue();
            EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << p->getName(100) << " " << v;
        }
    }
}

// Hosts hand over blocks of any size up to the prepared one, empty ones included.
TEST(JuceHost, BlockSizes)
{
    auto plugin = instantiate();
    ASSERT_NE(plugin, nullptr);
    plugin->prepareToPlay(kRate, kBlock);
    juce::Random random(3);
    for (int samples : {1, 100, 0, 511, kBlock})
        EXPECT_TRUE(processNoise(*plugin, random, samples)) << samples;
    plugin->getParameters()[0]->setValueNotifyingHost(0.1f);
    for (int samples : {kBlock, 1, 100, 0, 511, kBlock})
        EXPECT_EQ(processNoise(*plugin, random, samples), samples == 0) << samples;
    plugin->releaseResources();
}

// A host opens and closes plug-ins many times in one session.
TEST(JuceHost, RepeatedInstances)
{
    juce::Random random(5);
    for (int n = 0; n < 8; ++n)
    {
        auto plugin = instantiate();
        ASSERT_NE(plugin, nullptr);
        plugin->prepareToPlay(kRate, kBlock);
        EXPECT_TRUE(processNoise(*plugin, random));
        plugin->releaseResources();
    }
}

} // namespace

namespace {

constexpr const char* kLibrary = FERROVANE_BUNDLE "/Contents/x86_64-linux/Ferrovane.so";

// Whether the process has the plug-in's library loaded; takes no reference of its own.
bool libraryLoaded()
{
    void* handle = ::dlopen(kLibrary, RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        ::dlclose(handle);
    return handle != nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    int result = 0;
    bool loaded = false;
    {
        // The message thread is this one; leaving the scope shuts JUCE down, which
        // ends the plug-in's module (ModuleExit) and closes its library.
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
        loaded = libraryLoaded();
    }
    if (!loaded)
        return result;
    // Closing does not unload it: once a host has opened the library it stays, with
    // the drawing libraries it pulled in, which are not made to be unloaded.
    if (!libraryLoaded())
    {
        std::fprintf(stderr, "JUCE shut down and the plug-in's library was unloaded\n");
        return 1;
    }
    std::printf("JUCE shut down and closed the plug-in's module; its library stays loaded\n");
    return result;
}
