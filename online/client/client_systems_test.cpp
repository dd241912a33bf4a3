// The client's sub-systems as a host sees them: the fixed orders of Initialise and Update, the
// inventory and purchase systems it hands out, and what a host may still hold after the client has
// gone.

#include "online/client/client.h"

#include "online/client/files/json_file.h"
#include "online/client/json/istring.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/social/friend_leaderboards.h"
#include "online/client/state/user_state.h"
#include "online/client/store/purchase_system.h"
#include "online/client/user/user.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using Aerie::StrongPtr;
using Aerie::Testing::ScriptedPlatform;

// A host that writes down every step the client takes.
struct StepRecorder
{
    void Record(const char* step) { m_steps.emplace_back(step); }
    std::vector<std::string> m_steps;
};

StrongPtr<Aerie::Client> MakeClient(ScriptedPlatform* platform)
{
    Aerie::ClientSettings settings;
    settings.m_gameFamily = "runner";
    return StrongPtr<Aerie::Client>::Adopt(Aerie::CreateClient(settings, platform));
}

TEST(ClientSystems, InitialiseAndUpdateCallEverySubSystemOnceInTheirOrder)
{
    StrongPtr<ScriptedPlatform> platform(new ScriptedPlatform());
    StrongPtr<Aerie::Client> client = MakeClient(platform.Get());
    StepRecorder recorder;
    client->SetStepTrace([&recorder](const char* step) { recorder.Record(step); });

    struct Phase
    {
        const char* name;
        void (Aerie::Client::*run)();
        std::vector<std::string> steps;
    };
    const Phase phases[] = {
        {"Initialise",
         &Aerie::Client::Initialise,
         {"download manager", "analytics", "inventory", "news", "catalogue", "achievements", "challenges",
          "authentication", "settings", "leagues", "friend leaderboards", "server time", "friends", "player pool",
          "packages", "messages", "notifications", "pass links", "applications", "users and static data",
          "purchases"}},
        {"Update",
         &Aerie::Client::Update,
         {"platform", "request queue", "download manager", "incremental downloads", "inventory", "news", "purchases",
          "catalogue", "achievements", "challenges", "actions", "object sets", "authentication", "settings", "leagues",
          "server time", "packages", "messages", "notifications", "pass links", "friend leaderboards", "applications",
          "users"}},
    };
    for (const Phase& phase : phases)
    {
        SCOPED_TRACE(phase.name);
        recorder.m_steps.clear();
        (client.Get()->*phase.run)();
        EXPECT_EQ(recorder.m_steps, phase.steps);
    }

    // Without a trace the client tells no one.
    client->SetStepTrace({});
    recorder.m_steps.clear();
    client->Update();
    EXPECT_TRUE(recorder.m_steps.empty());
}

TEST(ClientSystems, TheInventoryAndPurchaseSystemsComeWithAReferenceForTheCaller)
{
    StrongPtr<ScriptedPlatform> platform(new ScriptedPlatform());
    StrongPtr<Aerie::Client> client = MakeClient(platform.Get());
    client->Initialise();
    Aerie::IAerieProvider& host = *client;

    StrongPtr<Aerie::InventorySystem> inventory = host.GetInventorySystem();
    StrongPtr<Aerie::PurchaseSystem> purchases = host.GetPurchaseSystem();
    ASSERT_TRUE(inventory);
    ASSERT_TRUE(purchases);
    // The client's own link and the caller's.
    EXPECT_EQ(inventory->GetRefCount(), 2);
    EXPECT_EQ(purchases->GetRefCount(), 2);
    EXPECT_EQ(host.GetInventorySystem().Get(), inventory.Get());

    // A user's inventory, bank and achievements are the systems' own, one per user.
    StrongPtr<Aerie::User> user = client->CreateUser(nullptr);
    const StrongPtr<Aerie::UserInventory> mine =
        StrongPtr<Aerie::UserInventory>::Adopt(inventory->GetUserInventory(user.Get()));
    EXPECT_EQ(client->GetStateServices()->GetUserInventory(user.Get()), mine.Get());
    EXPECT_NE(client->GetStateServices()->GetUserBank(user.Get()), nullptr);
    EXPECT_NE(client->GetStateServices()->GetUserAchievements(user.Get()), nullptr);

    Aerie::ClientSettings none;
    StrongPtr<Aerie::Client> empty = StrongPtr<Aerie::Client>::Adopt(Aerie::CreateClient(none, platform.Get()));
    EXPECT_FALSE(empty->GetInventorySystem());
    EXPECT_FALSE(empty->GetPurchaseSystem());

    StrongPtr<Aerie::String> text = StrongPtr<Aerie::String>::Adopt(Aerie::CreateString("en-US"));
    EXPECT_STREQ(text->GetString(), "en-US");
    EXPECT_EQ(text->GetRefCount(), 1);
}

// A host that holds an inventory or a user's leaderboard past the client finds both quiet: they
// change nothing, tell no one and touch nothing of the client.
TEST(ClientSystems, WhatAHostKeepsPastTheClientDoesNothing)
{
    struct BoardListener : Aerie::IUserLeaderboardListener
    {
        void OnLeaderboardUpdated(const char* message, Aerie::UserLeaderboard*, int32_t, int32_t) override
        {
            m_messages.emplace_back(message != nullptr ? message : "null");
        }
        std::vector<std::string> m_messages;
    };
    struct InventoryListener : Aerie::IInventoryListener
    {
        void OnUserInventoryChanged(Aerie::UserInventory*) override { ++m_changes; }
        int m_changes = 0;
    };

    StrongPtr<ScriptedPlatform> platform(new ScriptedPlatform());
    StrongPtr<Aerie::Client> client = MakeClient(platform.Get());
    client->Initialise();
    // A member, so that a refresh would go as far as the service.
    {
        StrongPtr<Aerie::EncryptedJsonFile> profile(new Aerie::EncryptedJsonFile(
            client.Get(), client->GetUserFilePath("UserProfileData.json", "member").c_str()));
        profile->GetDataObject()["isMember"] = true;
        ASSERT_TRUE(profile->Save());
    }
    StrongPtr<Aerie::User> user = client->GetUser("member");
    ASSERT_TRUE(user->IsMember());
    Aerie::JsonValue boards;
    ASSERT_TRUE(boards.Parse(R"([{"referenceId":"distance","leaderboardName":"Distance"}])"));
    client->GetFriendLeaderboardSystem()->ApplyLeaderboards(boards);
    StrongPtr<Aerie::Leaderboard> leaderboard =
        StrongPtr<Aerie::Leaderboard>::Adopt(client->GetFriendLeaderboardSystem()->GetLeaderboard("distance"));
    ASSERT_TRUE(leaderboard);
    StrongPtr<Aerie::UserLeaderboard> board =
        StrongPtr<Aerie::UserLeaderboard>::Adopt(leaderboard->GetUserLeaderboard(user.Get(), "week", false, false));
    ASSERT_TRUE(board);
    StrongPtr<BoardListener> boardListener(new BoardListener());
    board->AddListener(boardListener.Get());
    leaderboard = nullptr;

    StrongPtr<Aerie::UserInventory> inventory =
        StrongPtr<Aerie::UserInventory>::Adopt(client->GetInventorySystem()->GetUserInventory(user.Get()));
    StrongPtr<InventoryListener> inventoryListener(new InventoryListener());
    inventory->AddListener(inventoryListener.Get());
    user->BeginTransaction();
    EXPECT_EQ(inventory->Add("hat", 2), 2);
    user->EndTransaction();
    EXPECT_EQ(inventoryListener->m_changes, 1);

    user = nullptr;
    client = nullptr;

    board->Refresh();
    EXPECT_TRUE(boardListener->m_messages.empty());
    EXPECT_FALSE(board->IsRefreshing());
    EXPECT_EQ(inventory->Add("hat", 1), 0);
    EXPECT_EQ(inventory->AddClipped("hat", 1), 0);
    EXPECT_EQ(inventory->GetCount("hat"), 0);
    EXPECT_EQ(inventory->GetItemCount(), 0);
    EXPECT_EQ(inventory->GetItemId(0), nullptr);
    EXPECT_EQ(inventoryListener->m_changes, 1);
}

} // namespace
