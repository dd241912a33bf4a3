#pragma once

#include "engine/core/delegate_event.h"

#include <json/value.h>
#include <map>
#include <string>
#include <vector>

namespace Plinth
{
// The facts of the machine that the device table is filled from; on this platform they come from
// the host (engine/platform/linux/). Empty texts are facts the machine does not have.
struct DeviceMachineFacts
{
    std::string m_osVersion;      // the system version text
    std::string m_machine;        // the machine identifier
    std::string m_packageName;    // the application's identifier
    std::string m_packageVersion; // its build version
    std::string m_packageVersionShort;
    std::string m_sharedDeviceId; // the identifier shared between applications, if any
    std::string m_country;        // the current locale's country code
    std::string m_locale;         // the current locale's identifier
    std::string m_language;       // the first preferred language, a code such as "en"
    unsigned long long m_physicalMemoryBytes = 0;
    bool m_isTablet = false;                        // the interface idiom is the tablet one
    unsigned int m_mainScreenModeWidth = 0;         // pixels
    std::vector<std::string> m_netAdapterAddresses; // IPv4, numeric, interface order
};

// Asks the host for the machine's facts.
DeviceMachineFacts ReadHostMachineFacts();
// The application's identifier the build names (PLINTH_BUNDLE_IDENTIFIER).
const char* GetBuildBundleIdentifier();
// The machine's facts, read once from the host and kept for the process.
const DeviceMachineFacts& GetDeviceMachineFacts();
// Replaces the kept facts (tests, or a host that learns them late).
void SetDeviceMachineFacts(const DeviceMachineFacts& facts);

class DeviceProperties
{
public:
    enum DevicePropertyName : int
    {
        EX_DEVICE_ID = 0,
        DEVICE_ID = 1,
        DEVICE_NAME = 2,
        MODEL_NUMBER = 3,
        OS_VERSION = 4,
        ACCOUNT_EMAILS = 5,
        GOOGLE_ACCOUNT = 6,
        TOUCH_SCREEN_CAPS = 7,
        LANGUAGE = 8,
        PACKAGE_NAME = 9,
        PACKAGE_VERSION = 10,
        PACKAGE_VERSION_SHORT = 11,
        DEVICE_MODEL = 12,
        DEVICE_MANUFACTURER = 13,
        COUNTRY = 14,
        WIFI_CAPS = 15,
        SOCIAL_PREFERRED_PROVIDER = 16,
        DEVICE_CATEGORY = 17,
        LOCALE = 18,
        IDFA = 19,
        ANDROID_ID = 20,
        UUID = 21,
        DEVICE_LANGUAGE = 22,
        PHYSICAL_MEMORY = 23,
        ADVERTISER_ID = 24,
    };
    static constexpr int PropertyNameCount = 25;

    using ChangeDelegate = Delegate<void(DevicePropertyName, const std::string&, const std::string&)>;
    using ChangeEvent = DelegateEvent<void(DevicePropertyName, const std::string&, const std::string&)>;

    struct PropertyListEntry
    {
        std::string m_value;
        ChangeEvent m_listeners;
        bool m_userSet = false;
    };

    // Null until Init. Whoever deletes the instance clears this.
    static DeviceProperties* m_instance;
    // Creates the platform's table when there is none.
    static void Init();
    // The text ToJson writes for a name; null outside the table.
    static const char* GetPropertyNameText(DevicePropertyName name);

    virtual ~DeviceProperties();
    virtual void ToJson(Json::Value& out);
    virtual float GetCurrentOutputVolume() { return 0.0f; }
    virtual bool AreHeadphonesConnected() { return false; }
    virtual std::vector<std::string> GetNetAdapterAddresses() { return {}; }

    DeviceProperties(const DeviceProperties&) = delete;
    DeviceProperties& operator=(const DeviceProperties&) = delete;

    bool HasProperty(DevicePropertyName name) const;
    // Null when there is no entry.
    const char* GetProperty(DevicePropertyName name);
    void SetProperty(DevicePropertyName name, const char* value);
    void SetProperty(DevicePropertyName name, const std::string& value);
    void AddOnChangeListener(DevicePropertyName name, const ChangeDelegate& listener);
    void RemoveOnChangeListener(DevicePropertyName name, const ChangeDelegate& listener);

    // Only a display language the user chose is kept between runs.
    void SaveUserSettings() const;
    void LoadUserSettings();

    bool IsInitialised() const { return m_initialised; }
    void _MarkInitialised() { m_initialised = true; }

protected:
    DeviceProperties() = default;

    bool m_initialised = false;
    std::map<DevicePropertyName, PropertyListEntry> m_properties;
};

// This platform's table, filled from the machine's facts.
class DeviceProperties_Linux : public DeviceProperties
{
public:
    explicit DeviceProperties_Linux(const DeviceMachineFacts& facts);

    std::vector<std::string> GetNetAdapterAddresses() override;

private:
    std::vector<std::string> m_netAdapterAddresses;
};

class DeviceId
{
public:
    // "cvid-" and 40 lower-case hexadecimal digits, new and random each time.
    static std::string GenerateDeviceId();
    static std::string FormatDeviceId(const unsigned char digest[20]);
};

namespace FPU
{
inline int RoundingModeGet()
{
    return 0;
}
} // namespace FPU
} // namespace Plinth

// The model name of the machine.
const char* GetPlatformString();
// The first preferred language, a code such as "en".
const char* GetPlatformLanguage();
// Cached from their first call for the life of the process.
bool FastHardware();
bool IsRetinaDisplay();
bool IsOniPad();

// Hardware classes by machine identifier.
class UIDeviceHardware
{
public:
    // The machine identifier, e.g. "iPhone6,1".
    static std::string platform();
    static std::string platformString();
    static const char* platformStringUTF8();
    static std::string deviceLanguage();
    static bool getHalfFrames();
    static bool getCanUseDisplayLink();
    static bool getFastHardWare();
    static bool isSimulator();
    static bool isRetina();

    // The same rules for any identifier, the forms the ones above are made of.
    static const char* ModelNameFor(const char* machine);
    static bool HalfFramesFor(const char* machine);
    static bool FastHardwareFor(const char* machine);
    static bool SimulatorFor(const char* machine);
    static bool RetinaFor(const char* machine, const char* osVersion, unsigned int mainScreenModeWidth);
    static const char* CategoryFor(const char* machine, bool isTablet);
};

// The identifier applications share through named system pasteboards; this system only reads it.
class SharedDeviceIdWrapper
{
public:
    static bool TryGetUDID(std::string& out);
};

// A calendar date in the C library's broken-down form.
struct PlinthDate
{
    PlinthDate() = default;
    PlinthDate(unsigned long long seconds, bool local) { Set(seconds, local); }
    // Seconds since 1970-01-01 UTC; every field is 0 when the conversion fails.
    void Set(unsigned long long seconds, bool local);

    bool m_local = false;
    int m_seconds = 0;
    int m_minutes = 0;
    int m_hours = 0;
    int m_dayOfMonth = 0;
    int m_month = 0; // 0 to 11
    int m_yearsSince1900 = 0;
    int m_dayOfWeek = 0;
    int m_dayOfYear = 0;
    int m_daylightSaving = 0;
};
