#pragma once

#include "engine/core/ascii_string.h"
#include "engine/render/texture.h"

#include <cstdint>

namespace Plinth
{
namespace Lattice
{
// One texture request of the user interface. Requests that differ only in the letter case of the
// path share one texture; any other difference loads a texture of its own.
struct UITextureLoadParams
{
    // Normalised with the file layer's path normalisation.
    AsciiString path;
    Texture::Pow2RescaleMethod rescaleMethod = Texture::Scale;
    // Handed to the texture load as 1 or 0.
    int32_t loadOption = 0;
    // Leaves the texture repeating; otherwise both axes clamp at the edges.
    int32_t repeat = 0;

    // By rescale method, then load option, then repeat (a flag counts as set only when it is 1,
    // unset before set), then path ignoring case.
    bool operator<(const UITextureLoadParams& other) const;
};
} // namespace Lattice
} // namespace Plinth
