#include "online/adapters/aerie/aerie_news_service.h"

#include "engine/services/user.h"
#include "online/adapters/aerie/provider_aerie.h"
#include "online/client/client.h"
#include "online/client/user/user.h"

namespace Plinth
{
const char* AerieNews::GetContent() const
{
    const char* content = m_news->GetContent();
    return content != nullptr && content[0] != '\0' ? content : nullptr;
}

class AerieNewsService::Listener : public Aerie::INewsFeedListener
{
public:
    explicit Listener(AerieNewsService* service) : m_service(service) {}
    void OnNewsSynced(const char* message, Aerie::NewsFeed* feed, int32_t) override
    {
        if (m_service != nullptr)
            m_service->Synced(feed, message);
    }
    void Detach() { m_service = nullptr; }

private:
    AerieNewsService* m_service;
};

AerieNewsService::AerieNewsService(Provider_Aerie* provider)
    : m_provider(provider), m_listener(new Listener(this))
{
}

AerieNewsService::~AerieNewsService()
{
    m_listener->Detach();
    for (auto& [guid, feed] : m_feeds)
        feed->RemoveListener(m_listener.Get());
}

const AsciiString& AerieNewsService::GetProviderName() const
{
    return AerieProviderName();
}

Aerie::StrongPtr<Aerie::NewsFeed> AerieNewsService::FeedOf(User* user) const
{
    Aerie::Client* client = m_provider->GetClient();
    Aerie::NewsSystem* system = client != nullptr ? client->GetNewsSystem() : nullptr;
    const Aerie::StrongPtr<Aerie::User> aerieUser = m_provider->AerieUserOf(user);
    if (system == nullptr || aerieUser.Get() == nullptr)
        return {};
    return Aerie::StrongPtr<Aerie::NewsFeed>::Adopt(system->GetNewsFeed(aerieUser.Get()));
}

void AerieNewsService::SyncNews(User* user)
{
    Aerie::StrongPtr<Aerie::NewsFeed> feed = FeedOf(user);
    if (feed.Get() == nullptr)
        return;
    Aerie::StrongPtr<Aerie::NewsFeed>& listened = m_feeds[user->GetLocalGUID()];
    if (listened.Get() != feed.Get())
    {
        if (listened.Get() != nullptr)
            listened->RemoveListener(m_listener.Get());
        feed->AddListener(m_listener.Get());
        listened = feed;
    }
    feed->Sync();
}

void AerieNewsService::Synced(Aerie::NewsFeed* feed, const char* message)
{
    const Aerie::StrongPtr<Aerie::User> aerieUser =
        feed != nullptr ? Aerie::StrongPtr<Aerie::User>::Adopt(feed->GetUser())
                        : Aerie::StrongPtr<Aerie::User>();
    User* user = aerieUser.Get() != nullptr ? m_provider->GetEngineUser(aerieUser->GetId()) : nullptr;
    if (user != nullptr)
        m_loaded(message, user);
}

void AerieNewsService::ClearNews(User* user)
{
    if (Aerie::StrongPtr<Aerie::NewsFeed> feed = FeedOf(user); feed.Get() != nullptr)
        feed->Clear();
}

void AerieNewsService::LoadNews(User* user)
{
    Aerie::StrongPtr<Aerie::NewsFeed> feed = FeedOf(user);
    if (feed.Get() == nullptr)
        return;
    feed->Load();
    m_loadedCached(nullptr, user);
}

int AerieNewsService::GetNewsCount(User* user) const
{
    const Aerie::StrongPtr<Aerie::NewsFeed> feed = FeedOf(user);
    return feed.Get() != nullptr ? static_cast<int>(feed->GetNewsCount()) : 0;
}

INews* AerieNewsService::GetNews(User* user, int index)
{
    const Aerie::StrongPtr<Aerie::NewsFeed> feed = FeedOf(user);
    if (feed.Get() == nullptr || index < 0)
        return nullptr;
    Aerie::StrongPtr<Aerie::News> news =
        Aerie::StrongPtr<Aerie::News>::Adopt(feed->GetNews(static_cast<uint32_t>(index)));
    if (news.Get() == nullptr)
        return nullptr;
    std::unique_ptr<AerieNews>& view = m_posts[news.Get()];
    if (view == nullptr)
        view = std::make_unique<AerieNews>(news);
    return view.get();
}
} // namespace Plinth
