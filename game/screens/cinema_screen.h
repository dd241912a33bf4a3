#pragma once

#include "engine/ui/widgets/ui_screen.h"
#include "game/screens/ui_component_path.h"

#include <map>
#include <set>
#include <string>

class MainMenu;
namespace Plinth
{
class Component;
class ComponentTrigger;
} // namespace Plinth

// The cinema: the movies the online settings name ("Movies", each with "name", "url" and
// "thumbnail"), the new ones marked, one played in the movie panel's video player with the game's
// music and effects silenced. Watched movies are kept in the player attribute "ViewedMovies" (their
// urls, sorted, joined by ","); the menu's badge ("NewMovies") says whether the listed set differs
// from the watched one. The main menu makes it once and keeps it. Main thread only.
class CinemaScreen : public Plinth::Lattice::UIScreen
{
public:
    static constexpr const char* c_screenName = "CinemaScreen";
    static constexpr const char* c_dataSource = "VideoData";
    static constexpr const char* c_viewedAttribute = "ViewedMovies";
    static constexpr int c_entryWidth = 220;

    explicit CinemaScreen(MainMenu& menu);
    ~CinemaScreen() override;

    // Rebuilds "VideoData" from the online settings and the watched set.
    void RefreshDataSource();
    // The movie whose url is the calling component's "comment".
    unsigned int OnPlayPressed(Plinth::Component* caller);
    void ShowInlineURL(const std::string& url);
    void OnBackPressed();
    void OnStopPressed();
    void OnClosePressed();

    // The watched urls as the attribute holds them.
    static std::set<std::string> ReadViewed();

protected:
    void OnScreenPtrBound() override;
    void OnScreenPtrUnbound() override {}

private:
    void OnTrigger(Plinth::ComponentTrigger* trigger, Plinth::Component* sender);

    MainMenu& m_menu;
    float m_savedMusicVolume = 1.0f;
    float m_savedSfxVolume = 1.0f;
    bool m_volumesSaved = false;
    std::map<std::string, std::string> m_movieNames;
    UIComponentPath m_moviePath{"CinemaScreen@BlackoutMovie"};
};
