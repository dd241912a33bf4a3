#pragma once

#include "engine/core/smart_ptr.h"
#include "engine/services/service_types.h"
#include "game/core/task_manager.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Plinth
{
class Texture2D;
}
class Button;
class TiXmlDocument;

// Game state 3: the older results screen after a run. It shows the run's distance and kills on a
// scoreboard, the awards the run earned and a line of the hero's about how the run ended, records
// the run in the lifetime statistics, saves, submits the leaderboards, checks the run's
// achievements, paces a full-screen advertisement and may ask once for a rating. The buttons play
// again, go to the main menu or the statistics, post the result and open the online screens.
// Its textures and the hero's lines are loaded once at start-up. Main thread.
class EndScreen : public TaskState
{
public:
    static constexpr const char* c_linesFile = "xml/RufusLines.xml";
    // What a monster line carries where the killing monster's name goes.
    static constexpr const char* c_monsterToken = "%s";
    static constexpr int c_listCount = 5;
    enum List : int
    {
        WallLines = 0,
        FallLines = 1,
        SpikeLines = 2,
        MonsterLines = 3,
        RandomLines = 4,
    };
    enum ExitMode : int
    {
        ExitNone = 0,
        ExitMainMenu = 1,
        ExitPlayAgain = 2,
        ExitStatistics = 3,
    };
    struct MessageData
    {
        char text[128];
    };

    // The hero's lines (read once: a file that does not read logs and leaves the lists empty) and
    // the textures; the game calls them at start-up and at its end, whether or not the state is
    // ever entered.
    static void LoadContent();
    static void UnloadContent();
    static bool LoadXml();
    // The five lists from a document's text; false for text that is not XML, which leaves them
    // empty.
    static bool ParseLinesText(const char* text, size_t length);
    static void ParseLines(const TiXmlDocument& document);

    // Out of line: the textures it holds are only declared here.
    EndScreen();
    ~EndScreen() override;

    void Enter(GameContext& game) override;
    void Update(GameContext& game) override;
    // Part of end_screen_draw.cpp: the phone or the tablet layout.
    void Draw(GameContext& game) override;
    void Exit(GameContext& game) override;
    void DrawNormal(GameContext& game);
    void DrawHiRes(GameContext& game);

    static bool PlayAgain();
    static bool MainMenu();
    static bool StatsCallback();
    static bool TwitterCallback();
    static bool FacebookCallback();
    static bool OpenFeint();
    static bool ShowAchievements();
    static void FBPostCallback(Plinth::SocialPostStatus status);
    static void TwitPostCallback(Plinth::SocialPostStatus status);

    void IncrementDeathCount(GameContext& game);
    void GenerateRandomMessage(GameContext& game);
    // What the advertisement rule did: 0 nothing, 1 asked for one to load, 2 asked to show it.
    int DisplayAdIfAvailable(GameContext& game);
    // Whether the rating dialog was offered.
    bool DisplayRateNowIfAvailable(GameContext& game);

    // The line for the draws of the game's generator (the list's choice, then the line's), the
    // death cause (0 fall, 1 monster, 2 spikes), the wall flag and the killing monster's type.
    static std::string PickLine(uint32_t choice, uint32_t line, int cause, bool wall, int monsterType);
    // The monster line with the monster's plural name in place of its token; no file text ever
    // reaches a format.
    static std::string FillMonsterLine(const char* line, int monsterType);
    // The scoreboard cells of a number: "%05i" or "%06i" of it, cut to that many characters, the
    // leading zeros blank (12), then the unit cell.
    static std::vector<int> ScoreboardCells(int value, int digits, int unitCell);
    // The award pop's scale for a timer counting from 0.25 s down to 0.
    static float AwardPopScale(float timer);
    // Whether a run of that distance unlocks "PIN_NUMBER": its last three digits ascend by one.
    static bool IsPinNumber(int distance);

    // The post message for the run's figures, from a draw of the generator.
    static std::string PostMessage(uint32_t draw, int distance, int kills, int monsterType, bool tablet);

    // Class-wide state.
    static int exit_mode;
    static bool exitting;
    static bool fade;
    static bool fade2;
    static int state_mode;
    static int state_timer;
    static int m_distance;
    static int m_monsterCount;
    static bool m_fbwaitingForPost;
    static bool m_twitwaitingForPost;
    // The type of the monster that killed the hero in the last run (0 to 4).
    static int s_killerType;
    // The default award's texture name of the run; while set, the next Enter is a return visit.
    static std::string s_defaultAwardName;
    // Set on leaving for the statistics, so the visit back is a return visit even when the run
    // earned no default award (whose name alone would not tell it, and the run would be booked
    // twice); cleared when the screen is left for a run or the menu.
    static bool s_toStatistics;
    static std::vector<MessageData> m_messageData[c_listCount];

    static Plinth::SmartPtr<Plinth::Texture2D> pMainMenu1, pMainMenu2, pPlayAgain1, pPlayAgain2;
    static Plinth::SmartPtr<Plinth::Texture2D> pTwitter1, pTwitter2, pFacebook1, pFacebook2;
    static Plinth::SmartPtr<Plinth::Texture2D> m_twitPostedTexture, m_fbPostedTexture;
    static Plinth::SmartPtr<Plinth::Texture2D> pOpenFeint1, pOpenFeint2, pAchiev1, pAchiev2, pStats1, pStats2;
    static Plinth::SmartPtr<Plinth::Texture2D> pScoreboard, pScoreboardSmall, pScoreboardDecimal;
    static Plinth::SmartPtr<Plinth::Texture2D> pResults, pRufus, pBubble, pLoadingTexture, pAwardFrame,
        pAwardFrameLink;

    // Per object.
    float m_twitSpinner = -1.0f;
    float m_fbSpinner = -1.0f;
    bool m_twitFlag = false;
    bool m_fbFlag = false;
    Button* m_twitterButton = nullptr;
    Button* m_facebookButton = nullptr;
    float m_cooldown = 0.0f;
    Plinth::SmartPtr<Plinth::Texture2D> m_background;
    Plinth::SmartPtr<Plinth::Texture2D> m_specialAward;
    Plinth::SmartPtr<Plinth::Texture2D> m_defaultAward;
    float m_specialTimer = 0.0f;
    float m_defaultTimer = 0.0f;
    std::string m_line;
    bool m_triggerHappyChecked = false;
    bool m_runAchievementsChecked = false;
    int m_leaderboardsSent = 0;
    bool m_dialogAnswered = false;

    // The object the static callbacks reach; null outside the state.
    static EndScreen* s_current;

    // The buttons, placed for the layout and added to the game's buttons, with the post state
    // restored on a return visit (public for the drawing's tests).
    void CreateButtons(GameContext& game, bool returnVisit);

private:
    bool Post(bool twitter);
    static void PostDone(bool twitter, Plinth::SocialPostStatus status);
    static bool OpenOnlineScreen(const char* screen);
};
