// The built plug-in library opened as a host opens it: dlopen of the file, the
// VST 3 module entry and factory, and the VST 2.4 entry. Tests that load the
// library get FERROVANE_LIBRARY (its path) from the build.
//
// Typical use in a fixture:
//     ASSERT_TRUE(bundle.open());
//     ASSERT_TRUE(bundle.enterModule());   // VST 3: ModuleEntry, then GetPluginFactory
//     IComponent* c = bundle.createComponent(&hostApp);
// or, as a VST 2.4 host:  AEffect* e = bundle.vst2Main(callback);
// Whatever the test leaves open is closed in reverse order when the loader goes:
// the factory released, ModuleExit called, the library closed.
#pragma once

#include "HostObjects.h"

#include "aeffect.h"
#include "pluginterfaces/base/ipluginbase.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace TestHost {

// The plug-in's class id, as its factory reports it.
inline const TUID& ferrovaneClassId()
{
    static const TUID id = {'V', 'S', 'T', 'O', 's', 'F', 'v', 'f',
                            'e', 'r', 'r', 'o', 'v', 'a', 'n', 'e'};
    return id;
}

// One reference to an interface of `object`, or null.
template <typename T>
T* query(FUnknown* object)
{
    void* out = nullptr;
    if (!object || object->queryInterface(T::iid, &out) != kResultOk)
        return nullptr;
    return static_cast<T*>(out);
}

class BundleLoader
{
public:
    using ModuleEntryFunction = bool (*)(void*);
    using ModuleExitFunction = bool (*)();
    using GetFactoryFunction = IPluginFactory* (*)();
    using PluginMainFunction = AEffect* (*)(audioMasterCallback);

    BundleLoader() = default;
    BundleLoader(const BundleLoader&) = delete;
    BundleLoader& operator=(const BundleLoader&) = delete;
    ~BundleLoader() { close(); }

    testing::AssertionResult open(const char* path = FERROVANE_LIBRARY)
    {
        library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return testing::AssertionFailure() << "dlopen: " << dlerror();
        return testing::AssertionSuccess();
    }

    // An exported symbol of the library as a function of type F, or null.
    template <typename F>
    F symbol(const char* name) const
    {
        return library ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
    }

    // ModuleEntry with the library's handle, then the factory.
    testing::AssertionResult enterModule()
    {
        auto entry = symbol<ModuleEntryFunction>("ModuleEntry");
        moduleExit = symbol<ModuleExitFunction>("ModuleExit");
        if (!entry || !moduleExit || !symbol<GetFactoryFunction>("GetPluginFactory"))
            return testing::AssertionFailure() << "a VST 3 entry symbol is missing";
        if (!entry(library))
            return testing::AssertionFailure() << "ModuleEntry refused";
        entered = true;
        factory = getFactory();
        if (!factory)
            return testing::AssertionFailure() << "GetPluginFactory gave no factory";
        return testing::AssertionSuccess();
    }

    // GetPluginFactory once more: the caller owns the reference it returns.
    IPluginFactory* getFactory() const
    {
        auto get = symbol<GetFactoryFunction>("GetPluginFactory");
        return get ? get() : nullptr;
    }

    // Drops the loader's reference; returns the count the factory reports.
    uint32 releaseFactory()
    {
        IPluginFactory* f = factory;
        factory = nullptr;
        return f ? f->release() : 0u;
    }

    // ModuleExit's answer. May be called again to see how a second exit is taken.
    bool exitModule()
    {
        entered = false;
        return moduleExit && moduleExit();
    }

    // A new plug-in instance asked for with `iid` and initialised with `context`;
    // null when either step fails. The caller terminates and releases it.
    template <typename T = IComponent>
    T* createInstance(FUnknown* context)
    {
        void* object = nullptr;
        if (!factory ||
            factory->createInstance(reinterpret_cast<FIDString>(ferrovaneClassId()), T::iid,
                                    &object) != kResultOk ||
            !object)
            return nullptr;
        auto* instance = static_cast<T*>(object);
        auto* base = query<IPluginBase>(instance);
        const bool ready = base && base->initialize(context) == kResultOk;
        if (base)
            base->release();
        if (!ready)
        {
            instance->release();
            return nullptr;
        }
        return instance;
    }
    IComponent* createComponent(FUnknown* context) { return createInstance<IComponent>(context); }

    // The component, initialised, with its processor and controller faces; each face
    // holds a reference of its own.
    ::testing::AssertionResult createPlugin(FUnknown* context, IComponent*& component,
                                            IAudioProcessor*& processor,
                                            IEditController*& controller)
    {
        component = createComponent(context);
        if (!component)
            return ::testing::AssertionFailure() << "the factory made no component";
        processor = query<IAudioProcessor>(component);
        controller = query<IEditController>(component);
        if (!processor || !controller)
            return ::testing::AssertionFailure() << "the component lacks a processor or controller";
        return ::testing::AssertionSuccess();
    }

    // VSTPluginMain with `callback`; null when the symbol is missing or the effect refuses.
    AEffect* vst2Main(audioMasterCallback callback) const
    {
        auto main = symbol<PluginMainFunction>("VSTPluginMain");
        return main ? main(callback) : nullptr;
    }

    void close()
    {
        releaseFactory();
        if (entered)
            exitModule();
        if (library)
            dlclose(library);
        library = nullptr;
    }

    void* library = nullptr;
    IPluginFactory* factory = nullptr;

private:
    ModuleExitFunction moduleExit = nullptr;
    bool entered = false;
};

// A VST 2.4 effect from the library's VSTPluginMain, closed (effClose) when it goes.
class Vst2Effect
{
public:
    Vst2Effect() = default;
    Vst2Effect(const Vst2Effect&) = delete;
    Vst2Effect& operator=(const Vst2Effect&) = delete;
    ~Vst2Effect() { close(); }

    bool create(const BundleLoader& bundle, audioMasterCallback callback)
    {
        close();
        effect = bundle.vst2Main(callback);
        return effect != nullptr;
    }
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.f)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    void close()
    {
        if (effect)
            dispatch(effClose);
        effect = nullptr;
    }
    AEffect* operator->() const { return effect; }

    AEffect* effect = nullptr;
};

} // namespace TestHost
