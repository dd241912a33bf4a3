#pragma once

// The buttons of the rate prompt, the native two-button dialog the play state opens once a
// player deep in the events has won a medal. Accepting opens the store's review page (an online
// setting, the built-in page without one); both remember that the player answered, and which
// way. The button index the dialog passes is not needed. Main thread only.
void AcceptCallback(int button);
void RejectCallback(int button);

namespace RatePrompt
{
bool HasAnswered();
bool WasAccepted();
// Forgets the answer (tests).
void Forget();
} // namespace RatePrompt
