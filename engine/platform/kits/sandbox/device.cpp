#include "engine/platform/kits/sandbox/device.h"

#include "engine/platform/kits/sandbox/sandbox_answers.h"

namespace Plinth
{
namespace Kits
{
std::string Device::SystemVersion()
{
    return AnswerString(SandboxAnswers::Get().Member("device"), "device", "systemVersion", "7.0");
}
} // namespace Kits
} // namespace Plinth
