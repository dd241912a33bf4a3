#include "game/screens/achievement_notification.h"

#include "engine/core/ascii_string.h"
#include "engine/core/colour.h"
#include "engine/core/vector.h"
#include "engine/render/simple2d_system.h"
#include "engine/render/texture.h"
#include "engine/resources/fancy_baked_string.h"
#include "engine/resources/font_interface.h"
#include "game/core/game_context.h"
#include "game/core/game_sound.h"
#include "game/economy/achievement_manager.h"
#include "game/core/game_utilities.h"
#include "game/core/logical_window.h"
#include "game/screens/screen_data.h"

#include <algorithm>
#include <cstdio>

using namespace Plinth;

GameContext* AchievementNotification::s_game = nullptr;

namespace
{
constexpr float c_step = 1.0f / 60.0f;
constexpr float c_shownAt = 0.2f;
constexpr float c_outAt = 2.9f;
constexpr float c_doneAt = 3.1f;
constexpr const char* c_font = "fontstruetype/absenderNumerals.ttf";

// Phone and tablet numbers: the tablet's are half the phone's, unless given.
float Pick(bool tablet, float phone, float pad)
{
    return tablet ? pad : phone;
}

std::unique_ptr<FancyBakedString> Bake(const char* text, float size)
{
    FontInterface* fonts = FontInterface::GetInstance();
    if (fonts == nullptr || !fonts->IsInitialized())
        return nullptr;
    FontCacheObjectTTF* face = fonts->LoadFontCacheObject(AsciiString(c_font));
    if (face == nullptr)
        return nullptr;
    FancyBakedStringDefinition definition;
    definition.m_pointSize = size;
    definition.m_colour = Colour::White;
    definition.m_strokeSize = 3.0f;
    definition.m_strokeColour = Colour::Black;
    // No shadow.
    definition.m_shadowStyle = 2;
    return std::make_unique<FancyBakedString>(face, text, definition, 0, Delegate1<void, GlyphQuad&>());
}

ScreenData& Hud()
{
    static ScreenData s_hud("InGame", "HUD");
    return s_hud;
}
} // namespace

std::string AchievementNotification::TitleFor(const std::string& name)
{
    size_t length = std::min(name.size(), c_titleLimit);
    // A cut inside a multi-byte character moves back to where that character starts.
    if (length < name.size())
    {
        while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0u) == 0x80u)
            --length;
    }
    std::string title = name.substr(0, length);
    for (char& c : title)
    {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return title;
}

float AchievementNotification::ExtraWidthFor(int halfWidth, bool withScore, bool tablet)
{
    const float reference = withScore ? Pick(tablet, 120.0f, 60.0f) : Pick(tablet, 182.0f, 91.0f);
    const float w = static_cast<float>(halfWidth);
    if (w <= reference)
        return 0.0f;
    return std::min(w, Pick(tablet, 315.0f, 157.5f)) - reference;
}

AchievementNotification::AchievementNotification(const std::string& title, int score,
                                                 const SmartPtr<Texture2D>& icon)
    : m_score(score), m_tablet(IsiPadResolution()), m_icon(icon)
{
    m_title = TitleFor(title);
    if (score >= 0)
    {
        char text[c_scoreLimit + 1];
        std::snprintf(text, sizeof text, "%i", score);
        m_scoreText = text;
    }
    m_x = Pick(m_tablet, -95.0f, -47.0f);
    m_y = HiddenY();
    if (s_game != nullptr)
    {
        if (GameSound* sound = s_game->GetGameSound())
            sound->PlayEffect(54, -1);
    }
    m_titleText = Bake(m_title.c_str(), 20.0f);
    if (!m_scoreText.empty())
        m_scoreBaked = Bake(m_scoreText.c_str(), 32.0f);
    if (s_game != nullptr && m_titleText != nullptr && m_titleText->GetBody() != nullptr)
    {
        const PlinthRectangleT<int>& bounds = m_titleText->GetBody()->GetBounds();
        m_extraWidth = ExtraWidthFor((bounds.right - bounds.left) / 2, !m_scoreText.empty(), m_tablet);
    }
}

AchievementNotification::~AchievementNotification()
{
    Release();
}

void AchievementNotification::Release()
{
    m_icon.Clear();
    m_titleText.reset();
    m_scoreBaked.reset();
}

float AchievementNotification::HiddenY() const
{
    return -g_logicalWindowSize.height / 2.0f - Pick(m_tablet, 24.0f, 12.0f);
}

bool AchievementNotification::Update(GameContext&)
{
    m_time += c_step;
    float e = 1.0f;
    bool sliding = true;
    if (m_time > c_outAt)
    {
        if (m_time > c_doneAt)
        {
            m_time = c_doneAt;
            return true;
        }
        e = (m_time - c_outAt) / -0.2f + 1.0f;
    }
    else if (m_time > c_shownAt)
    {
        sliding = false;
        m_x = Pick(m_tablet, -95.0f, -47.0f);
        m_y = -g_logicalWindowSize.height / 2.0f + Pick(m_tablet, 13.0f, 6.0f);
    }
    else
    {
        e = m_time / 0.2f;
    }
    if (sliding)
    {
        m_x = Pick(m_tablet, -95.0f, -47.0f);
        m_y = HiddenY() + e * e * Pick(m_tablet, 37.0f, 18.0f);
    }
    // The HUD makes room below the banner: the interface's y grows downwards, so the way down is
    // the positive distance the toast has come from its hidden place.
    char text[32];
    std::snprintf(text, sizeof text, "0, %i, 0", static_cast<int>(m_y - HiddenY()));
    Hud().SetText("ToastOffset", text);
    return false;
}

namespace
{
// The toast's places are measured downwards from the window's middle, as its slide is told; the
// run's camera, which its 2D pass draws through, has y growing upwards, so each place is mirrored
// there: the toast comes down from the top edge instead of rising from the bottom one.
float Drawn(float y)
{
    return -y;
}
} // namespace

void AchievementNotification::Draw(GameContext&)
{
    Simple2DSystem* sprites = Simple2DSystem::GetInstance();
    if (sprites == nullptr || !sprites->IsInFrame())
        return;
    const bool scored = !m_scoreText.empty();
    const float vTop = scored ? 0.5f : 0.0f;
    const float vBottom = scored ? 1.0f : 0.49f;
    const Plinth::SmartPtr<Plinth::Texture2D>& banner = AchievementManager::GetInstance()->GetBannerTexture();
    // The banner is drawn over the run through its picture's transparency: its plate fills only the
    // top of its rows. The icon, the toast's own texture, stays in the opaque pass: drawn blended, its
    // last reference outlived the toast and went in a later frame of the run, whose release of a
    // texture makes heap records for its listeners.
    if (banner)
    {
        const float w = Pick(m_tablet, 46.0f, 23.0f) + m_extraWidth;
        const float y = m_y + Pick(m_tablet, 17.0f, 8.0f);
        const float h = Pick(m_tablet, 64.0f, 32.0f);
        const float leftWidth = Pick(m_tablet, 98.0f, 49.0f);
        const float rightWidth = Pick(m_tablet, 112.0f, 56.0f);
        auto piece = [&](float x, float width, float u0, float u1) {
            sprites->_DrawSprite(banner, _Vector2<float>(x, Drawn(y)), _Vector2<float>(width, h), 0.0f, u0, u1, vTop,
                                 vBottom, Colour::White, nullptr, Simple2DSystem::ALPHA_AUTOMATIC, -1, -1, -1, -1);
        };
        piece(-(Pick(m_tablet, 49.0f, 24.5f) + w / 2.0f), leftWidth, 0.0f, 0.3828125f);
        piece(0.0f, w, 0.3828125f, 0.5625f);
        piece(w / 2.0f + Pick(m_tablet, 56.0f, 28.0f), rightWidth, 0.5625f, 1.0f);
    }
    if (m_icon)
    {
        const float size = Pick(m_tablet, 34.0f, 17.0f);
        sprites->_DrawSprite(m_icon, _Vector2<float>(m_x - m_extraWidth / 2.0f, Drawn(m_y + Pick(m_tablet, 4.0f, 2.0f))),
                             _Vector2<float>(size, size), 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, Colour::White, nullptr, -1,
                             -1, -1, -1, -1);
    }
    // The texts draw over the banner's sprites, in the frame's order.
    if (m_titleText != nullptr || m_scoreBaked != nullptr)
        sprites->_DrawCallback(Delegate<void(void*)>(&AchievementNotification::DrawTextsOf), this);
}

void AchievementNotification::DrawTextsOf(void* toast)
{
    static_cast<AchievementNotification*>(toast)->DrawTexts(nullptr);
}

void AchievementNotification::DrawTexts(void*)
{
    const ALIGNMENT_TYPE centre = static_cast<ALIGNMENT_TYPE>(15);
    if (!m_scoreText.empty())
    {
        const float scale = Pick(m_tablet, 0.5f, 0.25f);
        if (m_titleText != nullptr)
            m_titleText->Draw(_Vector3<float>(0.0f, Drawn(m_y + Pick(m_tablet, 4.0f, 2.0f)), 0.0f),
                              _Vector2<float>(scale, scale), 0.0f, centre, nullptr);
        if (m_scoreBaked != nullptr)
            m_scoreBaked->Draw(_Vector3<float>(m_x + Pick(m_tablet, 177.0f, 88.5f) + m_extraWidth / 2.0f,
                                               Drawn(m_y + Pick(m_tablet, 5.0f, 2.0f)), 0.0f),
                               _Vector2<float>(scale, scale), 0.0f, centre, nullptr);
    }
    else if (m_titleText != nullptr)
    {
        m_titleText->Draw(_Vector3<float>(Pick(m_tablet, 28.0f, 14.0f), Drawn(m_y + Pick(m_tablet, 4.0f, 2.0f)), 0.0f),
                          _Vector2<float>(0.5f, 0.5f), 0.0f, centre, nullptr);
    }
}
