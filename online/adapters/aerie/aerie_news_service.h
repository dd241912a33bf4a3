#pragma once

// The users' news feeds of the online client. A post's view lives as long as the service, so a
// post the game holds stays valid past the next synchronisation. Main thread only.

#include <map>
#include <memory>
#include <string>

#include "engine/services/service_interfaces.h"
#include "online/client/core/ref_counted.h"
#include "online/client/social/news.h"

namespace Plinth
{
class Provider_Aerie;

class AerieNews : public INews
{
public:
    explicit AerieNews(Aerie::StrongPtr<Aerie::News> news) : m_news(std::move(news)) {}
    const char* GetContent() const override;
    int GetContentType() const override { return m_news->GetContentType(); }
    bool IsRead() const override { return m_news->IsRead(); }
    // Marks it read here; the next synchronisation tells the service.
    void Read() override { m_news->MarkRead(); }

private:
    Aerie::StrongPtr<Aerie::News> m_news;
};

class AerieNewsService : public INewsService
{
public:
    explicit AerieNewsService(Provider_Aerie* provider);
    ~AerieNewsService() override;
    AerieNewsService(const AerieNewsService&) = delete;
    AerieNewsService& operator=(const AerieNewsService&) = delete;

    const AsciiString& GetProviderName() const override;
    // Hears each synchronisation's end: null, or why it failed.
    void SetNewsLoadedCallback(const Delegate2<void, const char*, User*>& callback) override
    {
        m_loaded = callback;
    }
    void SyncNews(User* user) override;
    void ClearNews(User* user) override;
    // Hears that the posts kept on the device were read again.
    void SetLoadCachedCallback(const Delegate2<void, const char*, User*>& callback) override
    {
        m_loadedCached = callback;
    }
    void LoadNews(User* user) override;
    // 0 and null without the user's online account.
    int GetNewsCount(User* user) const override;
    INews* GetNews(User* user, int index) override;

private:
    class Listener;
    // With a reference; null without the user's online account.
    Aerie::StrongPtr<Aerie::NewsFeed> FeedOf(User* user) const;
    void Synced(Aerie::NewsFeed* feed, const char* message);

    Provider_Aerie* m_provider;
    Aerie::StrongPtr<Listener> m_listener;
    // The feeds listened to, by the engine user's GUID.
    std::map<std::string, Aerie::StrongPtr<Aerie::NewsFeed>> m_feeds;
    std::map<Aerie::News*, std::unique_ptr<AerieNews>> m_posts;
    Delegate2<void, const char*, User*> m_loaded;
    Delegate2<void, const char*, User*> m_loadedCached;
};
} // namespace Plinth
