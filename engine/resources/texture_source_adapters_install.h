#pragma once

namespace Plinth
{
// Hands the GL texture the power-of-two pad (TextureCrop) and scale (TextureSourceScaler) sources
// and the pixel converter (TextureConverter) it cannot see from the renderer, and the atlases their
// page-image loaders (file, memory, downscaled) and the page spill to disk. Call once at start-up
// before the first texture or atlas is made.
void InstallTextureSourceAdapters();
} // namespace Plinth
