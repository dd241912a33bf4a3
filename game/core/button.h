#pragma once

#include "engine/core/smart_ptr.h"
#include "engine/render/texture.h"
#include "game/core/game_rect.h"

#include <cstdint>
#include <vector>

class GameContext;

// An on-screen button outside the user interface: two textures, a hit rectangle in touch
// coordinates and a function called when a touch it follows is lifted over it. The function's
// answer latches the button: once it says true the button shows pressed and ignores touches for
// good.
class Button
{
public:
    using Callback = bool (*)();

    Button();
    // The position is in game coordinates, centred on the screen with y up. The insets are
    // fractions of the drawn rectangle (0, 1, 0, 1 is all of it) that bound the hit rectangle.
    Button(const Plinth::SmartPtr<Plinth::Texture2D>& normal, const Plinth::SmartPtr<Plinth::Texture2D>& pressed,
           float x, float y, Callback callback, float leftInset, float rightInset, float topInset,
           float bottomInset);
    ~Button();
    Button(const Button&) = delete;
    Button& operator=(const Button&) = delete;

    void Initialise(const Plinth::SmartPtr<Plinth::Texture2D>& normal,
                    const Plinth::SmartPtr<Plinth::Texture2D>& pressed, float x, float y, Callback callback,
                    float leftInset, float rightInset, float topInset, float bottomInset);
    void UpdateCollisionRect();
    void Update(GameContext& game);
    void Draw(GameContext& game);
    // Whether any touch slot is down over the button.
    bool InRect(GameContext& game) const;

    const GameRect& GetRect() const { return m_rect; }
    bool IsPressed() const { return m_pressed; }
    bool IsLatched() const { return m_latched; }
    float GetHighlight() const { return m_highlight; }
    int32_t GetTrackedTouch() const { return m_trackedTouch; }
    void SetHidden(bool hidden) { m_hidden = hidden; }
    // The legacy end screen's post buttons: a finished post shows its tick as the pressed look of
    // the held button, and a failed one lets the button go so that the player can try again.
    void SetPressedTexture(const Plinth::SmartPtr<Plinth::Texture2D>& pressed) { m_pressedTexture = pressed; }
    void SetLatched(bool latched) { m_latched = latched; }
    const Plinth::SmartPtr<Plinth::Texture2D>& GetNormalTexture() const { return m_normal; }
    const Plinth::SmartPtr<Plinth::Texture2D>& GetPressedTexture() const { return m_pressedTexture; }

private:
    Callback m_callback = nullptr;
    Plinth::SmartPtr<Plinth::Texture2D> m_normal;
    Plinth::SmartPtr<Plinth::Texture2D> m_pressedTexture;
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_width = 0.0f;
    float m_height = 0.0f;
    GameRect m_rect;
    bool m_pressed = false;
    bool m_inside = false;
    bool m_latched = false;
    bool m_hidden = false;
    // Milliseconds of pressed look left.
    float m_highlight = 0.0f;
    float m_lastTouchX = -1.0f;
    float m_lastTouchY = -1.0f;
    float m_leftInset = 0.0f;
    float m_rightInset = 1.0f;
    float m_topInset = 0.0f;
    float m_bottomInset = 1.0f;
    int32_t m_trackedTouch = -1;
};

// The buttons of one screen, updated and drawn together in the order they were added. Owns them.
class ButtonManager
{
public:
    ButtonManager() = default;
    ~ButtonManager();
    ButtonManager(const ButtonManager&) = delete;
    ButtonManager& operator=(const ButtonManager&) = delete;

    void Add(Button* button);
    // A callback may clear the manager from inside its button's update (the pause menu's buttons
    // do); the buttons are then deleted once the walk over them is over.
    void Update(GameContext& game);
    void Draw(GameContext& game);
    void Clear();

    size_t GetCount() const { return m_buttons.size(); }

private:
    std::vector<Button*> m_buttons;
    std::vector<Button*> m_cleared;
    bool m_updating = false;
};
