// The contract between the screens' code and the content: the component definitions of the game's
// own types, the styles every screen builds on, the UI sheet, and what each shipped screen must
// hold for the code that drives it. Later screens add their rows to the tables below.

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/smart_ptr.h"
#include "engine/render/texture.h"
#include "game/core/sprite_frame_cache.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Finds the content in the source tree from this file's own path:
// "/work/game/screens/screens_content_test.cpp" gives "/work/content/". It relies on the compiler
// being given a path that contains "game/screens/" with forward slashes. The sprite sheet tests
// read from GRAVE_RUNNER_CONTENT_DIR instead.
std::string SourceContent()
{
    std::string path = __FILE__;
    return path.substr(0, path.rfind("game/screens/")) + "content/";
}

// Only these three spellings count as true. Null, an empty string and any other text, "TRUE"
// included, are false, so a property that is not set anywhere reads as off.
bool Truthy(const char* value)
{
    const std::string v = value != nullptr ? value : "";
    return v == "true" || v == "True" || v == "1";
}

// The properties a component sets on itself, by name.
std::map<std::string, std::string> OwnProperties(const TiXmlElement& component)
{
    // Only direct children are read, so the properties of nested components do not mix with the
    // component's own. A name given twice keeps its last value.
    std::map<std::string, std::string> properties;
    for (const TiXmlElement* p = component.FirstChildElement("property"); p != nullptr;
         p = p->NextSiblingElement("property"))
    {
        // A property without a name is skipped, while one without a value is kept as an empty
        // string: it still counts as set, and so hides the value of a style.
        if (p->Attribute("name") != nullptr)
            properties[p->Attribute("name")] = p->Attribute("value") != nullptr ? p->Attribute("value") : "";
    }
    return properties;
}

// Every style of the content by id: the style files and the entries of the style sets.
std::map<std::string, std::map<std::string, std::string>> Styles(std::map<std::string, std::string>& parents)
{
    // The result maps a style's id to the properties it sets itself. The style it builds on goes
    // into `parents`, and nothing is merged here: callers follow that chain themselves.
    std::map<std::string, std::map<std::string, std::string>> styles;
    for (const auto& file : fs::directory_iterator(SourceContent() + "ui/styles"))
    {
        TiXmlDocument document(file.path().string().c_str());
        // A directory entry that does not load as XML is passed over without failing. Its styles
        // are then absent from the map, and a lookup that reaches one of them ends there.
        if (!document.LoadFile())
            continue;
        const TiXmlElement* root = document.RootElement();
        // A root named "styles" is a set whose component children are the styles; any other root
        // is a single style itself.
        const bool set = std::string(root->Value()) == "styles";
        // Handles both shapes in one loop: a set steps through its component children, while a
        // single style is visited once, because the step then yields null.
        for (const TiXmlElement* c = set ? root->FirstChildElement("component") : root; c != nullptr;
             c = set ? c->NextSiblingElement("component") : nullptr)
        {
            if (c->Attribute("Id") == nullptr)
                continue;
            // An id met again replaces the properties read before, and directory iteration has no
            // fixed order, so ids have to be unique across all the style files.
            styles[c->Attribute("Id")] = OwnProperties(*c);
            if (c->Attribute("style") != nullptr)
                parents[c->Attribute("Id")] = c->Attribute("style");
        }
    }
    return styles;
}

// A property of a component as its own value, else its style's, else its style's style.
std::string Resolved(const TiXmlElement& component, const std::string& name)
{
    // The style files are read afresh on each call, which suits a few lookups; a walk that
    // resolves many properties uses ResolvedIn with maps it has read beforehand.
    std::map<std::string, std::string> parents;
    const auto styles = Styles(parents);
    const auto own = OwnProperties(component);
    // Presence decides, not content: a property the component sets to an empty string is returned
    // as it is, and the styles are not asked.
    if (own.count(name) > 0)
        return own.at(name);
    std::string style = component.Attribute("style") != nullptr ? component.Attribute("style") : "";
    // At most eight styles are tried, so styles that name each other in a circle still end: with A
    // built on B and B on A, the loop looks at each four times and then gives the empty string.
    for (int depth = 0; depth < 8 && !style.empty(); ++depth)
    {
        const auto found = styles.find(style);
        // A style name that no file defines ends the search, and the property counts as not set.
        if (found == styles.end())
            break;
        if (found->second.count(name) > 0)
            return found->second.at(name);
        // A style without a parent gives an empty name, which stops the loop at its next test.
        style = parents.count(style) > 0 ? parents.at(style) : "";
    }
    return "";
}

// Gathers matches depth first in document order and appends them to `out` without clearing it. The
// parent itself is not tested. The pointers belong to the XML document, which must outlive the
// list.
void Collect(const TiXmlElement& parent, const char* type, std::vector<const TiXmlElement*>& out)
{
    for (const TiXmlElement* c = parent.FirstChildElement("component"); c != nullptr;
         c = c->NextSiblingElement("component"))
    {
        // The type has to match exactly: asking for "ComponentButton" does not bring in a
        // "ComponentButtonPush".
        if (c->Attribute("type") != nullptr && std::string(c->Attribute("type")) == type)
            out.push_back(c);
        // Goes below every component, matching or not, so a match nested inside another match is
        // found too.
        Collect(*c, type, out);
    }
}

// Compares each definition file with the table in both directions: a property missing from the
// file fails, and so does one the file declares beyond the table. A changed definition therefore
// needs its row changed with it.
TEST(ScreensContent, TheGamesComponentTypesAreDefinedWithTheirProperties)
{
    // One row: the file under ui/game_components, the definition it must extend, and the full list
    // of its own properties with their types. Inherited properties are not listed, since only the
    // file's own propertyDefinition elements are read.
    struct Definition
    {
        const char* file;
        const char* base;
        std::vector<std::pair<const char*, const char*>> properties;
    };
    const Definition definitions[] = {
        {"componentcappedsprite.xml", "ComponentTexture", {{"topLeft", "vector2"}, {"bottomRight", "vector2"}, {"drawOnlyEdges", "bool"}}},
        {"componentbuttonpush.xml", "ComponentCappedSprite",
         {{"scaleChangeWhenPush", "bool"}, {"scalePush", "float"}, {"colourChangeWhenPush", "bool"}, {"colourPush", "colour"},
          {"colourChangeWhenDisabled", "bool"}, {"colourDisabled", "colour"}, {"centerXWhenPush", "bool"},
          {"centerYWhenPush", "bool"}, {"defaultSoundWhenPush", "bool"}, {"isRadioButton", "bool"},
          {"animationPressed", "string"}, {"animationSelected", "string"}, {"animationUnselected", "string"},
          {"comment", "string"}}},
        {"componentactor.xml", "ComponentVisual", {{"trackActorPosition", "bool"}}},
        {"componentrollingtext.xml", "ComponentText",
         {{"prefix", "string"}, {"postfix", "string"}, {"targetValue", "int"}, {"useDigitGrouping", "bool"}}},
        {"componentparticleemitter.xml", "ComponentVisual", {{"particleEmitterName", "string"}, {"particleForceLooping", "bool"}}},
        {"componentarc.xml", "ComponentTriangleList", {{"drawnSegments", "int"}, {"spriteFrameName", "string"}}},
        {"componentmeshoutline.xml", "ComponentTriangleList",
         {{"thickness", "float"}, {"scrollSpeed", "float"}, {"uvscale", "float"}, {"fadeAtStart", "bool"}, {"blendMode", "string"}}},
        // The video player and the web image.
        {"componentvideoplayer.xml", "ComponentVisual",
         {{"youtubeId", "string"}, {"registeredVar", "string"}, {"timeOutLength", "float"}}},
        {"componenthttpimage.xml", "ComponentTexture", {{"imageUrl", "string"}}},
    };
    for (const Definition& d : definitions)
    {
        TiXmlDocument document((SourceContent() + "ui/game_components/" + d.file).c_str());
        // Has to stop the test on failure, because the root element is used right after and is
        // null for a document that did not load.
        ASSERT_TRUE(document.LoadFile()) << d.file;
        const TiXmlElement* root = document.RootElement();
        ASSERT_STREQ(root->Attribute("baseDefinition"), d.base) << d.file;
        std::map<std::string, std::string> declared;
        for (const TiXmlElement* p = root->FirstChildElement("propertyDefinition"); p != nullptr;
             p = p->NextSiblingElement("propertyDefinition"))
            declared[p->Attribute("name")] = p->Attribute("type");
        // This must come before the loop below, whose lookups with operator[] add an empty entry
        // for each missing name and so change the size.
        EXPECT_EQ(declared.size(), d.properties.size()) << d.file;
        // A missing property shows up as an empty type against the expected one. Together with
        // equal counts, finding every listed name means that the file declares no others.
        for (const auto& [name, type] : d.properties)
            EXPECT_EQ(declared[name], type) << d.file << " " << name;
    }
}

TEST(ScreensContent, EveryShippedPushButtonHoldsItsInput)
{
    // Without "holdsInput" a push button never takes the focus, so its press is never released.
    std::map<std::string, std::string> parents;
    const auto styles = Styles(parents);
    // Stops here when the style is missing, since the at() calls that follow would throw.
    ASSERT_EQ(styles.count("GameButtonStone"), 1u);
    // Looks at what GameButtonStone sets itself, so a value inherited from a parent style would
    // not satisfy these two checks.
    EXPECT_TRUE(Truthy(styles.at("GameButtonStone").at("holdsInput").c_str()));
    EXPECT_TRUE(Truthy(styles.at("GameButtonStone").at("blocksinputfromgame").c_str()));
    for (const auto& file : fs::directory_iterator(SourceContent() + "ui/screens"))
    {
        TiXmlDocument document(file.path().string().c_str());
        ASSERT_TRUE(document.LoadFile()) << file.path();
        std::vector<const TiXmlElement*> buttons;
        // Finds push buttons at any depth of the screen. The type is compared exactly, so a button
        // of another type is not held to this rule.
        Collect(*document.RootElement(), "ComponentButtonPush", buttons);
        // The failures are not fatal, so one run lists every button at fault in every screen. Each
        // value may come from the button itself or from its chain of styles.
        for (const TiXmlElement* button : buttons)
            EXPECT_TRUE(Truthy(Resolved(*button, "holdsInput").c_str()))
                << file.path().filename() << ": " << (button->Attribute("Id") ? button->Attribute("Id") : "?");
    }
}

namespace
{
// A property of a component as its own value, else its style chain's, with the styles read once.
std::string ResolvedIn(const std::map<std::string, std::map<std::string, std::string>>& styles,
                       const std::map<std::string, std::string>& parents, const TiXmlElement& component,
                       const std::string& name)
{
    // Uses the same order of precedence as Resolved: the component's own value, then its style,
    // then that style's parents, with an empty string when none of them sets the property.
    const auto own = OwnProperties(component);
    if (own.count(name) > 0)
        return own.at(name);
    std::string style = component.Attribute("style") != nullptr ? component.Attribute("style") : "";
    // The limit of eight also ends a circle of styles here.
    for (int depth = 0; depth < 8 && !style.empty(); ++depth)
    {
        const auto found = styles.find(style);
        if (found == styles.end())
            break;
        if (found->second.count(name) > 0)
            return found->second.at(name);
        style = parents.count(style) > 0 ? parents.at(style) : "";
    }
    return "";
}

// A component waiting for taps: it takes input and is a button or answers a touch itself.
bool TakesATouch(const TiXmlElement& component, bool inputEnabled)
{
    // A component whose input is off is not waiting for a tap, so it is not reported, wherever it
    // sits.
    if (!inputEnabled)
        return false;
    const std::string type = component.Attribute("type") != nullptr ? component.Attribute("type") : "";
    // Matches any type with "Button" in its name, so ComponentButton and ComponentButtonPush both
    // qualify without a list of button types to maintain.
    if (type.find("Button") != std::string::npos)
        return true;
    // Only the component's direct event elements are read. The name may hold "Touch" at any place,
    // but with this exact capital.
    for (const TiXmlElement* e = component.FirstChildElement("event"); e != nullptr; e = e->NextSiblingElement("event"))
    {
        if (e->Attribute("name") != nullptr && std::string(e->Attribute("name")).find("Touch") != std::string::npos)
            return true;
    }
    return false;
}

// Walks down one screen and carries along the path and the container that shuts touches out, if
// any. Each touchable component found below such a container is added to `unreachable`. The two
// style maps are held by reference, so they must outlive the walk.
struct TouchWalk
{
    const std::map<std::string, std::map<std::string, std::string>>& styles;
    const std::map<std::string, std::string>& parents;
    // Grows over the whole recursion and is never cleared, which is why the test makes a new walk
    // for each screen.
    std::vector<std::string> unreachable;

    // A component that sets inputEnabled neither itself nor through its styles counts as taking no
    // input.
    bool InputEnabled(const TiXmlElement& c) const { return Truthy(ResolvedIn(styles, parents, c, "inputEnabled").c_str()); }

    // `closed` names the nearest container above that takes no input, which holds every touch back
    // from what it holds; empty while the way down is open.
    void Walk(const TiXmlElement& parent, const std::string& path, const std::string& closed)
    {
        // A Swipie puts its pages under containers of its own ("scrollableSpace" and its
        // "SwipiePagesRoot"), which take no input unless the screen declares them taking it.
        std::string pagesClosed = closed;
        // Pages start out with the same state as the other children; only an open Swipie can
        // change it below.
        const std::string parentType = parent.Attribute("type") != nullptr ? parent.Attribute("type") : "";
        // When something above is already closed there is no need to look at the Swipie's own
        // containers: the pages are out of reach in any case, and the outer container is the one
        // to report.
        if (closed.empty() && parentType == "ComponentSwipie")
        {
            const TiXmlElement* space = nullptr;
            const TiXmlElement* root = nullptr;
            for (const TiXmlElement* c = parent.FirstChildElement("component"); c != nullptr; c = c->NextSiblingElement("component"))
            {
                if (c->Attribute("Id") != nullptr && std::string(c->Attribute("Id")) == "scrollableSpace")
                    space = c;
            }
            // With no scrollableSpace declared, the loop starts from null and does not run, so
            // `root` stays null too.
            for (const TiXmlElement* c = space != nullptr ? space->FirstChildElement("component") : nullptr; c != nullptr;
                 c = c->NextSiblingElement("component"))
            {
                if (c->Attribute("Id") != nullptr && std::string(c->Attribute("Id")) == "SwipiePagesRoot")
                    root = c;
            }
            // The outer container is checked first, since it shuts out touches before they get to
            // the inner one. A container the screen does not declare is treated like one declared
            // without input.
            if (space == nullptr || !InputEnabled(*space))
                pagesClosed = path + ".scrollableSpace";
            else if (root == nullptr || !InputEnabled(*root))
                pagesClosed = path + ".scrollableSpace.SwipiePagesRoot";
        }
        for (const TiXmlElement* c = parent.FirstChildElement("component"); c != nullptr; c = c->NextSiblingElement("component"))
        {
            const std::string id = c->Attribute("Id") != nullptr ? c->Attribute("Id") : "?";
            const std::string at = path + "." + id;
            // Only these two ids are judged by the Swipie's inner containers, although the screen
            // file lists them directly under the Swipie. Its other children, such as arrows beside
            // the pages, follow the normal rule.
            const bool page = parentType == "ComponentSwipie" && (id == "SwipiePageTemplate" || id == "ContentTemplates");
            const std::string& above = page ? pagesClosed : closed;
            const bool enabled = InputEnabled(*c);
            // The test uses the state above the component and not its own. A button that takes
            // input under an open parent passes, and the same button under a closed one is
            // recorded with that container's path.
            if (!above.empty() && TakesATouch(*c, enabled))
                unreachable.push_back(at + " (held back by " + above + ")");
            // A closed container stays the named one all the way down. Otherwise a child without
            // input becomes the closed one for what it holds. With Menu open, its child Box taking
            // no input and a button Ok inside, the entry reads "Menu.Box.Ok (held back by
            // Menu.Box)".
            Walk(*c, at, !above.empty() ? above : (enabled ? std::string() : at));
        }
    }
};
} // namespace

TEST(ScreensContent, EveryComponentWaitingForTapsCanBeReached)
{
    // The interface hands a touch down only through components that take input themselves: a
    // button inside a container that takes none, or on a Swipie's page whose containers take none,
    // never hears a tap, though pressing it from code works.
    std::map<std::string, std::string> parents;
    const auto styles = Styles(parents);
    for (const auto& file : fs::directory_iterator(SourceContent() + "ui/screens"))
    {
        TiXmlDocument document(file.path().string().c_str());
        ASSERT_TRUE(document.LoadFile()) << file.path();
        const TiXmlElement& screen = *document.RootElement();
        // The struct is filled in member order: the two maps by reference, then an empty list for
        // this screen's results.
        TouchWalk walk{styles, parents, {}};
        const std::string id = screen.Attribute("Id") != nullptr ? screen.Attribute("Id") : "?";
        // The screen itself is the first container. If it takes no input, its own id is passed as
        // the closed one, and every touchable component in it is reported.
        walk.Walk(screen, id, walk.InputEnabled(screen) ? std::string() : id);
        // ADD_FAILURE does not stop the test, so all unreachable components of all screens appear
        // in one run.
        for (const std::string& component : walk.unreachable)
            ADD_FAILURE() << file.path().filename() << ": " << component;
    }
}

// What the code of each shipped game screen finds in it by id, with the kind it asks for. Filled by
// the screens issues as their screens land.
struct ScreenContract
{
    // The name of the file under ui/screens, without its ".screen.xml" ending.
    const char* screen;
    // Pairs of id and type. Both are compared exactly, capitals included, and the type is the one
    // written on the component: a base type in the row does not match a component of a derived
    // type.
    std::vector<std::pair<const char*, const char*>> ids;
};
// A plain table that the test below goes through row by row, so a new screen needs only a new
// entry. Renaming a component in the content, or changing its type, means changing its pair here
// and the code that looks it up.
const std::vector<ScreenContract> c_contracts = {
    {"EndScreen",
     {{"NoButtonAnchor", "ComponentVisual"}, {"NoButton", "ComponentQuad"}, {"CreatedGem1", "ComponentQuad"},
      {"CreatedGem2", "ComponentQuad"}, {"CreatedGemAnchor", "ComponentVisual"}, {"GemText", "ComponentText"},
      {"MedalAwardPopup", "ComponentQuad"}, {"CloseButton2", "ComponentQuad"}, {"ConvertShards", "ComponentTrigger"},
      {"CollectCoin", "ComponentTrigger"}, {"ExitScreen", "ComponentTrigger"}, {"ExitScreenReplay", "ComponentTrigger"},
      {"YesButtonPressed", "ComponentTrigger"}, {"NoButtonPressed", "ComponentTrigger"},
      {"NotEnoughGems", "ComponentTrigger"}, {"ShowStoreGems", "ComponentTrigger"},
      {"AdRevivePressed", "ComponentTrigger"}, {"StartReviveTimer", "ComponentTrigger"},
      {"StopReviveTimer", "ComponentTrigger"}, {"BuyPromotedPack", "ComponentTrigger"},
      {"HighScoreTransitionFinished", "ComponentTrigger"}, {"ReviveClosed", "ComponentTrigger"},
      {"heartbeat", "ComponentTrigger"}, {"MedalAwarded", "ComponentTrigger"}, {"NewHighScore", "ComponentTrigger"},
      {"MedalHeld", "ComponentTrigger"}, {"EndRunBeginNoRevive", "ComponentTrigger"}, {"EndRun", "ComponentTrigger"},
      {"MedalNext", "ComponentTrigger"}, {"EndRunBeginGold", "ComponentTrigger"}, {"ClassicRunEnd", "ComponentTrigger"}}},
    {"InGame",
     {
         {"PipContainer", "ComponentVisual"},
         {"CoglingCountText", "ComponentText"},
         {"PlayerAnchor", "ComponentActor"},
         {"HUDOffsetAnchor", "ComponentVisual"},
         {"ScoreHUDEventIcon", "ComponentTexture"},
         {"EventBanner", "ComponentQuad"},
         {"BuyButton", "ComponentButtonPush"},
         {"ContinueButton", "ComponentButtonPush"},
         {"PauseButton", "ComponentButtonPush"},
         {"Coins", "ComponentVisual"},
         {"invincibility", "ComponentTexture"},
         {"MagnetIcon", "ComponentTexture"},
         {"ComboUpNode", "ComponentVisual"},
         {"Combo1", "ComponentActor"},
         {"Combo2", "ComponentActor"},
         {"Combo3", "ComponentActor"},
         {"Combo4", "ComponentActor"},
         {"ReloadTimer", "ComponentArc"},
         {"ResumeCountdown", "ComponentArc"},
         {"Tab1Button", "ComponentTexture"},
         {"Tab2Button", "ComponentTexture"},
         {"0", "ComponentVisual"},
         {"1", "ComponentVisual"},
         {"2", "ComponentVisual"},
         {"3", "ComponentVisual"},
         {"4", "ComponentVisual"},
         {"5", "ComponentVisual"},
         {"6", "ComponentVisual"},
         {"7", "ComponentVisual"},
         {"8", "ComponentVisual"},
         {"9", "ComponentVisual"},
         {"Heart", "ComponentTexture"},
         {"BuyAmmoPressed", "ComponentTrigger"},
         {"CanShowAmmoButton", "ComponentTrigger"},
         {"PauseGame", "ComponentTrigger"},
         {"HideBanner", "ComponentTrigger"},
         {"UpdateGemCount", "ComponentTrigger"},
         {"SpecialAttack", "ComponentTrigger"},
         {"DisplayPreviousCoglingCount", "ComponentTrigger"},
         {"DisplayCurrentCoglingCount", "ComponentTrigger"},
         {"ShowGameControls", "ComponentTrigger"},
         {"HighlightGold", "ComponentTrigger"},
         {"HighlightSilver", "ComponentTrigger"},
         {"HighlightBronze", "ComponentTrigger"},
         {"ShowAmmoButton", "ComponentTrigger"},
         {"SlamFreeAmmoSticker", "ComponentTrigger"},
         {"HideAmmoButtons", "ComponentTrigger"},
         {"HideAmmoButtons2", "ComponentTrigger"},
         {"MedalToastPopup", "ComponentTrigger"},
         {"HideMedalTargets", "ComponentTrigger"},
         {"ShowBronzeTarget", "ComponentTrigger"},
         {"ShowSilverTarget", "ComponentTrigger"},
         {"ShowGoldTarget", "ComponentTrigger"},
         {"CollectCogling", "ComponentTrigger"}}},
    {"Pause",
     {{"Barrier", "ComponentQuad"}, {"ResumeButton", "ComponentTexture"}, {"QuitButton", "ComponentTexture"},
      {"ResumeButtonPressed", "ComponentTrigger"}, {"QuitButtonPressed", "ComponentTrigger"}}},
    {"LoadingMaskScreen", {{"Blocker", "ComponentQuad"}, {"Spinner", "ComponentVisual"}}},
    {"Tutorial",
     {{"RufusPopup", "ComponentVisual"}, {"Barrier", "ComponentQuad"}, {"Rufus", "ComponentTexture"},
      {"Speech", "ComponentText"}, {"Dialog", "ComponentVisual"}, {"Root", "ComponentCappedSprite"},
      {"Blackout", "ComponentQuad"}, {"Text", "ComponentText"}, {"Title", "ComponentText"},
      {"ImageParts", "ComponentVisual"}, {"Image", "ComponentTexture"}, {"glow", "ComponentTexture"},
      {"YesRecess", "ComponentTexture"}, {"NoRecess", "ComponentTexture"}, {"Shadow", "ComponentTexture"},
      {"YesButton", "ComponentButtonPush"}, {"NoButton", "ComponentButtonPush"}, {"Button", "ComponentTexture"},
      {"Icon", "ComponentTexture"}, {"ComponentText", "ComponentText"}, {"Spinner", "ComponentVisual"},
      {"ExtraTexts", "ComponentVisual"}, {"Text1", "ComponentText"}, {"Text3", "ComponentText"},
      {"DismissButton", "ComponentButton"}, {"AdvanceRufusPopup", "ComponentTrigger"},
      {"DismissRufusPopup", "ComponentTrigger"}, {"OnRufusPopupDismissed", "ComponentTrigger"}}},
    // The leaderboard screen.
    {"Leaderboards",
     {{"EventAnchor", "ComponentVisual"}, {"LeaderBoardAnchor", "ComponentVisual"},
      {"ClassicAnchor", "ComponentVisual"}, {"LeaderboardSwipie", "ComponentSwipie"},
      {"root", "ComponentVisual"}, {"MedalTally", "ComponentVisual"}, {"SmallFrame", "ComponentCappedSprite"},
      {"LargeFrame", "ComponentCappedSprite"}, {"LoadMorePages", "ComponentTrigger"},
      {"LoadMorePagesClassic", "ComponentTrigger"}, {"NextLeaderboardPage", "ComponentTrigger"},
      {"PrevLeaderboardPage", "ComponentTrigger"}, {"AeuiButtonPressed", "ComponentTrigger"},
      {"InviteButtonPressed", "ComponentTrigger"}, {"StartNewEvent", "ComponentTrigger"},
      {"HideMedalTally", "ComponentTrigger"}, {"TickUpTally", "ComponentTrigger"},
      {"GCAchievements", "ComponentTrigger"}, {"GCLeaderboards", "ComponentTrigger"},
      {"ToggleLeaderboards", "ComponentTrigger"}, {"ShowMedalTally", "ComponentTrigger"},
      {"SetTallyToSmallFrame", "ComponentTrigger"}, {"SetTallyToLargeFrame", "ComponentTrigger"}}},
    // The cinema.
    {"CinemaScreen",
     {{"BlackoutMovie", "ComponentQuad"}, {"VideoPlayer", "ComponentVideoPlayer"}, {"Movies", "ComponentSwipie"},
      {"BackPressed", "ComponentTrigger"}, {"StopPressed", "ComponentTrigger"}, {"ClosePressed", "ComponentTrigger"}}},
    // The news reader, the unlock stinger and the power-up panel.
    {"News",
     {{"Body", "ComponentText"}, {"Link", "ComponentText"}, {"Pager", "ComponentVisual"},
      {"ExitButton", "ComponentCappedSprite"}, {"BackPressed", "ComponentTrigger"}, {"NextPressed", "ComponentTrigger"},
      {"ExitPressed", "ComponentTrigger"}, {"UrlPressed", "ComponentTrigger"}}},
    {"UnlockStinger", {{"Card", "ComponentVisual"}, {"Burst", "ComponentTexture"}, {"Prize", "ComponentTexture"},
                       {"RewardsText", "ComponentText"}, {"RewardText", "ComponentText"}}},
    {"PowerUpPanel", {{"MagnetTimerPressed", "ComponentTrigger"}, {"BubbleTimerPressed", "ComponentTrigger"}}},
    // The character screen and its level-up stinger.
    {"RufusScreen",
     {{"SelectionSwipie", "ComponentSwipie"}, {"StatsPopup", "ComponentQuad"}, {"LevelUpButton", "ComponentCappedSprite"},
      {"LevelUpStart", "ComponentTrigger"}, {"LevelUpFinish", "ComponentTrigger"},
      {"AwardHealthBonus", "ComponentTrigger"}, {"AwardJackpotBonus", "ComponentTrigger"},
      {"AwardFuelBonus", "ComponentTrigger"}, {"AwardJetpackBonus", "ComponentTrigger"},
      {"ExitPressed", "ComponentTrigger"}, {"LevelUpWindowDismissed", "ComponentTrigger"},
      {"LevelUpPressed", "ComponentTrigger"}, {"SwapCharacter", "ComponentTrigger"},
      {"BuyCurrentCharacter", "ComponentTrigger"}, {"ProfileSelectionChanged", "ComponentTrigger"},
      {"NextProfilePressed", "ComponentTrigger"}, {"PrevProfilePressed", "ComponentTrigger"},
      {"RestorePurchasesPressed", "ComponentTrigger"}, {"ScreenClosed", "ComponentTrigger"},
      {"PlayStat1Sound", "ComponentTrigger"}, {"PlayStat4Sound", "ComponentTrigger"},
      {"Stat1Pressed", "ComponentTrigger"}, {"Stat4Pressed", "ComponentTrigger"},
      {"EnableCharacterSelection", "ComponentTrigger"}}},
    {"LevelUpStinger", {{"ShowLevelUpBonuses", "ComponentVisual"}, {"UnlockedNewCharacter", "ComponentTrigger"}}},
    // The store and its pop-ups.
    {"Store",
     {{"StorePagesSwipie", "ComponentSwipie"}, {"SwipiePageTemplate", "ComponentSwipiePage"},
      {"BuyLargeItem", "ComponentTrigger"}, {"BuyTopItem", "ComponentTrigger"}, {"BuyBottomItem", "ComponentTrigger"},
      {"StorePageChanged", "ComponentTrigger"}, {"EnergyBucketPressed", "ComponentTrigger"},
      {"CoinBucketPressed", "ComponentTrigger"}, {"GemBucketPressed", "ComponentTrigger"},
      {"PulseCoins", "ComponentTrigger"}, {"PulseEnergy", "ComponentTrigger"}, {"PulseGems", "ComponentTrigger"},
      {"HighlightTopItem", "ComponentTrigger"}, {"HighlightBottomItem", "ComponentTrigger"}}},
    {"PurchaseConfirmation",
     {{"Button1Pressed", "ComponentTrigger"}, {"Button2Pressed", "ComponentTrigger"}, {"Button3Pressed", "ComponentTrigger"}}},
    {"PurchasePowerupPrompt", {{"ExitPressed", "ComponentTrigger"}}},
    {"ZBPurchaseStinger", {{"LevelUpStart", "ComponentTrigger"}}},
    {"MainMenu", {{"PromoSticker", "ComponentSwipie"}}},
    // The native advertisement: the components its ad fills and the click area's busy state.
    {"NativeAdScreen",
     {{"NativeAdTexture", "ComponentTexture"}, {"NativeAdCloseButton", "ComponentTexture"},
      {"NativeAdFrame", "ComponentTexture"}, {"NativeAdButton", "ComponentTexture"},
      {"NativeAdButtonText", "ComponentText"}, {"NativeAdText", "ComponentText"},
      {"NativeAdLoading", "ComponentTexture"}, {"NativeAdClickArea", "ComponentButton"},
      {"ClosePressed", "ComponentTrigger"}}},
};

TEST(ScreensContent, EveryScreenHoldsTheComponentsItsCodeFinds)
{
    for (const ScreenContract& contract : c_contracts)
    {
        TiXmlDocument document((SourceContent() + "ui/screens/" + contract.screen + ".screen.xml").c_str());
        // A screen that does not load ends the whole test, so the contracts after it are not
        // checked in that run.
        ASSERT_TRUE(document.LoadFile()) << contract.screen;
        for (const auto& [id, type] : contract.ids)
        {
            std::vector<const TiXmlElement*> found;
            // Filters by type before looking at ids, so a component with the right id but another
            // type counts as missing. The message therefore gives both.
            Collect(*document.RootElement(), type, found);
            bool present = false;
            // One match is enough, at any depth. The same id may occur on several components, for
            // instance in repeated parts, and the others do not matter.
            for (const TiXmlElement* c : found)
                present = present || (c->Attribute("Id") != nullptr && std::string(c->Attribute("Id")) == id);
            EXPECT_TRUE(present) << contract.screen << ": " << id << " (" << type << ")";
        }
    }
}

// The animations the run's code plays on the in-game screen, by the component's id ("" the screen).
TEST(ScreensContent, TheInGameScreenHoldsTheAnimationsTheRunPlays)
{
    TiXmlDocument document((SourceContent() + "ui/screens/InGame.screen.xml").c_str());
    ASSERT_TRUE(document.LoadFile());
    const TiXmlElement* root = document.RootElement();
    // The list holds what must be there, not all there is: further animations on these components
    // do not fail the test. An empty id stands for the root element.
    const std::vector<std::pair<const char*, std::vector<const char*>>> expected = {
        {"", {"fade_out", "fade_in", "bannerOut", "show_resume_countdown", "countdown_three", "countdown_two",
              "countdown_one", "countdown_go", "special_fade_in", "special_fade_out"}},
        {"Heart", {"slamin"}},
        {"0", {"heart_empty"}},
        {"9", {"heart_empty"}},
        {"Coins", {"bounce"}},
        {"invincibility", {"revealBubble", "invincibility", "hideBubble"}},
        {"MagnetIcon", {"magnet_up", "magnet_out"}},
        {"ComboUpNode", {"comboUp"}},
        {"EventBanner", {"bannerIn", "bannerOut"}},
        {"BuyButton", {"HideBuyButton"}},
    };
    // Held in a std::function because the lambda calls itself, which it does through the captured
    // variable. The search is depth first and returns the first match in document order, so with a
    // repeated id only that first component is examined.
    std::function<const TiXmlElement*(const TiXmlElement&, const std::string&)> find =
        [&](const TiXmlElement& parent, const std::string& id) -> const TiXmlElement* {
        for (const TiXmlElement* c = parent.FirstChildElement("component"); c != nullptr;
             c = c->NextSiblingElement("component"))
        {
            if (c->Attribute("Id") != nullptr && id == c->Attribute("Id"))
                return c;
            // A null result from a branch lets the loop go on with the next sibling; a found
            // element is handed straight up through all the levels.
            if (const TiXmlElement* found = find(*c, id))
                return found;
        }
        return nullptr;
    };
    for (const auto& [id, animations] : expected)
    {
        const TiXmlElement* component = std::string(id).empty() ? root : find(*root, id);
        // Must stop on null, since the component's animations are read next.
        ASSERT_NE(component, nullptr) << id;
        std::set<std::string> names;
        // Only animations declared directly on the component count. One of the same name on a
        // child or in a style does not, which is why "bannerOut" is listed both for the screen and
        // for EventBanner.
        for (const TiXmlElement* a = component->FirstChildElement("animation"); a != nullptr;
             a = a->NextSiblingElement("animation"))
            names.insert(a->Attribute("name") != nullptr ? a->Attribute("name") : "");
        for (const char* animation : animations)
            EXPECT_EQ(names.count(animation), 1u) << id << ": " << animation;
    }
}

// The tutorial's animations: the pop-up's on the screen (each part plays its own under the same
// name), the prize's rays and the spinner's turn.
TEST(ScreensContent, TheTutorialScreenHoldsTheAnimationsTheTutorialPlays)
{
    TiXmlDocument document((SourceContent() + "ui/screens/Tutorial.screen.xml").c_str());
    ASSERT_TRUE(document.LoadFile());
    // As in the in-game table, the empty id is the screen's root, and the names listed are the
    // least that must be present.
    const std::vector<std::pair<const char*, std::vector<const char*>>> expected = {
        {"", {"RevealRufus", "RevealBubble", "HideRufus"}}, {"ImageParts", {"rays"}}, {"Spinner", {"spin"}}};
    // Returns the first component with the id, depth first. It is used for the animations and
    // again below for the parts that start switched off.
    std::function<const TiXmlElement*(const TiXmlElement&, const std::string&)> find =
        [&](const TiXmlElement& parent, const std::string& id) -> const TiXmlElement* {
        for (const TiXmlElement* c = parent.FirstChildElement("component"); c != nullptr;
             c = c->NextSiblingElement("component"))
        {
            if (c->Attribute("Id") != nullptr && id == c->Attribute("Id"))
                return c;
            if (const TiXmlElement* found = find(*c, id))
                return found;
        }
        return nullptr;
    };
    for (const auto& [id, animations] : expected)
    {
        // The root is taken directly for the empty id, because `find` looks only at what lies
        // below the element it is given.
        const TiXmlElement* component = std::string(id).empty() ? document.RootElement() : find(*document.RootElement(), id);
        ASSERT_NE(component, nullptr) << id;
        // Rebuilt for each component, so an animation of one cannot satisfy the row of another.
        std::set<std::string> names;
        for (const TiXmlElement* a = component->FirstChildElement("animation"); a != nullptr;
             a = a->NextSiblingElement("animation"))
            names.insert(a->Attribute("name") != nullptr ? a->Attribute("name") : "");
        for (const char* animation : animations)
            EXPECT_EQ(names.count(animation), 1u) << id << ": " << animation;
    }
    // With nothing to show, the screen's parts are all off: a displayed tutorial draws nothing.
    for (const char* id : {"RufusPopup", "Dialog"})
    {
        const TiXmlElement* component = find(*document.RootElement(), id);
        ASSERT_NE(component, nullptr) << id;
        // Reads the component's own properties only, so the screen file has to write "false" on
        // it; a value from a style would not do. A missing property gives an empty string and
        // fails as well.
        EXPECT_EQ(OwnProperties(*component)["enabled"], "false") << id;
    }
}

TEST(ScreensContent, TheTutorialSheetHoldsTheHerosPosesAndThePictures)
{
    auto* files = new Plinth::FileSystem_Direct();
    files->Initialise((std::string(GRAVE_RUNNER_CONTENT_DIR) + "/").c_str(), true);
    // The file system has to be registered before the sheet is loaded, because the sheet's path is
    // relative to the content directory.
    FileManager::GetInstance()->AddSystem(files, 0x7E13u, 5);
    {
        // The inner block ends the sheet's life before the file system it was loaded through is
        // removed.
        Kelm::SpriteFrameCache sheet;
        // A result of zero means that nothing was loaded, and the lookups below would then tell
        // nothing.
        ASSERT_NE(0u, sheet.addSpriteFramesWithFile("spritesheets/tutorial.plist"));
        for (const char* name : {"rufus_excited.png", "rufus_explaining.png", "rufus_determined.png",
                                 "phone_offline_sad.png", "armour.png", "tutorial_glow.png"})
            EXPECT_TRUE(sheet.spriteFrameByName(name)) << name;
    }
    FileManager::GetInstance()->RemoveSystem(files);
}

TEST(ScreensContent, TheUISheetHoldsTheButtonsAndIcons)
{
    // Checked first so that a wrong or unbuilt content directory is reported by its path, and not
    // as a sheet that fails to load.
    ASSERT_TRUE(fs::exists(fs::path(GRAVE_RUNNER_CONTENT_DIR) / "binaries/ui.bin")) << GRAVE_RUNNER_CONTENT_DIR;
    auto* files = new Plinth::FileSystem_Direct();
    files->Initialise((std::string(GRAVE_RUNNER_CONTENT_DIR) + "/").c_str(), true);
    FileManager::GetInstance()->AddSystem(files, 0x7E10u, 5);
    {
        // Scoped like the tutorial's sheet: it is gone before RemoveSystem is called.
        Kelm::SpriteFrameCache sheet;
        ASSERT_NE(0u, sheet.addSpriteFramesWithFile("spritesheets/ui.plist"));
        // One size serves for both sides, as each of the listed frames is square.
        struct Frame
        {
            const char* name;
            float size;
        };
        for (const Frame& f : {Frame{"btn_stone_rounded_01.png", 64}, Frame{"btn_stone_rounded_01_recess.png", 64},
                               Frame{"btn_stone_rounded_01_shadow.png", 64}, Frame{"icon_cross.png", 32},
                               Frame{"icon_tick.png", 32}, Frame{"icon_refresh.png", 32}, Frame{"icon_coin.png", 32},
                               Frame{"icon_gem.png", 32}, Frame{"icon_arrow.png", 32}})
        {
            const Plinth::SmartPtr<Kelm::SpriteFrame> frame = sheet.spriteFrameByName(f.name);
            // Stops on a missing frame, since its size is read through the pointer next.
            ASSERT_TRUE(frame) << f.name;
            // The caps of the stone slab are set in texels of this size: 12 units of 64.
            EXPECT_NEAR(frame->m_sourceSize.x, f.size, 0.5f) << f.name;
            EXPECT_NEAR(frame->m_sourceSize.y, f.size, 0.5f) << f.name;
        }
    }
    FileManager::GetInstance()->RemoveSystem(files);
}
} // namespace

// The play screen's BUY plate is short: its stone's caps keep their size in texels, so the plate
// must be at least as tall and as wide as the caps of the frame it draws, or they overlap into a
// blob.
TEST(ScreensContent, ThePlayScreensBuyPlateHasRoomForItsCaps)
{
    TiXmlDocument document((SourceContent() + "ui/screens/PlayScreen.screen.xml").c_str());
    ASSERT_TRUE(document.LoadFile());
    std::vector<const TiXmlElement*> sprites;
    Collect(*document.RootElement(), "ComponentCappedSprite", sprites);
    const TiXmlElement* plate = nullptr;
    for (const TiXmlElement* sprite : sprites)
    {
        // The loop does not stop at a match, so if several capped sprites have this id the last
        // one in document order is the one measured.
        if (sprite->Attribute("Id") != nullptr && std::string(sprite->Attribute("Id")) == "plate")
            plate = sprite;
    }
    ASSERT_NE(plate, nullptr);
    // Holds only what the plate sets itself. The at() calls below throw when a value is missing,
    // so the corners, the size, the sheet and the frame name must all stand on the plate and not
    // in a style.
    const auto properties = OwnProperties(*plate);
    float left = 0, top = 0, right = 0, bottom = 0;
    // Both numbers have to be read, so a corner written in another form than "x,y" fails here and
    // does not leave a zero in the sums below.
    ASSERT_EQ(std::sscanf(properties.at("topLeft").c_str(), "%f,%f", &left, &top), 2);
    ASSERT_EQ(std::sscanf(properties.at("bottomRight").c_str(), "%f,%f", &right, &bottom), 2);
    const float width = std::stof(properties.at("width"));
    const float height = std::stof(properties.at("height"));

    // The plate's layout comes from the source content, while its sprite sheet is read from
    // GRAVE_RUNNER_CONTENT_DIR, which has to be registered first.
    auto* files = new Plinth::FileSystem_Direct();
    files->Initialise((std::string(GRAVE_RUNNER_CONTENT_DIR) + "/").c_str(), true);
    FileManager::GetInstance()->AddSystem(files, 0x7E10u, 5);
    {
        Kelm::SpriteFrameCache sheet;
        ASSERT_NE(0u, sheet.addSpriteFramesWithFile(properties.at("SpriteSheet").c_str()));
        const Plinth::SmartPtr<Kelm::SpriteFrame> frame = sheet.spriteFrameByName(properties.at("SpriteFrameName").c_str());
        ASSERT_TRUE(frame);
        // The frame's size in its texture's texels, which the caps are given in.
        const float texelsWide = std::abs(frame->m_uTo - frame->m_uFrom) * frame->m_textureSize.x;
        // The difference of the texture coordinates is a fraction of the texture, so multiplying
        // by the texture's size gives texels. The absolute value allows for a frame whose
        // coordinates run the other way.
        const float texelsHigh = std::abs(frame->m_vTo - frame->m_vFrom) * frame->m_textureSize.y;
        // The left cap is `left` texels wide and the right cap is what lies beyond `right`. For a
        // frame 64 wide with corners at 12 and 52, that is 12 + 64 - 52 = 24, the least width at
        // which the two do not overlap.
        EXPECT_GE(width, left + texelsWide - right);
        EXPECT_GE(height, top + texelsHigh - bottom);
    }
    FileManager::GetInstance()->RemoveSystem(files);
}

namespace
{
// Every character's level-up stinger is a shipped screen holding the bonuses the unlock deletes and
// the trigger it fires.
TEST(ScreensContent, EachCharacterHasItsLevelUpStinger)
{
    TiXmlDocument characters((SourceContent() + "xml/characters.xml").c_str());
    ASSERT_TRUE(characters.LoadFile());
    // These point into `characters`, which stays alive until the end of the test.
    std::vector<const TiXmlElement*> stingers;
    // Visits elements of every name, unlike Collect, so a stinger is found however deep the
    // character data nests it. It is a std::function so that it can call itself.
    std::function<void(const TiXmlElement&)> walk = [&](const TiXmlElement& parent) {
        for (const TiXmlElement* c = parent.FirstChildElement(); c != nullptr; c = c->NextSiblingElement())
        {
            if (std::string(c->Value()) == "levelupstinger")
                stingers.push_back(c);
            walk(*c);
        }
    };
    walk(*characters.RootElement());
    // Without this, a renamed element would leave the list empty and the loop below would pass
    // without checking anything.
    ASSERT_FALSE(stingers.empty());
    for (const TiXmlElement* stinger : stingers)
    {
        // The element's text is the screen's file name. An empty element gives an empty name, and
        // the load below then fails.
        const std::string name = stinger->GetText() != nullptr ? stinger->GetText() : "";
        TiXmlDocument screen((SourceContent() + "ui/screens/" + name + ".screen.xml").c_str());
        ASSERT_TRUE(screen.LoadFile()) << name;
        // The id inside the file must equal the name it is found by.
        EXPECT_STREQ(screen.RootElement()->Attribute("Id"), name.c_str());
        for (const auto& [id, type] : {std::pair{"ShowLevelUpBonuses", "ComponentVisual"},
                                       std::pair{"UnlockedNewCharacter", "ComponentTrigger"}})
        {
            // Searched by type first and then by id, so both have to belong to the same component.
            std::vector<const TiXmlElement*> found;
            Collect(*screen.RootElement(), type, found);
            bool present = false;
            for (const TiXmlElement* c : found)
                present = present || (c->Attribute("Id") != nullptr && std::string(c->Attribute("Id")) == id);
            EXPECT_TRUE(present) << name << ": " << id;
        }
    }
}
} // namespace
