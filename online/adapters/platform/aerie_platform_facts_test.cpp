/*
 * Checks that the platform's answers about the machine, the network and the key store come from
 * the engine. Each test plants known values in process-wide engine state, asks a fresh platform
 * for them and compares. Because that state outlives the test, each one ends by dropping the
 * instance, the forced status or the folder it set.
 */
#include "online/adapters/platform/aerie_platform.h"

#include "engine/platform/device_properties.h"
#include "engine/platform/key_store.h"
#include "engine/platform/linux/network_reachability.h"

#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace
{

namespace fs = std::filesystem;
using Aerie::StrongPtr;

StrongPtr<Plinth::Aerie_Platform> MakePlatform()
{
    Plinth::Aerie_Platform::Options options;
    // The folder need not exist, since these tests open no files through the platform.
    options.m_storageRoot = "/nonexistent-storage-root";
    options.m_deviceId = "cvid-0123456789abcdef0123456789abcdef01234567";
    return StrongPtr<Plinth::Aerie_Platform>(new Plinth::Aerie_Platform(options));
}

TEST(AeriePlatformFacts, DevicePropertiesComeFromTheEnginesTable)
{
    Plinth::DeviceMachineFacts facts;
    facts.m_osVersion = "12.5";
    facts.m_machine = "x86_64";
    facts.m_country = "US";
    facts.m_locale = "en_US.UTF-8";
    facts.m_language = "en";
    Plinth::SetDeviceMachineFacts(facts);
    // An instance built earlier would still hold older values. With none left, the Init inside
    // GetDeviceProperty builds one from the facts just set.
    delete Plinth::DeviceProperties::m_instance;
    Plinth::DeviceProperties::m_instance = nullptr;

    StrongPtr<Plinth::Aerie_Platform> platform = MakePlatform();
    struct Case
    {
        int32_t m_property;
        std::string m_value;
    };
    // The locale is the one value reshaped on the way: "en_US.UTF-8" loses its encoding and gets a
    // hyphen. The empty answers are for properties and numbers that EnginePropertyFor does not
    // map.
    const Case cases[] = {
        {Aerie::DEVICEPROPERTY_DEVICE_ID, "cvid-0123456789abcdef0123456789abcdef01234567"},
        {Aerie::DEVICEPROPERTY_PLATFORM_VERSION, "12.5"},
        {Aerie::DEVICEPROPERTY_MAC_ADDRESS, ""},
        {Aerie::DEVICEPROPERTY_LANGUAGE, "en"},
        {Aerie::DEVICEPROPERTY_MODEL, "x86_64"},
        {Aerie::DEVICEPROPERTY_LOCALE_COUNTRY, "US"},
        {Aerie::DEVICEPROPERTY_LOCALE, "en-US"},
        {Aerie::DEVICEPROPERTY_ADVERTISING_ID, ""},
        {Aerie::DEVICEPROPERTY_ANDROID_ID, ""},
        {2, ""},
        {-1, ""},
        {99, ""},
    };
    // The std::string copies the text at once, before the next call reuses the buffer behind it.
    for (const Case& c : cases)
        EXPECT_EQ(std::string(platform->GetDeviceProperty(c.m_property)), c.m_value) << c.m_property;
    // No fact was planted for the device type, so the test asks only that there is some text.
    EXPECT_STRNE(platform->GetDeviceProperty(Aerie::DEVICEPROPERTY_DEVICE_TYPE), "");
    // Starting from 1 shows that the call writes zeros even though it returns false.
    double latitude = 1;
    double longitude = 1;
    double error = 1;
    EXPECT_FALSE(platform->GetCoordinates(latitude, longitude, error));
    EXPECT_EQ(latitude + longitude + error, 0.0);
    platform->SetCoordinates(51.5, -0.25, 65);
    // The second fix must replace all three numbers of the first. They are exact in binary, so
    // plain equality works.
    platform->SetCoordinates(48.75, 2.5, 30);
    ASSERT_TRUE(platform->GetCoordinates(latitude, longitude, error));
    EXPECT_EQ(latitude, 48.75);
    EXPECT_EQ(longitude, 2.5);
    EXPECT_EQ(error, 30.0);

    delete Plinth::DeviceProperties::m_instance;
    Plinth::DeviceProperties::m_instance = nullptr;
}

TEST(AeriePlatformFacts, ConnectivityIsTheEnginesReachability)
{
    StrongPtr<Plinth::Aerie_Platform> platform = MakePlatform();
    // 0 means no connection; 1 and 2 both count as available.
    for (int status : {0, 1, 2})
    {
        Plinth::Linux::SetForcedReachability(status);
        EXPECT_EQ(platform->GetConnectivityStatus(), status);
        EXPECT_EQ(platform->IsInternetAvailable(), status > 0);
    }
    Plinth::Linux::ClearForcedReachability();
}

TEST(AeriePlatformFacts, KeyStoreSlotsUseTheEnginesKeyStore)
{
    const fs::path documents = fs::temp_directory_path() / ("aerie_keys_" + std::to_string(getpid()));
    // Clears what an earlier process with the same id may have left, so the first lookup below
    // finds nothing.
    fs::remove_all(documents);
    fs::create_directories(documents);
    Plinth::KeyStoreHost::SetDocumentsFolder(documents.c_str());
    StrongPtr<Plinth::Aerie_Platform> platform = MakePlatform();

    EXPECT_EQ(platform->GetKeyStoreValue("aerie.test"), nullptr);
    EXPECT_TRUE(platform->SetKeyStoreValueIf("aerie.test", "first", ""));
    // A mismatch must leave "first" in place; the next call expects "first" and would fail if
    // "second" had been stored.
    EXPECT_FALSE(platform->SetKeyStoreValueIf("aerie.test", "second", "other"));
    EXPECT_TRUE(platform->SetKeyStoreValueIf("aerie.test", "third", "first"));
    // Adopt takes over the reference GetKeyStoreValue added, which is why the count below is 1.
    StrongPtr<Aerie::IString> value = StrongPtr<Aerie::IString>::Adopt(platform->GetKeyStoreValue("aerie.test"));
    ASSERT_TRUE(value);
    EXPECT_STREQ(value->GetString(), "third");
    EXPECT_EQ(value->GetRefCount(), 1);
    // The engine's own reader sees the same value: one store, not a copy.
    std::string engine;
    EXPECT_TRUE(Plinth::KeyStore::GetValue("aerie.test", engine));
    EXPECT_EQ(engine, "third");
    EXPECT_TRUE(platform->SetKeyStoreValue("aerie.test", "fourth"));
    EXPECT_FALSE(platform->SetKeyStoreValue(nullptr, "x"));

    // The store is pointed away from the folder before the folder is deleted.
    Plinth::KeyStoreHost::SetDocumentsFolder(nullptr);
    fs::remove_all(documents);
}

} // namespace
