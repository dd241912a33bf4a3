#pragma once

#include "game/run/actors/actor.h"

#include <cstdint>
#include <string>

class GameContext;

// One named frame of a loaded sprite sheet, or a cycle of numbered frames, as an actor of its own:
// the props of the main menu's lab, each placed by the interface anchor it is bound to, and the
// scorch marks a beam leaves, which lie in the level, scroll with it, fade in and go once they
// have scrolled off the left edge.
class StaticSprite : public Actor
{
public:
    static constexpr int32_t c_actorType = ActorStaticSprite;
    static constexpr int32_t c_frontLayer = 6;
    static constexpr int32_t c_worldLayer = 2;

    StaticSprite();
    ~StaticSprite() override;

    // Creators call the named Init instead.
    void Init(ActorTemplate* actorTemplate) override;
    // The frame name, or the stem of the numbered names when frameCount is above 0 (the frames are
    // then stem0 to stem<frameCount - 1>).
    void Init(const std::string& name, int32_t frameCount);
    void Destroy() override;
    void Update(GameContext& game) override;
    void Draw(GameContext& game) override;

    void SetEnabled(bool on) { enabled = on; }
    void SetAlpha(float value) { alpha = value; }
    void BringToFront() { layer = c_frontLayer; }
    // Turns the screen position into a level position: from now on the sprite scrolls with the
    // level, fading in over eight updates.
    void PlaceInWorld(GameContext& game);

    // The name of the frame shown now: the cycle advances at the start of each draw.
    std::string CurrentFrameName() const;

    std::string frameName;
    int32_t layer = 0;
    bool enabled = true;
    float alpha = 255.0f;
    float scale = 1.0f;
    bool inWorld = false;
    int32_t frameCount = 0;
    int32_t frameIndex = 0;

private:
    // The name the frame cache is asked for.
    const std::string& LookupName();
    std::string numberedName;
};
