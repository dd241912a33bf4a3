#pragma once

#include "engine/core/colour.h"
#include "engine/core/smart_ptr.h"

#include <vector>

namespace Plinth
{
class Texture2D;
}

class GameContext;

// Seconds the splash has been on screen; the loading dots count from it.
extern float gtimer;

// The start-up splash: two full-screen title cards shown one after the other over a plain colour,
// with a row of loading dots under the centre. While it runs it is all the game draws, and it draws
// in immediate mode through the 2D sprite system, as the interface is still loading beneath it.
// Main thread.
class SplashScreens
{
public:
    // One title card. A card whose texture failed to load keeps its times, so the sequence's length
    // does not depend on what loaded.
    struct SplashScreen
    {
        SplashScreen() = default;
        // Loads the card's texture by file name; a file that does not load leaves it null, logged.
        explicit SplashScreen(const char* textureName);

        Plinth::SmartPtr<Plinth::Texture2D> texture;
        // What the background blends to while this card is current.
        Colour colour = Colour::Black;
        float blendProgress = 0.0f;
        // Milliseconds.
        float fadeTime = 0.0f;
        float holdTime = 0.0f;
        // Negative while the card waits and fades in, 0 while held, then rising to the fade time.
        float cardTime = 0.0f;
    };

    // The game's two cards, the dots from "textures/dot_shadow.tex".
    SplashScreens();
    // A sequence of the given cards (the last is shown first) over the background colour.
    SplashScreens(Colour background, std::vector<SplashScreen> cards,
                  Plinth::SmartPtr<Plinth::Texture2D> dot);
    ~SplashScreens();
    SplashScreens(const SplashScreens&) = delete;
    SplashScreens& operator=(const SplashScreens&) = delete;

    // One logic step of the game's fixed step; true once the sequence has ended.
    bool Update(GameContext& game);
    // The background (until the first step), the current card and the dots into the 2D system's
    // current group.
    void Draw(GameContext& game);
    // True while the current card is shown whole, between its fade in and its fade out.
    bool IsHolding() const;

    Colour GetBackgroundColour() const { return m_background; }
    const std::vector<SplashScreen>& GetCards() const { return m_cards; }

private:
    std::vector<SplashScreen> m_cards;
    Colour m_background;
    Plinth::SmartPtr<Plinth::Texture2D> m_dot;
    // The background's texture, found once: looked up by name each frame, it allocated every frame.
    Plinth::SmartPtr<Plinth::Texture2D> m_white;
    // Set by the first step, which gives the background to the frame's clear: the background is
    // opaque, so a quad of it over the whole window drew over the clear's pixels the very same
    // bytes, and cost the software rasteriser as much as the card itself on every splash frame.
    bool m_clearPaintsBackground = false;
};

// A texture rectangle in texture space: left and right u, bottom and top v.
struct SplashQuad
{
    float uLeft;
    float vBottom;
    float uRight;
    float vTop;
};

// The rectangle of a texture of the given texel size that fills the logical window while keeping
// the texture's aspect ratio, cropping its sides or its top and bottom.
SplashQuad RecalculateDisplayQuad(int width, int height);
