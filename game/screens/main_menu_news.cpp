// The main menu's news feed and the screens it opens from the menu: the news reader, the power-up
// panel and the unlock stinger.
#include "game/screens/main_menu.h"

#include "engine/core/delegate.h"
#include "engine/platform/platform_log.h"
#include "engine/platform/web_helpers.h"
#include "engine/services/service_configuration.h"
#include "engine/services/service_interfaces.h"
#include "engine/services/service_manager.h"
#include "engine/ui/core/data_source.h"
#include "game/core/game_utilities.h"
#include "game/core/singleton.h"
#include "game/screens/news_screen.h"
#include "game/screens/unlock_stinger_screen.h"

#include <json/value.h>

#include <strings.h>

using namespace Plinth;

namespace
{
// Turns the news service's items into the "News" data source that the reader shows, and acts on
// the item shown. A load or a sync ends in OnNewsSync, which rebuilds m_news and m_newsIndex;
// paging and reading then move the index or mark the item, and UpdateNewsDataSource publishes the
// text, the link, the counts and the badge. m_news holds plain pointers handed out by the service,
// so the items must outlive their stay in the list. The callback is installed before the service
// is asked, because a service may answer within the call itself.
INewsService* NewsService()
{
    ServiceManager* services = ServiceManager::GetInstance();
    return services != nullptr ? services->GetService<INewsService>(static_cast<const char*>(nullptr)) : nullptr;
}

// The position of needle in text from start on, matched without regard to case; npos when absent.
size_t FindNoCase(const std::string& text, const char* needle, size_t start)
{
    const size_t length = std::char_traits<char>::length(needle);
    if (length == 0 || text.size() < length)
        return std::string::npos;
    // The bound keeps the whole needle inside the text: six characters sought in ten are tried at
    // 0 to 4. A start beyond the last fit skips the loop and gives npos.
    for (size_t at = start; at + length <= text.size(); ++at)
    {
        if (strncasecmp(text.c_str() + at, needle, length) == 0)
            return at;
    }
    return std::string::npos;
}

// Only a web address goes to the desktop's opener from a news item: an item is the service's text,
// and an address of another kind ("file:", a program's scheme) is no news link.
bool IsWebAddress(const std::string& address)
{
    return strncasecmp(address.c_str(), "http://", 7) == 0 || strncasecmp(address.c_str(), "https://", 8) == 0;
}

// Both reasons share one flag, so the first bad item is logged and later ones stay silent for the
// life of the process. Without it each page turn onto a bad item would log again.
void ReportBadItemOnce(const char* why)
{
    static bool s_reported = false;
    if (s_reported)
        return;
    s_reported = true;
    PlatformLog((std::string("News: ") + why + "; what reads is shown").c_str());
}
} // namespace

// The outputs are written as far as the markup reads and are otherwise left as they came, so the
// caller passes empty strings. False means an unclosed tag; body then still holds the words before
// it.
bool MainMenu::SplitTextContent(const char* text, std::string& body, std::string& link, std::string& address)
{
    if (text == nullptr)
        return true;
    const std::string whole(text);
    const size_t open = FindNoCase(whole, "[URL=", 0);
    if (open == std::string::npos)
    {
        body = whole;
        return true;
    }
    body = whole.substr(0, open);
    // Five is the length of "[URL=".
    const size_t addressStart = open + 5;
    const size_t close = whole.find(']', addressStart);
    if (close == std::string::npos)
        return false;
    address = whole.substr(addressStart, close - addressStart);
    const size_t end = FindNoCase(whole, "[/URL]", close + 1);
    if (end == std::string::npos)
        return false;
    link = whole.substr(close + 1, end - close - 1);
    return true;
}

void MainMenu::LoadCachedNews()
{
    // Set before the service is looked up, so a start without a service counts as done too.
    m_cachedNewsLoaded = true;
    INewsService* news = NewsService();
    if (news == nullptr)
        return;
    // The stored items reach the list the way synchronised ones do, so a sync installed before
    // keeps working after this replaces the service's one callback.
    news->SetNewsLoadedCallback(Delegate2<void, const char*, User*>(this, &MainMenu::OnNewsSync));
    m_newsCallbackInstalled = true;
    news->LoadNews(ServiceManager::GetDefaultUser());
}

// Unlike InitNewsService, this installs the callback on each call, and without a service it leaves
// the published feed as it is. The request flag is cleared in either case.
void MainMenu::RefreshNews()
{
    m_refreshNews = false;
    INewsService* news = NewsService();
    if (news == nullptr)
        return;
    news->SetNewsLoadedCallback(Delegate2<void, const char*, User*>(this, &MainMenu::OnNewsSync));
    m_newsCallbackInstalled = true;
    news->SyncNews(ServiceManager::GetDefaultUser());
}

void MainMenu::InitNewsService()
{
    INewsService* news = NewsService();
    if (news == nullptr)
    {
        // No service to ask: the screen still shows an empty feed.
        OnNewsSync(nullptr, nullptr);
        return;
    }
    if (!m_newsCallbackInstalled)
    {
        news->SetNewsLoadedCallback(Delegate2<void, const char*, User*>(this, &MainMenu::OnNewsSync));
        m_newsCallbackInstalled = true;
    }
    news->SyncNews(ServiceManager::GetDefaultUser());
}

void MainMenu::OnNewsSync(const char*, User* user)
{
    INewsService* news = NewsService();
    if (news == nullptr)
    {
        UpdateNewsDataSource();
        return;
    }
    // The service may report no user; the default user's items are listed then.
    if (user == nullptr)
        user = ServiceManager::GetDefaultUser();
    m_news.clear();
    // Stays -1 when nothing is listed; the first item added moves it to 0, so a sync returns the
    // reader to the top of the list.
    m_newsIndex = -1;
    const int count = news->GetNewsCount(user);
    // Two passes over the service's items, unread and then read, keep the service's own order
    // within each group.
    for (const bool wantRead : {false, true})
    {
        for (int i = 0; i < count; ++i)
        {
            INews* item = news->GetNews(user, i);
            if (item == nullptr || item->IsRead() != wantRead)
                continue;
            m_news.push_back(item);
            m_newsIndex = 0;
        }
    }
    UpdateNewsDataSource();
}

void MainMenu::UpdateNewsDataSource()
{
    // The range check covers -1 and an empty list; a null here publishes blank text and no link.
    const INews* shown = m_newsIndex >= 0 && static_cast<size_t>(m_newsIndex) < m_news.size()
                             ? m_news[static_cast<size_t>(m_newsIndex)]
                             : nullptr;
    std::string body, link, address;
    if (shown != nullptr && shown->GetContentType() == INews::ContentType_Text)
    {
        const char* text = shown->GetContent();
        if (text == nullptr)
            ReportBadItemOnce("a text item without text");
        else if (!SplitTextContent(text, body, link, address))
            ReportBadItemOnce("an item's link markup is not closed");
    }
    // Counted over the whole list, not just the item shown, since the badge uses the same number.
    int unread = 0;
    for (const INews* item : m_news)
        unread += item->IsRead() ? 0 : 1;

    static const AsciiString s_news("News");
    Lattice::DataSourceModifier out = Lattice::DataSourceManager::GetInstance().GetSource(s_news)->GetModifier();
    out["body"] = Json::Value(body);
    out["link"] = Json::Value(link);
    out["hasLink"] = Json::Value(!link.empty());
    out["hasMultiple"] = Json::Value(m_news.size() > 1);
    // The reader says so when there is nothing to read, rather than opening blank.
    out["noNews"] = Json::Value(m_news.empty());
    out["unreadItems"] = Json::Value(unread);
    // Replaced on each update, so an item without a link clears the address of the one shown
    // before it.
    m_newsUrl = address;
    SetBadgeNumber(unread);
}

void MainMenu::ReadNewsItem()
{
    if (m_newsIndex >= 0 && static_cast<size_t>(m_newsIndex) < m_news.size())
    {
        INews* item = m_news[static_cast<size_t>(m_newsIndex)];
        // Read is called for an unread item only, so showing an item again does not repeat the
        // call.
        if (!item->IsRead())
            item->Read();
    }
    UpdateNewsDataSource();
}

void MainMenu::PrevNews()
{
    // From 0 this wraps to the last item. With an empty list it gives 0 - 1 = -1, the value for
    // nothing shown; the size is cast to int first so that the subtraction can go below zero.
    m_newsIndex = m_newsIndex <= 0 ? static_cast<int>(m_news.size()) - 1 : m_newsIndex - 1;
    UpdateNewsDataSource();
    ReadNewsItem();
}

void MainMenu::NextNews()
{
    // From -1 with an empty list this reaches 0, which is not below the size of 0, and falls back
    // to -1.
    ++m_newsIndex;
    if (m_newsIndex >= static_cast<int>(m_news.size()))
        m_newsIndex = m_news.empty() ? -1 : 0;
    UpdateNewsDataSource();
    // Turning to a page marks its item as read; the update inside this call publishes the lowered
    // unread count.
    ReadNewsItem();
}

void MainMenu::NewsUrlClicked()
{
    if (m_newsUrl.empty())
        return;
    if (!IsWebAddress(m_newsUrl))
    {
        PlatformLog("News: the item's link is no web address; nothing is opened");
        return;
    }
    Web::OpenUrl(m_newsUrl.c_str());
}

void MainMenu::ShowNews()
{
    // Made on the first opening and kept for later ones.
    if (!m_newsScreen)
        m_newsScreen = std::make_unique<NewsScreen>(*this);
    m_newsScreen->Display();
}

void MainMenu::OnRewardUnlocked()
{
    Singleton<UnlockStingerScreen>::Create()->ShowArmourUnlock();
}
