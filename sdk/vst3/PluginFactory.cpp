/*
 * Registers plug-in classes and hands them to a host through the IPluginFactory interfaces. Each
 * registration keeps its class information in both an 8-bit and a UTF-16 form, so the getClassInfo
 * calls just copy a stored record and createInstance matches on the UTF-16 copy. Entries live in
 * one raw block that grows with realloc and is built with placement new. The reference count and
 * the module-wide gPluginFactory pointer change together under gPluginFactoryLock.
 */
#include "PluginFactory.h"

#include "pluginterfaces/base/fstrdefs.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace Steinberg {

CPluginFactory* gPluginFactory = nullptr;
std::mutex gPluginFactoryLock;

namespace {
// The low byte of each unit, at most size - 1 characters and a zero.
void narrowText(char8* out, const char16* text, int32 size)
{
    // Example: size 3 and text "abcd" write 'a', 'b' and a zero; an empty text writes only the
    // zero.
    int32 i = 0;
    for (; i < size - 1 && text[i]; ++i)
        out[i] = static_cast<char8>(text[i] & 0xFF);
    out[i] = 0;
}
} // namespace

// The reference count needs no set-up here, because the field initializer already starts it at 1.
CPluginFactory::CPluginFactory(const PFactoryInfo& info) : factoryInfo(info)
{
}

// Clears gPluginFactory only if it still points here, since release clears it on the last
// reference. The entries are destroyed before their block is freed because they were built with
// placement new.
CPluginFactory::~CPluginFactory()
{
    {
        std::lock_guard<std::mutex> lock(gPluginFactoryLock);
        if (gPluginFactory == this)
            gPluginFactory = nullptr;
    }
    removeAllClasses();
    std::free(classes);
}

uint32 PLUGIN_API CPluginFactory::addRef()
{
    // Relaxed is enough, because adding a reference publishes nothing. fetch_add returns the old
    // count, so 1 becomes 2 and 2 is returned.
    return static_cast<uint32>(refCount.fetch_add(1, std::memory_order_relaxed) + 1);
}

uint32 PLUGIN_API CPluginFactory::release()
{
    int32 left = 0;
    {
        // The count reaches zero and the module's pointer lets go of the
        // factory in one step, so nobody finds it there any more to add a
        // reference while it is deleted.
        std::lock_guard<std::mutex> lock(gPluginFactoryLock);
        // fetch_sub returns the count before the step, so subtracting one gives this call's own
        // result; 1 becomes 0.
        left = refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0 && gPluginFactory == this)
            gPluginFactory = nullptr;
    }
    // The delete happens after the lock is released because the destructor takes
    // gPluginFactoryLock again, and std::mutex cannot be locked twice by one thread.
    if (left == 0)
        delete this;
    return static_cast<uint32>(left);
}

tresult PLUGIN_API CPluginFactory::queryInterface(const TUID iid, void** obj)
{
    // FUnknown is answered with the IPluginFactory view.
    QUERY_INTERFACE(iid, obj, IPluginFactory::iid, IPluginFactory)
    QUERY_INTERFACE(iid, obj, IPluginFactory2::iid, IPluginFactory2)
    QUERY_INTERFACE(iid, obj, IPluginFactory3::iid, IPluginFactory3)
    QUERY_INTERFACE(iid, obj, FUnknown::iid, IPluginFactory)
    *obj = nullptr;
    return kNoInterface;
}

bool CPluginFactory::addEntry(const ClassEntry& entry)
{
    // Capacity goes 0, 8, 16, 32 and so on. When realloc fails, the old block and count stay as
    // they were and the entry is refused.
    if (classCount >= maxClassCount)
    {
        const int32 grown = maxClassCount ? maxClassCount * 2 : 8;
        void* memory = std::realloc(classes, sizeof(ClassEntry) * static_cast<size_t>(grown));
        if (!memory)
            return false;
        classes = static_cast<ClassEntry*>(memory);
        maxClassCount = grown;
    }
    // realloc returns bytes, not objects, so each slot is constructed in place.
    new (&classes[classCount]) ClassEntry(entry);
    ++classCount;
    return true;
}

bool CPluginFactory::registerClass(const PClassInfo* info, CreateFunction createFunc,
                                   void* context)
{
    if (!info || !createFunc)
        return false;
    // Fields that PClassInfo lacks keep PClassInfo2's defaults.
    PClassInfo2 info2;
    std::memcpy(info2.cid, info->cid, sizeof(TUID));
    info2.cardinality = info->cardinality;
    strncpy8(info2.category, info->category, PClassInfo::kCategorySize);
    strncpy8(info2.name, info->name, PClassInfo::kNameSize);
    return registerClass(&info2, createFunc, context);
}

bool CPluginFactory::registerClass(const PClassInfo2* info, CreateFunction createFunc,
                                   void* context)
{
    if (!info || !createFunc)
        return false;
    ClassEntry entry;
    entry.info8 = *info;
    // The UTF-16 copy is made here, so every entry has a cid in info16 for the lookups.
    entry.info16.fromAscii(*info);
    entry.createFunc = createFunc;
    entry.context = context;
    entry.isUnicode = false;
    return addEntry(entry);
}

bool CPluginFactory::registerClass(const PClassInfoW* info, CreateFunction createFunc,
                                   void* context)
{
    if (!info || !createFunc)
        return false;
    ClassEntry entry;
    entry.info16 = *info;
    std::memcpy(entry.info8.cid, info->cid, sizeof(TUID));
    entry.info8.cardinality = info->cardinality;
    strncpy8(entry.info8.category, info->category, PClassInfo::kCategorySize);
    // narrowText keeps only each unit's low byte, so text outside ASCII becomes unrelated 8-bit
    // characters.
    narrowText(entry.info8.name, info->name, PClassInfo::kNameSize);
    entry.info8.classFlags = info->classFlags;
    strncpy8(entry.info8.subCategories, info->subCategories, PClassInfo2::kSubCategoriesSize);
    narrowText(entry.info8.vendor, info->vendor, PClassInfo2::kVendorSize);
    narrowText(entry.info8.version, info->version, PClassInfo2::kVersionSize);
    narrowText(entry.info8.sdkVersion, info->sdkVersion, PClassInfo2::kVersionSize);
    entry.createFunc = createFunc;
    entry.context = context;
    entry.isUnicode = true;
    return addEntry(entry);
}

bool CPluginFactory::isClassRegistered(const FUID& cid)
{
    // A linear search on the UTF-16 cid, which all three registerClass forms fill in.
    for (int32 i = 0; i < classCount; ++i)
        if (FUnknownPrivate::iidEqual(cid, classes[i].info16.cid))
            return true;
    return false;
}

void CPluginFactory::removeAllClasses()
{
    for (int32 i = 0; i < classCount; ++i)
        classes[i].~ClassEntry();
    classCount = 0;
}

const CPluginFactory::ClassEntry* CPluginFactory::entryAt(int32 index) const
{
    // Out-of-range indexes such as -1 or classCount give null, and the getClassInfo calls turn
    // that into kInvalidArgument.
    return (index >= 0 && index < classCount) ? &classes[index] : nullptr;
}

tresult PLUGIN_API CPluginFactory::getFactoryInfo(PFactoryInfo* info)
{
    if (!info)
        return kInvalidArgument;
    std::memcpy(info, &factoryInfo, sizeof(PFactoryInfo));
    return kResultOk;
}

int32 PLUGIN_API CPluginFactory::countClasses()
{
    return classCount;
}

tresult PLUGIN_API CPluginFactory::getClassInfo(int32 index, PClassInfo* info)
{
    const ClassEntry* entry = entryAt(index);
    if (!info)
        return kInvalidArgument;
    if (!entry)
        return kInvalidArgument;
    // Only the four PClassInfo fields are copied from the 8-bit record.
    std::memcpy(info->cid, entry->info8.cid, sizeof(TUID));
    info->cardinality = entry->info8.cardinality;
    std::memcpy(info->category, entry->info8.category, sizeof(info->category));
    std::memcpy(info->name, entry->info8.name, sizeof(info->name));
    return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfo2(int32 index, PClassInfo2* info)
{
    const ClassEntry* entry = entryAt(index);
    if (!info || !entry)
        return kInvalidArgument;
    *info = entry->info8;
    return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info)
{
    const ClassEntry* entry = entryAt(index);
    if (!info || !entry)
        return kInvalidArgument;
    *info = entry->info16;
    return kResultOk;
}

tresult PLUGIN_API CPluginFactory::createInstance(FIDString cid, FIDString iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    if (!cid || !iid)
        return kInvalidArgument;
    // The first entry with a matching cid wins, so a second registration of the same cid is never
    // created.
    for (int32 i = 0; i < classCount; ++i)
    {
        const ClassEntry& entry = classes[i];
        if (!FUnknownPrivate::iidEqual(entry.info16.cid, cid))
            continue;
        FUnknown* instance = entry.createFunc(entry.context);
        if (!instance)
            return kOutOfMemory;
        // The host gets the interface it asked for; the creation reference goes.
        const tresult result = instance->queryInterface(iid, obj);
        // On success the interface reference the host holds keeps the instance alive. On failure
        // nothing else holds it, so this release drops the creation reference.
        instance->release();
        if (result != kResultOk)
        {
            *obj = nullptr;
            return kNoInterface;
        }
        return kResultOk;
    }
    // An unknown cid gives kNoInterface, not kInvalidArgument.
    return kNoInterface;
}

tresult PLUGIN_API CPluginFactory::setHostContext(FUnknown* /*context*/)
{
    return kNotImplemented;
}

} // namespace Steinberg
