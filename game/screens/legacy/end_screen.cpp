/*
 * Closes a run: it adds up distance and kills, chooses the award pictures and the hero's line,
 * saves, and then waits for a button while it sends achievements and scores. Enter tells a fresh
 * run from a return to the same one, so that totals, deaths and offers count once for a run.
 * Button and post callbacks are static and reach the live screen through s_current, which is set
 * between Enter and Exit. The exit buttons leave their choice in static flags, which Update turns
 * into the next state. The starting totals for the next run move only on play again or main menu.
 */
#include "game/screens/legacy/end_screen.h"
#include "game/core/fullscreen_advertisement.h"

#include "engine/core/maths.h"
#include "engine/core/string_hash.h"
#include "engine/platform/dialog.h"
#include "engine/platform/platform_log.h"
#include "engine/services/service_aggregates.h"
#include "engine/services/service_interfaces.h"
#include "engine/services/service_manager.h"
#include "engine/render/texture.h"
#include "game/core/button.h"
#include "game/core/game_context.h"
#include "game/core/game_interfaces.h"
#include "game/core/game_sound.h"
#include "game/core/game_utilities.h"
#include "game/core/logical_window.h"
#include "game/core/mersenne_twister.h"
#include "game/economy/achievement_manager.h"
#include "game/economy/award_manager.h"
#include "game/economy/game_economy.h"
#include "game/economy/game_links.h"
#include "game/economy/game_services.h"
#include "game/economy/save_file.h"
#include "game/run/actors/hero.h"
#include "game/run/actors/player.h"
#include "game/run/run_scores.h"
#include "game/screens/legacy/legacy_list.h"
#include "game/screens/main_menu.h"
#include "game/screens/rate_prompt.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

int EndScreen::exit_mode = EndScreen::ExitNone;
bool EndScreen::exitting = false;
bool EndScreen::fade = false;
bool EndScreen::fade2 = false;
int EndScreen::state_mode = 0;
int EndScreen::state_timer = 0;
int EndScreen::m_distance = 0;
int EndScreen::m_monsterCount = 0;
// Static because a post can outlast the screen that started it; About reads both flags as well.
bool EndScreen::m_fbwaitingForPost = false;
bool EndScreen::m_twitwaitingForPost = false;
int EndScreen::s_killerType = 0;
// Holds the default award for as long as the same run is being shown. A name still set when Enter
// runs marks a return visit, so it must be cleared before a new run.
std::string EndScreen::s_defaultAwardName;
// Marks a return visit when the run has no default award, and so no name to show it.
bool EndScreen::s_toStatistics = false;
std::vector<EndScreen::MessageData> EndScreen::m_messageData[EndScreen::c_listCount];
// Null whenever the screen is not entered, so callbacks must test it.
EndScreen* EndScreen::s_current = nullptr;

Plinth::SmartPtr<Plinth::Texture2D> EndScreen::pMainMenu1, EndScreen::pMainMenu2, EndScreen::pPlayAgain1,
    EndScreen::pPlayAgain2;
Plinth::SmartPtr<Plinth::Texture2D> EndScreen::pTwitter1, EndScreen::pTwitter2, EndScreen::pFacebook1,
    EndScreen::pFacebook2;
Plinth::SmartPtr<Plinth::Texture2D> EndScreen::m_twitPostedTexture, EndScreen::m_fbPostedTexture;
Plinth::SmartPtr<Plinth::Texture2D> EndScreen::pOpenFeint1, EndScreen::pOpenFeint2, EndScreen::pAchiev1,
    EndScreen::pAchiev2, EndScreen::pStats1, EndScreen::pStats2;
Plinth::SmartPtr<Plinth::Texture2D> EndScreen::pScoreboard, EndScreen::pScoreboardSmall,
    EndScreen::pScoreboardDecimal;
Plinth::SmartPtr<Plinth::Texture2D> EndScreen::pResults, EndScreen::pRufus, EndScreen::pBubble,
    EndScreen::pLoadingTexture, EndScreen::pAwardFrame, EndScreen::pAwardFrameLink;

namespace
{
constexpr int c_awardSound = 59;
// Seconds an award takes to pop up. AwardPopScale multiplies its timer by 4 to match, so the two
// must change together.
constexpr float c_awardPop = 0.25f;
// Indexed by monster type, like c_singular and the byType array in Post, so the three must keep
// the same order.
const char* const c_plural[] = {"demons", "mummies", "vampires", "zombies", "yetis"};
const char* const c_singular[] = {"demon", "mummy", "vampire", "zombie", "yeti"};
// The position of a name is the index of its list in m_messageData, so the order must agree with
// the list constants that PickLine uses.
const char* const c_listNames[EndScreen::c_listCount] = {"WallLines", "FallNoWallLines", "SpikeLines",
                                                         "MonsterLines", "RandomLines"};
constexpr const char* c_notUsed = "<Not Used>";

unsigned Hash(const char* name)
{
    return StringHash(name, static_cast<int>(std::strlen(name)));
}

// Types outside 0 to 4 fall back to 0, so the name tables are not read out of bounds.
int MonsterIndex(int type)
{
    return type >= 0 && type < 5 ? type : 0;
}

// Award texture names come from the awards file and become paths: only a plain name is taken.
bool IsPlainName(const char* name)
{
    // A null, empty or overlong name is refused before any character is looked at; 64 characters
    // is the longest accepted.
    if (name == nullptr || *name == '\0' || std::strlen(name) > 64)
        return false;
    for (const char* c = name; *c != '\0'; ++c)
    {
        // With no dot or slash allowed, the path that LoadAwardTexture builds stays directly
        // inside textures/.
        const bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
                           *c == '_' || *c == '-';
        if (!plain)
            return false;
    }
    return true;
}

// Gives an empty pointer for a refused name. Enter relies on that both to skip the pop-up and to
// show that a name was usable.
Plinth::SmartPtr<Plinth::Texture2D> LoadAwardTexture(const char* name)
{
    if (!IsPlainName(name))
        return Plinth::SmartPtr<Plinth::Texture2D>();
    const std::string path = std::string("textures/") + name + ".tex";
    return LoadTexture2D(path.c_str());
}

AchievementManager& Achievements()
{
    return *AchievementManager::GetInstance();
}

int LifetimeShots(const GameContext& game)
{
    int shots = 0;
    for (int shot : game.runCounters.lifetime.shots)
        shots += shot;
    return shots;
}

void PlayAward(GameContext& game)
{
    if (GameSound* sound = game.GetGameSound())
        sound->PlayEffect(c_awardSound, 0);
}
} // namespace

// --- Content ----------------------------------------------------------------------------------------

void EndScreen::LoadContent()
{
    // LoadXml returns before ParseLines when the file cannot be read, so this clear is what leaves
    // the lists empty after a failed reload.
    for (std::vector<MessageData>& list : m_messageData)
        list.clear();
    LoadXml();
    const bool tablet = IsiPadResolution();
    pMainMenu1 = LoadTexture2D("textures/btnmainmenu.tex");
    pMainMenu2 = LoadTexture2D("textures/btnmainmenupress.tex");
    pPlayAgain1 = LoadTexture2D("textures/btnplayagain.tex");
    pPlayAgain2 = LoadTexture2D("textures/btnplayagainpress.tex");
    pScoreboardDecimal = LoadTexture2D("textures/scoreBoardDecimal.tex");
    pScoreboardSmall = LoadTexture2D("textures/scoreBoardSmall.tex");
    pTwitter1 = LoadTexture2D("textures/twitter.tex");
    pTwitter2 = LoadTexture2D("textures/twitterPressed.tex");
    m_twitPostedTexture = LoadTexture2D("textures/twitterTicked.tex");
    pFacebook1 = LoadTexture2D("textures/facebook.tex");
    pFacebook2 = LoadTexture2D("textures/facebookPressed.tex");
    m_fbPostedTexture = LoadTexture2D("textures/facebookTicked.tex");
    pAchiev1 = LoadTexture2D("textures/btnGameCenterlarge.tex");
    pAchiev2 = LoadTexture2D("textures/btnGameCenterpresslarge.tex");
    pRufus = LoadTexture2D(tablet ? "textures/rufusresultsHD.tex" : "textures/rufusresults.tex");
    pScoreboard = LoadTexture2D(tablet ? "textures/scoreboardHD.tex" : "textures/scoreboard.tex");
    pResults = LoadTexture2D(tablet ? "textures/resultsboxHD.tex" : "textures/resultsbox.tex");
    pOpenFeint1 = LoadTexture2D(tablet ? "textures/btnleaderboardsHD.tex" : "textures/btnleaderboards.tex");
    pOpenFeint2 = LoadTexture2D(tablet ? "textures/btnleaderboardspressHD.tex" : "textures/btnleaderboardspress.tex");
    pBubble = LoadTexture2D(tablet ? "textures/speechbubbleHD.tex" : "textures/speechbubble.tex");
    pLoadingTexture = LoadTexture2D("textures/loading.tex");
    pStats1 = LoadTexture2D("textures/btn_statistics.tex");
    pStats2 = LoadTexture2D("textures/btn_statisticspress.tex");
    pAwardFrame = LoadTexture2D("textures/Awardsframe.tex");
    pAwardFrameLink = LoadTexture2D("textures/Awardframelink.tex");
}

// The content is static and outlives each visit to the screen, so it is released here and not in
// Exit. Clearing a vector keeps its storage, hence the shrink. A texture added to LoadContent has
// to be added to this list too.
void EndScreen::UnloadContent()
{
    for (std::vector<MessageData>& list : m_messageData)
    {
        list.clear();
        list.shrink_to_fit();
    }
    for (Plinth::SmartPtr<Plinth::Texture2D>* texture :
         {&pMainMenu1, &pMainMenu2, &pPlayAgain1, &pPlayAgain2, &pTwitter1, &pTwitter2, &pFacebook1, &pFacebook2,
          &m_twitPostedTexture, &m_fbPostedTexture, &pOpenFeint1, &pOpenFeint2, &pAchiev1, &pAchiev2, &pStats1,
          &pStats2, &pScoreboard, &pScoreboardSmall, &pScoreboardDecimal, &pResults, &pRufus, &pBubble,
          &pLoadingTexture, &pAwardFrame, &pAwardFrameLink})
        texture->Clear();
}

bool EndScreen::LoadXml()
{
    // Read once: the load runs at start-up, and a file that is missing or broken must not hold the
    // launch up. The lists simply stay empty and the hero says nothing.
    TiXmlDocument document;
    if (!LoadLegacyXml(c_linesFile, document))
        return false;
    ParseLines(document);
    return true;
}

bool EndScreen::ParseLinesText(const char* text, size_t length)
{
    for (std::vector<MessageData>& list : m_messageData)
        list.clear();
    TiXmlDocument document;
    if (!ParseLegacyXml(text, length, document))
        return false;
    ParseLines(document);
    return true;
}

// Sorts the lines into one list per name in c_listNames. Elements with other names are ignored,
// and a name that occurs twice adds its lines to the same list.
void EndScreen::ParseLines(const TiXmlDocument& document)
{
    for (std::vector<MessageData>& list : m_messageData)
        list.clear();
    ForEachLegacyElement(document, "rufus_lines",
                         [](const TiXmlElement& lines)
                         {
                             for (const TiXmlElement* list = lines.FirstChildElement(); list != nullptr;
                                  list = list->NextSiblingElement())
                             {
                                 for (int i = 0; i < c_listCount; ++i)
                                 {
                                     if (std::strcmp(list->Value(), c_listNames[i]) != 0)
                                         continue;
                                     ForEachLegacyLine(*list, "line",
                                                       [i](const TiXmlElement& line)
                                                       {
                                                           MessageData data;
                                                           CopyLegacyText(data.text, LegacyAttribute(line, "text"));
                                                           m_messageData[i].push_back(data);
                                                       });
                                 }
                             }
                         });
}

// --- Lines, messages and figures ------------------------------------------------------------------

std::string EndScreen::FillMonsterLine(const char* line, int monsterType)
{
    std::string text = line != nullptr ? line : "";
    const size_t at = text.find(c_monsterToken);
    if (at != std::string::npos)
        text.replace(at, std::strlen(c_monsterToken), c_plural[MonsterIndex(monsterType)]);
    return text;
}

// Takes its random numbers as arguments, so the same input gives the same line. An empty list
// gives an empty text.
std::string EndScreen::PickLine(uint32_t choice, uint32_t line, int cause, bool wall, int monsterType)
{
    int list = RandomLines;
    // The remainders 51 to 99 choose a list that fits the death, which is 49 in 100; the others
    // keep the random list. Cause 0 is split by whether the run hit a wall, 1 takes the monster
    // lines, and any other value takes the spike lines.
    if (choice % 100u > 50u)
        list = cause == 0 ? (wall ? WallLines : FallLines) : cause == 1 ? MonsterLines : SpikeLines;
    const std::vector<MessageData>& lines = m_messageData[list];
    if (lines.empty())
        return std::string();
    // The remainder brings any number into range; the check for an empty list above also keeps
    // this from dividing by zero.
    const char* text = lines[line % lines.size()].text;
    return list == MonsterLines ? FillMonsterLine(text, monsterType) : std::string(text);
}

// Turns a number into cell indices, one for each place and the unit cell last. Leading zeros and
// characters that are not digits become cell 12. For 120 with 5 digits the text is 00120 and the
// cells are 12, 12, 1, 2, 0 and the unit.
std::vector<int> EndScreen::ScoreboardCells(int value, int digits, int unitCell)
{
    char text[32];
    std::snprintf(text, sizeof(text), digits == 5 ? "%05i" : "%06i", value);
    std::vector<int> cells;
    bool leading = true;
    for (int i = 0; i < digits && text[i] != '\0'; ++i)
    {
        const char c = text[i];
        // The first digit that is not zero ends the leading part, so later zeros are kept. A value
        // of 0 never gets there, and all its places stay at cell 12.
        if (c >= '1' && c <= '9')
            leading = false;
        if (c < '0' || c > '9')
            cells.push_back(12);
        else
            cells.push_back(leading ? 12 : c - '0');
    }
    cells.push_back(unitCell);
    return cells;
}

float EndScreen::AwardPopScale(float timer)
{
    const float degrees = (1.0f - 4.0f * timer) * 135.0f;
    // One degree is 182 index steps, close to 65536 / 360, so 135 degrees is index 24570. Going
    // through int to unsigned makes a negative angle wrap round the circle.
    const unsigned index = static_cast<unsigned>(static_cast<int>(degrees * 182.0f)) % 65536u;
    return Math::SinIdx(static_cast<unsigned short>(index)) / 0.70710677f;
}

// True when the last three digits rise by one each: 1234 and 789 pass, and 890 does not. Shorter
// numbers count as having zeros in front, so 12 passes as 012.
bool EndScreen::IsPinNumber(int distance)
{
    const int hundreds = (distance / 100) % 10;
    const int tens = (distance / 10) % 10;
    const int units = distance % 10;
    return hundreds + 1 == tens && tens + 1 == units;
}

std::string EndScreen::PostMessage(uint32_t draw, int distance, int kills, int monsterType, bool tablet)
{
    const char* device = tablet ? "iPad" : "iPhone";
    char text[512];
    // Without kills the sentence has no monster to name, so it comes from a separate pair of texts
    // and the draw is taken modulo 2 instead of 4.
    if (kills > 0)
    {
        // One kill takes the singular, as in "1 yeti"; more take the plural.
        const char* name = kills == 1 ? c_singular[MonsterIndex(monsterType)] : c_plural[MonsterIndex(monsterType)];
        switch (draw % 4u)
        {
        case 0:
            std::snprintf(text, sizeof(text),
                          "just ran %dm to personally deliver the smackdown to %d %s in Grave Runner for %s!", distance,
                          kills, name, device);
            break;
        case 1:
            std::snprintf(text, sizeof(text), "just ran %dm with my shotgun, blasting down %d %s in Grave Runner for %s!",
                          distance, kills, name, device);
            break;
        case 2:
            std::snprintf(text, sizeof(text),
                          "just ran %dm. Along the way I 'made friends' with %d %s in Grave Runner for %s!", distance,
                          kills, name, device);
            break;
        default:
            std::snprintf(text, sizeof(text), "just ran %dm, no thanks to %d %s in Grave Runner for %s!", distance,
                          kills, name, device);
            break;
        }
    }
    else if (draw % 2u == 0)
        std::snprintf(text, sizeof(text), "just ran %dm with my shotgun in Grave Runner for %s!", distance, device);
    else
        std::snprintf(text, sizeof(text), "just ran %dm in Grave Runner for %s!", distance, device);
    return text;
}

// Draws three numbers from the shared generator and drops the first, so each call moves the
// sequence on by three. A negative death cause is treated as 0, which picks from the wall or fall
// lines.
void EndScreen::GenerateRandomMessage(GameContext&)
{
    const uint32_t first = MathHelper::mt.genrand_int32();
    (void)first;
    const uint32_t second = MathHelper::mt.genrand_int32();
    const uint32_t third = MathHelper::mt.genrand_int32();
    const int cause = Hero::GetDeathCause();
    m_line = PickLine(second, third, cause < 0 ? 0 : cause, Player::runRecord.wallCrash, s_killerType);
}

void EndScreen::IncrementDeathCount(GameContext& game)
{
    RunRecords& records = game.runRecords;
    ++records.deathCount;
    Achievements().UnlockSpecificAchievementGreater(records.deathCount, Hash("DEATH"));
    // The records keep deaths as [0] by monsters, [1] by falling, [2] by anything else.
    const int cause = Hero::GetDeathCause();
    // Cause 1 goes to slot 0 and cause 2 to slot 2; every other value, 0 and negatives included,
    // goes to slot 1.
    ++records.deathsByCause[cause == 1 ? 0 : cause == 2 ? 2 : 1];
}

// Runs shorter than 1000 leave before the step, so they do not move the advertisement's count.
// Returns 1 for loaded, 2 for shown and 0 otherwise.
int EndScreen::DisplayAdIfAvailable(GameContext& game)
{
    if (m_distance < 1000)
        return 0;
    switch (StepFullscreenAdvertisement(game.runRecords, GameAdvertising()))
    {
    case FullscreenAdvertisementStep::Loaded:
        return 1;
    case FullscreenAdvertisementStep::Shown:
        return 2;
    case FullscreenAdvertisementStep::Counted:
        break;
    }
    return 0;
}

// Must run once for each finished run, because the call itself advances the counter, and before
// bestDistance takes in this run, because it compares the two.
bool EndScreen::DisplayRateNowIfAvailable(GameContext& game)
{
    MonsterRunCounters::Lifetime& life = game.runCounters.lifetime;
    const int n = ++life.rateRuns;
    if (life.rated || n > 18)
        return false;
    const int best = game.runRecords.bestDistance;
    // From the 6th counted run, beating the best distance is enough; from the 12th, coming within
    // 1000 of it is; the 18th offers whatever the distance. With a best of 3000, run 7 needs 3001
    // and run 12 needs 2001. A best of 1000 or less lowers the later bar to 0.
    const bool offer = (n >= 12 && m_distance > (best > 1000 ? best - 1000 : 0)) ||
                       (n >= 6 && (m_distance > best || n == 18));
    if (!offer)
        return false;
    // Set when the offer is made and not when it is answered, so either answer stops this function
    // from asking again.
    life.rated = true;
    const GameServices& services = game.GetServices();
    GameScreens& screens = GetGameScreens();
    if (Plinth::DialogManager* dialogs = Plinth::DialogManager::GetInstance())
        dialogs->NewDialogWithText(services.Translate("CODE_LOVE_GRAVERUNNER").c_str(),
                                   services.Translate("CODE_PLEASE_RATE").c_str(),
                                   services.Translate("CODE_NO_THANKS").c_str(),
                                   Plinth::Delegate1<void, int>(&screens, &GameScreens::RejectCallback),
                                   services.Translate("CODE_RATE_NOW").c_str(),
                                   Plinth::Delegate1<void, int>(&screens, &GameScreens::AcceptCallback), true);
    return true;
}

// --- The state --------------------------------------------------------------------------------------

void EndScreen::Enter(GameContext& game)
{
    s_current = this;
    // Read before s_toStatistics is reset on the next line. Either mark is enough, because a run
    // without a default award leaves the name empty.
    const bool returnVisit = !s_defaultAwardName.empty() || s_toStatistics;
    s_toStatistics = false;
    m_distance = GetCurrentDistance(game);
    if (!returnVisit)
    {
        GetGameScreens().ChangeBackground();
        DisplayAdIfAvailable(game);
    }
    m_background = MainMenu::pBackground;
    m_cooldown = 0.0f;
    m_specialTimer = 0.0f;
    m_defaultTimer = 0.0f;
    m_triggerHappyChecked = false;
    m_runAchievementsChecked = false;
    m_leaderboardsSent = 0;

    // The lifetime total less what it was when the run began: 120 against 100 gives 20. The
    // starting figure moves only when the player leaves for a new run or the main menu, so a
    // return visit gets the same result.
    m_monsterCount = game.runCounters.lifetime.kills - game.runRecords.killsAtRunStart;
    // Exactly 21 kills, not at least 21.
    if (m_monsterCount == 21)
        Achievements().UnlockSpecificAchievement(21, Hash("CHEERS"));
    if (m_monsterCount > game.runRecords.mostKillsInRun)
        game.runRecords.mostKillsInRun = static_cast<int16_t>(std::min(m_monsterCount, 32767));

    AwardManager* awards = AwardManager::GetInstance();
    m_specialAward = LoadAwardTexture(awards->GetAwardTextureName(static_cast<uint32_t>(m_distance), m_monsterCount));
    if (m_specialAward)
        m_specialTimer = c_awardPop;
    if (returnVisit)
    {
        // Uses the remembered name instead of asking for an award again. When the run had none,
        // the name is empty and the pointer stays empty.
        m_defaultAward = LoadAwardTexture(s_defaultAwardName.c_str());
    }
    else
    {
        // The flags belong to one run, so a fresh run frees both networks for posting again.
        m_twitFlag = false;
        m_fbFlag = false;
        const char* name = awards->GetDefaultAwardTextureName(static_cast<uint32_t>(m_distance), m_monsterCount);
        m_defaultAward = LoadAwardTexture(name);
        // Remembered only when the texture loaded. That also means the name passed IsPlainName and
        // is not null.
        if (m_defaultAward)
            s_defaultAwardName = name;
    }
    if (m_defaultAward)
        m_defaultTimer = c_awardPop;
    // One sound even when both awards show. Update plays the second when the special award has
    // finished its pop.
    if (m_specialTimer > 0.0f || m_defaultTimer > 0.0f)
        PlayAward(game);

    CreateButtons(game, returnVisit);

    if (game.GetFade().GetAlpha() > 0)
        game.GetFade().FadeToNormal(32.0f);
    exit_mode = ExitNone;
    exitting = false;
    fade = false;
    fade2 = false;
    state_mode = 0;
    state_timer = 0;
    game.m_screenOffset = _Vector2<float>(0.0f, 0.0f);

    if (!returnVisit)
    {
        // Added for a fresh run only; coming back from the statistics would otherwise count the
        // distance again.
        game.runRecords.totalDistance += m_distance;
        DisplayRateNowIfAvailable(game);
    }
    // Comes after the rating offer, which needs the earlier best. Taking the maximum changes
    // nothing when repeated, so a return visit needs no guard.
    game.runRecords.bestDistance = std::max(game.runRecords.bestDistance, m_distance);
    game.runRecords.bestScore = std::max(game.runRecords.bestScore, GetScoreThisRun(game));
    GameSave_Save(game);
    if (!returnVisit)
        IncrementDeathCount(game);
    GenerateRandomMessage(game);
    game.ClearRunPauseFlags();
}

// Makes all seven buttons first, so that the post state can be restored on them, and then either
// hands them to the manager or deletes them. The two post buttons are also kept as members,
// because a finished post has to change them later.
void EndScreen::CreateButtons(GameContext& game, bool returnVisit)
{
    ButtonManager* buttons = game.GetButtonManager();
    const float w = g_logicalWindowSize.width;
    const float h = g_logicalWindowSize.height;
    const bool tablet = IsiPadResolution();
    const auto make = [](const Plinth::SmartPtr<Plinth::Texture2D>& normal,
                         const Plinth::SmartPtr<Plinth::Texture2D>& pressed, float x, float y, Button::Callback callback)
    { return new Button(normal, pressed, x, y, callback, 0.0f, 1.0f, 0.0f, 1.0f); };
    // Positions are worked out from half the logical size, and the tablet's margins are half the
    // phone's. On a phone of 480 by 320, right is 164 and bottom is -84, which puts the main menu
    // button at y = 6, level with the post buttons.
    const float right = tablet ? w / 2.0f - 38.0f : w / 2.0f - 76.0f;
    const float bottom = tablet ? -(h / 2.0f - 38.0f) : -(h / 2.0f - 76.0f);
    Button* playAgain = make(pPlayAgain1, pPlayAgain2, right, bottom, &EndScreen::PlayAgain);
    Button* mainMenu = make(pMainMenu1, pMainMenu2, right, (tablet ? 45.0f : 90.0f) + bottom, &EndScreen::MainMenu);
    m_twitterButton = make(pTwitter1, pTwitter2, tablet ? w / 2.0f - 47.0f : 47.0f, tablet ? 137.0f : 6.0f,
                           &EndScreen::TwitterCallback);
    m_facebookButton = make(pFacebook1, pFacebook2, tablet ? w / 2.0f - 29.0f : 11.0f, tablet ? 137.0f : 6.0f,
                            &EndScreen::FacebookCallback);
    Button* leaderboards = make(pOpenFeint1, pOpenFeint2, tablet ? w / 2.0f - 38.0f : -136.0f, tablet ? 116.0f : 6.0f,
                                &EndScreen::OpenFeint);
    Button* stats = make(pStats1, pStats2, right, (tablet ? 66.0f : 132.0f) + bottom, &EndScreen::StatsCallback);
    Button* achievements = make(pAchiev1, pAchiev2, right, (tablet ? 94.0f : 0.0f) + bottom, &EndScreen::ShowAchievements);

    // The post state: a network posted on an earlier visit keeps its button held, with its tick
    // once the post has finished; anything else starts over.
    const auto restore = [&](Button* button, bool flag, bool& waiting, float& spinner,
                             const Plinth::SmartPtr<Plinth::Texture2D>& ticked)
    {
        if (returnVisit && flag)
        {
            button->SetLatched(true);
            // A post still under way keeps the plain pressed picture; PostDone sets the tick when
            // it finishes.
            if (!waiting)
                button->SetPressedTexture(ticked);
        }
        else if (!returnVisit || !waiting)
        {
            spinner = -1.0f;
            waiting = false;
        }
    };
    restore(m_twitterButton, m_twitFlag, m_twitwaitingForPost, m_twitSpinner, m_twitPostedTexture);
    restore(m_facebookButton, m_fbFlag, m_fbwaitingForPost, m_fbSpinner, m_fbPostedTexture);

    if (buttons == nullptr)
    {
        // With no manager to take them, the buttons are deleted here, and the member pointers must
        // be cleared with them.
        for (Button* button : {playAgain, mainMenu, m_twitterButton, m_facebookButton, leaderboards, stats, achievements})
            delete button;
        m_twitterButton = nullptr;
        m_facebookButton = nullptr;
        return;
    }
    for (Button* button : {playAgain, mainMenu, m_twitterButton, m_facebookButton, leaderboards, stats})
        buttons->Add(button);
    // The achievements button is for tablets; on a phone it is not added and so has to be deleted.
    if (tablet)
        buttons->Add(achievements);
    else
        delete achievements;
}

// Runs the timers first, then the fades, then the checks and scores owed once for each visit, then
// the buttons and the exit.
void EndScreen::Update(GameContext& game)
{
    const float dt = game.m_fixedStep;
    const auto spin = [dt](bool waiting, float& spinner)
    {
        if (!waiting)
        {
            spinner = -1.0f;
            return;
        }
        // Runs from 0 up to 8 at eight units a second, so one turn takes a second. The maximum
        // lifts the idle value of -1 to 0 before the first step.
        spinner = std::max(spinner, 0.0f) + dt * 8.0f;
        if (spinner >= 8.0f)
            spinner = 0.0f;
    };
    spin(m_twitwaitingForPost, m_twitSpinner);
    spin(m_fbwaitingForPost, m_fbSpinner);
    if (m_cooldown > 0.0f)
        m_cooldown -= dt * 1000.0f;

    if (m_specialTimer > 0.0f)
    {
        // Held at exactly 0 so that the comparison below is true in one step only, the one in
        // which the special award ends. The default award's timer waits until then, so the two pop
        // one after the other.
        m_specialTimer = std::max(0.0f, m_specialTimer - dt);
        if (m_specialTimer == 0.0f && m_defaultTimer > 0.0f)
            PlayAward(game);
    }
    else if (m_defaultTimer > 0.0f)
    {
        m_defaultTimer = std::max(0.0f, m_defaultTimer - dt);
    }
    m_dialogAnswered = false;

    // A request in fade ends the step here, while one in fade2 lets the rest of the step run.
    if (fade)
    {
        game.GetFade().FadeToBlack(32.0f);
        fade = false;
        return;
    }
    if (fade2)
    {
        game.GetFade().FadeToBlack(32.0f);
        fade2 = false;
    }

    // Waits for 60 updates and then moves to mode 3, so these two totals are handed over once for
    // each visit.
    if (state_mode == 0 && ++state_timer >= 60)
    {
        state_mode = 3;
        Achievements().UnlockTotalDistanceAchievement(game.runRecords.totalDistance);
        Achievements().UnlockMonsterAchievement(game.runCounters.lifetime.kills);
    }
    // The flags here and below are reset by Enter, so these checks run in the first full update of
    // a visit and not in each one.
    if (!m_triggerHappyChecked)
    {
        m_triggerHappyChecked = true;
        Achievements().UnlockSpecificAchievementGreater(LifetimeShots(game), Hash("TRIGGERHAPPY"));
    }
    if (!m_runAchievementsChecked)
    {
        m_runAchievementsChecked = true;
        if (IsPinNumber(m_distance))
            Achievements().UnlockSpecificAchievement(1, Hash("PIN_NUMBER"));
        if (m_distance <= 50 && !Player::runRecord.wallCrash)
            Achievements().UnlockSpecificAchievement(0, Hash("SWISH"));
    }
    // Sends one board in each update, so four updates cover them all. The names and scores are
    // matched by position. The index moves on even without a service, so the boards are not tried
    // again during the visit.
    if (m_leaderboardsSent < 4)
    {
        static const char* const c_boards[] = {"TOTAL_DISTANCE", "BEST_SCORES", "KILLING_SPREE", "GREATEST_VANQUISHED"};
        const long long scores[] = {game.runRecords.totalDistance, game.runRecords.bestScore,
                                    game.runCounters.lifetime.kills, game.runRecords.mostKillsInRun};
        // Without online leaderboards the scores are simply not sent.
        Plinth::ServiceManager* services = Plinth::ServiceManager::GetInstance();
        if (auto* boards = services != nullptr ? services->GetServiceAggregate<Plinth::ILeaderboardService>() : nullptr)
            boards->SetLeaderboardScore(Plinth::ServiceManager::GetDefaultUser(), c_boards[m_leaderboardsSent],
                                        scores[m_leaderboardsSent],
                                        Plinth::Delegate1<void, Plinth::LeaderboardErrorType>());
        ++m_leaderboardsSent;
    }

    // A Twitter post in flight holds back all the buttons, as a running fade does.
    if (!exitting && !game.GetFade().IsRunning() && !m_twitwaitingForPost)
    {
        if (ButtonManager* buttons = game.GetButtonManager())
            buttons->Update(game);
    }

    if (exitting && !game.GetFade().IsRunning())
    {
        if (exit_mode == ExitStatistics)
        {
            game.GetFade().FadeToNormal(32.0f);
            // Tells the next Enter that it is showing the same run. The starting totals are left
            // alone here, so the kill count comes out the same again.
            s_toStatistics = true;
            game.SetTask(GameContext::StateStatistics);
        }
        else if (exit_mode == ExitPlayAgain || exit_mode == ExitMainMenu)
        {
            // Closes the run: the current totals become the starting point for the next one.
            // Clearing both marks below makes the next Enter treat its run as fresh.
            game.runRecords.totalDistanceAtBooking = game.runRecords.totalDistance;
            game.runRecords.killsAtRunStart = game.runCounters.lifetime.kills;
            s_defaultAwardName.clear();
            s_toStatistics = false;
            if (exit_mode == ExitMainMenu)
            {
                game.GetFade().FadeToNormal(32.0f);
                game.SetTask(GameContext::StateMainMenu);
            }
            else
                game.SetTask(GameContext::StatePlayGame);
        }
    }
}

void EndScreen::Exit(GameContext& game)
{
    m_dialogAnswered = false;
    // A post that finishes from now on finds no screen, and PostDone then changes only the waiting
    // flag.
    s_current = nullptr;
    if (ButtonManager* buttons = game.GetButtonManager())
        buttons->Clear();
    // The manager has just dropped its buttons, so these pointers must not be used any longer.
    m_twitterButton = nullptr;
    m_facebookButton = nullptr;
    game.ClearRunPauseFlags();
    m_background.Clear();
    m_specialAward.Clear();
    m_defaultAward.Clear();
    // Uses the booked totals. After play again or main menu they include this run; on the way to
    // the statistics they are still those from before it.
    Achievements().UnlockTotalDistanceAchievement(game.runRecords.totalDistanceAtBooking);
    Achievements().UnlockMonsterAchievement(game.runRecords.killsAtRunStart);
}

// --- Buttons and posts ------------------------------------------------------------------------------

bool EndScreen::PlayAgain()
{
    exitting = true;
    fade = true;
    exit_mode = ExitPlayAgain;
    return false;
}

bool EndScreen::MainMenu()
{
    exitting = true;
    fade2 = true;
    exit_mode = ExitMainMenu;
    return false;
}

bool EndScreen::StatsCallback()
{
    exitting = true;
    fade2 = true;
    exit_mode = ExitStatistics;
    return false;
}

bool EndScreen::TwitterCallback()
{
    return s_current != nullptr && s_current->Post(true);
}

bool EndScreen::FacebookCallback()
{
    return s_current != nullptr && s_current->Post(false);
}

// Asks the dashboard services one by one, from index 0, and launches the first that knows the
// screen. The loop has no upper bound of its own: a null service marks the end of the list and
// gives false.
bool EndScreen::OpenOnlineScreen(const char* screen)
{
    Plinth::ServiceManager* services = Plinth::ServiceManager::GetInstance();
    if (services == nullptr)
        return false;
    const Plinth::AsciiString name(screen);
    for (int i = 0;; ++i)
    {
        Plinth::IDashboardService* dashboard = services->GetService<Plinth::IDashboardService>(i);
        if (dashboard == nullptr)
            return false;
        if (dashboard->HasDashboard(name))
        {
            dashboard->Launch(name, Plinth::AsciiString(""));
            return true;
        }
    }
}

bool EndScreen::OpenFeint()
{
    // Leaderboards wait for both networks, while ShowAchievements checks only the cooldown.
    if (s_current == nullptr || s_current->m_cooldown > 0.0f || m_twitwaitingForPost || m_fbwaitingForPost)
        return false;
    s_current->m_cooldown = 50.0f;
    OpenOnlineScreen("LeaderboardScreen");
    return false;
}

bool EndScreen::ShowAchievements()
{
    if (s_current == nullptr || s_current->m_cooldown > 0.0f)
        return false;
    s_current->m_cooldown = 25.0f;
    OpenOnlineScreen("AchievementScreen");
    return false;
}

bool EndScreen::Post(bool twitter)
{
    if (m_cooldown > 0.0f)
        return false;
    // Set before the service is looked up, so a press that finds no service still starts the
    // cooldown.
    m_cooldown = 25.0f;
    Plinth::ServiceManager* services = Plinth::ServiceManager::GetInstance();
    Plinth::ISocialService* social =
        services != nullptr ? services->GetService<Plinth::ISocialService>(twitter ? "Provider_Twitter" : "Provider_Facebook")
                            : nullptr;
    // Without the network's service nothing is posted and nothing is marked in flight: a post that
    // can never finish would keep its spinner turning and the leaderboards button blocked for good.
    if (social == nullptr)
        return false;

    GameContext* game = GameContext::GetInstance();
    int type = 0;
    // Starting below 0 lets type 0 win when there are no kills at all. The strict comparison keeps
    // the lower index on a tie: 4 demons and 4 yetis give demons.
    int most = -1;
    if (game != nullptr)
    {
        const MonsterRunCounters::Lifetime& life = game->runCounters.lifetime;
        const int byType[5] = {life.demonKills, life.mummyKills, life.vampireKills, life.zombieKills, life.yetiKills};
        // The run's kills by type are the lifetime's less what the run started from, which only
        // the total keeps; the lifetime counts pick the type.
        for (int i = 0; i < 5; ++i)
        {
            if (byType[i] > most)
            {
                most = byType[i];
                type = i;
            }
        }
    }
    const std::string message =
        PostMessage(MathHelper::mt.genrand_int32(), m_distance, m_monsterCount, type, IsiPadResolution());
    const Json::Value& settings = GameOnlineSettings();
    const std::string share = GameLinks::ShareLinkUrl(settings);
    if (twitter)
    {
        // The waiting state is set before FeedPost is called, so an answer that came during the
        // call would still find it.
        m_twitwaitingForPost = true;
        m_twitSpinner = 0.0f;
        m_twitFlag = true;
        social->FeedPost(message.c_str(), share.c_str(), c_notUsed, c_notUsed, c_notUsed, c_notUsed,
                         Plinth::ISocialService::PostCallback(&EndScreen::TwitPostCallback));
    }
    else
    {
        m_fbwaitingForPost = true;
        m_fbSpinner = 0.0f;
        m_fbFlag = true;
        const std::string picture = GameLinks::PictureLinkUrl(settings);
        social->FeedPost(c_notUsed, share.c_str(), picture.c_str(), "Grave Runner", message.c_str(), "",
                         Plinth::ISocialService::PostCallback(&EndScreen::FBPostCallback));
    }
    return true;
}

// May run after the screen has been left, since the waiting flags are static and the rest is
// reached through s_current. A successful post leaves the network's flag set, which lets
// CreateButtons show the tick on a return visit. Any other status clears the flag on a live
// screen, so the button is offered again.
void EndScreen::PostDone(bool twitter, Plinth::SocialPostStatus status)
{
    bool& waiting = twitter ? m_twitwaitingForPost : m_fbwaitingForPost;
    // Remembered before the flag is cleared, so that a failure releases the button only if its
    // post was still being waited for.
    const bool wasWaiting = waiting;
    waiting = false;
    EndScreen* screen = s_current;
    Button* button = screen == nullptr ? nullptr : twitter ? screen->m_twitterButton : screen->m_facebookButton;
    if (status == Plinth::SocialPostStatus_Posted)
    {
        if (button != nullptr)
            button->SetPressedTexture(twitter ? m_twitPostedTexture : m_fbPostedTexture);
        return;
    }
    if (screen != nullptr)
        (twitter ? screen->m_twitFlag : screen->m_fbFlag) = false;
    if (wasWaiting && button != nullptr)
        button->SetLatched(false);
}

void EndScreen::FBPostCallback(Plinth::SocialPostStatus status)
{
    PostDone(false, status);
}

void EndScreen::TwitPostCallback(Plinth::SocialPostStatus status)
{
    PostDone(true, status);
}

EndScreen::EndScreen() = default;

EndScreen::~EndScreen() = default;
