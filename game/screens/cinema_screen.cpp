/*
 * Fills the movie list that the interface shows, plays the movie whose button is pressed and
 * records what has been watched. RefreshDataSource joins the online settings with the watched
 * attribute and writes the result to a shared data source. A press arrives through a free callback
 * function that finds the screen in g_cinema; ShowInlineURL then starts the movie, silences the
 * game, stores the url and refreshes the list. Back, stop and close arrive through code triggers,
 * and both back and close call SuppressBack on the main menu.
 */
#include "game/screens/cinema_screen.h"

#include "engine/audio/sound_manager.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/component_visual.h"
#include "engine/ui/core/data_source.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/definitions/ui_callback_custom.h"
#include "engine/ui/widgets/component_trigger.h"
#include "game/economy/game_economy.h"
#include "game/screens/main_menu.h"

#include <json/value.h>

#include <algorithm>
#include <cstring>

using namespace Plinth;

namespace
{
// The bit of the first-discovery event "first_movie_screen".
constexpr uint32_t c_firstMovieScreen = 0x1000000u;

// The callback lives with the interface, which may outlast the screen's owner.
CinemaScreen* g_cinema = nullptr;

unsigned int CinemaMoviePressedCallback(Component* caller)
{
    return g_cinema != nullptr ? g_cinema->OnPlayPressed(caller) : 0u;
}

std::string Text(const Json::Value& movie, const char* key)
{
    const Json::Value& value = movie.isObject() ? movie[key] : Json::Value::nullSingleton();
    return value.isString() ? value.asString() : std::string();
}

SmartPtr<Lattice::DataSource>& VideoData()
{
    static const AsciiString s_name(CinemaScreen::c_dataSource);
    return Lattice::DataSourceManager::GetInstance().GetSource(s_name);
}
} // namespace

// The callback goes to the interface that is current at this moment. With none, nothing is
// registered, so the interface has to exist before the screen is made.
CinemaScreen::CinemaScreen(MainMenu& menu) : UIScreen(AsciiString(c_screenName)), m_menu(menu)
{
    g_cinema = this;
    if (UserInterfaceManager* ui = UserInterfaceManager::GetCurrent())
    {
        using Callback = UICallbackCustom<>;
        Callback* callback = new Callback(AsciiString("CinemaMoviePressed"),
                                          Callback::DelegateType(&CinemaMoviePressedCallback), "");
        // A refused callback still belongs to this code and would leak without the delete.
        if (!ui->AddUICallback(callback))
            delete callback;
    }
}

CinemaScreen::~CinemaScreen()
{
    // If a second screen was built in the meantime, g_cinema already points to it, and clearing
    // the pointer would cut that screen off from its presses.
    if (g_cinema == this)
        g_cinema = nullptr;
}

void CinemaScreen::OnScreenPtrBound()
{
    static const char* const s_triggers[] = {"BackPressed", "StopPressed", "ClosePressed"};
    for (const char* name : s_triggers)
    {
        if (ComponentTrigger* trigger = GetCodeTrigger(AsciiString(name)))
            trigger->GetOnFiredEvent().Add(ComponentTrigger::FiredByEvent::DelegateType(this, &CinemaScreen::OnTrigger));
    }
    GamePostFirstDiscoveryEvent(c_firstMovieScreen);
    RefreshDataSource();
}

void CinemaScreen::OnTrigger(ComponentTrigger* trigger, Component*)
{
    if (trigger == nullptr)
        return;
    const char* id = trigger->GetId()._GetPtr();
    // strcmp must not be given a null pointer.
    if (id == nullptr)
        return;
    if (std::strcmp(id, "BackPressed") == 0)
        OnBackPressed();
    else if (std::strcmp(id, "StopPressed") == 0)
        OnStopPressed();
    else if (std::strcmp(id, "ClosePressed") == 0)
        OnClosePressed();
}

std::set<std::string> CinemaScreen::ReadViewed()
{
    std::set<std::string> viewed;
    const std::string text = GameGetStringAttr(c_viewedAttribute);
    // Splitting an empty text would yield a set holding one empty url, which differs from an empty
    // movie list and would light the badge.
    if (text.empty())
        return viewed;
    size_t at = 0;
    for (;;)
    {
        // For "crypt01,night02" the first comma is at 7, so substr(0, 7) is taken and the search
        // restarts at 8. No further comma is found, the rest is taken and the loop ends.
        const size_t comma = text.find(',', at);
        viewed.insert(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    return viewed;
}

// Also fills m_movieNames, where OnPlayPressed looks up the title for a url. Names from earlier
// refreshes stay in it.
void CinemaScreen::RefreshDataSource()
{
    const Json::Value& settings = GameOnlineSettings();
    // Looking up a key in a Json::Value that is neither an object nor null is an error, so such
    // settings read as null here.
    const Json::Value& movies = settings.isObject() ? settings["Movies"] : Json::Value::nullSingleton();
    const unsigned int count = movies.isArray() || movies.isObject() ? movies.size() : 0u;
    const std::set<std::string> viewed = ReadViewed();
    std::set<std::string> listed;

    SmartPtr<Lattice::DataSource>& source = VideoData();
    {
        Lattice::DataSourceModifier root = source->GetModifier();
        unsigned int index = 0;
        // A "Movies" value that is neither array nor object has count 0, which ends the loop
        // before an entry is read.
        for (Json::Value::const_iterator it = movies.begin(); count > 0 && it != movies.end(); ++it, ++index)
        {
            const std::string name = Text(*it, "name");
            const std::string url = Text(*it, "url");
            Lattice::DataSourceModifier entry = root["List"][index];
            entry["Name"] = Json::Value(name);
            entry["Url"] = Json::Value(url);
            entry["Thumbnail"] = Json::Value(Text(*it, "thumbnail"));
            entry["IsNew"] = Json::Value(viewed.count(url) == 0);
            m_movieNames[url] = name;
            listed.insert(url);
        }
        // The sets are compared whole, so the flag is set by an unwatched movie and also by a
        // watched one that has left the list.
        root["NewMovies"] = Json::Value(listed != viewed);
        float workspaceWidth = 0.0f;
        float workspaceHeight = 0.0f;
        if (UserInterfaceManager* ui = UserInterfaceManager::GetCurrent())
            ui->GetWorkspaceSize(workspaceWidth, workspaceHeight);
        // With no movies the strip keeps the width of one entry. Two movies give 440; four give
        // 880, which a workspace 480 wide cuts to 544.
        const int strip = count < 1 ? c_entryWidth : static_cast<int>(count) * c_entryWidth;
        root["SwipieWidth"] = Json::Value(std::min(strip, static_cast<int>(workspaceWidth + 64.0f)));
        root["ScrollRate"] = Json::Value(count > 3 ? 0.95 : 0.0);
    }
}

unsigned int CinemaScreen::OnPlayPressed(Component* caller)
{
    std::string url;
    if (caller != nullptr)
    {
        if (UIPropertyMapEntry<AsciiString>* comment = caller->GetPropertyMap().GetProperty<AsciiString>(AsciiString("comment")))
        {
            // Assigning a null pointer to a std::string is undefined, so a null text becomes an
            // empty url.
            const char* text = comment->GetValue()._GetPtr();
            url = text != nullptr ? text : "";
        }
    }
    {
        // The block ends this modifier before ShowInlineURL runs, which opens another on the same
        // source through RefreshDataSource.
        Lattice::DataSourceModifier root = VideoData()->GetModifier();
        root["currentName"] = Json::Value(m_movieNames[url]);
    }
    ShowInlineURL(url);
    return 0;
}

// A missing panel or player is skipped, and the sound and the watched set are still handled.
void CinemaScreen::ShowInlineURL(const std::string& url)
{
    if (Component* panel = m_moviePath.get())
        panel->PlayAnimation(AsciiString("showMovie"), true);
    UIComponentPath player = m_moviePath + UIComponentPath("@VideoPlayer");
    if (Component* video = player.get())
    {
        if (UIPropertyMapEntry<AsciiString>* id = video->GetPropertyMap().GetProperty<AsciiString>(AsciiString("youtubeId")))
            id->SetValue(AsciiString(url.c_str()));
    }
    SoundManagerPAM& sound = SoundManagerPAM::GetInstance();
    // Both volumes have to be read before they are set to 0, or OnStopPressed would bring back
    // silence.
    m_savedMusicVolume = sound.GetMusicVolume();
    m_savedSfxVolume = sound.GetSFXVolume();
    m_volumesSaved = true;
    sound.SetMusicVolume(0.0f);
    sound.SetSFXVolume(0.0f);

    // The set keeps a movie watched twice as one url and gives the joined text its sorted order.
    std::set<std::string> viewed = ReadViewed();
    viewed.insert(url);
    std::string joined;
    bool first = true;
    for (const std::string& watched : viewed)
    {
        if (!first)
            joined += ",";
        joined += watched;
        first = false;
    }
    // Set before the refresh, because RefreshDataSource reads the attribute back to drop the
    // movie's new mark.
    GameSetStringAttr(c_viewedAttribute, joined);
    GameSaveAttribute(c_viewedAttribute);
    RefreshDataSource();
}

void CinemaScreen::OnStopPressed()
{
    // Before any movie started there is nothing to give back.
    if (!m_volumesSaved)
        return;
    SoundManagerPAM& sound = SoundManagerPAM::GetInstance();
    sound.SetSFXVolume(m_savedSfxVolume);
    sound.SetMusicVolume(m_savedMusicVolume);
}

void CinemaScreen::OnBackPressed()
{
    ComponentVisual* panel = m_moviePath.getVisual();
    // The movie counts as shown when the panel stands at exactly y 0. With any other y, or with no
    // panel, back closes the screen.
    const bool movieShown = panel != nullptr && panel->GetPosition().y == 0.0f;
    if (!movieShown)
    {
        OnClosePressed();
    }
    else
    {
        if (ComponentScreen* screen = GetScreenPtr())
            screen->PlayAnimation(AsciiString("hideMovie"), true);
        OnStopPressed();
    }
    // The branch that hides the movie depends on this call; OnClosePressed makes its own.
    m_menu.SuppressBack();
}

void CinemaScreen::OnClosePressed()
{
    m_menu.SuppressBack();
    UnloadTransitionOut();
}
