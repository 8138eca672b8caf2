// Unit information: a root unit that holds the effect's parameters and the
// program parameter, a "MIDI" unit for the MIDI-controller parameters when the
// effect asked for any, and one program list "Presets" named by the effect.
// Nothing here is stored: no unit is ever selected.

#include "VST3Wrap.h"

#include <cstring>

namespace Steinberg {
namespace Vst {

namespace {

constexpr UnitID kMidiUnitId = 1;
constexpr ProgramListID kPresetListId = 0;

// The characters, a terminating zero unit, and unit 127 zero as well; the
// units in between keep what they held.
void copyName(String128 target, const char* text)
{
    int i = 0;
    for (; i < 127 && text[i] != 0; ++i)
        target[i] = TChar(static_cast<unsigned char>(text[i]));
    target[i] = 0;
    target[127] = 0;
}

void fillUnit(UnitInfo& info, UnitID id, UnitID parent, const char* name)
{
    info.id = id;
    info.parentUnitId = parent;
    copyName(info.name, name);
    info.programListId = kPresetListId;
}

// The "MIDI" unit exists when the effect asked for any MIDI-controller
// parameter, whether or not it takes MIDI input.
bool midiCapable(int32 pitchBend, int32 aftertouch, int32 controllers)
{
    return pitchBend != 0 || aftertouch != 0 || controllers != 0;
}

} // namespace

//--- from IUnitInfo ----------------------------------------------------------

int32 PLUGIN_API VST3Wrap::getUnitCount()
{
    return midiCapable(wantsPitchBend, wantsAftertouch, wantsControllers) ? 2 : 1;
}

tresult PLUGIN_API VST3Wrap::getUnitInfo(int32 unitIndex, UnitInfo& info)
{
    if (midiCapable(wantsPitchBend, wantsAftertouch, wantsControllers) && unitIndex == 1)
        fillUnit(info, kMidiUnitId, kRootUnitId, "MIDI");
    else
        fillUnit(info, kRootUnitId, kNoParentUnitId, "Unit");
    return kResultOk;
}

int32 PLUGIN_API VST3Wrap::getProgramListCount()
{
    return 1;
}

tresult PLUGIN_API VST3Wrap::getProgramListInfo(int32 /*listIndex*/, ProgramListInfo& info)
{
    info.id = kPresetListId;
    copyName(info.name, "Presets");
    // Read anew each time: the effect may change its program count.
    info.programCount = effect->getAeffect()->numPrograms;
    return kResultOk;
}

tresult PLUGIN_API VST3Wrap::getProgramName(ProgramListID /*listId*/, int32 programIndex,
                                            String128 name)
{
    // Room for an effect that writes past the 24 characters of VST 2.4; only
    // the first 128 bytes are read back.
    char text[256] = {};
    effect->getProgramNameIndexed(0, programIndex, text);
    for (int i = 0; i < 128; ++i)
    {
        name[i] = TChar(static_cast<unsigned char>(text[i]));
        if (text[i] == 0)
            break;
    }
    name[127] = 0;
    return kResultOk;
}

tresult PLUGIN_API VST3Wrap::getProgramInfo(ProgramListID /*listId*/, int32 /*programIndex*/,
                                            CString /*attributeId*/, String128 /*attributeValue*/)
{
    return kResultFalse;
}

tresult PLUGIN_API VST3Wrap::hasProgramPitchNames(ProgramListID /*listId*/,
                                                  int32 /*programIndex*/)
{
    return kResultFalse;
}

tresult PLUGIN_API VST3Wrap::getProgramPitchName(ProgramListID /*listId*/,
                                                 int32 /*programIndex*/, int16 /*midiPitch*/,
                                                 String128 /*name*/)
{
    return kResultFalse;
}

UnitID PLUGIN_API VST3Wrap::getSelectedUnit()
{
    return kRootUnitId;
}

tresult PLUGIN_API VST3Wrap::selectUnit(UnitID unitId)
{
    return unitId == kRootUnitId ? kResultOk : kResultFalse;
}

tresult PLUGIN_API VST3Wrap::getUnitByBus(MediaType /*type*/, BusDirection /*dir*/,
                                          int32 /*busIndex*/, int32 /*channel*/,
                                          UnitID& /*unitId*/)
{
    return kResultFalse;
}

tresult PLUGIN_API VST3Wrap::setUnitProgramData(int32 /*listOrUnitId*/, int32 /*programIndex*/,
                                                IBStream* /*data*/)
{
    return kResultOk;
}

} // namespace Vst
} // namespace Steinberg
