/*
 * Runs the friends service against the sandboxed kit: merging of repeated updates, lookup by id,
 * sharing of lists between users, and photo files. Requests are answered in the background, so a
 * test starts one, calls Settle and then checks what the delegate recorded. The sandbox's answers
 * can be swapped midway to make a request fail.
 */
#include "engine/services/providers/gamecenter/friends_service_gamecenter.h"

#include "engine/platform/linux/frame_capture.h"
#include "engine/services/providers/gamecenter/gamecenter_test_support.h"

#include <gtest/gtest.h>

using namespace Plinth;
namespace GameKit = Plinth::Kits::GameKit;

namespace
{
class GameCenterFriendsTest : public Testing::GameCenterTest
{
protected:
    IFriendsService* Service() const
    {
        return ServiceManager::GetInstance()->GetService<IFriendsService>("Provider_GameCenter");
    }
    // "error:count" for each update heard.
    std::vector<std::string> heard;
    // Bound to the fixture, so the updates of one test add up in heard in the order they arrive.
    IFriends::UpdateDelegate Recorder()
    {
        return IFriends::UpdateDelegate(this, &GameCenterFriendsTest::Heard);
    }
    void Heard(IFriends* list, IFriends::FriendsError error, int, int)
    {
        // A failed update passes no list and is recorded with a dash: "1:-" against "0:3" for a
        // success with three friends.
        heard.push_back(std::to_string(error) + ":" + (list != nullptr ? std::to_string(list->GetGlobalFriendCount()) : "-"));
    }
};
} // namespace

// The sign-in fills the list; updates add only friends not there yet, and the list finds its
// players by their network id alone.
TEST_F(GameCenterFriendsTest, TheListHoldsEachFriendOnce)
{
    Launch();
    IFriends* list = Service()->GetFriendList(Player());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetGlobalFriendCount(), 3);
    // Both rounds bring the same three friends again; without the id check in UpdateFriends the
    // count would grow to 6 and then 9.
    for (int round = 0; round < 2; ++round)
    {
        list->UpdateFriends(Recorder());
        Settle();
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"0:3", "0:3"}));
    EXPECT_EQ(list->GetProductFriendCount(), 0);
    EXPECT_EQ(list->GetNonProductFriendCount(), 0);
    EXPECT_EQ(list->GetProductFriend(0), nullptr);
    // Three friends have the indexes 0 to 2, so 3 is the first one out of range.
    EXPECT_EQ(list->GetGlobalFriend(3), nullptr);
    EXPECT_STREQ(list->GetGlobalFriend(1)->GetDisplayName(), "Quill");
    EXPECT_EQ(list->GetUser(), Player());

    // One friend is found; the other rows vary one thing each: an unknown id, a foreign id name,
    // different case, and a null for either argument.
    const struct
    {
        const char* idName;
        const char* id;
        const char* found;
    } cases[] = {
        {"gameCenter", "G:1000000004", "Ivo"},
        {"gameCenter", "G:1000000009", nullptr},
        {"aerieId", "G:1000000004", nullptr},
        {"GameCenter", "G:1000000004", nullptr},
        {nullptr, "G:1000000004", nullptr},
        {"gameCenter", nullptr, nullptr},
    };
    for (const auto& c : cases)
    {
        IPlayer* player = list->GetFriendWithId(c.idName, c.id);
        // EXPECT_STREQ takes two null pointers as equal, so a null in found means that no player
        // may be returned.
        EXPECT_STREQ(player != nullptr ? player->GetDisplayName() : nullptr, c.found)
            << (c.idName ? c.idName : "null") << " " << (c.id ? c.id : "null");
    }
    IPlayer* ivo = list->GetFriendWithId("gameCenter", "G:1000000004");
    EXPECT_EQ(ivo->GetLinkedProviderCount(), 1u);
    // The index is ignored, as there is a single provider to name.
    EXPECT_STREQ(ivo->GetLinkedProvider(7), "gameCenter");
    EXPECT_EQ(ivo->GetId("aerieId"), nullptr);
    EXPECT_TRUE(ivo->IsPlayingProduct());
}

// One list per network id, whichever user asks; users without an id get none; an update before the
// sign-in, or one that fails, leaves the players as they were.
TEST_F(GameCenterFriendsTest, ListsByNetworkId)
{
    Launch();
    User twin("twin-guid", "Twin", true);
    // The signed-in player's own network id, so both users lead to the same list.
    twin.MapId(GameCenter::c_userIdKey, "G:1000000001");
    User stranger("stranger-guid", "Stranger", true);
    EXPECT_EQ(Service()->GetFriendList(&twin), Service()->GetFriendList(Player()));
    // The list was made for the signed-in player first and keeps that user when the twin asks.
    EXPECT_EQ(Service()->GetFriendList(&twin)->GetUser(), Player());
    EXPECT_EQ(Service()->GetFriendList(&stranger), nullptr);
    EXPECT_EQ(Service()->GetFriendList(nullptr), nullptr);

    IFriends* list = Service()->GetFriendList(Player());
    // Makes the request for friends fail while the player is still signed in, which reaches the
    // delegate as an error.
    GameKit::Sandbox::Get().SetAnswers([] {
        GameKit::Answers answers;
        answers.friends = false;
        return answers;
    }());
    list->UpdateFriends(Recorder());
    Settle();
    // From here on UpdateFriends returns before it asks the kit, so the second update adds nothing
    // to heard.
    GameKit::Sandbox::Get().SignOut();
    Settle();
    list->UpdateFriends(Recorder());
    Settle();
    EXPECT_EQ(heard, (std::vector<std::string>{"1:-"}));
    EXPECT_EQ(list->GetGlobalFriendCount(), 3);
}

// A friend's photo is written as a PNG named by the SHA-1 of the id, and the player says so on
// the main thread; the downloading flag clears when it is done.
TEST_F(GameCenterFriendsTest, PhotosArePngFilesNamedByTheIdsHash)
{
    Launch();
    IPlayer* mara = Service()->GetFriendList(Player())->GetFriendWithId("gameCenter", "G:1000000002");
    ASSERT_NE(mara, nullptr);
    EXPECT_STREQ(mara->GetProfileImage(), "");
    std::vector<std::string> told;
    // Copies the text at once, since the error string does not outlive the call.
    auto record = [&](IPlayer* player, const char* error)
    { told.push_back(player != nullptr ? player->GetProfileImage() : std::string("error ") + error); };
    mara->LoadProfileImage(Delegate2<void, IPlayer*, const char*>(record, &decltype(record)::operator()), false);
    EXPECT_TRUE(mara->IsDownloadingProfileImage());
    // The worker has finished with the photo by now, yet told is still empty: the answer waits for
    // the main thread, which Settle lets run.
    GameKit::Sandbox::Get().GetWorker().WaitUntilIdle();
    EXPECT_TRUE(told.empty());
    Settle();
    // SHA-1 of "G:1000000002".
    const std::string path = (m_sandbox.Root() / "caches" / "gamecenter" / "photos").string() + "/" +
                             "9e294965f2f2cc314e4bbdbf6d22f1e660e5447f.png";
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], path);
    EXPECT_FALSE(mara->IsDownloadingProfileImage());
    EXPECT_TRUE(mara->HasDownloadedProfileImage());
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    // Reading the file back shows that a whole PNG was written at the reported path.
    ASSERT_TRUE(Linux::ReadPngRGBA(told[0], rgba, width, height));
    EXPECT_EQ(width, 32);
    EXPECT_NE(Player_GameCenter::PhotoPath("G:1000000003"), told[0]);

    // Offline: the error reaches the delegate with no player.
    GameKit::Answers offline;
    offline.offline = true;
    GameKit::Sandbox::Get().SetAnswers(offline);
    IPlayer* ivo = Service()->GetFriendList(Player())->GetFriendWithId("gameCenter", "G:1000000004");
    ivo->LoadProfileImage(Delegate2<void, IPlayer*, const char*>(record, &decltype(record)::operator()), false);
    Settle();
    // The kit's own description is passed on, after the prefix that record adds.
    EXPECT_EQ(told.back(), "error The server could not be reached.");
    // A failure ends the download too, but only a written photo sets the downloaded flag.
    EXPECT_FALSE(ivo->IsDownloadingProfileImage());
    EXPECT_FALSE(ivo->HasDownloadedProfileImage());
}
