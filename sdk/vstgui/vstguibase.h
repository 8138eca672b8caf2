// Basic types of the GUI kit: coordinates, texts and the reference-counted base object.
#pragma once

#include <cstdint>

namespace VSTGUI {

using CCoord = double;
using IdStringPtr = const char*;
using UTF8StringPtr = const char*;

enum CMessageResult
{
    kMessageUnknown = 0,
    kMessageNotified = 1,
};

// Reference counted: born with one reference; `forget` deletes at zero.
class CBaseObject
{
public:
    CBaseObject() = default;
    CBaseObject(const CBaseObject&) = delete;
    CBaseObject& operator=(const CBaseObject&) = delete;
    virtual ~CBaseObject() = default;

    virtual void forget()
    {
        if (--nbReference == 0)
        {
            beforeDelete();
            delete this;
        }
    }
    virtual void remember() { ++nbReference; }
    virtual int32_t getNbReference() const { return nbReference; }

    // Messages between objects; a message is compared by address, not by text.
    virtual CMessageResult notify(CBaseObject* /*sender*/, IdStringPtr /*message*/)
    {
        return kMessageUnknown;
    }

    virtual void beforeDelete() {}

private:
    int32_t nbReference = 1;
};

} // namespace VSTGUI
