#pragma once

#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"
#include "game/core/game_rect.h"
#include "game/run/actors/actor.h"

#include <cstdint>

class GameContext;
class LevelChunk;
namespace Plinth
{
class Texture2D;
}

// Small props lying on the run's ground that react once when the hero runs through them: a leaf
// kicked up, a sand pile crumbling, a pile of bones scattering, a newspaper flying apart and a
// puddle splashing. None of them hurts or slows the hero. Each stands on a chunk's ground line in
// level coordinates; a prop over the end of a ground run (or, for some, a slope) steps 20 units
// back once, so that it is not left hanging over the edge; it ends itself once it has scrolled
// past the left edge of the screen, if it has not gone already.

// The leaf: one of a group of four scattered by the level, each with its own offset when drawn;
// only the group's first plays the crunch.
class Leaf : public Actor
{
public:
    static constexpr int32_t c_actorType = ActorLeaf;
    enum State : int32_t
    {
        StateLying = 0,
        StateKicked = 1,
    };

    Leaf() : Actor(c_actorType) {}

    static void LoadContent();
    static void UnloadContent();

    void Init(ActorTemplate* actorTemplate) override;
    void Destroy() override { kill = true; }
    void Update(GameContext& game) override;
    void Draw(GameContext& game) override;
    bool CollidingWithPlayer(GameContext& game);
    // A leaf of a group the level scatters: drawn at its own offset from the group's place, only
    // the first one crunching. Nothing for another actor.
    static void SetUpGroupLeaf(Actor* actor, float dx, float dy, bool playsSound);

    // "textures/effect_leaf.tex".
    static Plinth::SmartPtr<Plinth::Texture2D> pTexture;

    // Added when drawing only.
    _Vector2<float> drawOffset;
    GameRect heroBox;
    GameRect propBox;
    int32_t state = StateLying;
    bool playsSound = true;
    bool shifted = false;
};

// The sand pile: crumbles through seven frames, 80 ms apart, in a cloud of dust, then goes.
class Sand : public Actor
{
public:
    static constexpr int32_t c_actorType = ActorSand;
    static constexpr float c_frameTime = 80.0f; // ms per crumble frame
    static constexpr int32_t c_lastFrame = 6;

    Sand() : Actor(c_actorType) {}

    static void LoadContent();
    static void UnloadContent();

    void Init(ActorTemplate* actorTemplate) override;
    void Destroy() override { kill = true; }
    void Update(GameContext& game) override;
    void Draw(GameContext& game) override;
    bool CollidingWithPlayer(GameContext& game);

    // "textures/effect_sand.tex", a strip of 8 frames, and the dust's "textures/white.tex".
    static Plinth::SmartPtr<Plinth::Texture2D> pTexture;
    static Plinth::SmartPtr<Plinth::Texture2D> pTextureDust;

    GameRect heroBox;
    GameRect propBox;
    int32_t frame = 0;
    int32_t hits = 0;
    // Started at a whole frame so the first crumble frame shows as long as every later one.
    float frameTimer = c_frameTime;
    bool crumbling = false;
    bool shifted = false;
};

// The pile of bones: scatters into three bones that bounce along the ground, spinning while they
// fly, faster runs throwing them further; gone once all three have left the screen.
class Bone : public Actor
{
public:
    static constexpr int32_t c_actorType = ActorBone;
    static constexpr int c_pieceCount = 3;
    enum State : int32_t
    {
        StatePile = 0,
        StateScattered = 1,
    };

    struct Piece
    {
        _Vector2<float> position;
        // Units per logic step.
        _Vector2<float> velocity;
    };

    Bone() : Actor(c_actorType) {}

    static void LoadContent();
    static void UnloadContent();

    void Init(ActorTemplate* actorTemplate) override;
    void Destroy() override {}
    void Update(GameContext& game) override;
    void Draw(GameContext& game) override;
    bool CollidingWithPlayer(GameContext& game);
    // Whether the 16 x 16 box about the point (level coordinates) touches the ground; the box is
    // left in collisionRect.
    bool CollidingWithGround(const _Vector2<float>& point, GameContext& game);

    // "textures/effect_bones01.tex" to "..03.tex", and "textures/white.tex" (not drawn).
    static Plinth::SmartPtr<Plinth::Texture2D> pTexture1;
    static Plinth::SmartPtr<Plinth::Texture2D> pTexture2;
    static Plinth::SmartPtr<Plinth::Texture2D> pTexture3;
    static Plinth::SmartPtr<Plinth::Texture2D> pTextureDust;

    GameRect heroBox;
    GameRect propBox;
    int32_t state = StatePile;
    // Bone i + 1 shows texture i + 1.
    Piece pieces[c_pieceCount];
    bool shifted = false;
    float rotation[c_pieceCount] = {};
    // Rotation lost per step while the bone moves.
    float spin[c_pieceCount] = {};

private:
    void Scatter(GameContext& game);
};

// The newspaper: flies apart into tumbling sheets the moment the hero touches it. One in five or
// so is the other paper, a smaller sheet.
class Newspaper : public Actor
{
public:
    static constexpr int32_t c_actorType = ActorNewspaper;

    Newspaper() : Actor(c_actorType) {}

    static void LoadContent();
    static void UnloadContent();

    void Init(ActorTemplate* actorTemplate) override;
    void Destroy() override { kill = true; }
    void Update(GameContext& game) override;
    void Draw(GameContext& game) override;
    bool CollidingWithPlayer(GameContext& game);
    // Gone at the end of this update, in a burst of its own sheets.
    void Activate(GameContext& game);
    // Its box meets the rectangle (screen points) while it has not been set off, so that the
    // hero's slam, which hits what lies in its band through the manager, finds it.
    bool IsColliding(GameContext& game, GameRect* rect) override;

    // "textures/effect_newspaper01.tex" to "..03.tex"; the second is loaded but not used.
    static Plinth::SmartPtr<Plinth::Texture2D> pTexture1;
    static Plinth::SmartPtr<Plinth::Texture2D> pTexture2;
    static Plinth::SmartPtr<Plinth::Texture2D> pTexture3;

    Plinth::SmartPtr<Plinth::Texture2D> texture;
    GameRect heroBox;
    GameRect propBox;
    int32_t activations = 0;
    int32_t frame = 0;
    // 0 the newspaper, 1 the other paper.
    int32_t variant = 0;
    bool shifted = false;
};

// The puddle: one of four still looks until the hero steps in, then one splash through its four
// frames, 100 ms apart; it stays until it scrolls off.
class Puddle : public Actor
{
public:
    static constexpr int32_t c_actorType = ActorPuddle;
    static constexpr float c_frameTime = 100.0f; // ms per splash frame

    Puddle() : Actor(c_actorType) {}

    static void LoadContent();
    static void UnloadContent();

    void Init(ActorTemplate* actorTemplate) override;
    void Destroy() override { kill = true; }
    void Update(GameContext& game) override;
    void Draw(GameContext& game) override;
    bool CollidingWithPlayer(GameContext& game);

    // "textures/effect_puddle.tex", 4 columns by 2 rows, and "textures/effect_puddledrop.tex"
    // (not drawn).
    static Plinth::SmartPtr<Plinth::Texture2D> pTexture;
    static Plinth::SmartPtr<Plinth::Texture2D> pTextureDrop;

    GameRect heroBox;
    GameRect propBox;
    // Not owned: the template's context, kept and not used (the actor's own `chunk` is the one
    // collision tests set).
    LevelChunk* spawnChunk = nullptr;
    // Column of the sheet 0 to 3, and the row: 0 still, 1 splashing.
    int32_t frame = 0;
    int32_t row = 0;
    int32_t splashed = 0;
    float frameTimer = c_frameTime;
    bool animating = false;
    bool shifted = false;
};
