// Units and program lists of the adapter (IUnitInfo).
#include "VST3Wrap.h"

namespace Steinberg {
namespace Vst {

int32 PLUGIN_API VST3Wrap::getUnitCount()
{
    return 0;
}

tresult PLUGIN_API VST3Wrap::getUnitInfo(int32 /*unitIndex*/, UnitInfo& /*info*/)
{
    return kResultFalse;
}

int32 PLUGIN_API VST3Wrap::getProgramListCount()
{
    return 0;
}

tresult PLUGIN_API VST3Wrap::getProgramListInfo(int32 /*listIndex*/, ProgramListInfo& /*info*/)
{
    return kResultFalse;
}

tresult PLUGIN_API VST3Wrap::getProgramName(ProgramListID /*listId*/, int32 /*programIndex*/,
                                            String128 /*name*/)
{
    return kResultFalse;
}

tresult PLUGIN_API VST3Wrap::getProgramInfo(ProgramListID /*listId*/, int32 /*programIndex*/,
                                            CString /*attributeId*/,
                                            String128 /*attributeValue*/)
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
    return 0;
}

tresult PLUGIN_API VST3Wrap::selectUnit(UnitID /*unitId*/)
{
    return kResultFalse;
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
    return kResultFalse;
}

} // namespace Vst
} // namespace Steinberg
