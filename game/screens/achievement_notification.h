#pragma once

#include "engine/core/smart_ptr.h"
#include "game/core/achievement_banner.h"

#include <memory>
#include <string>

class GameContext;
namespace Plinth
{
class FancyBakedString;
class Texture2D;
} // namespace Plinth

// The banner that slides down at the top of the screen for an unlocked achievement: a stretchable
// banner picture, the icon, the name in capitals and the score when it has one. Drawn directly with
// sprites and baked text, not through a screen; while it shows it pushes the in-game HUD down
// through "InGame" "HUD" "ToastOffset". It steps by 1/60 s per update whatever the frame's time:
// sliding in for 0.2 s, shown until 2.9 s, sliding out until 3.1 s. Main thread.
class AchievementNotification : public AchievementBanner
{
public:
    static constexpr size_t c_titleLimit = 127;
    static constexpr size_t c_scoreLimit = 15;

    // The game, for its sound and its window; set once loaded. The banner picture is the
    // achievements' own, read from their manager as it draws: a copy held in a static would be
    // released at the program's exit, after the display it was made for.
    static GameContext* s_game;

    AchievementNotification(const std::string& title, int score, const Plinth::SmartPtr<Plinth::Texture2D>& icon);
    ~AchievementNotification() override;
    AchievementNotification(const AchievementNotification&) = delete;
    AchievementNotification& operator=(const AchievementNotification&) = delete;

    bool Update(GameContext& game) override;
    void Draw(GameContext& game) override;
    void Release();

    const std::string& GetTitle() const { return m_title; }
    const std::string& GetScoreText() const { return m_scoreText; }
    float GetX() const { return m_x; }
    float GetY() const { return m_y; }
    float GetTime() const { return m_time; }
    float GetExtraWidth() const { return m_extraWidth; }
    bool HasScoreText() const { return !m_scoreText.empty(); }

    // The widening of the banner's middle for a title of that baked half-width: none up to the
    // reference half-width, then the excess, capped where the banner would leave the screen.
    static float ExtraWidthFor(int halfWidth, bool withScore, bool tablet);
    // The title as shown: a to z in capitals, other bytes as they are, cut to the limit at a whole
    // character (never inside a UTF-8 sequence).
    static std::string TitleFor(const std::string& name);

private:
    void DrawTexts(void* argument);
    // The frame's draw list calls back through a free function with the toast as its argument: a
    // member delegate is too large for the delegate's own storage, so each frame would allocate it.
    static void DrawTextsOf(void* toast);
    // The hidden position's y, and the shown one's.
    float HiddenY() const;

    std::string m_title;
    std::string m_scoreText;
    int m_score = 0;
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_extraWidth = 0.0f;
    float m_time = 0.0f;
    bool m_tablet = false;
    Plinth::SmartPtr<Plinth::Texture2D> m_icon;
    std::unique_ptr<Plinth::FancyBakedString> m_titleText;
    std::unique_ptr<Plinth::FancyBakedString> m_scoreBaked;
};
