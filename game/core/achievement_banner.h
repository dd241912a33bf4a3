#pragma once

class GameContext;

// An unlock's banner as the achievements step and draw it: the screens make each one (the toast of
// the run screens derives from this), the achievements own it from then on, step the front one of
// their queue every frame and delete it once it has finished. Main thread.
class AchievementBanner
{
public:
    virtual ~AchievementBanner() = default;

    // One frame of the banner; true once it has finished.
    virtual bool Update(GameContext& game) = 0;
    virtual void Draw(GameContext& game) = 0;
};
