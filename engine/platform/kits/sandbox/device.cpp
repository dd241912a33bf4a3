/*
 * Answers the kits' questions about the device from the sandbox answers, from a size set by a
 * test, or from the host's main view.
 */
#include "engine/platform/kits/sandbox/device.h"

#include "engine/platform/kits/sandbox/sandbox_answers.h"
#include "engine/platform/main_view.h"

namespace Plinth
{
namespace Kits
{
std::string Device::SystemVersion()
{
    return AnswerString(SandboxAnswers::Get().Member("device"), "device", "systemVersion", "7.0");
}

namespace
{
float s_testWidth = 0.0f;
float s_testHeight = 0.0f;
} // namespace

void Device::GetScreenSize(float& width, float& height)
{
    width = s_testWidth;
    height = s_testHeight;
    // The test's size counts only when both sides are positive; otherwise both are replaced from
    // the view.
    if (width > 0.0f && height > 0.0f)
        return;
    const PlinthView* view = GetMainView();
    width = view != nullptr ? view->GetBoundsWidth() : 0.0f;
    height = view != nullptr ? view->GetBoundsHeight() : 0.0f;
}

void Device::SetScreenSizeForTesting(float width, float height)
{
    s_testWidth = width;
    s_testHeight = height;
}

int Device::UserInterfaceIdiom()
{
    float width = 0.0f;
    float height = 0.0f;
    GetScreenSize(width, height);
    // An exact match: 1024 x 767 is already a phone.
    const bool tablet = (width == 1024.0f && height == 768.0f) || (width == 768.0f && height == 1024.0f);
    return tablet ? 1 : 0;
}
} // namespace Kits
} // namespace Plinth
