#pragma once

namespace Plinth
{
// How a texture is sampled. The display manager translates these to GL and keeps the defaults that
// "use the display default" refers to.
struct TextureSamplerSettings
{
    enum TEXTURE_FILTER_TYPES : int
    {
        TEXTURE_FILTER_NEAREST = 0,
        TEXTURE_FILTER_LINEAR = 1,
        TEXTURE_FILTER_NEAREST_MIP_NEAREST = 2,
        TEXTURE_FILTER_LINEAR_MIP_NEAREST = 3,
        TEXTURE_FILTER_NEAREST_MIP_LINEAR = 4,
        TEXTURE_FILTER_LINEAR_MIP_LINEAR = 5,
        TEXTURE_FILTER_DISPLAY_DEFAULT = 6,
    };

    enum TEXTURE_WRAP_TYPES : int
    {
        TEXTURE_WRAP_REPEAT = 0,
        TEXTURE_WRAP_CLAMP = 1,
    };
};
} // namespace Plinth
