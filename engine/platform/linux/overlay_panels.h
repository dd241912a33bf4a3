#pragma once

// Panels the host shows over the game where a phone would show a native view (the embedded video
// player's web view): drawn over the game's frame and under a dialog, and clicked through the
// host's own input. A touch that goes down on a panel is the panel's until it ends, so the game
// never sees it; a touch that goes down and comes up on the same panel is a click.

#include "engine/platform/linux/host_events.h"

#include <cstdint>

namespace Plinth
{
namespace Linux
{

// A rectangle in view points, origin at the top left.
struct OverlayRect
{
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_width = 0.0f;
    float m_height = 0.0f;

    bool Contains(float x, float y) const
    {
        return x >= m_x && x < m_x + m_width && y >= m_y && y < m_y + m_height;
    }
};

using OverlayClick = void (*)(void* user);
// Whether a region takes a touch going down at the point (view points).
using OverlayAccept = bool (*)(void* user, float x, float y);

// Shows a panel with a play mark, on top of the panels already shown; answers its id (never 0).
// Main thread only, like everything here.
uint32_t ShowOverlayPanel(const OverlayRect& rect, OverlayClick click, void* user);
// A region that is drawn by nobody (a banner made see-through): it takes a touch only where
// `accept` says so, and otherwise lets it through to what lies under it. Removed like a panel.
uint32_t ShowOverlayRegion(const OverlayRect& rect, OverlayAccept accept, OverlayClick click, void* user);
// Moves a panel or region; unknown ids are ignored.
void MoveOverlayPanel(uint32_t id, const OverlayRect& rect);
// The mark a panel draws at its centre: a play mark unless set.
enum class OverlayMark
{
    Play,
    Close,
    None,
};
void SetOverlayPanelMark(uint32_t id, OverlayMark mark);
// A picture the panel draws over its dark ground, as large as fits with its shape kept, centred:
// width x height RGBA pixels with premultiplied alpha, rows top first, copied here. Null pixels or
// a side that is not positive take the picture away. False for an unknown id or a picture refused.
bool SetOverlayPanelPicture(uint32_t id, const uint8_t* rgba, int width, int height);
// A bar along the panel's foot filled to the share (0 to 1, clamped); a negative share takes it away.
void SetOverlayPanelProgress(uint32_t id, float share);
// What a panel draws, as set: its mark, its picture's size (0 x 0 for none) and its bar's share
// (negative for none). False for an unknown id.
struct OverlayPanelLook
{
    OverlayMark m_mark = OverlayMark::Play;
    int m_pictureWidth = 0;
    int m_pictureHeight = 0;
    float m_progress = -1.0f;
};
bool GetOverlayPanelLook(uint32_t id, OverlayPanelLook& look);
// Takes the panel off screen; a touch it owned stays swallowed until it ends. Unknown ids are
// ignored.
void RemoveOverlayPanel(uint32_t id);
bool IsOverlayPanelShown(uint32_t id);
int GetOverlayPanelCount();

// The frame loop's share: true when the touch belongs to a panel (the game must not see it).
// Clicks run after the touch's bookkeeping, so a click may remove or show panels.
bool HandleOverlayTouch(uint64_t touchId, Touch::Phase phase, float x, float y);
// Makes the panels' program in the current context and draws with it once, off every pixel, so that
// neither compiling it nor the driver's first draw lands in the frame a panel first shows; false
// when it cannot be made (each draw then makes its own). Release it before that context goes: with
// the context current it is deleted, otherwise only forgotten.
bool PrepareOverlayPanels();
void ReleaseOverlayPanels(bool contextCurrent);
// Draws the panels into the bound frame buffer of the given pixel size (the view's bounds map onto
// it), leaving the GL state it touches as it found it.
void DrawOverlayPanels(int drawableWidth, int drawableHeight, float viewWidth, float viewHeight);

} // namespace Linux
} // namespace Plinth
