#include "game/screens/legacy/splash_screens.h"

#include "engine/image/texture_loader.h"
#include "engine/platform/platform_log.h"
#include "engine/render/display_manager.h"
#include "engine/render/simple2d_system.h"
#include "engine/render/texture.h"
#include "game/core/game_context.h"
#include "game/core/game_utilities.h"
#include "game/core/logical_window.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

float gtimer = 0.0f;

namespace
{
// The cards' texel sizes choose how they are shown (above this, they fill the window): card A is
// 1024 texels square, card B 2048.
constexpr unsigned c_halfSizeLimit = 1024;
const char c_cardA[] = "textures/splash_card_a.tex";
const char c_cardB[] = "textures/splash_card_b.tex";

void SetClearColourBlack()
{
    if (Plinth::DisplayManager* display = Plinth::DisplayManager::GetInstance())
        display->SetClearColour(Colour::Black);
}

// The driver's warm-up runs in a hold's frames. A frame that the warm-up made overrun (more than two
// steps long) counts the time it took, up to a quarter of a second, so the card shows for its time
// and not for its time and the warm-up's: the splash then hides the warm-up rather than waiting
// for it. On a fixed frame clock no frame overruns, so the splash lasts the same frames on every
// machine.
float HoldStep(float fixedStep, float measured)
{
    if (measured > 2.0f * fixedStep)
        return std::min(measured, 0.25f);
    return fixedStep;
}

SplashScreens::SplashScreen Card(const char* name, Colour colour, float fade, float hold, float time)
{
    SplashScreens::SplashScreen card(name);
    card.colour = colour;
    card.fadeTime = fade;
    card.holdTime = hold;
    card.cardTime = time;
    return card;
}
} // namespace

SplashScreens::SplashScreen::SplashScreen(const char* textureName)
{
    Plinth::SmartPtr<Plinth::TextureSource> source(
        Plinth::TextureLoader::CreateLoader(textureName, nullptr).GetPtr());
    if (source)
        texture = Plinth::Texture2D::Load(source, 1, Plinth::Texture::Scale, true);
    if (!texture)
    {
        Plinth::PlatformLog(
            (std::string("Splash: the card ") + textureName + " does not load; it is skipped").c_str());
        return;
    }
    // The half-size rule shows the card's edge texels beyond it: they must stretch, not repeat.
    texture->m_wrapS = 1;
    texture->m_wrapT = 1;
    texture->m_samplerChanged = true;
}

SplashScreens::SplashScreens() : m_background(0xFF20212Bu)
{
    m_cards.push_back(Card(c_cardA, Colour(0xFF5C5243u), 250.0f, 1000.0f, -250.0f));
    m_cards.push_back(Card(c_cardB, Colour(0xFF20212Bu), 250.0f, 1000.0f, 0.0f));
    m_dot = LoadTexture2D("textures/dot_shadow.tex");
    m_white = LoadTexture2D("textures/white.tex");
}

SplashScreens::SplashScreens(Colour background, std::vector<SplashScreen> cards,
                             Plinth::SmartPtr<Plinth::Texture2D> dot)
    : m_cards(std::move(cards)), m_background(background), m_dot(std::move(dot)),
      m_white(LoadTexture2D("textures/white.tex"))
{
}

SplashScreens::~SplashScreens()
{
    m_dot.Clear();
    m_white.Clear();
    m_cards.clear();
}

bool SplashScreens::IsHolding() const
{
    if (m_cards.empty())
        return false;
    const SplashScreen& card = m_cards.back();
    return card.cardTime >= 0.0f && card.holdTime > 0.0f &&
           (m_background.PlatformColour() == card.colour.PlatformColour() || card.blendProgress >= 1.0f);
}

bool SplashScreens::Update(GameContext& game)
{
    const float dt = game.m_fixedStep;
    if (m_cards.empty())
    {
        m_clearPaintsBackground = false;
        SetClearColourBlack();
        return true;
    }
    SplashScreen& card = m_cards.back();
    if (m_background.PlatformColour() != card.colour.PlatformColour() && card.blendProgress < 1.0f)
    {
        card.blendProgress = std::min(card.blendProgress + dt * 4.0f, 1.0f);
        // Blended from the colour reached so far, so it lands on the card's colour exactly at 1.
        m_background = Colour::Lerp(m_background, card.colour, 1.0f - card.blendProgress);
    }
    else if (card.cardTime < 0.0f)
    {
        card.cardTime += dt * 1000.0f;
    }
    else if (card.holdTime > 0.0f)
    {
        card.cardTime = 0.0f;
        card.holdTime -= HoldStep(dt, game.m_loadingStep) * 1000.0f;
    }
    else
    {
        card.cardTime += dt * 1000.0f;
        if (card.cardTime >= card.fadeTime)
        {
            m_cards.pop_back();
            if (m_cards.empty())
            {
                m_clearPaintsBackground = false;
                SetClearColourBlack();
                return true;
            }
        }
    }
    // An opaque background is the frame's clear from now on, and the full-window quad goes.
    Plinth::DisplayManager* display = Plinth::DisplayManager::GetInstance();
    m_clearPaintsBackground = display != nullptr && (m_background.PlatformColour() >> 24) == 0xFFu;
    if (m_clearPaintsBackground)
        display->SetClearColour(m_background);
    gtimer += dt;
    return false;
}

void SplashScreens::Draw(GameContext&)
{
    Plinth::Simple2DSystem* sprites = Plinth::Simple2DSystem::GetInstance();
    const float w = g_logicalWindowSize.width;
    const float h = g_logicalWindowSize.height;
    // Until the first step the clear is not the background's colour, and the loading frame draws
    // the interface beneath the splash: the background is a quad over the whole window then.
    if (m_white && !m_clearPaintsBackground)
        sprites->_DrawSprite(m_white, _Vector2<float>(0.0f, 0.0f), _Vector2<float>(w, h), 0.0f, 0.0f, 1.0f,
                             0.0f, 1.0f, m_background, nullptr, 0, -1, -1, -1, -1);
    if (m_cards.empty() || !m_cards.back().texture)
        return;

    const SplashScreen& card = m_cards.back();
    const float fraction = card.fadeTime != 0.0f ? std::fabs(card.cardTime / card.fadeTime) : 0.0f;
    const int alpha = std::clamp(static_cast<int>((1.0f - fraction) * 255.0f), 0, 255);
    const Colour tint((static_cast<uint32_t>(alpha) << 24) | 0x00FFFFFFu);

    const unsigned width = card.texture->GetWidth();
    const unsigned height = card.texture->GetHeight();
    SplashQuad quad;
    if (width > c_halfSizeLimit || height > c_halfSizeLimit)
        quad = RecalculateDisplayQuad(static_cast<int>(width), static_cast<int>(height));
    else
        quad = {0.5f - w / static_cast<float>(width), 0.5f - h / static_cast<float>(height),
                0.5f + w / static_cast<float>(width), 0.5f + h / static_cast<float>(height)};
    // The sprite system's vTop is the texture's first row, as the full-texture quads pass 0 there.
    sprites->_DrawSprite(card.texture, _Vector2<float>(0.0f, 0.0f), _Vector2<float>(w, h), 0.0f, quad.uLeft,
                         quad.uRight, quad.vBottom, quad.vTop, tint, nullptr, 0, -1, -1, -1, -1);

    if (!m_dot)
        return;
    const int dots = static_cast<int>(gtimer * 4.0f) % 4;
    for (int i = 0; i < dots; ++i)
        sprites->_DrawSprite(m_dot, _Vector2<float>(-12.0f + 12.0f * static_cast<float>(i), -100.0f),
                             _Vector2<float>(12.0f, 12.0f), 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, tint, nullptr, 0,
                             -1, -1, -1, -1);
}

SplashQuad RecalculateDisplayQuad(int width, int height)
{
    if (width <= 0 || height <= 0 || g_logicalWindowSize.height <= 0.0f)
        return {0.0f, 0.0f, 1.0f, 1.0f};
    const float r = (g_logicalWindowSize.width / g_logicalWindowSize.height) *
                    (static_cast<float>(height) / static_cast<float>(width));
    if (r < 1.0f)
        return {(1.0f - r) / 2.0f, 0.0f, 1.0f - (1.0f - r) / 2.0f, 1.0f};
    const float crop = (1.0f - 1.0f / r) / 2.0f;
    return {0.0f, crop, 1.0f, 1.0f - crop};
}
