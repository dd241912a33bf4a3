#pragma once

// The news feed: per user, the posts of the service's "news" "sync" call (text, or an image
// fetched through the download manager, with clickable regions), kept in "news.json" in the user's
// folder and marked read on the device; the service learns the read ids with the next sync.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "online/client/core/ref_counted.h"
#include "online/client/files/json_file.h"
#include "online/client/json/json_value.h"

namespace Aerie
{

class Client;
class News;
class NewsFeed;
class NewsSystem;
class ServiceCall;
class User;

enum NewsContentType : int32_t
{
    NewsContentType_Unknown = 0,
    NewsContentType_Text = 1,
    NewsContentType_Image = 2,
};

class INewsListener : public RefCounted
{
public:
    // The post's image arrived, or could not be fetched (then the content stays empty and
    // HasDownloadedImage is false, so the feed can show a placeholder).
    virtual void OnNewsUpdated(News* news) = 0;
};

class INewsFeedListener : public RefCounted
{
public:
    // message: null after a successful sync, "response failed" after a failed one.
    virtual void OnNewsSynced(const char* message, NewsFeed* feed, int32_t ttlSeconds) = 0;
};

class News : public RefCounted
{
public:
    News(Client* owner, NewsFeed* feed);
    ~News() override;

    void AddListener(INewsListener* listener);
    void RemoveListener(INewsListener* listener);
    void SetUserData(void* data) { m_userData = data; }
    void* GetUserData() const { return m_userData; }

    const char* GetId() const { return m_id.c_str(); }
    int32_t GetContentType() const { return m_contentType; }
    const char* GetTitle() const { return m_title.c_str(); }
    // An image post's content is the local path of its downloaded image.
    const char* GetContent() const { return m_content.c_str(); }
    bool IsRead() const { return m_read; }
    uint32_t GetPublished() const { return m_published; }
    uint32_t GetExpires() const { return m_expires; }
    bool HasDownloadedImage() const { return m_imageDownloaded; }
    bool IsDownloadingImage() const { return m_imageDownloading; }
    void MarkRead();
    // The link of the first region strictly containing the point, or null.
    const char* CheckImageLink(float x, float y) const;
    uint32_t GetImageRegionCount() const { return static_cast<uint32_t>(m_regions.size()); }
    // Null past the end, the outputs left alone.
    const char* GetImageRegion(uint32_t index, float& x, float& y, float& width, float& height) const;

    void SetId(const char* id) { m_id = id ? id : ""; }
    void SetTitle(const char* title) { m_title = title ? title : ""; }
    void SetContentType(int32_t type) { m_contentType = type; }
    void SetExpires(uint32_t expires) { m_expires = expires; }
    void SetPublished(uint32_t published) { m_published = published; }
    void SetContent(const char* content) { m_content = content ? content : ""; }
    void SetImageUrl(const char* url) { m_imageUrl = url ? url : ""; }
    const char* GetImageUrl() const { return m_imageUrl.c_str(); }
    // Image posts with an address only.
    void StartImageDownload();
    void AddLinkRegion(const char* link, float x, float y, float width, float height);

    // The feed went first: the post no longer writes read marks anywhere.
    void DetachFeed() { m_feed = nullptr; }

private:
    struct Region
    {
        std::string m_link;
        float m_x = 0;
        float m_y = 0;
        float m_width = 0;
        float m_height = 0;
    };

    void OnImageDownloaded(bool success, const char* path);

    std::vector<StrongPtr<INewsListener>> m_listeners;
    void* m_userData = nullptr;
    Client* m_owner = nullptr;
    NewsFeed* m_feed = nullptr;
    std::string m_id;
    std::string m_title;
    std::string m_content;
    std::string m_imageUrl;
    int32_t m_contentType = NewsContentType_Unknown;
    uint32_t m_expires = 0;
    uint32_t m_published = 0;
    std::vector<Region> m_regions;
    bool m_read = false;
    bool m_imageDownloaded = false;
    bool m_imageDownloading = false;
};

class NewsFeed : public RefCounted
{
public:
    // Loads "news.json" of the user at once.
    NewsFeed(Client* owner, NewsSystem* system, User* user);
    ~NewsFeed() override;

    void AddListener(INewsFeedListener* listener);
    void RemoveListener(INewsFeedListener* listener);
    void SetUserData(void* data) { m_userData = data; }
    void* GetUserData() const { return m_userData; }

    uint32_t GetNewsCount() const { return static_cast<uint32_t>(m_items.size()); }
    // With a reference added; null past the end.
    News* GetNews(uint32_t index) const;
    uint32_t GetReadCount() const;
    // With a reference added.
    User* GetUser() const;
    const char* GetHash() const { return m_hash.c_str(); }
    // Sends the news sync with the feed's hash and the ids read here, every time it is called.
    void Sync();
    void Clear();
    // Replaces the posts by those of "news.json"; a missing or unreadable file changes nothing.
    void Load();

    // The stored post of that id gets "read": true, and the file is saved.
    void MarkRead(const char* id);
    // The reply of the news sync.
    void OnSyncReply(ServiceCall& call, IValue* error, IValue* result);
    const JsonValue& GetStoredNews() const { return m_storedNews; }
    NewsSystem* GetSystem() const { return m_system; }

private:
    void ParseNews();
    void AddNewsItem(News* item);
    void Sort();
    void SaveNews();
    EncryptedJsonFile& File();
    template <typename Call>
    void Tell(const Call& call);

    std::vector<StrongPtr<INewsFeedListener>> m_listeners;
    void* m_userData = nullptr;
    Client* m_owner = nullptr;
    NewsSystem* m_system = nullptr;
    StrongPtr<User> m_user;
    std::string m_hash;
    JsonValue m_storedNews;
    std::vector<StrongPtr<News>> m_items;
    std::map<std::string, StrongPtr<News>, std::less<>> m_byId;
    StrongPtr<EncryptedJsonFile> m_file;
    // While a reply or the file is read, read marks are written once at the end.
    bool m_deferSave = false;
    bool m_marked = false;
};

class NewsSystem : public RefCounted
{
public:
    explicit NewsSystem(Client* owner) : m_owner(owner) {}
    ~NewsSystem() override;

    void SetUserData(void* data) { m_userData = data; }
    void* GetUserData() const { return m_userData; }
    // The user's feed, made (and loaded) on the first request; with a reference added, null for a
    // null user.
    NewsFeed* GetNewsFeed(User* user);
    void Initialise() {}
    void Update() {}

private:
    Client* m_owner = nullptr;
    void* m_userData = nullptr;
    std::map<std::string, StrongPtr<NewsFeed>, std::less<>> m_feeds;
};

} // namespace Aerie
