#pragma once

// Another application taking the screen for a while, as a sign-in through the social network's
// own application does: the frame loop delivers the asked focus changes at its next poll, as the
// host's own resign and become-active events, so the game pauses and resumes as it would.
// Main thread only.

namespace Plinth
{
namespace Linux
{
// Queues a focus change: away (the game resigns) or back (it becomes active again).
void RequestAppSwitch(bool away);
// The oldest waiting change, taken; false when none waits.
bool TakeAppSwitch(bool& away);
// Drops what waits: for tests that start afresh.
void ClearAppSwitches();
} // namespace Linux
} // namespace Plinth
