/*
 * Draws a sign anchored to the level in two passes: quads queued into the batch, then texts
 * printed by the font. Init fixes the number, the kind of caption and the icon's name, and Update
 * decides whether the sign counts as on screen. Both passes take their anchor from BasePoint,
 * which relies on that flag, so Update has to run before them. The texture is static and shared,
 * and Draw gives up without it. The number's width and the icon's width tie the two passes
 * together, so a change of size in one has to be made in the other.
 */
#include "game/run/actors/marker.h"

#include "engine/core/colour.h"
#include "engine/core/utf8_string.h"
#include "engine/render/display_manager.h"
#include "engine/render/texture.h"
#include "engine/resources/bitmap_font.h"
#include "game/core/batch.h"
#include "game/core/game_context.h"
#include "game/core/game_utilities.h"
#include "game/core/logical_window.h"
#include "game/core/singleton.h"
#include "game/core/sprite_frame_cache.h"
#include "game/economy/game_economy.h"
#include "game/economy/game_services.h"
#include "game/run/actors/player_support.h"
#include "game/run/level.h"

#include <cstdio>

Plinth::SmartPtr<Plinth::Texture2D> Marker::pTexture;

namespace
{
constexpr int c_layer = 0;
// The bitmap font the game's own texts use.
constexpr int c_font = 0;
// The flags of a text centred on its point both ways.
constexpr uint32_t c_centred = 15;

// The level's sign scroll alone: no shake, no recoil.
float SignScroll(const Level& level)
{
    // What the two offset sums share cancels out: sign offsets of -305, full offsets of -405 and a
    // scroll of -400 give -300.
    return level.GetAllSignOffsets().x - level.GetAllOffsets().x + level.GetScrollPosition().x;
}

// Valid only while the text is kept.
Plinth::Utf8StringIterator Iterate(const std::string& text, Plinth::Utf8StringProxy& proxy)
{
    // The proxy is the caller's, so whatever the iterator keeps of it still exists after the
    // return.
    proxy = text.c_str();
    Plinth::Utf8StringIterator iterator;
    iterator.Init(proxy);
    return iterator;
}

std::string Decimal(int32_t value)
{
    // The longest value, -2147483648, takes 11 characters and a terminator, so nothing is ever cut
    // off.
    char text[16];
    std::snprintf(text, sizeof(text), "%i", value);
    return text;
}
} // namespace

Marker::Marker() : Actor(ActorMarker) {}

Marker::~Marker() = default;

void Marker::LoadContent()
{
    pTexture = LoadTexture2D("textures/sign_personalbest.tex");
}

void Marker::UnloadContent()
{
    pTexture.Clear();
}

void Marker::Init(ActorTemplate* actorTemplate)
{
    // Without a template a fresh marker shows 0 under the high score caption.
    if (actorTemplate != nullptr)
    {
        value = actorTemplate->value;
        isBestDistance = actorTemplate->thirdFlag;
    }
    iconName = c_metreIcon;
    if (GameContext* game = GameContext::GetInstance(); game != nullptr && game->GetServices().IsEventRun())
    {
        const std::string icon = GameEventIcon();
        // An event that names no icon keeps the metres set above.
        if (!icon.empty())
            iconName = icon;
    }
}

void Marker::Destroy() {}

void Marker::Update(GameContext& game)
{
    const Level* level = PlayerSupport::LevelOf(game);
    const float sx = position.x + (level != nullptr ? SignScroll(*level) : 0.0f);
    const float h = static_cast<float>(static_cast<int>(g_logicalWindowSize.width / 2.0f));
    // Positions count from the middle of the screen: a logical width of 960 gives h = 480 and a
    // range of -544 to 544, both ends included.
    onScreen = sx >= -h - 64.0f && sx <= h + 64.0f;
    // Only the left side ends the sign; beyond the right edge it is still to come.
    if (sx < -h - 64.0f)
        kill = true;
}

bool Marker::BasePoint(GameContext& game, _Vector2<float>& base) const
{
    // The output is left untouched here, so callers must not use it after false.
    if (!onScreen)
        return false;
    base = position;
    if (const Level* level = PlayerSupport::LevelOf(game))
    {
        const _Vector2<float> offsets = level->GetAllSignOffsets();
        base.x += offsets.x;
        base.y += offsets.y;
    }
    return true;
}

void Marker::Draw(GameContext& game)
{
    _Vector2<float> b;
    Batch* batch = game.GetBatch();
    if (!pTexture || batch == nullptr || !BasePoint(game, b))
        return;
    constexpr auto c_source = Plinth::DisplayManager::BLEND_SRC_ALPHA;
    constexpr auto c_destination = Plinth::DisplayManager::BLEND_INV_SRC_ALPHA;
    batch->Add(c_layer, pTexture, _Vector2<float>(b.x, b.y - 60.0f), Colour::White, 150.0f, 400.0f, 0.0f, 1.0f,
               0.0f, 1.0f, 0.0f, c_source, c_destination);
    // The post's foot, repeated below the sign so that it meets the ground.
    const int halfHeight = static_cast<int>(TextureHeightInUnits(pTexture)) / 2;
    batch->Add(c_layer, pTexture, _Vector2<float>(b.x, b.y - static_cast<float>(halfHeight + 32)), Colour::White,
               128.0f, 64.0f, 0.0f, 1.0f, 0.896f, 1.0f, 0.0f, c_source, c_destination);

    const Plinth::SmartPtr<Kelm::SpriteFrame> icon =
        Singleton<Kelm::SpriteFrameCache>::Create()->spriteFrameByName(iconName);
    // The sign and its foot are already queued and stay without an icon.
    if (!icon || !icon->m_texture)
        return;
    float width = 0.0f;
    if (const Plinth::Font* font = game.GetFont(c_font))
    {
        const std::string number = Decimal(value);
        Plinth::Utf8StringProxy proxy;
        width = font->MeasureString(Iterate(number, proxy));
    }
    // Half the number's width at size 40, the size DrawString prints it in: a measured 2.5 becomes
    // 100, and the icon moves 50 to the right.
    const float x = b.x + static_cast<float>(static_cast<int>(width * 40.0f) / 2);
    batch->Add(c_layer, icon->m_texture, _Vector2<float>(x, b.y + 74.0f), Colour::White,
               (icon->m_rect.x1 - icon->m_rect.x0) * 0.5f, (icon->m_rect.y1 - icon->m_rect.y0) * 0.5f,
               icon->m_uFrom, icon->m_uTo, icon->m_vFrom, icon->m_vTo, 0.0f, c_source, c_destination);
}

std::string Marker::Caption(GameContext& game) const
{
    // The event run has no say here; it changes only the icon.
    return game.GetServices().Translate(isBestDistance ? "My Best" : "New High Score!");
}

void Marker::DrawString(GameContext& game)
{
    _Vector2<float> b;
    Plinth::Font* font = game.GetFont(c_font);
    if (font == nullptr || !BasePoint(game, b))
        return;
    const _Vector2<float> pivot(0.0f, 0.0f);
    const std::string caption = Caption(game);
    Plinth::Utf8StringProxy proxy;
    font->DrawString(Iterate(caption, proxy), _Vector3<float>(b.x, b.y + 108.0f, 0.0f), Colour::Black, 20.0f, pivot,
                     c_centred, 1.0f, nullptr, 0.0f);

    float iconWidth = 0.0f;
    if (const Plinth::SmartPtr<Kelm::SpriteFrame> icon =
            Singleton<Kelm::SpriteFrameCache>::Create()->spriteFrameByName(iconName))
        iconWidth = icon->m_rect.x1 - icon->m_rect.x0;
    const std::string number = Decimal(value);
    // The icon is drawn at half its frame's width, so a quarter of that width is half the drawn
    // icon. With a number 100 wide and a frame 64 wide, the number spans -66 to 34 and the icon 34
    // to 66, which centres the pair on the sign.
    font->DrawString(Iterate(number, proxy), _Vector3<float>(b.x - 0.25f * iconWidth, b.y + 80.0f, 0.0f),
                     Colour::Black, 40.0f, pivot, c_centred, 1.0f, nullptr, 0.0f);
}
