// Reference counts under several host threads at once: hosts add and release
// references to the factory, the component, its controller face and the editor
// view on more than one thread, and a count that two threads are both handed can
// mean that both see zero and both delete. Each thread keeps what its calls
// returned; together the values must be every count exactly once. Run under
// ThreadSanitizer too (label `threaded`).
#define INIT_CLASS_IID // this program defines the interface IDs it uses
#include "BundleLoader.h"
#include "CountingThreads.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace TestHost;

namespace {

// All threads add their references, then all release them again. The test's own
// reference keeps the object alive throughout.
void expectEachCountOnce(FUnknown* object)
{
    const uint32 held = object->addRef();
    const std::vector<uint32> added = onAllThreads([object] { return object->addRef(); });
    EXPECT_EQ(wrongCounts(added, held + 1), 0u) << "addRef handed out counts twice";
    const std::vector<uint32> released = onAllThreads([object] { return object->release(); });
    EXPECT_EQ(wrongCounts(released, held), 0u) << "release handed out counts twice";
    EXPECT_EQ(object->release(), held - 1);
}

TEST(RefCounts, EachCountIsHandedOutOnceWhateverThreadAddsOrReleases)
{
    BundleLoader bundle;
    ASSERT_TRUE(bundle.open());
    ASSERT_TRUE(bundle.enterModule());
    HostApplication hostApp{u"Four-thread host"};
    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    IEditController* controller = nullptr;
    ASSERT_TRUE(bundle.createPlugin(&hostApp, component, processor, controller));
    IPlugView* view = controller->createView(ViewType::kEditor);
    ASSERT_NE(view, nullptr);

    const struct
    {
        const char* name;
        FUnknown* object;
    } objects[] = {
        {"the factory", bundle.factory},
        {"the component", component},
        {"the component's controller face", controller},
        {"the editor view", view},
    };
    for (const auto& o : objects)
    {
        SCOPED_TRACE(o.name);
        expectEachCountOnce(o.object);
    }

    EXPECT_EQ(view->release(), 0u);
    processor->release();
    controller->release();
    component->terminate();
    EXPECT_EQ(component->release(), 0u);
}

} // namespace
