#pragma once

#include "engine/core/reference_counter.h"
#include "engine/core/smart_ptr.h"

#include <cstdint>
#include <type_traits>

// The game contract keeps the launch image as a renderer texture, and the splash view makes that
// texture, but both live in this library, below the renderer: here the texture's class is only a
// name. A counted reference can still be held through the object's reference-counted base, which
// code that sees the whole class hands over with the pointer. The renderer fills in the loader at
// start-up (Plinth::InstallDisplayManagerHooks); without it no texture is made and the splash
// view only shows the picture.

namespace Plinth
{
class Texture;

// One counted reference to a renderer texture. Where the texture's class is complete it converts
// from and to SmartPtr<Texture> implicitly, so callers there use it as that pointer.
class SplashTextureHolder
{
public:
    SplashTextureHolder() = default;
    // The same object seen as the texture and as its counted base; both null or neither.
    SplashTextureHolder(Texture* texture, ReferenceCounter* counter);

    template <typename T, std::enable_if_t<std::is_convertible_v<T*, Texture*>, int> = 0>
    SplashTextureHolder(const SmartPtr<T>& texture) : SplashTextureHolder(texture.GetPtr(), texture.GetPtr())
    {
    }

    SplashTextureHolder(const SplashTextureHolder& other);
    SplashTextureHolder& operator=(const SplashTextureHolder& other);
    ~SplashTextureHolder();

    // Only instantiated where the texture's class is complete.
    template <typename T, std::enable_if_t<std::is_same_v<T, Texture>, int> = 0>
    operator SmartPtr<T>() const
    {
        return SmartPtr<T>(m_texture);
    }

    Texture* GetPtr() const { return m_texture; }
    ReferenceCounter* GetCounter() const { return m_counter; }
    explicit operator bool() const { return m_texture != nullptr; }
    void Clear();

private:
    Texture* m_texture = nullptr;
    ReferenceCounter* m_counter = nullptr;
};

// Makes a 2D texture over 8-bit RGBA pixels, width * height * 4 bytes, rows top first, one mip
// level. The pixels are copied, so the caller may free them as soon as this returns. An empty
// holder when no texture could be made.
using SplashTextureLoader = SplashTextureHolder (*)(const uint8_t* rgba, uint32_t width, uint32_t height);

// Null removes the loader. Main thread only, before the host runs or between frames.
void SetSplashTextureLoader(SplashTextureLoader loader);
SplashTextureLoader GetSplashTextureLoader();
} // namespace Plinth
