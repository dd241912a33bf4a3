/*
 * Exercises the device table, hardware classes, identifiers and dates, mostly with hand-made
 * machine facts so that the results do not hang on the host. Most table tests build their own
 * DeviceProperties_Linux, but the user settings, the kept facts and m_instance are shared by the
 * whole process. The tests that touch the settings section or the instance therefore reset it
 * before they end, while replaced facts and cached hardware answers stay in force.
 */
#include "engine/platform/device_properties.h"

#include "engine/core/user_device_settings.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace Plinth;
using Name = DeviceProperties::DevicePropertyName;

namespace
{
// Leaves the package texts and the shared identifier empty, so that tests can check how missing
// facts are treated.
DeviceMachineFacts Facts(const char* machine, bool tablet = false)
{
    DeviceMachineFacts facts;
    facts.m_osVersion = "7.1.2";
    facts.m_machine = machine;
    facts.m_language = "en";
    facts.m_country = "GB";
    facts.m_locale = "en_GB";
    // 1024 mebibytes in bytes, which the table should turn back into "1024".
    facts.m_physicalMemoryBytes = 1024ull << 20;
    facts.m_isTablet = tablet;
    facts.m_netAdapterAddresses = {"127.0.0.1", "10.0.0.2"};
    return facts;
}

// Gives a missing entry its own text, so a failed comparison shows whether the property was absent
// or merely empty.
std::string Value(DeviceProperties& table, Name name)
{
    const char* value = table.GetProperty(name);
    return value != nullptr ? value : "(absent)";
}

TEST(DeviceProperties, TableFromTheMachine)
{
    // The tablet flag is what makes the category "tablet"; the next test passes the same
    // identifier without it and gets "phone".
    DeviceProperties_Linux table(Facts("iPad4,1", true));
    EXPECT_EQ(Value(table, DeviceProperties::DEVICE_NAME), "iPad4,1");
    EXPECT_EQ(Value(table, DeviceProperties::OS_VERSION), "7.1.2");
    EXPECT_EQ(Value(table, DeviceProperties::DEVICE_CATEGORY), "tablet");
    EXPECT_EQ(Value(table, DeviceProperties::LANGUAGE), "en");
    EXPECT_EQ(Value(table, DeviceProperties::DEVICE_LANGUAGE), "en");
    EXPECT_EQ(Value(table, DeviceProperties::COUNTRY), "GB");
    EXPECT_EQ(Value(table, DeviceProperties::LOCALE), "en_GB");
    EXPECT_EQ(Value(table, DeviceProperties::PHYSICAL_MEMORY), "1024");
    EXPECT_EQ(Value(table, DeviceProperties::DEVICE_ID), "");
    // What the machine cannot supply stays absent.
    for (Name absent :
         {DeviceProperties::IDFA, DeviceProperties::ADVERTISER_ID, DeviceProperties::PACKAGE_NAME,
          DeviceProperties::MODEL_NUMBER, DeviceProperties::UUID})
        EXPECT_FALSE(table.HasProperty(absent)) << absent;
    EXPECT_EQ(table.GetNetAdapterAddresses(), (std::vector<std::string>{"127.0.0.1", "10.0.0.2"}));
    EXPECT_EQ(table.GetCurrentOutputVolume(), 0.0f);
    EXPECT_FALSE(table.AreHeadphonesConnected());

    Json::Value json;
    table.ToJson(json);
    EXPECT_FALSE(json.isMember("DEVICE_ID")) << "empty values are left out";
    EXPECT_EQ(json["DEVICE_NAME"].asString(), "iPad4,1");
    EXPECT_EQ(json["PHYSICAL_MEMORY"].asString(), "1024");
    // The eight are the device name, system version, category, two languages, country, locale and
    // memory. A new default property in the constructor changes this count.
    EXPECT_EQ(json.size(), 8u);
}

TEST(DeviceProperties, HardwareClassesByMachine)
{
    struct Case
    {
        const char* machine;
        const char* model;
        const char* category;
        bool fast;
        bool halfFrames;
        bool retina;
    };
    // Rows are picked for where the rules part: "iPad2,5" loses retina by the partial match,
    // "iPod2,1" is neither fast nor on half frames, and "iPhone9,9" is unknown, so it keeps its
    // identifier as model name and gets the answers for newer hardware.
    const Case cases[] = {
        {"iPad4,1", "iPad Air", "phone", true, false, true},
        {"iPad2,5", "iPad Mini", "phone", true, false, false},
        {"iPhone1,2", "iPhone 3G", "phone", false, true, false},
        {"iPhone3,3", "iPhone 4", "phone", true, false, true},
        {"iPod2,1", "iPod Touch 2G", "pod", false, false, false},
        {"iPod5,1", "iPod Touch 5G", "pod", true, false, true},
        {"iPhone9,9", "iPhone9,9", "phone", true, false, true},
        {"x86_64", "iPhone Simulator", "phone", true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.machine);
        EXPECT_STREQ(UIDeviceHardware::ModelNameFor(c.machine), c.model);
        EXPECT_STREQ(UIDeviceHardware::CategoryFor(c.machine, false), c.category);
        EXPECT_EQ(UIDeviceHardware::FastHardwareFor(c.machine), c.fast);
        EXPECT_EQ(UIDeviceHardware::HalfFramesFor(c.machine), c.halfFrames);
        // The width of 480 matters only to the "x86_64" row, where it makes the answer false.
        EXPECT_EQ(UIDeviceHardware::RetinaFor(c.machine, "7.1", 480), c.retina);
    }
    // The simulator is retina when its screen is 640 pixels wide on a recent enough system.
    EXPECT_TRUE(UIDeviceHardware::RetinaFor("x86_64", "6.1.0-18-amd64", 640));
    // "3.2" sits exactly on the version limit and passes; "3.1.3" on the next line is just below
    // it and fails.
    EXPECT_TRUE(UIDeviceHardware::RetinaFor("i386", "3.2", 640));
    EXPECT_FALSE(UIDeviceHardware::RetinaFor("i386", "3.1.3", 640));
    EXPECT_TRUE(UIDeviceHardware::SimulatorFor("x86_64"));
}

TEST(DeviceProperties, ChangesAfterInitCallListenersAndSaveTheLanguage)
{
    DeviceProperties_Linux table(Facts("iPhone6,1"));
    // Does what Init does after construction. Without it the changes below would count as machine
    // defaults and nothing would be saved.
    table._MarkInitialised();
    std::vector<std::string> heard;
    auto listener = [&heard](Name name, const std::string& before, const std::string& after)
    { heard.push_back(std::to_string(name) + ":" + before + ">" + after); };
    // Kept in a variable because the same delegate is registered on several properties and tables,
    // and is needed again to remove the listener.
    const DeviceProperties::ChangeDelegate delegate(listener, &decltype(listener)::operator());
    table.AddOnChangeListener(DeviceProperties::LANGUAGE, delegate);
    table.AddOnChangeListener(DeviceProperties::COUNTRY, delegate);

    UserDeviceSettings* settings = UserDeviceSettings::GetInstance();
    table.SetProperty(DeviceProperties::COUNTRY, "FR");
    EXPECT_EQ(settings->GetSettings("Plinth::DeviceProperties"), Json::Value(Json::objectValue))
        << "the language was not chosen by the user, so nothing is kept";

    table.SetProperty(DeviceProperties::LANGUAGE, "fr");
    // Repeats the value on purpose: listeners hear a write even when nothing changes, hence
    // "8:fr>fr" below. The leading numbers are the enumerator values, 14 for COUNTRY and 8 for
    // LANGUAGE.
    table.SetProperty(DeviceProperties::LANGUAGE, "fr");
    EXPECT_EQ(heard, (std::vector<std::string>{"14:GB>FR", "8:en>fr", "8:fr>fr"}));
    EXPECT_EQ(settings->GetSettings("Plinth::DeviceProperties")["DisplayLanguage"].asString(), "fr");

    // The saved language comes back in a new table, with its listeners told.
    DeviceProperties_Linux next(Facts("iPhone6,1"));
    next._MarkInitialised();
    heard.clear();
    next.AddOnChangeListener(DeviceProperties::LANGUAGE, delegate);
    // The new table began with "en" from its facts, so loading reports one change, from "en" to
    // "fr".
    next.LoadUserSettings();
    EXPECT_EQ(heard, (std::vector<std::string>{"8:en>fr"}));

    // A saved language that is not a string is ignored.
    Json::Value bad(Json::objectValue);
    bad["DisplayLanguage"] = 42;
    settings->SetSettings("Plinth::DeviceProperties", bad);
    heard.clear();
    // The value 42 is turned down before the entry is touched, so no listener is called and the
    // language loaded earlier remains.
    next.LoadUserSettings();
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(Value(next, DeviceProperties::LANGUAGE), "fr");

    table.RemoveOnChangeListener(DeviceProperties::LANGUAGE, delegate);
    // A null pointer is stored as empty text; the entry itself stays. Nothing is heard, since the
    // listener was removed just before.
    table.SetProperty(DeviceProperties::LANGUAGE, static_cast<const char*>(nullptr));
    EXPECT_EQ(heard.size(), 0u);
    EXPECT_EQ(Value(table, DeviceProperties::LANGUAGE), "");
    // The write of the empty language was saved as well, so the section is reset to null for
    // whatever runs next.
    settings->SetSettings("Plinth::DeviceProperties", Json::Value());
}

TEST(DeviceProperties, ListenerOnAnUnsetPropertyCreatesItEmpty)
{
    DeviceProperties_Linux table(Facts("iPhone6,1"));
    ASSERT_FALSE(table.HasProperty(DeviceProperties::UUID));
    // Even a default-constructed delegate is enough, because the lookup made while adding it
    // creates the entry.
    table.AddOnChangeListener(DeviceProperties::UUID, DeviceProperties::ChangeDelegate());
    EXPECT_TRUE(table.HasProperty(DeviceProperties::UUID));
    EXPECT_STREQ(table.GetProperty(DeviceProperties::UUID), "");
}

TEST(DeviceProperties, InitMakesOneTableFromTheHost)
{
    DeviceMachineFacts facts = Facts("x86_64");
    facts.m_sharedDeviceId = "0123456789abcdef0123456789abcdef";
    // Must come before Init, which copies the facts into the table, and before FastHardware and
    // IsOniPad, which keep their first answer.
    SetDeviceMachineFacts(facts);
    DeviceProperties::Init();
    DeviceProperties* table = DeviceProperties::m_instance;
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->IsInitialised());
    // A second call must keep the existing table, not replace it.
    DeviceProperties::Init();
    EXPECT_EQ(DeviceProperties::m_instance, table);
    EXPECT_EQ(Value(*table, DeviceProperties::EX_DEVICE_ID), facts.m_sharedDeviceId);
    EXPECT_STREQ(GetPlatformString(), "iPhone Simulator");
    EXPECT_STREQ(GetPlatformLanguage(), "en");
    EXPECT_TRUE(FastHardware());
    EXPECT_FALSE(IsOniPad());
    EXPECT_EQ(FPU::RoundingModeGet(), 0);
    delete table;
    // Init takes any non-null pointer for a living table, so leaving the deleted one here would
    // stop a later Init from making a new one.
    DeviceProperties::m_instance = nullptr;
}

// Uses the real host's facts, so only the package identifier, which the build fixes, can be
// compared with a known text.
TEST(DeviceProperties, TheHostsFactsNameTheBuildsIdentifierAsThePackage)
{
    const DeviceMachineFacts facts = ReadHostMachineFacts();
    EXPECT_EQ(facts.m_packageName, "net.graverunner.game");
    EXPECT_STREQ(GetBuildBundleIdentifier(), "net.graverunner.game");
    DeviceProperties_Linux table(facts);
    EXPECT_EQ(Value(table, DeviceProperties::PACKAGE_NAME), "net.graverunner.game");
}

TEST(DeviceId, GeneratedIdentifiers)
{
    const std::string a = DeviceId::GenerateDeviceId();
    const std::string b = DeviceId::GenerateDeviceId();
    EXPECT_NE(a, b);
    for (const std::string& id : {a, b})
    {
        // 5 characters of prefix and 2 digits for each of the 20 digest bytes. The search for
        // other characters starts at 5, since the prefix is not hexadecimal.
        ASSERT_EQ(id.size(), 45u);
        EXPECT_EQ(id.substr(0, 5), "cvid-");
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef", 5), std::string::npos);
    }
    unsigned char digest[20];
    // The values wrap at 256: 250 gives "fa", then 263 becomes 7 and gives "07", which shows that
    // small bytes keep their leading zero.
    for (int i = 0; i < 20; ++i)
        digest[i] = static_cast<unsigned char>(i * 13 + 250);
    EXPECT_EQ(DeviceId::FormatDeviceId(digest), "cvid-fa0714212e3b4855626f7c8996a3b0bdcad7e4f1");
}

TEST(PlinthDate, BrokenDownTime)
{
    // Second 0 is a Thursday, so the weekday is 4. The day of the month counts from 1, while the
    // month and the day of the year count from 0.
    const PlinthDate epoch(0, false);
    EXPECT_EQ((std::vector<int>{epoch.m_seconds, epoch.m_minutes, epoch.m_hours, epoch.m_dayOfMonth,
                                epoch.m_month, epoch.m_yearsSince1900, epoch.m_dayOfWeek, epoch.m_dayOfYear}),
              (std::vector<int>{0, 0, 0, 1, 0, 70, 4, 0}));
    // The first number is midnight at the start of the leap day, and 86399 more seconds reach its
    // last second; one more would be 1 March.
    const PlinthDate leap(951782400ull + 86399ull, false); // 2000-02-29 23:59:59
    EXPECT_EQ(leap.m_dayOfMonth, 29);
    EXPECT_EQ(leap.m_month, 1);
    EXPECT_EQ(leap.m_hours, 23);
    // Beyond what the C library can convert: every field 0.
    const PlinthDate far(~0ull, true);
    EXPECT_TRUE(far.m_local);
    // Day 0 tells a failed conversion apart from the epoch, where the day is 1 and the year 70.
    EXPECT_EQ(far.m_dayOfMonth, 0);
    EXPECT_EQ(far.m_yearsSince1900, 0);
}
} // namespace
