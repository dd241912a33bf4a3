#include "online/client/social/news.h"

#include <algorithm>
#include <cstring>

#include "online/client/client.h"
#include "online/client/download_manager.h"
#include "online/client/json/ivalue_members.h"
#include "online/client/transport/service_call.h"
#include "online/client/user/user.h"

namespace Aerie
{

namespace
{

constexpr const char* c_fileName = "news.json";
constexpr int32_t c_defaultTtl = 30;

float NumberMember(IValue* object, const char* name)
{
    IValue* value = Member(object, name);
    return value && value->IsNumber() ? static_cast<float>(value->AsDouble()) : 0.0f;
}

template <typename Listener>
void AddTo(std::vector<StrongPtr<Listener>>& listeners, Listener* listener)
{
    if (!listener)
        return;
    for (const StrongPtr<Listener>& present : listeners)
    {
        if (present.Get() == listener)
            return;
    }
    listeners.emplace_back(listener);
}

template <typename Listener>
void RemoveFrom(std::vector<StrongPtr<Listener>>& listeners, Listener* listener)
{
    std::erase_if(listeners,
                  [listener](const StrongPtr<Listener>& present) { return present.Get() == listener; });
}

} // namespace

// ---- One post ---------------------------------------------------------------------------------

News::News(Client* owner, NewsFeed* feed) : m_owner(owner), m_feed(feed) {}

News::~News() = default;

void News::AddListener(INewsListener* listener)
{
    AddTo(m_listeners, listener);
}

void News::RemoveListener(INewsListener* listener)
{
    RemoveFrom(m_listeners, listener);
}

void News::MarkRead()
{
    if (m_read)
        return;
    m_read = true;
    if (m_feed)
        m_feed->MarkRead(m_id.c_str());
}

const char* News::CheckImageLink(float x, float y) const
{
    for (const Region& region : m_regions)
    {
        if (region.m_x < x && x < region.m_x + region.m_width && region.m_y < y &&
            y < region.m_y + region.m_height)
            return region.m_link.c_str();
    }
    return nullptr;
}

const char* News::GetImageRegion(uint32_t index, float& x, float& y, float& width, float& height) const
{
    if (index >= m_regions.size())
        return nullptr;
    const Region& region = m_regions[index];
    x = region.m_x;
    y = region.m_y;
    width = region.m_width;
    height = region.m_height;
    return region.m_link.c_str();
}

void News::AddLinkRegion(const char* link, float x, float y, float width, float height)
{
    Region region;
    region.m_link = link ? link : "";
    region.m_x = x;
    region.m_y = y;
    region.m_width = width;
    region.m_height = height;
    m_regions.push_back(std::move(region));
}

void News::StartImageDownload()
{
    if (m_contentType != NewsContentType_Image || m_imageUrl.empty())
        return;
    DownloadManager* downloads = m_owner ? m_owner->GetDownloadManager() : nullptr;
    if (!downloads)
        return;
    m_content.clear();
    m_imageDownloaded = false;
    m_imageDownloading = true;
    // The post may be dropped by a rebuild of the feed before its image arrives.
    WeakPtr<News> self(this);
    downloads->Download(
        m_imageUrl.c_str(),
        [self](bool success, const char* path)
        {
            if (News* news = self.Get())
                news->OnImageDownloaded(success, path);
        },
        nullptr, false, false);
}

void News::OnImageDownloaded(bool success, const char* path)
{
    StrongPtr<News> keep(this);
    if (success && path)
    {
        m_content = path;
        m_imageDownloaded = true;
    }
    else
    {
        // Nothing to show: the feed shows a placeholder, and the next load asks again.
        m_content.clear();
        m_imageDownloaded = false;
        m_imageDownloading = false;
    }
    const std::vector<StrongPtr<INewsListener>> listeners = m_listeners;
    for (const StrongPtr<INewsListener>& listener : listeners)
        listener->OnNewsUpdated(this);
}

// ---- One user's feed --------------------------------------------------------------------------

NewsFeed::NewsFeed(Client* owner, NewsSystem* system, User* user)
    : m_owner(owner), m_system(system), m_user(user)
{
    Load();
}

NewsFeed::~NewsFeed()
{
    Clear();
}

void NewsFeed::AddListener(INewsFeedListener* listener)
{
    AddTo(m_listeners, listener);
}

void NewsFeed::RemoveListener(INewsFeedListener* listener)
{
    RemoveFrom(m_listeners, listener);
}

template <typename Call>
void NewsFeed::Tell(const Call& call)
{
    StrongPtr<NewsFeed> self(this);
    const std::vector<StrongPtr<INewsFeedListener>> listeners = m_listeners;
    for (const StrongPtr<INewsFeedListener>& listener : listeners)
        call(*listener);
}

News* NewsFeed::GetNews(uint32_t index) const
{
    if (index >= m_items.size())
        return nullptr;
    m_items[index]->AddRef();
    return m_items[index].Get();
}

uint32_t NewsFeed::GetReadCount() const
{
    return static_cast<uint32_t>(std::count_if(m_items.begin(), m_items.end(),
                                               [](const StrongPtr<News>& item) { return item->IsRead(); }));
}

User* NewsFeed::GetUser() const
{
    if (m_user)
        m_user->AddRef();
    return m_user.Get();
}

EncryptedJsonFile& NewsFeed::File()
{
    if (!m_file)
        m_file = m_owner->CreateJsonFile(m_owner->GetUserFilePath(c_fileName, m_user->GetId()).c_str());
    return *m_file;
}

void NewsFeed::Clear()
{
    for (const StrongPtr<News>& item : m_items)
        item->DetachFeed();
    m_byId.clear();
    m_items.clear();
}

void NewsFeed::Load()
{
    if (!m_owner || !m_user)
        return;
    if (!File().Load())
        return;
    Clear();
    m_storedNews.Assign(File().GetData());
    ParseNews();
    Sort();
}

void NewsFeed::ParseNews()
{
    IValue* posts = Member(&m_storedNews, "news");
    if (!posts || !posts->IsArray())
        return;
    if (const char* hash = StringMember(&m_storedNews, "hash"))
        m_hash = hash;
    const bool deferring = m_deferSave;
    m_deferSave = true;
    for (uint32_t i = 0; i < posts->Size(); ++i)
    {
        IValue* post = posts->GetAt(i);
        if (!post->IsObject())
            continue;
        StrongPtr<News> item = new News(m_owner, this);
        item->SetId(StringMember(post, "id"));
        item->SetTitle(StringMember(post, "title"));
        const char* type = StringMember(post, "type");
        IValue* expires = Member(post, "expires");
        item->SetExpires(expires && expires->IsNumber() ? expires->AsUInt() : 0);
        IValue* published = Member(post, "published");
        item->SetPublished(published && published->IsNumber() ? published->AsUInt() : 0);
        // Only a true mark counts: a post the service reports unread stays unread.
        if (IValue* read = Member(post, "read"); read && read->IsBool() && read->AsBool(false))
            item->MarkRead();
        int32_t contentType = NewsContentType_Unknown;
        IValue* content = Member(post, "content");
        if (type && std::strcmp(type, "TEXT") == 0)
        {
            contentType = NewsContentType_Text;
            item->SetContent(StringMember(content, "text"));
        }
        else if (type && std::strcmp(type, "IMAGE") == 0)
        {
            contentType = NewsContentType_Image;
            item->SetImageUrl(StringMember(content, "image"));
        }
        item->SetContentType(contentType);
        IValue* regions = Member(content, "linkRegions");
        for (uint32_t r = 0; regions && regions->IsArray() && r < regions->Size(); ++r)
        {
            IValue* region = regions->GetAt(r);
            if (!region->IsObject())
                continue;
            item->AddLinkRegion(StringMember(region, "link"), NumberMember(region, "x"),
                                NumberMember(region, "y"), NumberMember(region, "width"),
                                NumberMember(region, "height"));
        }
        item->StartImageDownload();
        AddNewsItem(item.Get());
    }
    m_deferSave = deferring;
}

void NewsFeed::AddNewsItem(News* item)
{
    if (!item || !*item->GetId() || m_byId.count(item->GetId()) != 0)
    {
        if (item)
            item->DetachFeed();
        return;
    }
    m_byId.emplace(item->GetId(), StrongPtr<News>(item));
    m_items.emplace_back(item);
}

void NewsFeed::Sort()
{
    std::stable_sort(m_items.begin(), m_items.end(),
                     [](const StrongPtr<News>& a, const StrongPtr<News>& b)
                     { return a->GetPublished() > b->GetPublished(); });
}

void NewsFeed::SaveNews()
{
    // The data is replaced whole: clearing the file first would write it twice.
    File().GetData().Assign(m_storedNews);
    File().Save();
}

void NewsFeed::MarkRead(const char* id)
{
    IValue* posts = Member(&m_storedNews, "news");
    if (!id || !posts || !posts->IsArray())
        return;
    if (const char* hash = StringMember(&m_storedNews, "hash"))
        m_hash = hash;
    for (uint32_t i = 0; i < posts->Size(); ++i)
    {
        IValue* post = posts->GetAt(i);
        const char* postId = StringMember(post, "id");
        if (!postId || std::strcmp(postId, id) != 0)
            continue;
        (*post)["read"] = true;
        // Marks made while a reply or the file is read are written once, by the reader: a post
        // parsed from the file already carries its mark.
        if (m_deferSave)
            m_marked = true;
        else
            SaveNews();
        return;
    }
}

void NewsFeed::Sync()
{
    if (!m_owner || !m_user)
        return;
    JsonValue readIds;
    readIds.Parse("{}");
    for (const auto& [id, item] : m_byId)
    {
        if (item->IsRead())
            readIds[id.c_str()] = true;
    }
    ServiceCall call("news", "sync");
    call.AddParams(m_user->GetAuthTokenString(), m_owner->GetDeviceId(), m_owner->GetBuildId(),
                   m_hash.c_str());
    call.GetParams().PushBack(readIds);
    call.Dispatch(m_owner, this, &NewsFeed::OnSyncReply, m_user.Get(), 0, 0);
}

void NewsFeed::OnSyncReply(ServiceCall& call, IValue* error, IValue* result)
{
    StrongPtr<NewsFeed> self(this);
    if (error && !error->IsNull())
    {
        Tell([&](INewsFeedListener& l) { l.OnNewsSynced("response failed", this, c_defaultTtl); });
        return;
    }
    if (result && result->IsObject())
    {
        m_deferSave = true;
        m_marked = false;
        bool save = false;
        IValue* posts = Member(result, "news");
        if (posts && !posts->IsNull())
        {
            Clear();
            m_storedNews.Assign(*result);
            ParseNews();
            Sort();
            save = true;
        }
        if (IValue* read = Member(result, "readNews"); read && read->IsObject())
        {
            for (uint32_t i = 0; i < read->Size(); ++i)
            {
                IValue* name = read->GetMemberName(i);
                const char* id = name && name->IsString() ? name->AsString("") : nullptr;
                if (!id || !*id)
                    continue;
                const auto found = m_byId.find(id);
                if (found != m_byId.end())
                    found->second->MarkRead();
            }
        }
        m_deferSave = false;
        if (save || m_marked)
            SaveNews();
    }
    IValue* ttl = call.GetReplyMember("ttl");
    const int32_t seconds = ttl && ttl->IsNumber() ? ttl->AsInt() : c_defaultTtl;
    Tell([&](INewsFeedListener& l) { l.OnNewsSynced(nullptr, this, seconds); });
}

// ---- The system -------------------------------------------------------------------------------

NewsSystem::~NewsSystem() = default;

NewsFeed* NewsSystem::GetNewsFeed(User* user)
{
    if (!user)
        return nullptr;
    StrongPtr<NewsFeed>& feed = m_feeds[user->GetId()];
    if (!feed)
        feed = new NewsFeed(m_owner, this, user);
    feed->AddRef();
    return feed.Get();
}

} // namespace Aerie
