// The menu's news feed over a recording news service: the link markup, the order of the list, the
// pages and the badge, the link's opening, and the news screen's bindings reading the item shown.
#include "game/screens/main_menu.h"

#include "engine/platform/application_badge.h"
#include "engine/platform/linux/open_url.h"
#include "engine/services/service_interfaces.h"
#include "engine/services/service_manager.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/data_source.h"
#include "engine/ui/widgets/component_trigger.h"
#include "game/screens/news_screen.h"
#include "game/screens/screens_test_support.h"

#include <gtest/gtest.h>

#include <json/value.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace Plinth;

// Runs the menu's news feed against an in-memory service whose items the tests set directly. That
// service answers within the call, so once InitNewsService returns, the list, the "News" source
// and the badge can be checked without waiting. The service owns the items and the menu only
// points to them, so a test that clears them must synchronise before it pages or reads. Paging
// marks items as read, which makes the expected counts depend on the order of the calls.
TEST(NewsMarkup, TheTextSplitsAtItsLinkMarkup)
{
    struct Case
    {
        const char* text;
        const char* body;
        const char* link;
        const char* address;
        bool wellFormed;
    };
    const Case cases[] = {
        // Tags in lower case; the word after the closing tag is dropped.
        {"Hello runners! [url=https://example.invalid/news]Read more[/url] Bye", "Hello runners! ", "Read more",
         "https://example.invalid/news", true},
        {"Mixed [Url=http://a.invalid]go[/URL]", "Mixed ", "go", "http://a.invalid", true},
        {"No markup at all", "No markup at all", "", "", true},
        {"", "", "", "", true},
        // A missing "]" leaves address and link empty; a missing closing tag the link.
        {"Broken [URL=https://x.invalid no bracket", "Broken ", "", "", false},
        {"Open [URL=https://x.invalid]never closed", "Open ", "", "https://x.invalid", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::string body, link, address;
        EXPECT_EQ(MainMenu::SplitTextContent(c.text, body, link, address), c.wellFormed);
        EXPECT_EQ(body, c.body);
        EXPECT_EQ(link, c.link);
        EXPECT_EQ(address, c.address);
    }
    // Filled beforehand to show that a null text counts as well formed and writes to none of the
    // outputs, unlike "", which sets the body.
    std::string body = "kept", link = "kept", address = "kept";
    EXPECT_TRUE(MainMenu::SplitTextContent(nullptr, body, link, address));
    EXPECT_EQ(body + link + address, "keptkeptkept");
}

// A news item held in memory. Whether it has text is kept apart from the text itself, because a
// std::string cannot stand for the null content that one test needs.
class Item : public INews
{
public:
    Item(const char* text, bool read, int type = ContentType_Text)
        : m_hasText(text != nullptr), m_text(text != nullptr ? text : ""), m_type(type), m_read(read)
    {
    }
    const char* GetContent() const override { return m_hasText ? m_text.c_str() : nullptr; }
    int GetContentType() const override { return m_type; }
    bool IsRead() const override { return m_read; }
    // Counts each call, even on an item already read, so that a needless second call by the menu
    // would show in the count.
    void Read() override
    {
        m_read = true;
        ++reads;
    }
    // Lets a test see whether a later step marks the same item as read again.
    void SetUnread() { m_read = false; }
    int reads = 0;

private:
    bool m_hasText;
    std::string m_text;
    int m_type;
    bool m_read;
};

// The service's items in its own order; each synchronisation and load is written down and
// answered at once through the callback installed last.
class RecordingNewsService : public INewsService
{
public:
    // Registers the object with the service manager, which is where the menu looks for its news
    // service; a test needs only to construct it.
    RecordingNewsService()
    {
        m_backend.AddService(this);
        SetInitialised(true);
    }
    // Taken out of the manager here, while the backend member is still alive.
    ~RecordingNewsService() override { m_backend.RemoveService(this); }

    void SetNewsLoadedCallback(const Delegate2<void, const char*, User*>& callback) override
    {
        m_callback = callback;
        calls.push_back("callback");
    }
    void SyncNews(User* user) override
    {
        calls.push_back("sync");
        // A request made before a callback is installed is written down and goes unanswered.
        if (!m_callback.IsEmpty())
            m_callback(nullptr, user);
    }
    void LoadNews(User* user) override
    {
        calls.push_back("load");
        if (!m_callback.IsEmpty())
            m_callback(nullptr, user);
    }
    int GetNewsCount(User*) const override { return static_cast<int>(items.size()); }
    // The pointer stays owned by items and dies when that vector is cleared.
    INews* GetNews(User*, int index) override
    {
        return index >= 0 && index < static_cast<int>(items.size()) ? items[static_cast<size_t>(index)].get() : nullptr;
    }
    // Returned by reference, so the name has to be a member rather than a local.
    const AsciiString& GetProviderName() const override { return m_name; }

    std::vector<std::unique_ptr<Item>> items;
    std::vector<std::string> calls;

private:
    AsciiString m_name{"TestNews"};
    ServiceManagerBackend m_backend{ServiceManager::GetInstance()};
    Delegate2<void, const char*, User*> m_callback;
};

// Fetches the source by name on each call, so a check reads what the menu published last.
const Json::Value& News()
{
    return Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("News"))->GetData();
}

// Gives each test a new menu and a new service. The service is made with the fixture object,
// before SetUp runs, so it is already registered when the menu is created.
class NewsFeed : public ScreensTest::ScreensFixture
{
protected:
    void SetUp() override
    {
        ScreensFixture::SetUp();
        // Drops the data sources, so no value published in an earlier test can satisfy a check in
        // this one.
        Lattice::DataSourceManager::GetInstance().Destroy();
        menu = std::make_unique<MainMenu>();
    }
    void TearDown() override
    {
        // The menu holds the service's items: it goes first.
        menu.reset();
        service.reset();
        ScreensFixture::TearDown();
    }
    // Appends to what the service already has; a test that wants a new set clears items first. The
    // menu sees the additions at its next synchronisation.
    void Give(std::vector<std::pair<const char*, bool>> texts)
    {
        for (const auto& [text, read] : texts)
            service->items.push_back(std::make_unique<Item>(text, read));
    }
    std::string Body() const { return News()["body"].asString(); }

    std::unique_ptr<RecordingNewsService> service = std::make_unique<RecordingNewsService>();
    std::unique_ptr<MainMenu> menu;
};

TEST_F(NewsFeed, UnreadItemsComeFirstAndTheBadgeCountsThem)
{
    Give({{"one", true}, {"two", false}, {"three", true}, {"four", false}});
    menu->InitNewsService();
    EXPECT_EQ(service->calls, (std::vector<std::string>{"callback", "sync"}));
    ASSERT_EQ(menu->GetNews().size(), 4u);
    EXPECT_EQ(menu->GetNewsIndex(), 0);
    std::vector<std::string> order;
    for (const INews* item : menu->GetNews())
        order.emplace_back(item->GetContent());
    // Of one (read), two, three (read) and four, the unread pass takes two and four, and the read
    // pass then adds one and three.
    EXPECT_EQ(order, (std::vector<std::string>{"two", "four", "one", "three"}));
    EXPECT_EQ(Body(), "two");
    EXPECT_TRUE(News()["hasMultiple"].asBool());
    EXPECT_EQ(News()["unreadItems"].asInt(), 2);
    EXPECT_EQ(GetApplicationIconBadgeNumber(), 2);

    // Reading counts at once, but the list keeps its order until the next synchronisation.
    menu->ReadNewsItem();
    // "two" is now read, which leaves "four" as the one unread item. Turning to "four" below marks
    // it as well and brings the badge to 0.
    EXPECT_EQ(News()["unreadItems"].asInt(), 1);
    EXPECT_EQ(GetApplicationIconBadgeNumber(), 1);
    menu->NextNews();
    EXPECT_EQ(Body(), "four");
    EXPECT_EQ(GetApplicationIconBadgeNumber(), 0);
    menu->InitNewsService();
    // With all four read, the unread pass finds nothing and the list falls back to the service's
    // order, which starts with "one".
    EXPECT_EQ(Body(), "one");
    // A second start synchronises again without installing its callback again.
    EXPECT_EQ(service->calls, (std::vector<std::string>{"callback", "sync", "sync"}));
}

TEST_F(NewsFeed, PagingWrapsAroundAndOneItemStaysPut)
{
    Give({{"a", false}, {"b", false}, {"c", false}});
    menu->InitNewsService();
    // Index 0 goes back to 2, "c"; the next step forward reaches 3, past the end, and wraps to 0.
    menu->PrevNews();
    EXPECT_EQ(Body(), "c");
    menu->NextNews();
    EXPECT_EQ(Body(), "a");
    // Three steps through three items pass b and c and end on "a" again.
    menu->NextNews();
    menu->NextNews();
    menu->NextNews();
    EXPECT_EQ(Body(), "a");

    // The menu's list still points to the items destroyed here. Nothing touches it before the
    // synchronisation below, which empties the list before it reads the new items.
    service->items.clear();
    Give({{"alone [URL=https://example.invalid]see[/URL]", false}});
    menu->InitNewsService();
    // With one item both directions come back to 0: forward, 1 is past the end and wraps;
    // backward, 0 wraps to 1 - 1 = 0.
    for (void (MainMenu::*page)() : {&MainMenu::NextNews, &MainMenu::PrevNews})
    {
        (menu.get()->*page)();
        EXPECT_EQ(menu->GetNewsIndex(), 0);
        EXPECT_EQ(Body(), "alone ");
        EXPECT_EQ(News()["link"].asString(), "see");
        EXPECT_TRUE(News()["hasLink"].asBool());
        EXPECT_FALSE(News()["hasMultiple"].asBool());
        EXPECT_EQ(menu->GetNewsUrl(), "https://example.invalid");
    }
}

TEST_F(NewsFeed, WhatDoesNotReadAsTextShowsBlank)
{
    // All four items are unread, so the list keeps this order. The type 2 item has words of its
    // own, which shows that the blank body comes from its type and not from missing text.
    service->items.push_back(std::make_unique<Item>("a picture's caption", false, 2));
    service->items.push_back(std::make_unique<Item>(nullptr, false));
    service->items.push_back(std::make_unique<Item>("Half [URL=https://x.invalid", false));
    service->items.push_back(std::make_unique<Item>("plain words", false));
    menu->InitNewsService();
    // An image item and a text item without text: nothing to show, and no link.
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(Body(), "");
        EXPECT_EQ(News()["link"].asString(), "");
        EXPECT_FALSE(News()["hasLink"].asBool());
        EXPECT_EQ(menu->GetNewsUrl(), "");
        menu->NextNews();
    }
    // Broken markup keeps the words before it.
    EXPECT_EQ(Body(), "Half ");
    EXPECT_FALSE(News()["hasLink"].asBool());
    menu->NextNews();
    EXPECT_EQ(Body(), "plain words");
    EXPECT_FALSE(News()["hasLink"].asBool());
}

TEST_F(NewsFeed, WithoutAServiceTheFeedIsEmpty)
{
    // Destroying the service takes it out of the manager, so the menu finds none.
    service.reset();
    menu->InitNewsService();
    menu->NextNews();
    menu->PrevNews();
    menu->ReadNewsItem();
    // Each paging call ran on the empty list and came back to -1, so reading had no item to mark.
    EXPECT_EQ(menu->GetNewsIndex(), -1);
    EXPECT_EQ(Body(), "");
    EXPECT_FALSE(News()["hasMultiple"].asBool());
    EXPECT_EQ(News()["unreadItems"].asInt(), 0);
    EXPECT_EQ(GetApplicationIconBadgeNumber(), 0);
}

// The desktop's opener replaced by a script that writes the address it was given.
TEST_F(NewsFeed, OnlyAWebLinkIsOpened)
{
    // A writable array, because mkdtemp puts the folder's real name over the X characters.
    char folder[] = "/tmp/grave_runner_news_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string output = std::string(folder) + "/opened.txt";
    const std::string script = std::string(folder) + "/opener";
    // The script writes under a second name and then renames the file, so the polling below cannot
    // read a half-written address.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << output << ".tmp'\nmv '" << output << ".tmp' '"
                          << output << "'\n";
    // The opener is run as a program, so its owner needs the right to execute it.
    chmod(script.c_str(), 0700);
    Linux::SetUrlOpenerProgram(script);
    // Looks for the output up to waits times, 10 ms apart, and returns its content as soon as the
    // file exists. An empty string means that nothing was opened in that time.
    const auto opened = [&](int waits)
    {
        for (int i = 0; i < waits; ++i)
        {
            if (std::ifstream in(output); in)
                return std::string(std::istreambuf_iterator<char>(in), {});
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::string();
    };

    for (const char* text : {"Look [url=file:///etc/passwd]here[/url]", "Or [url=mailto:a@b.invalid]write[/url]",
                             "Or [url=javascript:alert(1)]run[/url]"})
    {
        service->items.clear();
        service->items.push_back(std::make_unique<Item>(text, false));
        menu->InitNewsService();
        // Shows that the markup was split and a link is on offer, so the missing output below is
        // down to the kind of address.
        ASSERT_TRUE(News()["hasLink"].asBool()) << text;
        menu->NewsUrlClicked();
    }
    // Nothing signals that no opener ran, so this waits the full 30 x 10 ms, about 0.3 seconds,
    // for all three addresses together.
    EXPECT_EQ(opened(30), "");

    service->items.clear();
    service->items.push_back(std::make_unique<Item>("Look [URL=https://example.invalid/n?1]here[/URL]", false));
    menu->InitNewsService();
    menu->NewsUrlClicked();
    // Allows up to about 3 seconds for the script to start, but returns once the file is there.
    // The query part has to arrive unchanged.
    EXPECT_EQ(opened(300), "https://example.invalid/n?1");

    // Gives the openers up to 200 x 10 ms, about 2 seconds, to end before their script is deleted
    // with the folder.
    for (int i = 0; i < 200 && Linux::ReapUrlOpeners() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Linux::SetUrlOpenerProgram("");
    std::filesystem::remove_all(folder);
}

TEST_F(NewsFeed, EveryBindingOfTheNewsScreenReadsTheItemShown)
{
    Give({{"first", false}, {"second", false}, {"third", false}});
    menu->InitNewsService();
    // A copy of the pointers in list order, so the indices below keep naming the same items.
    const std::vector<INews*> items = menu->GetNews();
    // The cast holds because every item in this test was made by Give as an Item.
    const auto reads = [&](size_t i) { return static_cast<Item*>(items[i])->reads; };

    // Made before the screen is loaded, since loading is what ties the two together; the pointer
    // check below confirms it.
    NewsScreen news(*menu);
    ComponentScreen* screen = LoadScreen("ComponentScreen", NewsScreen::c_screenName);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(news.GetScreenPtr(), screen);
    // Loading the screen alone reads the item shown, with no button pressed.
    EXPECT_TRUE(items[0]->IsRead());
    EXPECT_FALSE(items[1]->IsRead());
    // A failed ASSERT leaves only this lambda, not the test, and needs it to return void.
    const auto fire = [&](const char* id)
    {
        ComponentTrigger* trigger = news.GetCodeTrigger(AsciiString(id));
        ASSERT_NE(trigger, nullptr) << id;
        trigger->Fire();
    };
    fire("NextPressed");
    EXPECT_EQ(Body(), "second");
    EXPECT_TRUE(items[1]->IsRead());
    // Twice back from index 1: first to 0, then round to 2, "third".
    fire("BackPressed");
    fire("BackPressed");
    EXPECT_EQ(Body(), "third");
    EXPECT_TRUE(items[2]->IsRead());
    EXPECT_EQ(News()["unreadItems"].asInt(), 0);

    // Leaving keeps the item on show; the next binding reads it again.
    static_cast<Item*>(items[2])->SetUnread();
    fire("ExitPressed");
    EXPECT_EQ(menu->GetNewsIndex(), 2);
    // The screen goes away over the following frames and the flush of the delete queue; only then
    // does the news object hold no screen and can load a new one.
    Frame();
    Frame();
    GameCore::Internal::FlushEntityDeleteQueue();
    EXPECT_EQ(news.GetScreenPtr(), nullptr);
    EXPECT_FALSE(items[2]->IsRead());
    ASSERT_NE(LoadScreen("ComponentScreen", NewsScreen::c_screenName), nullptr);
    EXPECT_TRUE(items[2]->IsRead());
    // "first" was shown again on the way back but was already read, so its count stays at 1.
    // "third" was read once by paging and once by the second load, after it had been set unread.
    EXPECT_EQ(reads(0), 1);
    EXPECT_EQ(reads(2), 2);
}
} // namespace
