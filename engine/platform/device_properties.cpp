/*
 * Turns one set of machine facts into a keyed table of text properties, and answers questions
 * about hardware class from the same facts. The facts are read from the host on first use; Init
 * builds the table from them once, while the hardware queries go back to them, three of them
 * caching their first answer. SetProperty is the path for a change: it stores the value, tells the
 * listeners and, once the table is initialised, marks the entry as the user's and saves. Values
 * written before that count as machine defaults, so the order of filling and initialising decides
 * what is kept between runs.
 */
#include "engine/platform/device_properties.h"

#include "engine/core/security_sha.h"
#include "engine/core/timing.h"
#include "engine/core/user_device_settings.h"
#include "engine/core/version.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <strings.h>
#include <sys/random.h>

namespace Plinth
{
namespace
{
// Indexed directly by DevicePropertyName, so the order must follow the enumerators. A surplus
// entry fails to compile, but a shortfall only leaves null pointers at the end, which ToJson would
// skip silently.
const char* const c_propertyNames[DeviceProperties::PropertyNameCount] = {
    "EX_DEVICE_ID",
    "DEVICE_ID",
    "DEVICE_NAME",
    "MODEL_NUMBER",
    "OS_VERSION",
    "ACCOUNT_EMAILS",
    "GOOGLE_ACCOUNT",
    "TOUCH_SCREEN_CAPS",
    "LANGUAGE",
    "PACKAGE_NAME",
    "PACKAGE_VERSION",
    "PACKAGE_VERSION_SHORT",
    "DEVICE_MODEL",
    "DEVICE_MANUFACTURER",
    "COUNTRY",
    "WIFI_CAPS",
    "SOCIAL_PREFERRED_PROVIDER",
    "DEVICE_CATEGORY",
    "LOCALE",
    "IDFA",
    "ANDROID_ID",
    "UUID",
    "DEVICE_LANGUAGE",
    "PHYSICAL_MEMORY",
    "ADVERTISER_ID",
};

// This section and the key below it locate the saved language in the user settings. Changing
// either one means a language saved earlier is no longer found.
const char* const c_settingsSection = "Plinth::DeviceProperties";
const char* const c_displayLanguageKey = "DisplayLanguage";

DeviceMachineFacts& Facts()
{
    // Filled on the first call rather than at program start, so the host is not asked before
    // something needs the facts.
    static DeviceMachineFacts facts = ReadHostMachineFacts();
    return facts;
}
} // namespace

const DeviceMachineFacts& GetDeviceMachineFacts()
{
    return Facts();
}

// Tables already built and hardware answers already cached keep the old facts. Pointers from
// GetPlatformLanguage point into the kept text, so they must not be held across a replacement.
void SetDeviceMachineFacts(const DeviceMachineFacts& facts)
{
    Facts() = facts;
}

DeviceProperties* DeviceProperties::m_instance = nullptr;

void DeviceProperties::Init()
{
    if (m_instance != nullptr)
        return;
    DeviceProperties* table = new DeviceProperties_Linux(GetDeviceMachineFacts());
    // Set only after the constructor has run, so that the machine's own values are not marked as
    // user choices or saved. The saved language is not read here; that takes a separate
    // LoadUserSettings call.
    table->m_initialised = true;
    m_instance = table;
}

const char* DeviceProperties::GetPropertyNameText(DevicePropertyName name)
{
    if (name < 0 || name >= PropertyNameCount)
        return nullptr;
    return c_propertyNames[name];
}

DeviceProperties::~DeviceProperties() = default;

// Adds to whatever out already holds. An entry with an empty value is left out just like a missing
// one, so a reader of the JSON cannot tell the two apart.
void DeviceProperties::ToJson(Json::Value& out)
{
    for (const auto& [name, entry] : m_properties)
    {
        const char* text = GetPropertyNameText(name);
        if (text != nullptr && !entry.m_value.empty())
            out[text] = entry.m_value;
    }
}

bool DeviceProperties::HasProperty(DevicePropertyName name) const
{
    return m_properties.find(name) != m_properties.end();
}

// The pointer leads into the table's own string and holds until that property is next changed.
// Adding other properties does not disturb it, because map entries stay where they are.
const char* DeviceProperties::GetProperty(DevicePropertyName name)
{
    auto entry = m_properties.find(name);
    return entry != m_properties.end() ? entry->second.m_value.c_str() : nullptr;
}

void DeviceProperties::SetProperty(DevicePropertyName name, const char* value)
{
    SetProperty(name, std::string(value != nullptr ? value : ""));
}

void DeviceProperties::SetProperty(DevicePropertyName name, const std::string& value)
{
    PropertyListEntry& entry = m_properties[name];
    // Copied before the assignment, since listeners receive both the old and the new text.
    const std::string oldValue = entry.m_value;
    entry.m_value = value;
    // Listeners are told even when the value is unchanged, and before the save, so one that reads
    // the table sees the new value while the settings still hold the old one.
    entry.m_listeners.Dispatch(name, oldValue, entry.m_value);
    entry.m_userSet = m_initialised;
    if (m_initialised)
        SaveUserSettings();
}

// Looking the entry up creates it, so listening to an unset property makes HasProperty true and
// GetProperty return empty text instead of null.
void DeviceProperties::AddOnChangeListener(DevicePropertyName name, const ChangeDelegate& listener)
{
    m_properties[name].m_listeners.Add(listener);
}

void DeviceProperties::RemoveOnChangeListener(DevicePropertyName name, const ChangeDelegate& listener)
{
    m_properties[name].m_listeners.Remove(listener);
}

void DeviceProperties::SaveUserSettings() const
{
    // Starts empty each time: if the user has not chosen a language, an empty object is handed
    // over. A change to any property after initialisation leads here, not just one to LANGUAGE.
    Json::Value section(Json::objectValue);
    auto language = m_properties.find(LANGUAGE);
    if (language != m_properties.end() && language->second.m_userSet)
        section[c_displayLanguageKey] = language->second.m_value;
    UserDeviceSettings::GetInstance()->SetSettings(c_settingsSection, section);
}

void DeviceProperties::LoadUserSettings()
{
    const Json::Value section = UserDeviceSettings::GetInstance()->GetSettings(c_settingsSection);
    if (!section.isObject())
        return;
    // The section is const, so a missing key yields a null value instead of being inserted, and
    // the string test below rejects it.
    const Json::Value& saved = section[c_displayLanguageKey];
    if (!saved.isString())
        return;
    PropertyListEntry& entry = m_properties[LANGUAGE];
    const std::string oldValue = entry.m_value;
    entry.m_value = saved.asString();
    // Without this mark, the next save caused by another property would write a section without
    // the language and lose the user's choice. Writing the entry directly also avoids saving what
    // was just read.
    entry.m_userSet = true;
    entry.m_listeners.Dispatch(LANGUAGE, oldValue, entry.m_value);
}

// Runs while m_initialised is still false, so each SetProperty call here records a default and
// saves nothing.
DeviceProperties_Linux::DeviceProperties_Linux(const DeviceMachineFacts& facts)
    : m_netAdapterAddresses(facts.m_netAdapterAddresses)
{
    // Facts the machine does not have stay absent rather than empty.
    auto setWhenKnown = [this](DevicePropertyName name, const std::string& value)
    {
        if (!value.empty())
            SetProperty(name, value);
    };
    setWhenKnown(OS_VERSION, facts.m_osVersion);
    setWhenKnown(DEVICE_NAME, facts.m_machine);
    setWhenKnown(PACKAGE_NAME, facts.m_packageName);
    setWhenKnown(PACKAGE_VERSION, facts.m_packageVersion);
    setWhenKnown(PACKAGE_VERSION_SHORT, facts.m_packageVersionShort);
    std::string shared;
    if (SharedDeviceIdWrapper::TryGetUDID(shared))
        setWhenKnown(EX_DEVICE_ID, shared);
    // Present but empty, unlike the facts that stay absent: HasProperty answers true, while ToJson
    // still leaves it out.
    SetProperty(DEVICE_ID, std::string());
    // No advertising identifier exists here, so IDFA and ADVERTISER_ID stay absent.
    setWhenKnown(COUNTRY, facts.m_country);
    setWhenKnown(LOCALE, facts.m_locale);
    setWhenKnown(LANGUAGE, facts.m_language);
    // Starts equal to LANGUAGE but stays the machine's language when the user later picks another
    // display language.
    setWhenKnown(DEVICE_LANGUAGE, facts.m_language);
    if (facts.m_physicalMemoryBytes != 0)
    {
        char text[32];
        // Whole mebibytes, rounded down: 1073741824 bytes shifted right by 20 gives "1024".
        std::snprintf(text, sizeof(text), "%llu", facts.m_physicalMemoryBytes >> 20);
        SetProperty(PHYSICAL_MEMORY, text);
    }
    SetProperty(DEVICE_CATEGORY, UIDeviceHardware::CategoryFor(facts.m_machine.c_str(), facts.m_isTablet));
}

std::vector<std::string> DeviceProperties_Linux::GetNetAdapterAddresses()
{
    return m_netAdapterAddresses;
}

// Each byte becomes two digits at offset 5 + 2 * i, so the first byte 0xfa gives "cvid-fa". Each
// call's terminator is overwritten by the next pair; the last one lands at index 45, the final
// place in the buffer, and is not part of the result.
std::string DeviceId::FormatDeviceId(const unsigned char digest[20])
{
    char text[5 + 40 + 1] = "cvid-";
    for (int i = 0; i < 20; ++i)
        std::snprintf(text + 5 + 2 * i, 3, "%02x", digest[i]);
    return std::string(text, 45);
}

// Hashes random bytes, the clock and a fixed text into one SHA-1 digest. The result is empty when
// the random bytes or the digest cannot be had, so callers must check for that.
std::string DeviceId::GenerateDeviceId()
{
    const uint64_t t = Timing::GetMachineTimeMicroseconds();
    unsigned char random[512];
    // The kernel's generator only fails on interruption or before it is seeded; a machine where it
    // keeps failing gets no identifier rather than a guessable one.
    constexpr int MaxAttempts = 16;
    bool filled = false;
    // A short read counts as a failure too, and the next attempt asks for the whole buffer again.
    for (int attempt = 0; attempt < MaxAttempts && !filled; ++attempt)
        filled = getrandom(random, sizeof(random), 0) == static_cast<ssize_t>(sizeof(random));
    if (!filled)
        return std::string();

    static const unsigned char c_block[64] = "Grave Runner device identifier, mixed after the clock.";
    Security::SHA1 sha;
    sha.Begin();
    sha.HashData(random, sizeof(random));
    sha.HashData(&t, sizeof(t));
    sha.HashData(c_block, sizeof(c_block));
    unsigned char digest[20];
    if (!sha.End(digest))
        return std::string();
    return FormatDeviceId(digest);
}
} // namespace Plinth

using Plinth::GetDeviceMachineFacts;

namespace
{
struct ModelName
{
    const char* m_machine;
    const char* m_name;
};

const ModelName c_modelNames[] = {
    {"iPhone1,1", "iPhone 1G"},     {"iPhone1,2", "iPhone 3G"},   {"iPhone2,1", "iPhone 3GS"},
    {"iPhone3,1", "iPhone 4"},      {"iPhone3,3", "iPhone 4"},    {"iPhone4,1", "iPhone 4S"},
    {"iPhone5,1", "iPhone 5"},      {"iPhone5,2", "iPhone 5"},    {"iPhone5,3", "iPhone 5C"},
    {"iPhone5,4", "iPhone 5C"},     {"iPhone6,1", "iPhone 5S"},   {"iPhone6,2", "iPhone 5S"},
    {"iPod1,1", "iPod Touch 1G"},   {"iPod2,1", "iPod Touch 2G"}, {"iPod3,1", "iPod Touch 3G"},
    {"iPod4,1", "iPod Touch 4G"},   {"iPod5,1", "iPod Touch 5G"}, {"iPad1,1", "iPad"},
    {"iPad2,1", "iPad 2"},          {"iPad2,2", "iPad 2"},        {"iPad2,3", "iPad 2"},
    {"iPad2,4", "iPad 2"},          {"iPad3,1", "iPad 3"},        {"iPad3,2", "iPad 3"},
    {"iPad3,3", "iPad 3"},          {"iPad2,5", "iPad Mini"},     {"iPad2,6", "iPad Mini"},
    {"iPad2,7", "iPad Mini"},       {"iPad3,4", "iPad 4"},        {"iPad3,5", "iPad 4"},
    {"iPad3,6", "iPad 4"},          {"iPad4,1", "iPad Air"},      {"iPad4,2", "iPad Air"},
    {"iPad4,4", "iPad Mini 2"},     {"iPad4,5", "iPad Mini 2"},   {"i386", "iPhone Simulator"},
    {"x86_64", "iPhone Simulator"},
};

bool IsOneOf(const char* machine, std::initializer_list<const char*> names)
{
    for (const char* name : names)
    {
        if (std::strcmp(machine, name) == 0)
            return true;
    }
    return false;
}

// Tries the part at each position of the text, ignoring case. An empty text never matches.
bool ContainsNoCase(const char* text, const char* part)
{
    const size_t length = std::strlen(part);
    for (const char* at = text; *at != 0; ++at)
    {
        if (strncasecmp(at, part, length) == 0)
            return true;
    }
    return false;
}
} // namespace

// An unknown identifier is its own model name. In that case the returned pointer is the argument
// itself and lives no longer than it does.
const char* UIDeviceHardware::ModelNameFor(const char* machine)
{
    for (const ModelName& model : c_modelNames)
    {
        if (std::strcmp(machine, model.m_machine) == 0)
            return model.m_name;
    }
    return machine;
}

bool UIDeviceHardware::HalfFramesFor(const char* machine)
{
    return IsOneOf(machine, {"iPhone1,1", "iPhone1,2", "iPod1,1"});
}

// Lists the slow machines, so an unknown identifier counts as fast. "iPod2,1" is slow here yet
// does not get half frames.
bool UIDeviceHardware::FastHardwareFor(const char* machine)
{
    return !IsOneOf(machine, {"iPhone1,1", "iPhone1,2", "iPod1,1", "iPod2,1"});
}

bool UIDeviceHardware::SimulatorFor(const char* machine)
{
    return IsOneOf(machine, {"i386", "x86_64"});
}

// A simulator is judged by system version and screen width, other machines by a list of those
// without a retina screen. The width and version are therefore ignored for real devices, and an
// unknown one counts as retina.
bool UIDeviceHardware::RetinaFor(const char* machine, const char* osVersion, unsigned int mainScreenModeWidth)
{
    bool retina;
    if (SimulatorFor(machine))
    {
        Plinth::Version version;
        Plinth::VersionParser::Parse(osVersion, version);
        retina =
            Plinth::Version::Compare(version, Plinth::Version(3, 2, 0, 0)) >= 0 && mainScreenModeWidth == 640;
    }
    else
    {
        retina = !IsOneOf(machine, {"iPhone1,1", "iPhone1,2", "iPhone2,1", "iPod1,1", "iPod2,1", "iPod3,1"});
    }
    // Matches part of the identifier, so "iPad2,5" is ruled out here although the list above does
    // not name it.
    return retina && std::strstr(machine, "iPad1") == nullptr && std::strstr(machine, "iPad2") == nullptr;
}

// The tablet flag wins over the identifier. Without it an iPad falls through to "phone", as does
// an unknown machine.
const char* UIDeviceHardware::CategoryFor(const char* machine, bool isTablet)
{
    if (isTablet)
        return "tablet";
    // The model text is the model name the machine identifier gives.
    return ContainsNoCase(ModelNameFor(machine), "iPod") ? "pod" : "phone";
}

std::string UIDeviceHardware::platform()
{
    return GetDeviceMachineFacts().m_machine;
}

std::string UIDeviceHardware::platformString()
{
    return platformStringUTF8();
}

const char* UIDeviceHardware::platformStringUTF8()
{
    return ModelNameFor(GetDeviceMachineFacts().m_machine.c_str());
}

std::string UIDeviceHardware::deviceLanguage()
{
    return GetDeviceMachineFacts().m_language;
}

bool UIDeviceHardware::getHalfFrames()
{
    return HalfFramesFor(GetDeviceMachineFacts().m_machine.c_str());
}

bool UIDeviceHardware::getCanUseDisplayLink()
{
    return !getHalfFrames();
}

bool UIDeviceHardware::getFastHardWare()
{
    return FastHardwareFor(GetDeviceMachineFacts().m_machine.c_str());
}

bool UIDeviceHardware::isSimulator()
{
    return SimulatorFor(GetDeviceMachineFacts().m_machine.c_str());
}

bool UIDeviceHardware::isRetina()
{
    const Plinth::DeviceMachineFacts& facts = GetDeviceMachineFacts();
    return RetinaFor(facts.m_machine.c_str(), facts.m_osVersion.c_str(), facts.m_mainScreenModeWidth);
}

const char* GetPlatformString()
{
    return UIDeviceHardware::platformStringUTF8();
}

const char* GetPlatformLanguage()
{
    return GetDeviceMachineFacts().m_language.c_str();
}

bool FastHardware()
{
    // Later changes to the facts do not reach this answer, so replacement facts must be in place
    // before the first call.
    static const bool fast = UIDeviceHardware::getFastHardWare();
    return fast;
}

bool IsRetinaDisplay()
{
    static const bool retina = UIDeviceHardware::isRetina();
    return retina;
}

bool IsOniPad()
{
    // This platform always knows its interface idiom, so the answer is kept from the first call.
    static const bool tablet = GetDeviceMachineFacts().m_isTablet;
    return tablet;
}

// Leaves out untouched when there is no shared identifier.
bool SharedDeviceIdWrapper::TryGetUDID(std::string& out)
{
    const std::string& shared = GetDeviceMachineFacts().m_sharedDeviceId;
    if (shared.empty())
        return false;
    out = shared;
    return true;
}

// Splits the seconds into calendar fields in local time or UTC. For 951868799 in UTC that gives
// day 29, month 1 and year 100, which is 2000-02-29. m_local records the request even when the
// conversion fails.
void PlinthDate::Set(unsigned long long seconds, bool local)
{
    m_local = local;
    std::tm parts{};
    bool converted = false;
    // Checked before the cast, because a larger number would not fit in time_t and could turn into
    // a date before 1970.
    if (seconds <= static_cast<unsigned long long>(std::numeric_limits<time_t>::max()))
    {
        const time_t value = static_cast<time_t>(seconds);
        converted = local ? localtime_r(&value, &parts) != nullptr : gmtime_r(&value, &parts) != nullptr;
    }
    // Clears anything a failed conversion may have left behind. The day of the month is then 0,
    // which no real date has.
    if (!converted)
        parts = std::tm{};
    m_seconds = parts.tm_sec;
    m_minutes = parts.tm_min;
    m_hours = parts.tm_hour;
    m_dayOfMonth = parts.tm_mday;
    m_month = parts.tm_mon;
    m_yearsSince1900 = parts.tm_year;
    m_dayOfWeek = parts.tm_wday;
    m_dayOfYear = parts.tm_yday;
    m_daylightSaving = parts.tm_isdst;
}
