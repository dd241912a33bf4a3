#include "game/run/actors/static_sprite.h"

#include "engine/core/colour.h"
#include "engine/render/display_manager.h"
#include "game/core/batch.h"
#include "game/core/game_context.h"
#include "game/core/logical_window.h"
#include "game/core/singleton.h"
#include "game/core/sprite_frame_cache.h"
#include "game/run/actors/actor_world.h"
#include "game/run/actors/player_support.h"
#include "game/run/level.h"

#include <algorithm>
#include <cstdio>

namespace
{
using ActorWorld::ScrollOffset;

} // namespace

StaticSprite::StaticSprite() : Actor(ActorStaticSprite) {}

StaticSprite::~StaticSprite() = default;

void StaticSprite::Init(ActorTemplate*) {}

void StaticSprite::Init(const std::string& name, int32_t count)
{
    frameName = name;
    enabled = true;
    alpha = 255.0f;
    scale = 1.0f;
    frameCount = count;
    // A still frame is found now, while its maker loads: the first draw of a sprite that shows only
    // later (the menu portal's red light) would otherwise fill the frame cache in a steady frame.
    // A sheet that comes later drops what was not found, so an early look costs nothing.
    if (frameCount <= 0)
        Singleton<Kelm::SpriteFrameCache>::Create()->spriteFrameByName(frameName);
}

void StaticSprite::Destroy() {}

void StaticSprite::PlaceInWorld(GameContext& game)
{
    layer = c_worldLayer;
    inWorld = true;
    position.x -= ScrollOffset(game);
    alpha = 0.0f;
}

void StaticSprite::Update(GameContext& game)
{
    if (!inWorld)
        return;
    const int halfWidth = static_cast<int>(g_logicalWindowSize.width / 2.0f);
    if (position.x + ScrollOffset(game) < static_cast<float>(-halfWidth - 64))
        kill = true;
    alpha = std::min(255.0f, alpha + 32.0f);
}

std::string StaticSprite::CurrentFrameName() const
{
    if (frameCount <= 0)
        return frameName;
    return frameName + std::to_string(frameIndex);
}

const std::string& StaticSprite::LookupName()
{
    if (frameCount <= 0)
        return frameName;
    // Built in place: once its capacity has grown, a draw allocates nothing.
    char digits[16];
    const int length = std::snprintf(digits, sizeof(digits), "%i", static_cast<int>(frameIndex));
    numberedName.assign(frameName);
    numberedName.append(digits, length > 0 ? static_cast<size_t>(length) : 0);
    return numberedName;
}

void StaticSprite::Draw(GameContext& game)
{
    if (!enabled)
        return;
    if (frameCount > 0)
    {
        ++frameIndex;
        if (frameIndex >= frameCount)
            frameIndex -= frameCount;
        // A cycle shortened since the last draw starts again.
        if (frameIndex < 0 || frameIndex >= frameCount)
            frameIndex = 0;
    }
    const Plinth::SmartPtr<Kelm::SpriteFrame> frame =
        Singleton<Kelm::SpriteFrameCache>::Create()->spriteFrameByName(LookupName());
    Batch* batch = game.GetBatch();
    if (!frame || !frame->m_texture || batch == nullptr)
        return;
    _Vector2<float> at(position.x + frame->m_offset.x, position.y + frame->m_offset.y);
    if (inWorld)
    {
        if (const Level* level = PlayerSupport::LevelOf(game))
        {
            const _Vector2<float> offsets = level->GetAllOffsets();
            at.x += offsets.x;
            at.y += offsets.y;
        }
    }
    const float shown = std::clamp(alpha, 0.0f, 255.0f);
    const Colour colour((static_cast<uint32_t>(shown) << 24) | 0x00FFFFFFu);
    batch->Add(layer, frame->m_texture, at, colour, scale * frame->m_sourceSize.x * 0.5f,
               scale * frame->m_sourceSize.y * 0.5f, frame->m_uFrom, frame->m_uTo, frame->m_vFrom, frame->m_vTo,
               0.0f, Plinth::DisplayManager::BLEND_SRC_ALPHA, Plinth::DisplayManager::BLEND_INV_SRC_ALPHA);
}
