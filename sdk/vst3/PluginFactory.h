// The plug-in factory that a module hands to the host: a table of registered
// classes with their information and create functions.
#pragma once

#include "pluginterfaces/base/ipluginbase.h"

#include <atomic>
#include <mutex>

namespace Steinberg {

class CPluginFactory : public IPluginFactory3
{
public:
    using CreateFunction = FUnknown* (*)(void* context);

    // Starts with one reference for the creator.
    explicit CPluginFactory(const PFactoryInfo& info);
    virtual ~CPluginFactory();

    bool registerClass(const PClassInfo* info, CreateFunction createFunc,
                       void* context = nullptr);
    bool registerClass(const PClassInfo2* info, CreateFunction createFunc,
                       void* context = nullptr);
    bool registerClass(const PClassInfoW* info, CreateFunction createFunc,
                       void* context = nullptr);
    bool isClassRegistered(const FUID& cid);
    void removeAllClasses();

    //---from FUnknown--------
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) SMTG_OVERRIDE;
    uint32 PLUGIN_API addRef() SMTG_OVERRIDE;
    // Deletes the factory at the last release, which clears gPluginFactory
    // under gPluginFactoryLock. Any thread.
    uint32 PLUGIN_API release() SMTG_OVERRIDE;

    //---from IPluginFactory--------
    tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) SMTG_OVERRIDE;
    int32 PLUGIN_API countClasses() SMTG_OVERRIDE;
    tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) SMTG_OVERRIDE;
    tresult PLUGIN_API createInstance(FIDString cid, FIDString iid, void** obj) SMTG_OVERRIDE;

    //---from IPluginFactory2--------
    tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2* info) SMTG_OVERRIDE;

    //---from IPluginFactory3--------
    tresult PLUGIN_API getClassInfoUnicode(int32 index, PClassInfoW* info) SMTG_OVERRIDE;
    tresult PLUGIN_API setHostContext(FUnknown* context) SMTG_OVERRIDE;

protected:
    struct ClassEntry
    {
        PClassInfo2 info8;
        PClassInfoW info16;
        CreateFunction createFunc = nullptr;
        void* context = nullptr;
        bool isUnicode = false;
    };

    bool addEntry(const ClassEntry& entry);
    const ClassEntry* entryAt(int32 index) const;

    std::atomic<int32> refCount{1};
    PFactoryInfo factoryInfo;
    ClassEntry* classes = nullptr;
    int32 classCount = 0;
    int32 maxClassCount = 0;
};

// The module's one factory, or null when there is none. Read and set only
// under gPluginFactoryLock: hosts may ask for the factory and release it on
// several threads at once, and a factory found here must get its new reference
// before another thread's last release can delete it.
extern CPluginFactory* gPluginFactory;
extern std::mutex gPluginFactoryLock;

} // namespace Steinberg
