#pragma once

namespace Plinth
{
// Hands the GL texture the power-of-two pad (TextureCrop) and scale (TextureSourceScaler) sources
// and the pixel converter (TextureConverter) it cannot see from the renderer. Call once at start-up
// before the first texture is made.
void InstallTextureSourceAdapters();
} // namespace Plinth
