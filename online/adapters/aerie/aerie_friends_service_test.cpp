// The user's friends against the loopback online service: those who play this game, and their
// pictures fetched once into the client's folder.

#include "online/adapters/aerie/aerie_friends_service.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "online/adapters/aerie/aerie_social_test_support.h"

namespace Plinth
{
namespace Testing
{
namespace
{

// Adds to the shared social fixture the service under test and a count of picture downloads.
class AerieFriendsTest : public AerieSocialTest
{
protected:
    IFriendsService* Service()
    {
        return Manager().GetService<IFriendsService>(Provider_Aerie::GetStaticProviderName());
    }
    // Counts the peer's logged content requests for one file, which tells a real download from an
    // answer out of the client's folder.
    int ContentGets(const std::string& name) const
    {
        int count = 0;
        for (const Json::Value& entry : m_peer->Log())
            count += entry["kind"].asString() == "content" && entry["path"].asString() == name ? 1 : 0;
        return count;
    }
};

// Of two friends only the one who plays is listed, and a second request returns the same objects
// without another call to the service.
TEST_F(AerieFriendsTest, TheListHoldsTheFriendsWhoPlay)
{
    IFriendsService* service = Service();
    ASSERT_NE(service, nullptr);
    // No user means no online account, hence no list.
    EXPECT_EQ(service->GetFriendList(nullptr), nullptr);
    BecomeMember();
    const std::string bram = AddFriend("Bram");
    const std::string dora = AddFriend("Dora");
    Json::Value elsewhere(Json::objectValue);
    // This value in Dora's record is what keeps her off the list, so the count below settles at 1
    // although two friends were added.
    elsewhere["pF"] = 0;
    m_peer->SetPlayer(dora, elsewhere);

    IFriends* friends = service->GetFriendList(m_guest);
    ASSERT_NE(friends, nullptr);
    // The list is handed out before the refresh is answered, so the test has to pump until the
    // friend appears.
    ASSERT_TRUE(PumpUntil([&] { return friends->GetProductFriendCount() == 1; }));
    EXPECT_EQ(CallsOf("friends", "getAllFriends"), 1);
    IPlayer* player = friends->GetProductFriend(0);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(std::string(player->GetId("aerieId")), bram);
    EXPECT_STREQ(player->GetDisplayName(), "Bram");
    // An id the player does not have reads as empty text, not null.
    EXPECT_STREQ(player->GetId("facebook"), "");
    EXPECT_EQ(friends->GetProductFriend(1), nullptr);
    EXPECT_EQ(friends->GetProductFriend(-1), nullptr);

    // Asked again, the same list and player, from the client's cache.
    EXPECT_EQ(service->GetFriendList(m_guest), friends);
    EXPECT_EQ(friends->GetProductFriend(0), player);
    // Gives a wrongly sent second request a frame to reach the peer before the calls are counted.
    Manager().Update(1.0f / 60.0f);
    EXPECT_EQ(CallsOf("friends", "getAllFriends"), 1);
}

// Two loads started together share one download, and a later one is served from the file already
// stored.
TEST_F(AerieFriendsTest, AFriendsPictureIsFetchedOnceIntoTheClientsFolder)
{
    BecomeMember();
    const std::string bram = AddFriend("Bram");
    m_peer->SetContent("bram.png", "picture bytes");
    Json::Value picture(Json::objectValue);
    picture["profileImage"] = m_peer->ContentUrl("bram.png");
    m_peer->SetPlayer(bram, picture);
    IFriends* friends = Service()->GetFriendList(m_guest);
    ASSERT_NE(friends, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return friends->GetProductFriendCount() == 1; }));
    IPlayer* player = friends->GetProductFriend(0);
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(player->HasDownloadedProfileImage());
    EXPECT_STREQ(player->GetProfileImage(), "");

    // Filled by the completion through a reference, so the test waits for both answers before
    // going on.
    std::vector<std::string> paths;
    auto done = [&](IPlayer* who, const char* path)
    {
        EXPECT_EQ(who, player);
        paths.push_back(path != nullptr ? path : "");
    };
    const Delegate2<void, IPlayer*, const char*> completion(done, &decltype(done)::operator());
    player->LoadProfileImage(completion, false);
    EXPECT_TRUE(player->IsDownloadingProfileImage());
    // Asked again while the first download is running: both completions must be called, with the
    // same path, for a single request at the peer.
    player->LoadProfileImage(completion, false);
    ASSERT_TRUE(PumpUntil([&] { return paths.size() == 2; }));
    EXPECT_EQ(ContentGets("bram.png"), 1);
    EXPECT_FALSE(player->IsDownloadingProfileImage());
    EXPECT_TRUE(player->HasDownloadedProfileImage());
    EXPECT_EQ(paths[0], paths[1]);
    EXPECT_EQ(std::string(player->GetProfileImage()), paths[0]);
    // The client's path of its storage folder, whose files are in the documents folder.
    const std::string storage = m_provider->GetClient()->GetStoragePath("");
    // An empty storage path would let the prefix check below pass for any path.
    ASSERT_FALSE(storage.empty());
    // Searching backwards from position 0 can match only at the start, so this tests that the path
    // lies under the storage folder.
    EXPECT_EQ(paths[0].rfind(storage, 0), 0u) << paths[0];
    EXPECT_EQ(paths[0].find(".."), std::string::npos) << paths[0];
    EXPECT_EQ(ReadText(m_documents.Path() / paths[0]), "picture bytes");

    // Fresh, it is not fetched again.
    player->LoadProfileImage(completion, false);
    // Nothing is pumped in between: for a picture already fetched, the completion has to run
    // inside the call.
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(ContentGets("bram.png"), 1);
}

} // namespace
} // namespace Testing
} // namespace Plinth
