#pragma once

#include "pluginterfaces/base/ipluginbase.h"

namespace Steinberg {
namespace Vst {

// The module's one plug-in factory with its one audio effect class; the first
// call creates and registers it, later calls add a reference to the same one.
IPluginFactory* LibGetPluginFactory(const char* name, const char* subCategories,
                                    const char* version, uint32 uniqueId);

} // namespace Vst
} // namespace Steinberg
