#include "engine/services/user_store.h"

#include "engine/platform/cloud_key_store.h"
#include "engine/platform/local_key_file.h"
#include "engine/services/authentication_service.h"
#include "engine/services/services_test_support.h"
#include "engine/services/user.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

using namespace Plinth;
using namespace Plinth::Testing;

namespace
{
using ::testing::ElementsAre;

class UserStoreTest : public ServicesTest, public ::testing::WithParamInterface<bool>
{
protected:
    // Starts the framework as the game does, with the key store the parameter selects.
    void StartUsers()
    {
        Manager().Reset();
        Write("xml/Services/ServiceManager.xml",
              std::string("<serviceManager><useLocalKeyStoreOnly value=\"") +
                  (GetParam() ? "true" : "false") + "\"/></serviceManager>");
        Start();
        Manager().AddProvider(new RecordingProvider(&Backend(), "Provider_Watch"));
        Manager().InitialiseProviders();
    }
    bool Read(const char* key, std::string& out)
    {
        return GetParam() ? LocalKeyStore::GetValue(key, out)
                          : CloudKeyStore::GetInstance()->GetValue(key, out);
    }
    void Store(const char* key, const char* value)
    {
        if (GetParam())
            LocalKeyStore::SetValue(key, value);
        else
            CloudKeyStore::GetInstance()->SetValue(key, value);
    }
    UserStore& Users() { return *Manager().GetUserStore(); }
};

TEST_P(UserStoreTest, TheGuestIsMadeOnceAndRestoredOnTheNextStart)
{
    StartUsers();
    User* guest = ServiceManager::GetDefaultUser();
    ASSERT_NE(guest, nullptr);
    EXPECT_TRUE(guest->IsGuest());
    EXPECT_STREQ(guest->GetDisplayName(), "Guest");
    EXPECT_STREQ(guest->GetId(), "");
    const std::string guid = guest->GetLocalGUID();
    EXPECT_EQ(guid.size(), 36u);
    EXPECT_EQ(Users().GetUser(guid.c_str()), guest);
    EXPECT_EQ(Users().GetUser(""), nullptr);
    EXPECT_EQ(Users().GetUser(nullptr), nullptr);
    EXPECT_THAT(Trace(), ::testing::Contains("user Provider_Watch Guest"));
    std::string list;
    EXPECT_TRUE(Read("Users2", list));

    Trace().clear();
    StartUsers();
    ASSERT_NE(ServiceManager::GetDefaultUser(), nullptr);
    EXPECT_EQ(ServiceManager::GetDefaultUser()->GetLocalGUID(), guid);
    EXPECT_EQ(Users().GetUserCount(), 1);
    EXPECT_THAT(Trace(), ::testing::Contains("user Provider_Watch Guest"));
}

TEST_P(UserStoreTest, TheOlderListIsReadWhenTheNewOneIsMissing)
{
    Store(
        "Users",
        R"({"users":[{"localGUID":"old-guid","displayName":"Guest","isGuest":true}],"slots":["old-guid"]})");
    StartUsers();
    ASSERT_NE(ServiceManager::GetDefaultUser(), nullptr);
    EXPECT_STREQ(ServiceManager::GetDefaultUser()->GetLocalGUID(), "old-guid");
    std::string list;
    EXPECT_TRUE(Read("Users2", list));
    EXPECT_NE(list.find("old-guid"), std::string::npos);
}

TEST_P(UserStoreTest, AnUnreadableListIsKeptAsideBeforeANewGuestReplacesIt)
{
    const char* damaged[] = {"{not json", R"({"users":[]})", R"({"users":[{"displayName":"x"}]})",
                             R"({"users":[{"localGUID":"a"},{"localGUID":"a"}]})"};
    for (const char* text : damaged)
    {
        Store("Users2", text);
        StartUsers();
        ASSERT_NE(ServiceManager::GetDefaultUser(), nullptr) << text;
        EXPECT_TRUE(ServiceManager::GetDefaultUser()->IsGuest()) << text;
        std::string kept;
        EXPECT_TRUE(Read(UserStore::c_unreadableListKey, kept)) << text;
        EXPECT_EQ(kept, text);
        std::string list;
        EXPECT_TRUE(Read("Users2", list));
        EXPECT_NE(list.find(ServiceManager::GetDefaultUser()->GetLocalGUID()), std::string::npos) << text;
    }
}

TEST_P(UserStoreTest, TheSlotsCallbacksRunAroundAChangeOfItsUser)
{
    StartUsers();
    UserHandle* slot = Users().GetUserSlotHandle(0);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(Users().GetUserSlotHandle(1), nullptr);
    std::vector<std::string> seen;
    auto before = [&seen](UserHandle* handle)
    { seen.push_back(std::string("pre ") + handle->GetUser()->GetLocalGUID()); };
    auto after = [&seen](UserHandle* handle)
    { seen.push_back(handle->GetUser() ? "post user" : "post none"); };
    slot->AddPreChangeCallback(Delegate<void(UserHandle*)>(before, &decltype(before)::operator()));
    slot->AddChangeCallback(Delegate<void(UserHandle*)>(after, &decltype(after)::operator()));
    const std::string guid = slot->GetUser()->GetLocalGUID();
    Users().SetSlotUser(0, nullptr);
    Users().SetSlotUser(0, nullptr);
    EXPECT_THAT(seen, ElementsAre("pre " + guid, "post none"));
}

// What the cloud key store asks around a change of its dictionary: reload, save, clear.
TEST_P(UserStoreTest, AReloadKeepsListedUsersMakesNewOnesAndMovesTheSlot)
{
    StartUsers();
    User* guest = ServiceManager::GetDefaultUser();
    ASSERT_NE(guest, nullptr);
    const std::string guid = guest->GetLocalGUID();
    UserHandle* slot = Users().GetUserSlotHandle(0);
    std::vector<std::string> seen;
    auto after = [&seen](UserHandle* handle)
    { seen.push_back(handle->GetUser() ? handle->GetUser()->GetDisplayName() : "none"); };
    slot->AddChangeCallback(Delegate<void(UserHandle*)>(after, &decltype(after)::operator()));

    // Another device added a member and put it in the slot: the guest keeps its object.
    Trace().clear();
    Store("Users2", (R"({"users":[{"localGUID":")" + guid +
                     R"(","displayName":"Guest","isGuest":true},{"localGUID":"m-1","displayName":"Ada","isGuest":false,"aerieId":"42"}],"slots":["m-1"]})")
                        .c_str());
    Users().Load();
    EXPECT_EQ(Users().GetUserCount(), 2);
    EXPECT_EQ(Users().GetUser(guid.c_str()), guest);
    User* member = ServiceManager::GetDefaultUser();
    ASSERT_NE(member, nullptr);
    EXPECT_STREQ(member->GetDisplayName(), "Ada");
    EXPECT_STREQ(member->GetId(), "42");
    EXPECT_THAT(seen, ElementsAre("Ada"));
    EXPECT_THAT(Trace(), ElementsAre("user Provider_Watch Ada"));

    // The same list again changes nothing; an unreadable one keeps the users; a list without the
    // guest lets it go.
    Users().Load();
    Store("Users2", "{not json");
    Users().Load();
    EXPECT_EQ(Users().GetUserCount(), 2);
    Store("Users2", R"({"users":[{"localGUID":"m-1","displayName":"Ada","isGuest":false}],"slots":["m-1"]})");
    Users().Load();
    EXPECT_EQ(Users().GetUserCount(), 1);
    EXPECT_EQ(Users().GetUser(guid.c_str()), nullptr);
    EXPECT_EQ(ServiceManager::GetDefaultUser(), member);
    EXPECT_THAT(seen, ElementsAre("Ada"));
    EXPECT_THAT(Trace(), ElementsAre("user Provider_Watch Ada", "gone Provider_Watch Guest"));
}

TEST_P(UserStoreTest, ASaveWritesOnlyOverTheListItLastSawAndReadsAnotherDevicesInstead)
{
    StartUsers();
    const std::string guid = ServiceManager::GetDefaultUser()->GetLocalGUID();
    std::string list;
    ASSERT_TRUE(Read("Users2", list));
    Users().Save();
    std::string again;
    ASSERT_TRUE(Read("Users2", again));
    EXPECT_EQ(again, list);

    const std::string other = R"({"users":[{"localGUID":"m-2","displayName":"Bo","isGuest":false}],"slots":["m-2"]})";
    Store("Users2", other.c_str());
    Users().Save();
    ASSERT_TRUE(Read("Users2", again));
    EXPECT_EQ(again, other) << "the other device's list stays";
    ASSERT_NE(ServiceManager::GetDefaultUser(), nullptr);
    EXPECT_STREQ(ServiceManager::GetDefaultUser()->GetDisplayName(), "Bo");
    EXPECT_EQ(Users().GetUser(guid.c_str()), nullptr);
}

TEST_P(UserStoreTest, ClearingForgetsEveryUserEmptiesTheListsAndRenewsTheDevice)
{
    StartUsers();
    UserHandle* slot = Users().GetUserSlotHandle(0);
    std::vector<std::string> seen;
    auto after = [&seen](UserHandle* handle) { seen.push_back(handle->GetUser() ? "user" : "none"); };
    slot->AddChangeCallback(Delegate<void(UserHandle*)>(after, &decltype(after)::operator()));
    const std::string device = Users().GetDeviceIdentifier();
    LocalKeyStore::SetValue("LocalUsers", "x");
    Trace().clear();
    Users().ClearStore();
    EXPECT_EQ(ServiceManager::GetDefaultUser(), nullptr);
    EXPECT_EQ(Users().GetUserCount(), 0);
    EXPECT_THAT(seen, ElementsAre("none"));
    EXPECT_THAT(Trace(), ElementsAre("gone Provider_Watch Guest"));
    for (const char* key : {"Users2", "Users"})
    {
        std::string value = "unread";
        EXPECT_TRUE(Read(key, value)) << key;
        EXPECT_EQ(value, "") << key;
    }
    std::string local;
    EXPECT_TRUE(LocalKeyStore::GetValue("LocalUsers", local));
    EXPECT_EQ(local, "");
    EXPECT_NE(Users().GetDeviceIdentifier(), device);
    EXPECT_EQ(Users().GetDeviceIdentifier().size(), 36u);
}

INSTANTIATE_TEST_SUITE_P(KeyStores, UserStoreTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return info.param ? "Local" : "Cloud"; });

TEST(User, TransactionsNestAndMergesGoToEachComponentInOrder)
{
    User user("guid", "Player", false);
    user.BeginTransaction();
    user.BeginTransaction();
    user.EndTransaction();
    EXPECT_TRUE(user.IsInTransaction());
    user.EndTransaction();
    user.EndTransaction();
    EXPECT_FALSE(user.IsInTransaction());

    struct Component : UserComponent
    {
        Component(std::string& log, const char* name) : log(log), name(name) {}
        void MergeUser(User* guest, const Delegate2<void, bool, const char*>& done) override
        {
            log += name + std::string(":") + guest->GetLocalGUID() + " ";
            done(true, nullptr);
        }
        std::string& log;
        const char* name;
    };
    std::string log;
    Component first(log, "first"), second(log, "second");
    User guest("guest-guid", "Guest", true);
    int completions = 0;
    auto done = [&completions](bool, const char*) { ++completions; };
    user.MergeUser(&guest, Delegate2<void, bool, const char*>(done, &decltype(done)::operator()));
    EXPECT_EQ(completions, 0);
    user.AttachComponent(&first);
    user.AttachComponent(&second);
    user.AttachComponent(&first);
    user.MergeUser(&guest, Delegate2<void, bool, const char*>(done, &decltype(done)::operator()));
    EXPECT_EQ(log, "first:guest-guid second:guest-guid ");
    EXPECT_EQ(completions, 2);
}
} // namespace
