// The news feed against the loopback online service: the service's posts newest first, a read
// mark that reaches the service with the next synchronisation, and a failed one.

#include "online/adapters/aerie/aerie_news_service.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "online/adapters/aerie/aerie_social_test_support.h"

namespace Plinth
{
namespace Testing
{
namespace
{

class AerieNewsTest : public AerieSocialTest
{
protected:
    INewsService* Service()
    {
        return Manager().GetService<INewsService>(Provider_Aerie::GetStaticProviderName());
    }
    static Json::Value Post(const char* id, const char* text, int published)
    {
        Json::Value post(Json::objectValue);
        post["id"] = id;
        post["type"] = "TEXT";
        post["content"]["text"] = text;
        post["published"] = published;
        return post;
    }
    // Each synchronisation's end as the service's callback heard it: the message ("" for none)
    // and the user.
    std::vector<std::pair<std::string, User*>> m_heard;
    void Loaded(const char* message, User* user)
    {
        m_heard.emplace_back(message != nullptr ? message : "", user);
    }
    Delegate2<void, const char*, User*> LoadedDelegate()
    {
        return Delegate2<void, const char*, User*>(this, &AerieNewsTest::Loaded);
    }
};

TEST_F(AerieNewsTest, ThePostsOfTheServiceAndTheirReadMarks)
{
    INewsService* news = Service();
    ASSERT_NE(news, nullptr);
    Json::Value posts(Json::arrayValue);
    posts.append(Post("older", "Last week's post", 100));
    posts.append(Post("newer", "Today's post", 200));
    m_peer->SetNews(m_account, posts, Json::Value(), Json::Value());
    news->SetNewsLoadedCallback(LoadedDelegate());
    EXPECT_EQ(news->GetNewsCount(m_guest), 0);
    news->SyncNews(nullptr);
    news->SyncNews(m_guest);
    ASSERT_TRUE(PumpUntil([&] { return !m_heard.empty(); }));
    ASSERT_EQ(m_heard.size(), 1u);
    EXPECT_EQ(m_heard[0], std::make_pair(std::string(), m_guest));
    ASSERT_EQ(news->GetNewsCount(m_guest), 2);
    EXPECT_EQ(news->GetNewsCount(nullptr), 0);
    EXPECT_EQ(news->GetNews(nullptr, 0), nullptr);
    EXPECT_EQ(news->GetNews(m_guest, 2), nullptr);
    INews* first = news->GetNews(m_guest, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetContent(), "Today's post");
    EXPECT_EQ(first->GetContentType(), INews::ContentType_Text);
    EXPECT_STREQ(news->GetNews(m_guest, 1)->GetContent(), "Last week's post");
    EXPECT_FALSE(first->IsRead());
    first->Read();
    EXPECT_TRUE(first->IsRead());

    // The read mark goes with the next synchronisation; the post held stays the same.
    news->SyncNews(m_guest);
    ASSERT_TRUE(PumpUntil([&] { return m_heard.size() == 2; }));
    const Json::Value reads = m_peer->NewsReads(m_account);
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_TRUE(reads[1]["newer"].asBool());
    EXPECT_FALSE(reads[1].isMember("older"));
    EXPECT_EQ(news->GetNews(m_guest, 0), first);
    EXPECT_TRUE(first->IsRead());
}

TEST_F(AerieNewsTest, AFailedSynchronisationIsHeardAndTheKeptPostsLoadAgain)
{
    INewsService* news = Service();
    Json::Value posts(Json::arrayValue);
    posts.append(Post("only", "Kept", 1));
    m_peer->SetNews(m_account, posts, Json::Value(), Json::Value());
    news->SetNewsLoadedCallback(LoadedDelegate());
    news->SyncNews(m_guest);
    ASSERT_TRUE(PumpUntil([&] { return m_heard.size() == 1; }));

    Peers::OnlineFaultPlan plan;
    plan.m_service = "news";
    plan.m_method = "sync";
    plan.m_status = 500;
    m_peer->AddFault(plan);
    news->SyncNews(m_guest);
    ASSERT_TRUE(PumpUntil([&] { return m_heard.size() == 2; }));
    EXPECT_EQ(m_heard[1].first, "response failed");
    EXPECT_EQ(news->GetNewsCount(m_guest), 1);

    news->ClearNews(m_guest);
    EXPECT_EQ(news->GetNewsCount(m_guest), 0);
    std::vector<User*> cached;
    auto loaded = [&](const char*, User* user) { cached.push_back(user); };
    news->SetLoadCachedCallback(Delegate2<void, const char*, User*>(loaded, &decltype(loaded)::operator()));
    news->LoadNews(m_guest);
    EXPECT_EQ(cached, std::vector<User*>{m_guest});
    EXPECT_EQ(news->GetNewsCount(m_guest), 1);
}

} // namespace
} // namespace Testing
} // namespace Plinth
