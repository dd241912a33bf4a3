/*
 * Turns the game's touch slots into button presses and draws the result. Each update either looks
 * for a touch over the hit rectangle or follows the one already found, and calls the button's
 * function when that touch is released with its last position inside. The update also keeps a
 * highlight time, from which drawing picks the texture. The manager deletes the buttons it is
 * given, but holds deletion back while its own update loop is running, because a callback may
 * clear it.
 */
#include "game/core/button.h"

#include "engine/core/colour.h"
#include "engine/render/simple2d_system.h"
#include "game/core/game_context.h"
#include "game/core/game_utilities.h"
#include "game/core/logical_window.h"

namespace
{
// Milliseconds a touch keeps the pressed look after it was last over the button.
constexpr float c_highlightMs = 200.0f;

bool Contains(const GameRect& rect, float x, float y)
{
    return rect.PointInside(TruncateToInt(x), TruncateToInt(y));
}
} // namespace

Button::Button() = default;

Button::Button(const Plinth::SmartPtr<Plinth::Texture2D>& normal, const Plinth::SmartPtr<Plinth::Texture2D>& pressed,
               float x, float y, Callback callback, float leftInset, float rightInset, float topInset,
               float bottomInset)
{
    Initialise(normal, pressed, x, y, callback, leftInset, rightInset, topInset, bottomInset);
}

Button::~Button()
{
    m_normal.Clear();
    m_pressedTexture.Clear();
}

// Resets all touch, latch and hidden state, so a used button can be set up afresh. The hit
// rectangle comes last because it is worked out from the texture, position and insets stored here.
void Button::Initialise(const Plinth::SmartPtr<Plinth::Texture2D>& normal,
                        const Plinth::SmartPtr<Plinth::Texture2D>& pressed, float x, float y, Callback callback,
                        float leftInset, float rightInset, float topInset, float bottomInset)
{
    m_trackedTouch = -1;
    m_normal = normal;
    m_pressedTexture = pressed;
    m_x = x;
    m_y = y;
    // UpdateCollisionRect applies the same scale; the two must agree or the touch area no longer
    // matches the picture.
    const float scale = IsiPadResolution() ? 0.5f : 1.0f;
    m_width = normal ? TextureWidthInUnits(normal) * scale : 0.0f;
    m_height = normal ? TextureHeightInUnits(normal) * scale : 0.0f;
    m_pressed = false;
    m_inside = false;
    m_latched = false;
    m_hidden = false;
    m_highlight = 0.0f;
    m_lastTouchX = -1.0f;
    m_lastTouchY = -1.0f;
    m_callback = callback;
    m_leftInset = leftInset;
    m_rightInset = rightInset;
    m_topInset = topInset;
    m_bottomInset = bottomInset;
    UpdateCollisionRect();
}

// Converts from centred coordinates with y up to touch coordinates with y down. In a 480 by 320
// window, a 64 by 32 texture at (100, 50) with scale 1 has its centre at (340, 110) and spans 308
// to 372 across and 94 to 126 down.
void Button::UpdateCollisionRect()
{
    const float scale = IsiPadResolution() ? 0.5f : 1.0f;
    const float textureWidth = m_normal ? TextureWidthInUnits(m_normal) : 0.0f;
    const float textureHeight = m_normal ? TextureHeightInUnits(m_normal) : 0.0f;
    const float halfWidth = textureWidth * scale * 0.5f;
    const float halfHeight = textureHeight * scale * 0.5f;
    const int cx = TruncateToInt(m_x + g_logicalWindowSize.width * 0.5f);
    const int cy = TruncateToInt(g_logicalWindowSize.height * 0.5f - m_y);
    const int top = TruncateToInt(static_cast<float>(cy) - halfHeight);
    const int bottom = TruncateToInt(static_cast<float>(cy) + halfHeight);
    const int left = TruncateToInt(static_cast<float>(cx) - halfWidth);
    const int right = TruncateToInt(static_cast<float>(cx) + halfWidth);
    const float height = static_cast<float>(bottom) - static_cast<float>(top);
    const float width = static_cast<float>(right) - static_cast<float>(left);
    // The order is top, left, bottom, right. All four insets are measured from the top or left
    // edge, so with left 308 and width 64 a right inset of 0.75 puts the right side at 308 + 48 =
    // 356.
    m_rect.Set(TruncateToInt(static_cast<float>(top) + static_cast<float>(TruncateToInt(m_topInset * height))),
               TruncateToInt(static_cast<float>(left) + static_cast<float>(TruncateToInt(m_leftInset * width))),
               TruncateToInt(static_cast<float>(top) + static_cast<float>(TruncateToInt(m_bottomInset * height))),
               TruncateToInt(static_cast<float>(left) + static_cast<float>(TruncateToInt(m_rightInset * width))));
}

void Button::Update(GameContext& game)
{
    // Hiding freezes the button: the followed touch and the highlight keep their values until it
    // is shown again.
    if (m_hidden)
        return;
    m_inside = false;
    if (!m_latched)
    {
        // Any slot that is down counts, so a finger that landed elsewhere and slides onto the
        // button is picked up too.
        if (m_trackedTouch < 0)
        {
            // The last down slot decides whether the button is under a finger; the last slot found
            // inside is the one it follows.
            for (int slot = 0; slot < GameContext::TouchSlotCount; ++slot)
            {
                const Touch& touch = game.m_touches[slot];
                if (!touch.IsDown())
                    continue;
                m_lastTouchX = touch.GetPosition().x;
                m_lastTouchY = touch.GetPosition().y;
                m_inside = Contains(m_rect, m_lastTouchX, m_lastTouchY);
                if (m_inside)
                {
                    m_trackedTouch = slot;
                    m_highlight = c_highlightMs;
                }
            }
        }
        else
        {
            const Touch& touch = game.m_touches[m_trackedTouch];
            if (touch.IsReleased())
            {
                m_trackedTouch = -1;
                // The test uses the position from when the touch was last down. The result is
                // stored in this object after the callback returns, so the button must outlive a
                // callback that clears its manager.
                if (Contains(m_rect, m_lastTouchX, m_lastTouchY) && m_callback != nullptr)
                    m_latched = m_callback();
                m_lastTouchX = -1.0f;
                m_lastTouchY = -1.0f;
            }
            else if (touch.IsDown())
            {
                // A touch that slides off is still followed: it can slide back on, and lifting it
                // outside ends the press without a call.
                m_lastTouchX = touch.GetPosition().x;
                m_lastTouchY = touch.GetPosition().y;
                m_inside = Contains(m_rect, m_lastTouchX, m_lastTouchY);
                if (m_inside)
                    m_highlight = c_highlightMs;
            }
        }
    }
    if (m_inside != m_pressed)
    {
        m_pressed = m_inside;
        if (m_pressed)
            m_highlight = c_highlightMs;
    }
    // The step is in seconds. At 1/60 a second, 200 ms lasts about 12 updates after the touch
    // leaves; the value may end slightly below zero, hence the tests for greater than zero.
    if (m_highlight > 0.0f)
        m_highlight -= game.m_fixedStep * 1000.0f;
}

void Button::Draw(GameContext& game)
{
    if (m_hidden)
        return;
    const Plinth::SmartPtr<Plinth::Texture2D>& texture =
        m_highlight > 0.0f || m_latched ? m_pressedTexture : m_normal;
    // The screen offset moves only the picture; the hit rectangle stays where it was.
    Plinth::Simple2DSystem::GetInstance()->_DrawSprite(
        texture, _Vector2<float>(m_x + game.m_screenOffset.x, m_y + game.m_screenOffset.y),
        _Vector2<float>(m_width, m_height), 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, Colour::White, nullptr, 0, -1, -1, -1, -1);
}

// Reads the touches and the rectangle alone, so the hidden, latched and followed-touch states have
// no influence.
bool Button::InRect(GameContext& game) const
{
    for (const Touch& touch : game.m_touches)
    {
        if (touch.IsDown() && Contains(m_rect, touch.GetPosition().x, touch.GetPosition().y))
            return true;
    }
    return false;
}

ButtonManager::~ButtonManager()
{
    Clear();
}

// Takes ownership, so the button must come from new and be added once only; null is ignored.
void ButtonManager::Add(Button* button)
{
    if (button != nullptr)
        m_buttons.push_back(button);
}

void ButtonManager::Update(GameContext& game)
{
    m_updating = true;
    // By index, and never past a Clear: the list may change under a callback.
    for (size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->Update(game);
    // The walk is over and no button's update is still running, so the buttons set aside by Clear
    // can be deleted.
    m_updating = false;
    for (Button* button : m_cleared)
        delete button;
    m_cleared.clear();
}

void ButtonManager::Draw(GameContext& game)
{
    for (Button* button : m_buttons)
        button->Draw(game);
}

void ButtonManager::Clear()
{
    if (m_updating)
    {
        // Appending keeps buttons from an earlier Clear in the same walk. Emptying m_buttons at
        // once also ends the walk, unless the callback adds new buttons.
        m_cleared.insert(m_cleared.end(), m_buttons.begin(), m_buttons.end());
        m_buttons.clear();
        return;
    }
    for (Button* button : m_buttons)
        delete button;
    m_buttons.clear();
}
