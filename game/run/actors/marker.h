#pragma once

#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"
#include "game/run/actors/actor.h"

#include <cstdint>
#include <string>

class GameContext;
namespace Plinth
{
class Texture2D;
}

// The roadside sign of the player's record: a signpost with a caption ("My Best" for the best
// distance, "New High Score!" for an event's high score), the number and an icon (metres, or the
// daily event's own). The level places it where the record lies and, after its back layer, has it
// print its texts over the sign; it goes once it has scrolled off the left edge.
class Marker : public Actor
{
public:
    static constexpr int32_t c_actorType = ActorMarker;
    static constexpr const char* c_metreIcon = "icon_score_metre.png";

    Marker();
    ~Marker() override;

    static void LoadContent();
    static void UnloadContent();

    // value: the number shown; thirdFlag: the best-distance sign rather than the high score's.
    void Init(ActorTemplate* actorTemplate) override;
    void Destroy() override;
    void Update(GameContext& game) override;
    // The sign, its post and the icon, into batch layer 0.
    void Draw(GameContext& game) override;
    // The caption and the number, in the game's headline font; after layer 0 has been drawn.
    void DrawString(GameContext& game);

    // The caption's text as shown: the translation of its key.
    std::string Caption(GameContext& game) const;

    static Plinth::SmartPtr<Plinth::Texture2D> pTexture;

    int32_t value = 0;
    bool isBestDistance = false;
    std::string iconName = c_metreIcon;

private:
    // The point both drawings start from, or false while the sign is off screen.
    bool BasePoint(GameContext& game, _Vector2<float>& base) const;
};
