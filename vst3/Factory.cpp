// The VST 3 entry of the bundle: the factory with the adapter's class.
#include "Factory.h"

#include "Identity.h"
#include "PluginFactory.h"
#include "VST3Wrap.h"

#include "base/source/updatehandler.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace Steinberg {
namespace Vst {

namespace {

const PFactoryInfo factoryInfo(kVendorName, kVendorWebAddress, kVendorMailAddress,
                               PFactoryInfo::kUnicode);

// "VST", the VST 2 unique ID and the first nine characters of the name in
// lower case (zero past its end), as 32 upper-case hexadecimal digits.
FUID makeClassId(const char* name, uint32 uniqueId)
{
    char text[40];
    std::snprintf(text, sizeof(text), "%06X%08X", 0x565354u, uniqueId);
    const size_t length = std::strlen(name);
    for (size_t i = 0; i < 9; ++i)
    {
        const int c = i < length ? std::tolower(static_cast<unsigned char>(name[i])) : 0;
        std::snprintf(text + 14 + 2 * i, 3, "%02X", static_cast<unsigned>(c & 0xFF));
    }
    FUID id;
    id.fromString(text);
    return id;
}

} // namespace

IPluginFactory* LibGetPluginFactory(const char* name, const char* subCategories,
                                    const char* version, uint32 uniqueId)
{
    // Hosts may ask on several threads at once, and release on others.
    std::lock_guard<std::mutex> lock(gPluginFactoryLock);
    if (gPluginFactory)
    {
        gPluginFactory->addRef();
        return gPluginFactory;
    }
    // The SDK's singletons that every instance reaches (the update handler, and
    // the register lock that its creation makes) are made lazily by the first
    // instance, without a guard against two first instances at once. A host
    // makes no instance before it has a factory, and every factory comes from
    // here under the lock: made now, they exist before any instance on any
    // thread. The SDK still releases them when the library goes.
    UpdateHandler::instance();
    gPluginFactory = new CPluginFactory(factoryInfo);

    const FUID id = makeClassId(name, uniqueId);
    // Built once per process (thread-safe static); later factories register it again.
    static const PClassInfo2 componentClass(
        id.toTUID(), PClassInfo::kManyInstances, "Audio Module Class", name, 0, subCategories,
        kVendorName, version, "VST 3.7.5");
    gPluginFactory->registerClass(&componentClass, VST3Wrap::createInstance, nullptr);
    return gPluginFactory;
}

} // namespace Vst
} // namespace Steinberg

extern "C" SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    return Steinberg::Vst::LibGetPluginFactory(kEffectName, "Fx|Filter", kProductVersion,
                                               static_cast<Steinberg::uint32>(kUniqueId));
}
