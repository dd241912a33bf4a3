// The legacy end screen's drawing: the results board with the scoreboard digits, the hero and his
// line, the awards popping in, the buttons and the post spinners, in the phone or the tablet layout.

#include "game/screens/legacy/end_screen.h"

#include "engine/render/simple2d_system.h"
#include "engine/render/texture.h"
#include "engine/resources/bitmap_font.h"
#include "game/core/button.h"
#include "game/core/game_context.h"
#include "game/core/game_utilities.h"
#include "game/core/logical_window.h"

#include <algorithm>
#include <cstdint>

namespace
{
constexpr int c_font = 0;
// A digit strip is sixteen equal cells side by side, so a cell number divided by 16 gives its left
// u. ScoreboardCells hands out 0 to 9 for digits and 12 for a blanked leading zero; the two units
// below close the distance and the kills.
constexpr int c_cells = 16;
constexpr int c_distanceUnitCell = 10;
constexpr int c_killsCell = 13;

using Texture = Plinth::SmartPtr<Plinth::Texture2D>;

// Positions are sprite centres measured from the middle of the window, which is why the background
// sits at 0, 0. An absent texture is skipped, so one missing image leaves the rest of the board
// standing. Passing u0 greater than u1 mirrors the picture.
void Sprite(const Texture& texture, float x, float y, float width, float height, float u0 = 0.0f, float u1 = 1.0f,
            float v0 = 0.0f, float v1 = 1.0f, float rotation = 0.0f)
{
    if (!texture)
        return;
    Plinth::Simple2DSystem::GetInstance()->_DrawSprite(texture, _Vector2<float>(x, y), _Vector2<float>(width, height),
                                                       rotation, u0, u1, v0, v1, Colour::White, nullptr, 0, -1, -1,
                                                       -1, -1);
}

float Width(const Texture& texture)
{
    return TextureWidthInUnits(texture);
}

float Height(const Texture& texture)
{
    return TextureHeightInUnits(texture);
}

void Text(GameContext& game, const char* text, float x, float y, float size, float boxWidth, uint32_t flags)
{
    Plinth::Font* font = game.GetFont(c_font);
    if (font == nullptr || text == nullptr)
        return;
    Plinth::Utf8StringProxy proxy(text);
    Plinth::Utf8StringIterator iterator;
    iterator.Init(proxy);
    font->DrawString(iterator, _Vector3<float>(x, y, 0.0f), Colour::White, size, _Vector2<float>(boxWidth, 0.0f), flags,
                     1.0f, nullptr, 0.0f);
}

// x is the centre of the first cell, and step is independent of width: the phone's distance digits
// are 32 wide but 30 apart, so neighbours overlap by 2. Cell 10 reads u from 0.625 to 0.6875.
void Digits(const Texture& strip, const std::vector<int>& cells, float x, float step, float y, float width,
            float height)
{
    for (size_t i = 0; i < cells.size(); ++i)
    {
        const float u = static_cast<float>(cells[i]) / static_cast<float>(c_cells);
        Sprite(strip, x + step * static_cast<float>(i), y, width, height, u, u + 1.0f / static_cast<float>(c_cells));
    }
}

// A negative time means no post is under way, and nothing is drawn. The size comes from the
// button's texture rather than the spinner's own, so pass the button that the spinner belongs to.
void Spinner(const Texture& spinner, const Texture& button, float time, float x, float y, bool tablet)
{
    if (time < 0.0f || !spinner)
        return;
    const float width = Width(button) * (tablet ? 0.25f : 0.5f);
    const float height = Height(button) * (tablet ? 0.5f : 1.0f);
    // Dropping the fraction makes the wheel jump by 45 degrees instead of gliding: 3.0 and 3.9
    // both give 225. The angle turns negative after 8 without harm, since 9 gives -45, the same as
    // 315.
    const float rotation = 360.0f - 45.0f * static_cast<float>(static_cast<int>(time));
    Sprite(spinner, x, y, width, height, 0.0f, 1.0f, 0.0f, 1.0f, rotation);
}
} // namespace

// The caller sets g_logicalWindowSize and opens the sprite frame first, and ends the frame
// afterwards, as the golden test does.
void EndScreen::Draw(GameContext& game)
{
    if (IsiPadResolution())
        DrawHiRes(game);
    else
        DrawNormal(game);
}

void EndScreen::DrawNormal(GameContext& game)
{
    const float w = g_logicalWindowSize.width;
    const float h = g_logicalWindowSize.height;
    // Reads from the texture's u, v origin, 512 units to the full side: a 480 by 320 window takes
    // u up to 0.9375 and v up to 0.625. Beyond 512 wide, u stops at 1 and the picture stretches.
    Sprite(m_background, 0.0f, 0.0f, w, h, 0.0f, std::min(1.0f, w / 512.0f), 0.0f, h / 512.0f);
    Sprite(pResults, -75.0f, 0.0f, 305.0f, 305.0f);
    Sprite(pRufus, 64.0f - w / 2.0f, -80.0f, Width(pRufus), Height(pRufus));
    Sprite(pBubble, -38.0f, -80.0f, Width(pBubble), Height(pBubble));
    if (ButtonManager* buttons = game.GetButtonManager())
        buttons->Draw(game);
    Text(game, m_line.c_str(), -98.0f, -75.0f, 20.0f, 150.0f, 15u);
    Text(game, "YOU RAN:", -118.0f, 126.0f, 32.0f, 0.0f, 2u);
    Text(game, "YOU KILLED:", 227.0f, 139.0f, 20.0f, 0.0f, 2u);
    if (pScoreboard)
    {
        Digits(pScoreboard, ScoreboardCells(m_distance, 5, c_distanceUnitCell), -104.0f, 30.0f, 110.0f, 32.0f, 64.0f);
        // Six digits and the unit make seven cells, placed from the right edge: the first centre
        // is 118 in a 480-wide window and 162 in a 568-wide one.
        Digits(pScoreboardSmall, ScoreboardCells(m_monsterCount, 6, c_killsCell), w / 2.0f - 122.0f, 17.0f, 103.0f,
               16.0f, 32.0f);
    }
    Spinner(pLoadingTexture, pTwitter1, m_twitSpinner, 47.0f, 6.0f, false);
    Spinner(pLoadingTexture, pFacebook1, m_fbSpinner, 11.0f, 6.0f, false);
    // A single award sits at -70; two make room for each other, at -134 and -6.
    const float d = m_specialAward && m_defaultAward ? 64.0f : 0.0f;
    if (m_specialAward)
    {
        const float s = AwardPopScale(m_specialTimer);
        Sprite(m_specialAward, -70.0f - d, 48.0f, s * Width(m_specialAward), s * Height(m_specialAward));
    }
    if (m_defaultAward)
    {
        const float s = AwardPopScale(m_defaultTimer);
        Sprite(m_defaultAward, -70.0f + d, 48.0f, s * Width(m_defaultAward), s * Height(m_defaultAward));
    }
}

void EndScreen::DrawHiRes(GameContext& game)
{
    const float w = g_logicalWindowSize.width;
    const float h = g_logicalWindowSize.height;
    // Unlike the phone layout, this takes a window around the texture's centre. At 1024 by 768 the
    // logical size is about 427 by 320, which gives u from 0.083 to 0.917 and v from 0.1875 to
    // 0.8125.
    Sprite(m_background, 0.0f, 0.0f, w, h, std::max(0.0f, 0.5f - w / 1024.0f), std::min(1.0f, 0.5f + w / 1024.0f),
           0.5f - h / 1024.0f, 0.5f + h / 1024.0f);
    Sprite(pAwardFrameLink, -100.0f, 170.0f, Width(pAwardFrameLink) / 2.0f, Height(pAwardFrameLink) / 2.0f);
    Sprite(pAwardFrameLink, 60.0f, 170.0f, Width(pAwardFrameLink) / 2.0f, Height(pAwardFrameLink) / 2.0f);
    if (pResults)
    {
        const float texels = static_cast<float>(pResults->GetWidth());
        // Only the first 345 texels across are used, half the board at two texels to a unit. The
        // second sprite swaps u to mirror them, and the halves meet exactly at x = -20, so width
        // and both centres must change together.
        const float u = texels > 0.0f ? std::min(1.0f, 345.0f / texels) : 1.0f;
        Sprite(pResults, -106.25f, 83.0f, 172.5f, 128.0f, 0.0f, u);
        Sprite(pResults, 66.25f, 83.0f, 172.5f, 128.0f, u, 0.0f);
    }
    Sprite(pRufus, 64.0f - w / 2.0f, -64.0f, Width(pRufus) / 2.0f, Height(pRufus) / 2.0f);
    Sprite(pBubble, -19.0f, -(h / 2.0f - 100.0f), Width(pBubble) / 2.0f, Height(pBubble) / 2.0f);
    if (ButtonManager* buttons = game.GetButtonManager())
        buttons->Draw(game);
    Text(game, m_line.c_str(), -110.0f, -(h / 2.0f - 100.0f), 24.0f, 216.0f, 15u);
    Text(game, "YOU RAN:", -36.0f, 121.0f, 32.0f, 0.0f, 2u);
    Text(game, "YOU KILLED:", -36.0f, 65.0f, 24.0f, 0.0f, 2u);
    if (pScoreboard)
    {
        Digits(pScoreboard, ScoreboardCells(m_distance, 5, c_distanceUnitCell), -20.0f, 30.0f, 105.0f, 32.0f, 64.0f);
        Digits(pScoreboardSmall, ScoreboardCells(m_monsterCount, 6, c_killsCell), -23.0f, 25.0f, 55.0f, 24.0f, 48.0f);
    }
    Spinner(pLoadingTexture, pTwitter1, m_twitSpinner, w / 2.0f - 47.0f, 137.0f, true);
    Spinner(pLoadingTexture, pFacebook1, m_fbSpinner, w / 2.0f - 29.0f, 137.0f, true);
    if (pAwardFrame)
    {
        const float fw = Width(pAwardFrame) / 2.0f;
        const float fh = Height(pAwardFrame) / 2.0f;
        const float x = w / 2.0f - 38.0f;
        // The frame is cut into quarter, half and quarter slices around 57. The end slices overlap
        // the middle one by fh / 8 - 5, which is 11 units for an fh of 128, so no seam shows while
        // fh is above 40.
        Sprite(pAwardFrame, x, 57.0f + fh / 4.0f + 10.0f, fw, fh / 4.0f, 0.0f, 1.0f, 0.0f, 0.25f);
        Sprite(pAwardFrame, x, 57.0f - fh / 4.0f - 10.0f, fw, fh / 4.0f, 0.0f, 1.0f, 0.75f, 1.0f);
        Sprite(pAwardFrame, x, 57.0f, fw, fh / 2.0f + 10.0f, 0.0f, 1.0f, 0.25f, 0.75f);
    }
    // The awards share the frame's centre, x and 57, and with two of them they part to 41 and 73.
    const float d = m_specialAward && m_defaultAward ? 16.0f : 0.0f;
    if (m_specialAward)
    {
        const float s = AwardPopScale(m_specialTimer);
        Sprite(m_specialAward, w / 2.0f - 38.0f, 57.0f - d, s * Width(m_specialAward) / 2.0f,
               s * Height(m_specialAward) / 2.0f);
    }
    if (m_defaultAward)
    {
        const float s = AwardPopScale(m_defaultTimer);
        Sprite(m_defaultAward, w / 2.0f - 38.0f, 57.0f + d, s * Width(m_defaultAward) / 2.0f,
               s * Height(m_defaultAward) / 2.0f);
    }
}
