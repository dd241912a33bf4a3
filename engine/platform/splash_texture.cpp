#include "engine/platform/splash_texture.h"

#include "engine/core/type_info.h"

PLINTH_SOURCE_FILE_TYPE_IDS()

namespace Plinth
{
namespace
{
// Constant-initialised, so a loader asked for during another file's static initialisation is
// simply absent.
constinit SplashTextureLoader g_loader = nullptr;
} // namespace

SplashTextureHolder::SplashTextureHolder(Texture* texture, ReferenceCounter* counter)
    : m_texture(counter != nullptr ? texture : nullptr), m_counter(texture != nullptr ? counter : nullptr)
{
    if (m_counter != nullptr)
        m_counter->AddRef();
}

SplashTextureHolder::SplashTextureHolder(const SplashTextureHolder& other)
    : SplashTextureHolder(other.m_texture, other.m_counter)
{
}

// The new texture gains its reference before the old one loses its own, so assigning a holder to
// itself never destroys the texture on the way.
SplashTextureHolder& SplashTextureHolder::operator=(const SplashTextureHolder& other)
{
    ReferenceCounter* previous = m_counter;
    if (other.m_counter != nullptr)
        other.m_counter->AddRef();
    m_texture = other.m_texture;
    m_counter = other.m_counter;
    if (previous != nullptr)
        previous->Release();
    return *this;
}

SplashTextureHolder::~SplashTextureHolder()
{
    Clear();
}

void SplashTextureHolder::Clear()
{
    ReferenceCounter* previous = m_counter;
    m_texture = nullptr;
    m_counter = nullptr;
    if (previous != nullptr)
        previous->Release();
}

void SetSplashTextureLoader(SplashTextureLoader loader)
{
    g_loader = loader;
}

SplashTextureLoader GetSplashTextureLoader()
{
    return g_loader;
}
} // namespace Plinth
