#pragma once

#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"
#include "engine/render/quad_custom_vertex.h"
#include "game/run/actors/attack_base.h"

#include <cstdint>

class GameContext;
class Monster;
class Player;
namespace Plinth
{
class File;
class Texture2D;
} // namespace Plinth

// The beam weapon's stream: a wavy band of energy from the hero's gun to a point on the ground
// ahead or to a captured monster. It holds one primary target in the air, sweeps further monsters
// that touch the stream onto it as secondaries and drags them along it, damages them all slowly,
// burns the ground and leaves scorch marks. The hero creates one when it starts firing and sets its
// firing countdown at every shot; the countdown runs down with the draws, and an idle beam lets go
// of its targets. A beam the hero no longer holds as its attack ends itself once idle.
//
// Every beam is on one list from construction to destruction, which the level's drawing walks; a
// monster that goes away is taken off every beam.
class Beam : public AttackBase
{
public:
    static constexpr int32_t c_actorType = 27;
    static constexpr int c_maxSecondaries = 8;
    static constexpr int c_maxSegments = 32;
    static constexpr int c_vertexCount = 2 * (c_maxSegments + 1);
    static constexpr int c_drawLayer = 7;
    // Firing countdowns the hero sets at every shot.
    static constexpr int32_t c_shotCountdown = 4;
    static constexpr int32_t c_demoShotCountdown = 100;
    // Effects of the game's table the stream plays when it goes off.
    static constexpr int c_effectOff = 129;
    static constexpr int c_effectSpecialOff = 130;

    struct Secondary
    {
        Monster* monster = nullptr;
        // How far along the stream it has been dragged, 16 units a point.
        float progress = 0.0f;
    };

    Beam();
    ~Beam() override;

    static void LoadContent();
    static void UnloadContent();
    // The streams of every firing beam, straight to the 2D system after the level's batch.
    static void DrawAll(GameContext& game);
    // The flames where the streams burn the ground, into the game's batch.
    static void DrawAllFlames(GameContext& game);
    // A monster that goes away is dropped by every beam that holds it.
    static void ForgetMonster(Monster* monster);
    // The live beams, in creation order.
    static int GetBeamCount();
    static Beam* GetBeam(int index);

    // The hero does not call it: a beam starts from its construction.
    void Init(ActorTemplate* actorTemplate) override;
    // Takes the beam off the list of beams.
    void Destroy() override;
    void Update(GameContext& game) override;
    void Draw(GameContext& game) override;
    // The beam has no run-state record.
    bool SaveState(Plinth::File*) override { return false; }

    bool IsShotShowing() override { return true; }
    bool CanKill() override { return true; }
    // The beam deals its damage in its own update.
    void UpdateWeaponDamage(GameContext&) override {}

    // Makes a monster the primary target; null promotes the furthest-dragged secondary, if any.
    void SetTarget(Monster* monster);
    // The monster when it is one of the secondaries, else null.
    Monster* GetTarget(Monster* monster) const;
    void RemoveFromBeam(Monster* monster);
    // A scorch mark sprite where the stream ends, lying in the level.
    void AddScorchMark(GameContext& game, float yOffset);
    void DrawFlames(GameContext& game);

    static Plinth::SmartPtr<Plinth::Texture2D> pBeam;
    static Plinth::SmartPtr<Plinth::Texture2D> pSparks;
    static Plinth::SmartPtr<Plinth::Texture2D> pStart;

    _Vector2<float> start;
    _Vector2<float> end;
    Monster* primary = nullptr;
    int32_t secondaryCount = 0;
    Secondary secondaries[c_maxSecondaries];
    QUADCUSTOMVERTEX beamVertices[c_vertexCount] = {};
    QUADCUSTOMVERTEX sparkVertices[c_vertexCount] = {};
    float stripPhase = 0.0f;
    int32_t pointCount = 0;
    float waveLength = 100.0f;
    float waveAmplitude = 40.0f;
    float wavePhase = 0.0f;
    float waveSpeed = 0.0f;
    int32_t firingCountdown = 0;
    int32_t flickerCounter = 0;
    bool onFloor = false;
    int32_t flameFrame = 1;
    float lastScorchX = 0.0f;
    float captureBlend = 0.0f;
    float length = 200.0f;
    float flareAngle = 0.0f;
    _Vector2<float> targetPoint;
    int32_t damageTick = 0;

private:
    // Off the list of beams; safe to repeat.
    void Unlink();
    // Lets go of every monster at once, as the beam goes.
    void Unhook();
    void ReleaseSecondaries();
    void RemoveSecondaryAt(int slot);
    // The hero of this beam: the game's current player.
    static Player* Hero();
    void FindFloor(GameContext& game, float scroll);
    void FollowPrimary(GameContext& game, float scroll);
    void BuildPoints(GameContext& game);
    void BuildStrips();
    void Capture(float scroll);
    void Drag(GameContext& game, float scroll);

    // The stream's points, `pointCount` + 1 of them.
    _Vector2<float> m_points[c_maxSegments + 1];
    Beam* m_previous = nullptr;
    Beam* m_next = nullptr;
    bool m_linked = false;

    // The list of every beam: its first and last.
    static Beam* sBeams;
    static Beam* s_lastBeam;
};
