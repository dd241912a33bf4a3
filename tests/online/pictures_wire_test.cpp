// Profile pictures over the Linux platform against the loopback service and its content server:
// a user's picture by linked id and size, the cache and its throttle, refused names, and other
// players' pictures fetched on every request.

#include "online/client/net/server_time.h"
#include "online/client/social/player.h"
#include "online/client/social/profile_pictures.h"
#include "tests/online/social_wire_fixture.h"

namespace
{

using namespace social_wire;

// Asks for pictures through a real client and compares the answers, flattened to strings of
// status, id and path, with exact expected text. The first test goes through a user and its
// listeners, where an answer arrives as a listener call; the second hands the cache a callback for
// a player and then uses the player's own listeners. Both first pump the client until the server's
// time is known. The service's log shows how many picture addresses were asked for, so an answer
// from the cache can be told from a new request.
class PictureJournal : public Aerie::IUserListener
{
public:
    void OnProfileImage(User*, int32_t error, uint32_t id, const char* path) override
    {
        m_heard.push_back(std::to_string(error) + " " + std::to_string(id) + " " + Said(path));
    }
    std::vector<std::string> m_heard;
};

class PicturesWire : public SocialWire
{
protected:
    // Counts over the whole log, which the tests don't clear, so an expected count that stays at 1
    // means no later step asked again.
    size_t AddressCalls() const
    {
        size_t count = 0;
        for (const Json::Value& entry : m_peer->Log())
            count += entry["method"].asString() == "getProfileImageURL" ? 1 : 0;
        return count;
    }
    // The call's own result is ignored: zero means the time is not known yet, which is what the
    // tests pump on.
    uint32_t Now()
    {
        uint32_t now = 0;
        m_client->GetServerTimeSystem()->GetServerTime(now);
        return now;
    }
};

TEST_F(PicturesWire, AUsersPictureIsFetchedOnceAndThenServedFromTheCache)
{
    StrongPtr<User> user = Guest();
    ASSERT_TRUE(PumpUntil([&] { return Now() != 0; }));
    // The linked id becomes part of the cached file's name, as 42 does in
    // profile_facebook_42_100x50.jpg, so an id holding "../" has to be refused.
    user->GetProfileFile()->GetData()["linkedAccountIds"].Parse(R"({"facebook": "42", "evil": "../up"})");
    m_peer->SetContent("pictures/facebook_100x50.jpg", "not really a jpeg");
    StrongPtr<PictureJournal> journal(new PictureJournal());
    user->AddListener(journal.Get());

    uint32_t id = 0;
    user->GetProfileImage("facebook", 100, 50, false, &id);
    ASSERT_TRUE(PumpUntil([&] { return !journal->m_heard.empty(); }));
    const std::string path = "save/ota/profile_facebook_42_100x50.jpg";
    ASSERT_EQ(journal->m_heard.size(), 1u);
    EXPECT_EQ(journal->m_heard[0].rfind("0 " + std::to_string(id) + " ", 0), 0u) << journal->m_heard[0];
    EXPECT_NE(journal->m_heard[0].find(path), std::string::npos) << journal->m_heard[0];
    Aerie::ProfilePictureCache* cache = m_client->GetProfilePictureCache();
    // A reference into the cache's own data, not a copy: setting the expiry through it further
    // down is what makes the picture stale.
    Aerie::IValue& entry = cache->GetFile()->GetData()["profile_facebook_42_100x50.jpg"];
    EXPECT_TRUE(entry["downloaded"].AsBool());
    // No "ttl": fresh for a day.
    EXPECT_NEAR(entry["expiry"].AsDouble(), Now() + 86400.0, 5.0);
    EXPECT_EQ(AddressCalls(), 1u);

    // Fresh: one answer from the cache and no call.
    journal->m_heard.clear();
    user->GetProfileImage("facebook", 100, 50, false, &id);
    // Nothing is pumped between the request and this check, so a cached answer must arrive inside
    // the call itself.
    EXPECT_EQ(journal->m_heard, (std::vector<std::string>{"0 " + std::to_string(id) + " " + path}));
    // Forced within 300 seconds of the last request: nothing is sent and nobody is told.
    journal->m_heard.clear();
    user->GetProfileImage("facebook", 100, 50, true, &id);
    // Silence can't be waited for, so a fixed number of updates gives an unwanted answer its
    // chance to show up.
    for (int i = 0; i < 50; ++i)
        m_client->Update();
    EXPECT_TRUE(journal->m_heard.empty());
    // Stale: the cached file at once, and the refresh waits for the throttle.
    entry["expiry"] = 1u;
    user->GetProfileImage("facebook", 100, 50, false, &id);
    EXPECT_EQ(journal->m_heard, (std::vector<std::string>{"0 " + std::to_string(id) + " " + path}));
    EXPECT_EQ(AddressCalls(), 1u);

    struct Refused
    {
        const char* provider;
        int32_t width;
        int32_t height;
    };
    // Each row breaks one thing: an unusable linked id, a zero width, a negative height, a
    // provider with no linked id, a provider name with a path in it, and no provider.
    const Refused refused[] = {{"evil", 10, 10}, {"facebook", 0, 50}, {"facebook", 100, -1}, {"kakao", 10, 10},
                               {"../facebook", 10, 10}, {nullptr, 10, 10}};
    for (const Refused& row : refused)
    {
        journal->m_heard.clear();
        user->GetProfileImage(row.provider, row.width, row.height, false, &id);
        EXPECT_EQ(journal->m_heard, (std::vector<std::string>{"4 " + std::to_string(id) + " null"}))
            << (row.provider ? row.provider : "null");
    }
    EXPECT_EQ(AddressCalls(), 1u);
    user->RemoveListener(journal.Get());
}

TEST_F(PicturesWire, APlayersPictureIsFetchedOnEveryRequest)
{
    StrongPtr<User> user = Guest();
    ASSERT_TRUE(PumpUntil([&] { return Now() != 0; }));
    m_peer->SetContent("pictures/p1.jpg", "picture of p1");
    StrongPtr<Aerie::Player> player(new Aerie::Player(m_client.Get()));
    Aerie::JsonValue record;
    record.Parse(("{\"aerieId\": \"p1\", \"profileImage\": \"" + m_peer->ContentUrl("pictures/p1.jpg") + "\"}").c_str());
    player->ReadFromJson(record);
    Aerie::ProfilePictureCache* cache = m_client->GetProfilePictureCache();
    std::vector<std::string> heard;
    // Status 1 is an interim answer, so pumping goes on until the last answer starts with another
    // digit. The list is cleared first, or the previous request's final answer would end the wait
    // at once.
    const auto ask = [&] {
        heard.clear();
        cache->GetPlayerPicture(player.Get(), "aerie", false, false, nullptr,
                                [&](int32_t status, const char* path, uint32_t) {
                                    heard.push_back(std::to_string(status) + " " + Said(path));
                                });
        EXPECT_TRUE(PumpUntil([&] { return !heard.empty() && heard.back()[0] != '1'; }));
    };
    ask();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].rfind("0 ", 0), 0u) << heard[0];
    EXPECT_TRUE(cache->IsPlayerPictureFresh(player.Get()));
    EXPECT_EQ(cache->GetPlayerPicturePath(player.Get()), "save/ota/profilePics/p1");
    ask();
    // Although the picture is still fresh, two answers come: the cached file first, then the newly
    // fetched one.
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0], "1 save/ota/profilePics/p1") << "the cached file's own path";
    EXPECT_EQ(heard[1].rfind("0 ", 0), 0u) << heard[1];

    // The record itself: its picture path, and a load that tells its listeners once the file is in.
    class PictureHeard : public Aerie::IPlayerListener
    {
    public:
        void OnProfileImageUpdated(Aerie::Player*) override { ++m_count; }
        int m_count = 0;
    };
    StrongPtr<PictureHeard> told(new PictureHeard());
    player->AddListener(told.Get());
    EXPECT_STREQ(player->GetProfileImage(), "save/ota/profilePics/p1");
    player->LoadProfileImage(false);
    EXPECT_EQ(told->m_count, 1) << "a fresh picture is told at once";
    player->LoadProfileImage(true);
    EXPECT_TRUE(player->IsDownloadingProfileImage());
    // The count is read as soon as the download flag drops, so listeners must have been told by
    // then.
    ASSERT_TRUE(PumpUntil([&] { return !player->IsDownloadingProfileImage(); }));
    EXPECT_EQ(told->m_count, 2);
    player->RemoveListener(told.Get());

    // Used as a file name under save/ota/profilePics, this id would climb out of the folder; it is
    // refused within the call, with status 2 and no path.
    StrongPtr<Aerie::Player> sly(new Aerie::Player(m_client.Get(), "../../up", nullptr));
    heard.clear();
    cache->GetPlayerPicture(sly.Get(), "aerie", false, false, nullptr,
                            [&](int32_t status, const char* path, uint32_t) {
                                heard.push_back(std::to_string(status) + " " + Said(path));
                            });
    EXPECT_EQ(heard, (std::vector<std::string>{"2 null"}));
    EXPECT_FALSE(cache->IsPlayerPictureFresh(sly.Get()));
}

} // namespace
