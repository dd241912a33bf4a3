/*
 * Keeps the table of custom-event factories by name, from which the interstitial controller makes
 * the instance that serves a load.
 */
#include "engine/platform/kits/ads/interstitial_custom_event.h"

#include "engine/platform/kits/ads/ads_sandbox.h"

namespace Plinth
{
namespace Kits
{
namespace Ads
{
namespace
{
std::map<std::string, InterstitialCustomEvent::Factory>& Classes()
{
    static std::map<std::string, InterstitialCustomEvent::Factory> s_classes;
    return s_classes;
}
} // namespace

void InterstitialCustomEvent::RegisterClass(const std::string& name, Factory factory)
{
    // A null factory is ignored and leaves an earlier registration in place; a second factory
    // under the same name replaces the first.
    if (factory != nullptr)
        Classes()[name] = factory;
}

void InterstitialCustomEvent::UnregisterClass(const std::string& name)
{
    Classes().erase(name);
}

InterstitialCustomEvent::Factory InterstitialCustomEvent::FindClass(const std::string& name)
{
    // A run whose answers say the plug-ins are missing finds none.
    if (!AdsSandbox::Get().GetAnswers().customEvents)
        return nullptr;
    // Looked up with find, so asking for an unknown name adds no empty entry.
    auto found = Classes().find(name);
    return found != Classes().end() ? found->second : nullptr;
}
} // namespace Ads
} // namespace Kits
} // namespace Plinth
