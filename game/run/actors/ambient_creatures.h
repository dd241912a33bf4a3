#pragma once

#include "engine/core/colour.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"
#include "game/run/actors/actor.h"

#include <cstdint>

class GameContext;
namespace Plinth
{
class File;
class Texture2D;
} // namespace Plinth

// The creatures that bring a background to life: bats and birds flapping across the sky, a
// butterfly fluttering along and a yeti climbing up from below the ground line. None of them
// collides or harms the hero; each waits right of the screen until the screen reaches it and ends
// itself once it has scrolled past the left edge.

// A bat's and a bird's shared flight: a wing beat of eight frames and a steady drift, climbing or
// sinking a little. They differ only in texture and in the bat being drawn mirrored.
class FlappingCreature : public Actor
{
public:
    static constexpr float c_frameTime = 50.0f; // ms per wing-beat frame

    // The template is not read.
    void Init(ActorTemplate* actorTemplate) override;
    // They leave only by scrolling off.
    void Destroy() override {}
    void Update(GameContext& game) override;
    void Draw(GameContext& game) override;

    int32_t frame = 0;
    float frameTimer = 0.0f; // ms until the next frame
    // Units per logic step, not scaled by the step's length.
    _Vector2<float> velocity;

protected:
    FlappingCreature(int32_t actorType, bool mirrored) : Actor(actorType), m_mirrored(mirrored) {}
    virtual const Plinth::SmartPtr<Plinth::Texture2D>& Texture() const = 0;

private:
    bool m_mirrored;
};

class Bat : public FlappingCreature
{
public:
    static constexpr int32_t c_actorType = ActorBat;

    Bat() : FlappingCreature(c_actorType, true) {}

    static void LoadContent();
    static void UnloadContent();

    // "textures/effect_backgroundbat.tex": a strip of 8 frames.
    static Plinth::SmartPtr<Plinth::Texture2D> pTexture;

protected:
    const Plinth::SmartPtr<Plinth::Texture2D>& Texture() const override { return pTexture; }
};

class Bird : public FlappingCreature
{
public:
    static constexpr int32_t c_actorType = ActorBird;

    Bird() : FlappingCreature(c_actorType, false) {}

    static void LoadContent();
    static void UnloadContent();

    // "textures/effect_whitebird.tex": a strip of 8 frames.
    static Plinth::SmartPtr<Plinth::Texture2D> pTexture;

protected:
    const Plinth::SmartPtr<Plinth::Texture2D>& Texture() const override { return pTexture; }
};

// A tinted butterfly that flutters along: two headings swing by sines of their own phases, the
// vertical phase changing now and then, and the horizontal motion never turns back.
class Butterfly : public Actor
{
public:
    static constexpr int32_t c_actorType = ActorButterfly;
    static constexpr float c_frameTime = 48.0f; // ms per wing frame

    Butterfly() : Actor(c_actorType) {}

    static void LoadContent();
    static void UnloadContent();

    // The template is not read.
    void Init(ActorTemplate* actorTemplate) override;
    void Destroy() override {}
    void Update(GameContext& game) override;
    void Draw(GameContext& game) override;

    // "textures/effect_butterfly.tex": a strip of 4 frames.
    static Plinth::SmartPtr<Plinth::Texture2D> pTexture;

    int32_t frame = 0;
    float frameTimer = 0.0f; // ms until the next frame
    float speed = 0.0f;      // units per second
    float headingX = 0.0f;   // degrees
    float headingY = 0.0f;
    float wobbleX = 0.0f; // how far each heading swings per step
    float wobbleY = 0.0f;
    float phaseX = 0.0f; // degrees whose sine scales the swing
    float phaseY = 0.0f;
    int32_t steps = 0;
    int32_t changeEvery = 16;
    Colour colour = Colour::White;
};

// A yeti climbing up out of the snow below the ground line until it stands 60 units above its
// chunk's height, where it stops and holds its last frame.
class ClimbingYeti : public Actor
{
public:
    static constexpr int32_t c_actorType = ActorClimbingYeti;
    static constexpr int32_t c_frameCount = 6;
    static constexpr float c_frameTime = 100.0f; // ms per climbing frame
    static constexpr float c_targetAboveChunk = 60.0f;
    static constexpr unsigned c_recordSize = 20;

    ClimbingYeti() : Actor(c_actorType) {}

    static void LoadContent();
    static void UnloadContent();

    // The template's context is the chunk it climbs onto; without one the target stays as it is.
    void Init(ActorTemplate* actorTemplate) override;
    void Destroy() override { kill = true; }
    void Update(GameContext& game) override;
    void Draw(GameContext& game) override;
    // The 20-byte record: climbing, visible, onScreen, frame (a byte each), then climbSpeed,
    // targetY, x and y as little-endian floats. The result of its single write.
    bool SaveState(Plinth::File* file) override;
    // Reads the record back and uses none of it.
    bool LoadState(Plinth::File* file) override;

    // "textures/climbingyeti.tex".
    static Plinth::SmartPtr<Plinth::Texture2D> pTexture;

    uint8_t frame = 0;
    bool climbing = false;
    float targetY = 0.0f;
    float climbSpeed = 0.0f; // units per second
    float frameTimer = 0.0f; // ms since the last frame change
};
