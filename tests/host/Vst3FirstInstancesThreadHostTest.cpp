// A host that makes its first two plug-in instances on two threads at once, in a
// process in which no instance was ever made: what every instance shares in the
// library (the SDK's update handler and the lock of its singleton register) must
// already exist, or the two threads make it together. Run under ThreadSanitizer
// (label `threaded`), which reports such a race. The library stays loaded once
// opened, so this program holds this one test.
#define INIT_CLASS_IID // this program defines the interface IDs it uses
#include "BundleLoader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace TestHost;

namespace {

constexpr int kRounds = 40;
constexpr int32 kFrames = 64;

// One round of a host thread: its own factory reference, an instance set up,
// one block processed, and everything let go again. Counts what failed.
void hostRound(const BundleLoader& bundle, std::atomic<int>& failures)
{
    IPluginFactory* factory = bundle.getFactory();
    if (!factory)
    {
        failures.fetch_add(1);
        return;
    }
    HostApplication hostApp{u"Two-thread host"};
    void* object = nullptr;
    bool ok = factory->createInstance(reinterpret_cast<FIDString>(ferrovaneClassId()),
                                      IComponent::iid, &object) == kResultOk &&
              object;
    auto* component = static_cast<IComponent*>(object);
    IAudioProcessor* processor = ok ? query<IAudioProcessor>(component) : nullptr;
    ok = ok && processor && component->initialize(&hostApp) == kResultOk;
    if (ok)
    {
        ProcessSetup setup{kRealtime, kSample32, kFrames, 48000.0};
        StereoBuffers buffers(kFrames);
        ProcessData data{};
        buffers.attach(data, kFrames);
        ok = processor->setupProcessing(setup) == kResultOk &&
             component->setActive(true) == kResultOk &&
             processor->setProcessing(true) == kResultOk && processor->process(data) == kResultOk &&
             processor->setProcessing(false) == kResultOk &&
             component->setActive(false) == kResultOk;
        component->terminate();
    }
    if (processor)
        processor->release();
    if (component)
        ok = component->release() == 0u && ok;
    factory->release();
    if (!ok)
        failures.fetch_add(1);
}

TEST(FirstInstances, MadeOnTwoThreadsAtOnceInAFreshProcess)
{
    BundleLoader bundle;
    ASSERT_TRUE(bundle.open());
    // No ModuleEntry: a host may ask for the factory without it.
    ASSERT_NE(bundle.symbol<BundleLoader::GetFactoryFunction>("GetPluginFactory"), nullptr);

    std::atomic<int> failures{0};
    std::atomic<int> waiting{2};
    auto host = [&bundle, &failures, &waiting] {
        // Both threads leave the gate together, so their first instances overlap.
        waiting.fetch_sub(1);
        while (waiting.load() > 0)
            std::this_thread::yield();
        for (int round = 0; round < kRounds; ++round)
            hostRound(bundle, failures);
    };
    std::thread other(host);
    host();
    other.join();
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
