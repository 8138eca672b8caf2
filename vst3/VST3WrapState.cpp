// Component state of the adapter: getState and setState.
#include "VST3Wrap.h"

namespace Steinberg {
namespace Vst {

tresult PLUGIN_API VST3Wrap::setState(IBStream* /*state*/)
{
    return kNotImplemented;
}

tresult PLUGIN_API VST3Wrap::getState(IBStream* /*state*/)
{
    return kNotImplemented;
}

} // namespace Vst
} // namespace Steinberg
