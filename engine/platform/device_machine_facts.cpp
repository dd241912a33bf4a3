#include "engine/platform/device_properties.h"

#include "engine/platform/linux/application.h"
#include "engine/platform/linux/machine_facts.h"
#include "engine/platform/linux/options.h"
#include "engine/platform/linux/view.h"

namespace Plinth
{
const char* GetBuildBundleIdentifier()
{
    return PLINTH_BUNDLE_IDENTIFIER;
}

DeviceMachineFacts ReadHostMachineFacts()
{
    const Linux::MachineFacts machine = Linux::ReadMachineFacts();
    DeviceMachineFacts facts;
    facts.m_osVersion = machine.m_systemVersion;
    facts.m_machine = machine.m_machine;
    facts.m_country = machine.m_country;
    facts.m_locale = machine.m_locale;
    facts.m_language = machine.m_language;
    facts.m_physicalMemoryBytes = machine.m_physicalMemoryBytes;
    facts.m_netAdapterAddresses = machine.m_ipv4Addresses;
    // The identifier and the version are the build's.
    facts.m_packageName = GetBuildBundleIdentifier();
    const char* version = Linux::GetBundleVersion();
    if (version != nullptr)
    {
        facts.m_packageVersion = version;
        facts.m_packageVersionShort = version;
    }
    // A desktop is never a tablet.
    facts.m_isTablet = false;
    if (Linux::Application* application = Linux::Application::GetShared())
    {
        // The identifier kept in the documents folder is the one this machine's programs share.
        facts.m_sharedDeviceId = application->GetDeviceId();
        const int width = application->GetView().GetScreenModeWidth();
        facts.m_mainScreenModeWidth = width > 0 ? static_cast<unsigned int>(width) : 0;
    }
    return facts;
}
} // namespace Plinth
