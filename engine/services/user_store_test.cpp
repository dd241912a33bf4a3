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

// A component that records what the user tells it and answers one id.
struct Recorder : UserComponent
{
    Recorder(std::string& log, const char* name, int priority, const char* aeid = nullptr)
        : log(log), name(name), priority(priority), aeid(aeid)
    {
    }
    void MergeUser(User*, const Delegate2<void, bool, const char*>& done) override { done(true, nullptr); }
    const char* GetComponentName() const override { return name; }
    int GetPriority() const override { return priority; }
    void Attached(User* user) override { log += std::string("attached:") + name + "@" + user->GetLocalGUID() + " "; }
    const char* GetId(const char* key) const override
    {
        return aeid != nullptr && std::string(key) == "aeid" ? aeid : nullptr;
    }
    void BeginTransaction() override { log += std::string("begin:") + name + " "; }
    void EndTransaction() override { log += std::string("end:") + name + " "; }
    std::string& log;
    const char* name;
    int priority;
    const char* aeid;
};

TEST(User, ComponentsAreKeptByPriorityAndFoundByName)
{
    std::string log;
    Recorder late(log, "Late", 5), aerie(log, "Aerie", 1), other(log, "Other", 1), unnamed(log, "", 0);
    User user("guid", "Player", false);
    for (Recorder* component : {&late, &aerie, &other, &unnamed, &aerie})
        user.AttachComponent(component);
    EXPECT_EQ(log, "attached:Late@guid attached:Aerie@guid attached:Other@guid attached:@guid ");
    ASSERT_EQ(user.GetComponentCount(), 4);
    EXPECT_EQ(user.GetComponent(0), &unnamed);
    EXPECT_EQ(user.GetComponent(1), &aerie);
    EXPECT_EQ(user.GetComponent(2), &other);
    EXPECT_EQ(user.GetComponent(3), &late);
    EXPECT_EQ(user.GetComponent(4), nullptr);
    EXPECT_EQ(user.GetComponent(-1), nullptr);
    EXPECT_EQ(user.GetComponent("Aerie"), &aerie);
    EXPECT_EQ(user.GetComponent("Late"), &late);
    EXPECT_EQ(user.GetComponent(""), nullptr);
    EXPECT_EQ(user.GetComponent(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(user.GetComponent("Missing"), nullptr);
    user.DetachComponent(&aerie);
    EXPECT_EQ(user.GetComponent("Aerie"), nullptr);
    EXPECT_EQ(user.GetComponentCount(), 3);
}

TEST(User, OnlyTheOutermostTransactionReachesTheComponents)
{
    std::string log;
    Recorder first(log, "A", 0), second(log, "B", 1);
    User user("guid", "Player", false);
    user.AttachComponent(&first);
    user.AttachComponent(&second);
    log.clear();
    user.EndTransaction();
    user.BeginTransaction();
    user.BeginTransaction();
    EXPECT_EQ(log, "begin:A begin:B ");
    user.EndTransaction();
    EXPECT_EQ(log, "begin:A begin:B ");
    user.EndTransaction();
    user.EndTransaction();
    EXPECT_EQ(log, "begin:A begin:B end:A end:B ");
}

TEST(User, MappedIdsKeepTheirHistoryAndFallBackToComponents)
{
    std::string log;
    Recorder empty(log, "Empty", 0, ""), online(log, "Aerie", 1, "from-component");
    User user("guid", "Guest", true);
    EXPECT_FALSE(user.IsSignedIn());
    EXPECT_TRUE(User("g", "Player", false).IsSignedIn());
    EXPECT_FALSE(user.HasId("aeid"));
    EXPECT_EQ(user.GetId(static_cast<const char*>(nullptr)), nullptr);
    user.AttachComponent(&empty);
    EXPECT_EQ(user.GetId("aeid"), nullptr);
    user.AttachComponent(&online);
    EXPECT_STREQ(user.GetId("aeid"), "from-component");

    user.MapId("aeid", "first");
    user.MapId("aeid", "first");
    user.MapId("aeid", "second");
    user.MapId("GCUserID", "gc");
    EXPECT_STREQ(user.GetId("aeid"), "second");
    EXPECT_STREQ(user.GetId("GCUserID"), "gc");
    EXPECT_THAT(user.GetIdHistory("aeid"), ElementsAre("first"));
    EXPECT_TRUE(user.GetIdHistory("GCUserID").empty());

    user.UnmapId("aeid");
    user.UnmapId("aeid");
    EXPECT_THAT(user.GetIdHistory("aeid"), ElementsAre("first", "second"));
    EXPECT_STREQ(user.GetId("aeid"), "from-component");
    user.MapId("GCUserID", "");
    EXPECT_FALSE(user.HasId("GCUserID"));
    EXPECT_THAT(user.GetIdHistory("GCUserID"), ElementsAre("gc"));
    // The key-less id is the user store's own and stays apart.
    EXPECT_STREQ(user.GetId(), "");
}
} // namespace
