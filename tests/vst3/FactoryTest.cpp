// The plug-in factory and its class registration. The class record is built
// once per process, so this program has a binary of its own.
#include "Factory.h"
#include "PluginFactory.h"
#include "VST3Wrap.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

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

} // namespace
