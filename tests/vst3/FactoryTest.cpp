// The plug-in factory and its class registration. The class record is built
// once per process, so this program has a binary of its own.
#include "Factory.h"
#include "PluginFactory.h"
#include "VST3Wrap.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

TEST(Factory, OneFactoryOneClassForTheLifeOfTheProcess)
{
    // A short mixed-case name: lower case in the ID, zero bytes past its end.
    IPluginFactory* factory = LibGetPluginFactory("WxYz", "Fx|Test", "0.9", 0x4F734676u);
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory, gPluginFactory);
    EXPECT_EQ(factory->countClasses(), 1);

    const unsigned char expectedId[16] = {'V', 'S', 'T', 'O', 's', 'F', 'v', 'w',
                                          'x', 'y', 'z', 0,   0,   0,   0,   0};
    PClassInfo2 info;
    ASSERT_EQ(static_cast<IPluginFactory2*>(gPluginFactory)->getClassInfo2(0, &info), kResultOk);
    EXPECT_EQ(std::memcmp(info.cid, expectedId, 16), 0);
    EXPECT_STREQ(info.name, "WxYz");
    EXPECT_STREQ(info.subCategories, "Fx|Test");
    EXPECT_STREQ(info.version, "0.9");
    EXPECT_STREQ(info.vendor, "Ostrevan");
    EXPECT_STREQ(info.sdkVersion, "VST 3.7.5");
    EXPECT_STREQ(info.category, "Audio Module Class");
    EXPECT_EQ(info.classFlags, 0u);
    EXPECT_EQ(info.cardinality, PClassInfo::kManyInstances);

    // A second call: the same factory, one more reference, still one class.
    IPluginFactory* again = LibGetPluginFactory("Other", "Fx", "2.0", 1u);
    EXPECT_EQ(again, factory);
    EXPECT_EQ(factory->addRef(), 3u);
    EXPECT_EQ(factory->release(), 2u);
    EXPECT_EQ(factory->countClasses(), 1);

    // Instances: the registered class only, and only interfaces the adapter has.
    void* obj = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(factory->createInstance(reinterpret_cast<FIDString>(expectedId),
                                      IComponent::iid, &obj),
              kResultOk);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(static_cast<IComponent*>(obj)->release(), 0u) << "the creation reference is gone";
    const char otherId[16] = {'n', 'o'};
    obj = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(factory->createInstance(otherId, IComponent::iid, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    obj = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(factory->createInstance(reinterpret_cast<FIDString>(expectedId),
                                      IPluginFactory::iid, &obj),
              kNoInterface);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(gPluginFactory->getClassInfo2(1, &info), kInvalidArgument);
    EXPECT_EQ(gPluginFactory->getClassInfo2(-1, &info), kInvalidArgument);

    // The last release deletes the factory; the next call makes a new one with
    // the class record built the first time.
    EXPECT_EQ(again->release(), 1u);
    EXPECT_EQ(factory->release(), 0u);
    EXPECT_EQ(gPluginFactory, nullptr);
    IPluginFactory* fresh = LibGetPluginFactory("Ferrovane", "Fx|Filter", "1.2.5", 0x4F734676u);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->countClasses(), 1);
    PClassInfo2 later;
    ASSERT_EQ(static_cast<IPluginFactory2*>(gPluginFactory)->getClassInfo2(0, &later), kResultOk);
    EXPECT_EQ(std::memcmp(&later, &info, sizeof(info)), 0);
    EXPECT_EQ(fresh->release(), 0u);
}

// Hosts that scan on one thread and load on another: each thread asks for the
// factory, reads it and lets go, so one thread's last release races the other's
// request. Neither may find a factory that is being deleted.
TEST(Factory, RequestedAndReleasedOnTwoThreadsAtOnce)
{
    ASSERT_EQ(gPluginFactory, nullptr) << "the test above leaves no factory";
    constexpr int kRounds = 20000;
    std::atomic<int> wrongCounts{0};
    auto loop = [&wrongCounts] {
        for (int i = 0; i < kRounds; ++i)
        {
            IPluginFactory* factory =
                LibGetPluginFactory("Ferrovane", "Fx|Filter", "1.2.5", 0x4F734676u);
            if (!factory || factory->countClasses() != 1)
                wrongCounts.fetch_add(1, std::memory_order_relaxed);
            if (factory)
                factory->release();
        }
    };
    std::thread other(loop);
    loop();
    other.join();
    EXPECT_EQ(wrongCounts.load(), 0);
    std::lock_guard<std::mutex> lock(gPluginFactoryLock);
    EXPECT_EQ(gPluginFactory, nullptr) << "every reference was released";
}

} // namespace
