#pragma once

namespace Plinth
{
namespace Lattice
{
class UIScreen;
}
} // namespace Plinth

// A screen shown again while the fade of its last close still runs: the fade's end would take it
// away, shown or not, so it is brought back as it stands (its transition in from where the fade
// had got to). False when the handle's screen is not fading out, and the caller shows it as usual.
bool BringBackFromFade(Plinth::Lattice::UIScreen& handle);
