#pragma once

// The engine's main loop, split so the platform can call the halves from its separate update and
// draw callbacks. Main thread only; neither half allocates.
namespace Plinth
{
namespace Main
{
// Steps the clock, the bundles and the game. False when nothing was updated: the game no longer
// runs, or the previous update half has not been rendered yet.
bool PlinthFrameStepUpdate();
// Draws and presents the frame the last update half prepared; without one it does nothing.
void PlinthFrameStepRender();
// True from an update half until the render half that matches it.
bool IsInsideStep();
// Draws one frame between the display manager's begin and end of frame.
void PlinthRender(float dt);

extern bool s_insidePrePostStep;
} // namespace Main
} // namespace Plinth
