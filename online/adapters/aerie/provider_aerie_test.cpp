#include "online/adapters/aerie/provider_aerie.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/services/service_manager.h"
#include "engine/services/services_test_support.h"
#include "engine/services/user.h"

namespace Plinth
{
namespace Testing
{
namespace
{

class AerieProviderTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        Provider_Aerie::SetUniverseOverride("");
        Aerie_Platform::Options options;
        options.m_storageRoot = m_documents.Path().string();
        options.m_applicationFolder = (m_content.Path() / "aerie").string() + "/";
        options.m_deviceId = "device-1";
        options.m_requestTimeoutSeconds = 2;
        Provider_Aerie::SetPlatformOptions(options);
        WriteConfiguration("");
    }
    void TearDown() override
    {
        ServicesTest::TearDown();
        Provider_Aerie::SetUniverseOverride("");
        Provider_Aerie::ClearPlatformOptions();
    }

    void WriteConfiguration(const std::string& universe, const char* gameFamily = "GraveRunner")
    {
        Write("xml/Services/Provider_Aerie.xml",
              std::string("<provider gameFamily=\"") + gameFamily + "\" universe=\"" + universe +
                  "\"><IVersionService/><ITimeService/><IValueService/><ISettingService/>"
                  "<IBankService/><IInventoryService/></provider>");
    }

    Provider_Aerie* StartProvider()
    {
        Start();
        ServiceProviders::RegisterProvider_Aerie();
        Manager().InitialiseProviders();
        return Manager().GetProvider<Provider_Aerie>();
    }

    // A listener that counts what it is told.
    Delegate0<void> CountChanges() { return Delegate0<void>(this, &AerieProviderTest::Changed); }
    void Changed() { ++m_changes; }
    int m_changes = 0;

    template <typename T>
    T* Service()
    {
        return Manager().GetService<T>(static_cast<const char*>(nullptr));
    }
};

TEST_F(AerieProviderTest, OfflineItFilesItsServicesOverAClientWithoutUniverse)
{
    Provider_Aerie* provider = StartProvider();
    ASSERT_NE(provider, nullptr);
    ASSERT_NE(provider->GetClient(), nullptr);
    EXPECT_EQ(provider->GetUniverse(), "");
    EXPECT_STREQ(provider->GetClient()->GetUniverse(), "");
    EXPECT_STREQ(provider->GetClient()->GetBuildId(), Provider_Aerie::c_defaultBuildId);
    EXPECT_STREQ(provider->GetClient()->GetGameFamily(), "GraveRunner");

    ASSERT_NE(Service<IVersionService>(), nullptr);
    EXPECT_EQ(Service<IVersionService>()->GetVersionUpdate(), IVersionService::Status_UpToDate);
    ASSERT_NE(Service<ITimeService>(), nullptr);
    // Without the service's clock the device's stands in, and says so.
    EXPECT_FALSE(Service<ITimeService>()->IsReliable());
    EXPECT_GT(Service<ITimeService>()->GetTime(), 1700000000u);
    ASSERT_NE(Service<IValueService>(), nullptr);
    SmartValue value = Service<IValueService>()->CreateValue();
    ASSERT_NE(value.GetPtr(), nullptr);
    (*value.GetPtr())["coins"] = 3;
    EXPECT_EQ((*value.GetPtr())["coins"].GetPtr()->AsInt(0), 3);
    ASSERT_NE(Service<ISettingService>(), nullptr);

    // Pumping an offline client sends nothing and changes nothing.
    for (int frame = 0; frame < 3; ++frame)
        Manager().Update(1.0f / 60.0f);
    EXPECT_EQ(provider->GetUniverse(), "");
}

TEST_F(AerieProviderTest, TheUniverseComesFromTheOptionOverTheSettingAndOnlyWhenItIsSafe)
{
    const struct
    {
        const char* option;
        const char* setting;
        const char* universe;
    } cases[] = {
        {"", "", ""},
        {"", "http://127.0.0.1:4567/aerie", "http://127.0.0.1:4567/aerie/"},
        {"http://127.0.0.1:4568/run/", "http://127.0.0.1:4567/aerie", "http://127.0.0.1:4568/run/"},
        {"https://service.example/aerie/", "", "https://service.example/aerie/"},
        // Refused: the game stays offline, even with a usable setting behind it.
        {"http://10.1.2.3/", "http://127.0.0.1:4567/aerie/", ""},
        {"ftp://127.0.0.1/aerie/", "", ""},
        {"", "http://service.example/aerie/", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.option) + " | " + c.setting);
        Manager().Reset();
        WriteConfiguration(c.setting);
        Provider_Aerie::SetUniverseOverride(c.option);
        Provider_Aerie* provider = StartProvider();
        ASSERT_NE(provider, nullptr);
        EXPECT_EQ(provider->GetUniverse(), c.universe);
        EXPECT_STREQ(provider->GetClient()->GetUniverse(), c.universe);
    }
}

TEST_F(AerieProviderTest, WithoutAGameFamilyTheProviderStaysOff)
{
    WriteConfiguration("", "");
    Provider_Aerie* provider = StartProvider();
    EXPECT_TRUE(provider == nullptr || !provider->IsInitialised());
    EXPECT_EQ(Manager().GetService<IVersionService>(Provider_Aerie::GetStaticProviderName()), nullptr);
    EXPECT_EQ(Manager().GetService<ITimeService>(Provider_Aerie::GetStaticProviderName()), nullptr);
}

TEST_F(AerieProviderTest, TheBankKeepsTheGuestsBalancesInTheClient)
{
    StartProvider();
    User* guest = ServiceManager::GetDefaultUser();
    ASSERT_NE(guest, nullptr);
    IBankService* bank = Manager().GetService<IBankService>(Provider_Aerie::GetStaticProviderName());
    ASSERT_NE(bank, nullptr);
    bank->AddBankChangedCallback(CountChanges());

    EXPECT_EQ(bank->GetBankValue(nullptr, "coins"), 0);
    EXPECT_EQ(bank->GetBankValue(guest, nullptr), 0);
    const struct
    {
        long long delta;
        bool clip;
        int64_t after;
        int changes;
    } steps[] = {
        {5, false, 5, 1},
        {0, false, 5, 1},    // only reads
        {-10, false, 5, 1},  // "add" never goes below 0
        {-10, true, 0, 2},   // "addC" clips to 0
        {1234, false, 1234, 3},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(std::to_string(step.delta) + (step.clip ? " clipped" : ""));
        const int64_t answered = step.clip ? bank->ModifyBankValueWithClipping(guest, "coins", step.delta, TransactionReason(0))
                                           : bank->ModifyBankValue(guest, "coins", step.delta, TransactionReason(0));
        EXPECT_EQ(answered, step.after);
        EXPECT_EQ(bank->GetBankValue(guest, "coins"), step.after);
        EXPECT_EQ(m_changes, step.changes);
    }
    EXPECT_EQ(bank->GetBankValue(guest, "gems"), 0);
}

TEST_F(AerieProviderTest, TheInventoryKeepsTheGuestsItemsInTheClient)
{
    StartProvider();
    User* guest = ServiceManager::GetDefaultUser();
    ASSERT_NE(guest, nullptr);
    IInventoryService* inventory = Manager().GetService<IInventoryService>(Provider_Aerie::GetStaticProviderName());
    ASSERT_NE(inventory, nullptr);
    inventory->AddInventoryChangedCallback(CountChanges());

    EXPECT_EQ(inventory->GetItemCount(nullptr, "magnet"), 0);
    EXPECT_EQ(inventory->GetInventoryCount(nullptr), 0);
    EXPECT_EQ(inventory->GetInventoryItem(nullptr, 0), nullptr);
    EXPECT_EQ(inventory->ModifyItemCount(guest, "magnet", 3), 3);
    EXPECT_EQ(inventory->ModifyItemCount(guest, "magnet", -5), 3);
    EXPECT_EQ(inventory->ModifyItemCountWithClipping(guest, "magnet", -1), 2);
    EXPECT_EQ(inventory->ModifyItemCount(guest, "magnet", 0), 2);
    EXPECT_EQ(inventory->GetItemCount(guest, "magnet"), 2);
    EXPECT_EQ(m_changes, 2);
    ASSERT_EQ(inventory->GetInventoryCount(guest), 1);
    EXPECT_STREQ(inventory->GetInventoryItem(guest, 0), "magnet");
}

// The shipped configuration starts the provider offline, with the game's family and build.
TEST_F(AerieProviderTest, TheShippedConfigurationStartsItOffline)
{
    std::ifstream shipped(std::string(AERIE_SHIPPED_SERVICES) + "Provider_Aerie.xml");
    ASSERT_TRUE(shipped.good());
    std::ostringstream text;
    text << shipped.rdbuf();
    Write("xml/Services/Provider_Aerie.xml", text.str());
    Provider_Aerie* provider = StartProvider();
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(provider->GetUniverse(), "");
    EXPECT_STREQ(provider->GetClient()->GetGameFamily(), "GraveRunner");
    EXPECT_STREQ(provider->GetClient()->GetBuildId(), "2.3.0");
    const char* name = Provider_Aerie::GetStaticProviderName();
    EXPECT_NE(Manager().GetService<IBankService>(name), nullptr);
    EXPECT_NE(Manager().GetService<IInventoryService>(name), nullptr);
    EXPECT_NE(Manager().GetService<ISettingService>(name), nullptr);
    EXPECT_NE(Manager().GetService<ITimeService>(name), nullptr);
    EXPECT_NE(Manager().GetService<IValueService>(name), nullptr);
    EXPECT_NE(Manager().GetService<IVersionService>(name), nullptr);
    EXPECT_NE(Manager().GetService<ICloudService>(name), nullptr);
}

TEST_F(AerieProviderTest, OfflineTheCloudCallsAnswerOfflineAndTheGuestHasItsOnlineComponent)
{
    Write("xml/Services/Provider_Aerie.xml", "<provider gameFamily=\"GraveRunner\"><ICloudService/></provider>");
    Provider_Aerie* provider = StartProvider();
    ASSERT_NE(provider, nullptr);
    ICloudService* cloud = Service<ICloudService>();
    ASSERT_NE(cloud, nullptr);
    User* guest = ServiceManager::GetDefaultUser();
    ASSERT_NE(guest, nullptr);
    ASSERT_NE(guest->GetComponent(UserComponent_Aerie::c_name), nullptr);
    EXPECT_FALSE(guest->HasId(UserComponent_Aerie::c_idKey));
    struct Answers
    {
        std::vector<std::string> heard;
        void Done(User*, const char* error) { heard.push_back(error != nullptr ? error : "ok"); }
    } answers;
    const Delegate2<void, User*, const char*> done(&answers, &Answers::Done);
    cloud->UpdateProductFriendsObjects(guest, "medals", done);
    cloud->UpdateObjects(guest, nullptr, 0, done);
    cloud->UpdateProductFriendsObjects(nullptr, "medals", done);
    EXPECT_EQ(answers.heard, (std::vector<std::string>{"offline", "offline", "invalid user"}));
}

TEST(AerieVersionService, TheClientsAnswersMapToTheEnginesStatuses)
{
    EXPECT_EQ(AerieVersionService::MapVersionStatus(0), IVersionService::Status_UpToDate);
    EXPECT_EQ(AerieVersionService::MapVersionStatus(1), IVersionService::Status_Optional);
    EXPECT_EQ(AerieVersionService::MapVersionStatus(2), IVersionService::Status_Required);
    EXPECT_EQ(AerieVersionService::MapVersionStatus(3), IVersionService::Status_UpToDate);
    EXPECT_EQ(AerieVersionService::MapVersionStatus(-1), IVersionService::Status_UpToDate);
}

} // namespace
} // namespace Testing
} // namespace Plinth
