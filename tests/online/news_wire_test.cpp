// The news feed against the loopback service: the feed the test sets arrives, is kept in
// "news.json" and survives a restart; image posts come from the content server, a missing one leaves
// a placeholder until the next load; read marks travel both ways.

#include "online/client/social/news.h"
#include "online/client/transport/authentication.h"
#include "online/client/user/user.h"
#include "tests/online/wire_fixture.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using Aerie::News;
using Aerie::NewsFeed;
using Aerie::StrongPtr;
using Aerie::User;

// Drives a real client's news feed against a test peer and compares what listeners heard, what the
// feed holds and what lies on disk. Each test hands the peer a set of posts, then syncs through
// the fixture, which waits for the feed listener to record an outcome as message text plus ttl.
// Image downloads finish later than the sync and are followed through the post listener or by
// polling the post. The peer must have its news before the sync that is meant to fetch it.
class FeedListener : public Aerie::INewsFeedListener
{
public:
    void OnNewsSynced(const char* message, NewsFeed*, int32_t ttl) override
    {
        m_synced.push_back(std::string(message ? message : "null") + " " + std::to_string(ttl));
    }
    std::vector<std::string> m_synced;
};

// Keeps one id per update, whether the download worked or failed, so tests wait on the count and
// then ask the post itself how it went.
class PostListener : public Aerie::INewsListener
{
public:
    void OnNewsUpdated(News* news) override { m_updated.push_back(news->GetId()); }
    std::vector<std::string> m_updated;
};

// Small images as the content server holds them; their bytes only need to arrive whole.
const std::string c_png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, '\x11');
// The explicit lengths fix the size at 4 + 48 + 2 = 54 bytes, which the downloaded file must match
// exactly.
const std::string c_jpeg =
    std::string("\xff\xd8\xff\xe0", 4) + std::string(48, '\x22') + std::string("\xff\xd9", 2);

class NewsWire : public wire::ClientOverLinux<>
{
protected:
    void SetUp() override
    {
        m_patience = 30;
        // A fatal failure inside a helper only leaves that helper; the macro also stops SetUp, so
        // no client starts without its peer.
        ASSERT_NO_FATAL_FAILURE(StartPeer("online-news-wire", true));
        StartClient("news-device", "news-build");
    }

    StrongPtr<User> Guest()
    {
        StrongPtr<User> user = m_client->CreateUser(nullptr);
        StrongPtr<Aerie::AuthenticationRequest> guest =
            m_client->GetAuthenticationSystem()->CreateGuestLogin(user.Get());
        EXPECT_EQ(Run(*guest), Aerie::AuthenticationState_Succeeded);
        // Waits out whatever work the login leaves on the user, so a test begins with an idle one.
        // The checks are EXPECT because gtest's ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(PumpUntil([&] { return !user->IsBusy(); }));
        return user;
    }
    StrongPtr<NewsFeed> Feed(User& user)
    {
        StrongPtr<NewsFeed> feed = StrongPtr<NewsFeed>::Adopt(m_client->GetNewsSystem()->GetNewsFeed(&user));
        // Every feed reports to the same listener, including one opened after a restart, so its
        // list spans the whole test.
        feed->AddListener(m_listener.Get());
        return feed;
    }
    // Syncs and waits for the listeners; what they heard last.
    std::string Sync(NewsFeed& feed)
    {
        // Counted before the call, so an answer given inside Sync() itself still registers as new.
        // After a timeout the returned text is the previous sync's, or empty if there was none,
        // and the failed EXPECT tells the two apart.
        const size_t heard = m_listener->m_synced.size();
        feed.Sync();
        EXPECT_TRUE(PumpUntil([&] { return m_listener->m_synced.size() > heard; }));
        return m_listener->m_synced.empty() ? std::string() : m_listener->m_synced.back();
    }
    StrongPtr<News> Item(NewsFeed& feed, uint32_t index)
    {
        return StrongPtr<News>::Adopt(feed.GetNews(index));
    }
    std::vector<std::string> Ids(NewsFeed& feed)
    {
        std::vector<std::string> ids;
        for (uint32_t i = 0; i < feed.GetNewsCount(); ++i)
            ids.push_back(Item(feed, i)->GetId());
        return ids;
    }
    Json::Value Stored(User& user)
    {
        return wire::StoredData(m_dir / "client" / m_client->GetUserFilePath("news.json", user.GetId()));
    }
    static Json::Value Post(const char* id, const char* type, uint32_t published, const Json::Value& content)
    {
        Json::Value post(Json::objectValue);
        post["id"] = id;
        post["title"] = std::string("title ") + id;
        post["type"] = type;
        post["published"] = published;
        post["expires"] = published + 1000;
        post["content"] = content;
        return post;
    }
    static Json::Value Text(const char* text)
    {
        Json::Value content(Json::objectValue);
        content["text"] = text;
        return content;
    }
    // The region covers x from 10 to 40 and y from 20 to 60; the link checks rely on these edges.
    // The URL is built whether or not the peer holds content under that name, which lets a test
    // point at a missing image.
    Json::Value Image(const std::string& name)
    {
        Json::Value content(Json::objectValue);
        content["image"] = m_peer->ContentUrl(name);
        Json::Value region(Json::objectValue);
        region["x"] = 10;
        region["y"] = 20;
        region["width"] = 30;
        region["height"] = 40;
        region["link"] = "game://shop";
        // Appending to a member that does not exist yet turns it into a JSON array.
        content["linkRegions"].append(region);
        return content;
    }

    StrongPtr<FeedListener> m_listener = new FeedListener;
    StrongPtr<PostListener> m_posts = new PostListener;
};

TEST_F(NewsWire, TheFeedArrivesIsKeptAndSurvivesARestart)
{
    m_peer->SetContent("banner.png", c_png);
    m_peer->SetContent("poster.jpg", c_jpeg);
    StrongPtr<User> user = Guest();
    const std::string account = user->GetAerieId();
    Json::Value posts(Json::arrayValue);
    posts.append(Post("old", "TEXT", 100, Text("hello")));
    posts.append(Post("banner", "IMAGE", 300, Image("banner.png")));
    // Carries the newest time, 900, so if it replaced the first "old" that post would head the
    // list instead of coming third.
    posts.append(Post("old", "TEXT", 900, Text("a repeated id is left out")));
    posts.append(Json::Value("not a post"));
    posts.append(Post("poster", "IMAGE", 200, Image("poster.jpg")));
    posts.append(Post("bare", "IMAGE", 50, Json::Value(Json::objectValue)));
    m_peer->SetNews(account, posts, Json::Value(), Json::Value(60));

    StrongPtr<NewsFeed> feed = Feed(*user);
    EXPECT_EQ(feed->GetNewsCount(), 0u);
    EXPECT_EQ(Sync(*feed), "null 60");
    // Newest first by "published": 300, 200, 100, 50. The repeated id and the bare string are
    // dropped, leaving four of six entries.
    EXPECT_EQ(Ids(*feed), (std::vector<std::string>{"banner", "poster", "old", "bare"}));
    EXPECT_STREQ(Item(*feed, 2)->GetContent(), "hello");
    EXPECT_EQ(Item(*feed, 2)->GetContentType(), Aerie::NewsContentType_Text);
    for (uint32_t i = 0; i < 2; ++i)
        Item(*feed, i)->AddListener(m_posts.Get());
    // Both listeners must be attached before pumping resumes, since an update delivered earlier
    // would go uncounted and the wait for two would run out.
    ASSERT_TRUE(PumpUntil([&] { return m_posts->m_updated.size() == 2; }));
    for (const auto& [index, bytes] : {std::pair<uint32_t, std::string>{0, c_png}, {1, c_jpeg}})
    {
        StrongPtr<News> image = Item(*feed, index);
        EXPECT_TRUE(image->HasDownloadedImage());
        // For an image post GetContent() is a file path relative to the client's directory, not
        // the URL the service sent.
        EXPECT_EQ(wire::ReadFile(m_dir / "client" / image->GetContent()), bytes) << image->GetContent();
    }
    // An image post without an image keeps its type and never downloads anything.
    StrongPtr<News> bare = Item(*feed, 3);
    EXPECT_EQ(bare->GetContentType(), Aerie::NewsContentType_Image);
    EXPECT_FALSE(bare->IsDownloadingImage());
    EXPECT_FALSE(bare->HasDownloadedImage());

    // Regions answer strictly inside their edges.
    StrongPtr<News> banner = Item(*feed, 0);
    EXPECT_STREQ(banner->CheckImageLink(11, 21), "game://shop");
    // x = 10 is the left edge, x = 40 the right (10 + 30) and y = 60 the bottom (20 + 40); a point
    // on an edge misses.
    EXPECT_EQ(banner->CheckImageLink(10, 30), nullptr);
    EXPECT_EQ(banner->CheckImageLink(40, 30), nullptr);
    EXPECT_EQ(banner->CheckImageLink(20, 60), nullptr);
    // The -1 shows that an index past the single region leaves the output untouched.
    float x = -1, y = -1, width = -1, height = -1;
    EXPECT_EQ(banner->GetImageRegion(1, x, y, width, height), nullptr);
    EXPECT_EQ(x, -1);

    const Json::Value stored = Stored(*user);
    // The file keeps all six entries as received, so the filtering to four happens again whenever
    // it is loaded.
    EXPECT_EQ(stored["news"].size(), posts.size());
    EXPECT_EQ(stored["hash"].asString(), feed->GetHash());

    // The feed is current: the service leaves "news" out, and the posts stay as they were.
    const StrongPtr<News> before = Item(*feed, 0);
    EXPECT_EQ(Sync(*feed), "null 60");
    // Compares addresses: the post object itself must survive, not an equal copy. Holding "before"
    // keeps the old object alive, so a new one cannot reuse its address.
    EXPECT_EQ(Item(*feed, 0).Get(), before.Get());

    // The old client's feed and user are let go before its replacement starts under the same
    // device and build names.
    feed = nullptr;
    user = nullptr;
    StartClient("news-device", "news-build");
    StrongPtr<User> again = m_client->FindUser(account.c_str(), nullptr, nullptr);
    ASSERT_TRUE(again);
    StrongPtr<NewsFeed> loaded = Feed(*again);
    // No sync has run on this feed, so the posts can only come from the stored file.
    EXPECT_EQ(Ids(*loaded), (std::vector<std::string>{"banner", "poster", "old", "bare"}));
}

TEST_F(NewsWire, AMissingImageLeavesAPlaceholderUntilTheNextLoad)
{
    StrongPtr<User> user = Guest();
    Json::Value posts(Json::arrayValue);
    posts.append(Post("late", "IMAGE", 10, Image("late.png")));
    m_peer->SetNews(user->GetAerieId(), posts, Json::Value(), Json::Value());
    StrongPtr<NewsFeed> feed = Feed(*user);
    // With no ttl from the service the listener hears 30.
    EXPECT_EQ(Sync(*feed), "null 30");
    StrongPtr<News> late = Item(*feed, 0);
    late->AddListener(m_posts.Get());
    ASSERT_TRUE(PumpUntil([&] { return m_posts->m_updated.size() == 1; }));
    EXPECT_STREQ(late->GetContent(), "");
    EXPECT_FALSE(late->HasDownloadedImage());
    EXPECT_FALSE(late->IsDownloadingImage());

    m_peer->SetContent("late.png", c_png);
    feed->Load();
    // Fetched anew after Load(), because the download is retried on the post the feed now holds.
    StrongPtr<News> again = Item(*feed, 0);
    EXPECT_TRUE(again->IsDownloadingImage());
    again->AddListener(m_posts.Get());
    // Polls the post rather than the journal, which already has an entry from the failed download.
    ASSERT_TRUE(PumpUntil([&] { return again->HasDownloadedImage(); }));
    EXPECT_EQ(wire::ReadFile(m_dir / "client" / again->GetContent()), c_png);
}

TEST_F(NewsWire, ReadMarksTravelBothWays)
{
    StrongPtr<User> user = Guest();
    const std::string account = user->GetAerieId();
    Json::Value posts(Json::arrayValue);
    for (const char* id : {"one", "two", "three"})
        posts.append(Post(id, "TEXT", 10, Text(id)));
    m_peer->SetNews(account, posts, Json::Value(), Json::Value("60"));
    StrongPtr<NewsFeed> feed = Feed(*user);
    // A ttl that is text is not one.
    EXPECT_EQ(Sync(*feed), "null 30");
    EXPECT_EQ(feed->GetReadCount(), 0u);

    StrongPtr<News> one;
    // All three posts share the same "published" value, so the test looks for the id instead of
    // assuming a position.
    for (uint32_t i = 0; i < feed->GetNewsCount(); ++i)
    {
        if (std::string(Item(*feed, i)->GetId()) == "one")
            one = Item(*feed, i);
    }
    ASSERT_TRUE(one);
    one->MarkRead();
    // Read with no pumping in between: MarkRead() has to write the file before it returns.
    Json::Value stored = Stored(*user);
    for (const Json::Value& post : stored["news"])
        EXPECT_EQ(post["read"].asBool(), post["id"] == "one") << post["id"];

    // The service hears of "one"; it reports "three" read on another device.
    Json::Value elsewhere(Json::objectValue);
    elsewhere["three"] = true;
    // An empty id and one matching no post must be ignored; the read count below is 2, not 4.
    elsewhere[""] = true;
    elsewhere["unknown"] = true;
    m_peer->SetNews(account, posts, elsewhere, Json::Value(45));
    EXPECT_EQ(Sync(*feed), "null 45");
    const Json::Value reads = m_peer->NewsReads(account);
    Json::Value expected(Json::objectValue);
    expected["one"] = true;
    // Only the locally made mark is sent up; "three" came from the service and is not part of that
    // request.
    EXPECT_EQ(reads[reads.size() - 1], expected);
    EXPECT_EQ(feed->GetReadCount(), 2u);
    EXPECT_TRUE(one->IsRead());
    stored = Stored(*user);
    for (const Json::Value& post : stored["news"])
        EXPECT_EQ(post["read"].asBool(), post["id"] != "two") << post["id"];

    // A failed sync keeps the posts.
    Peers::OnlineFaultPlan fault;
    fault.m_fault = Peers::OnlineFault::ServiceError;
    fault.m_service = "news";
    m_peer->AddFault(fault);
    // The failure reports 30 again, not the 45 of the last good sync.
    EXPECT_EQ(Sync(*feed), "response failed 30");
    EXPECT_EQ(feed->GetNewsCount(), 3u);
}

} // namespace
