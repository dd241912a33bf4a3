#pragma once

#include "engine/core/smart_ptr.h"
#include "engine/render/texture.h"

#include <cstdint>

namespace Plinth
{
class TextureAtlasRec;

// How a user-interface component hands a texture to the vertex batches: either a plain texture, a
// texture's place in an atlas, or (type 1) a texture the component produces on demand.
class GameTextureContainer
{
public:
    enum Type : int32_t
    {
        // The texture below, or the atlas page of the atlas record when there is one.
        TYPE_TEXTURE = 0,
        // Whatever the virtual GetTexture produces.
        TYPE_PRODUCED = 1,
    };

    GameTextureContainer() = default;
    virtual ~GameTextureContainer() = default;

    // The batches key their draw calls on this, so a container must answer the same texture for as
    // long as geometry it was given stays in a layer.
    virtual SmartPtr<Texture> GetTexture() const { return m_texture; }

    // Picks the blend mode when an add asks for the container's default: 0 opaque, 1 alpha blended,
    // 2 additive, 3 premultiplied alpha, 4 and above opaque.
    uint32_t m_blendKind = 1;
    int32_t m_type = TYPE_TEXTURE;
    // Not owned; the atlas keeps its records for as long as the image is packed.
    TextureAtlasRec* m_atlasRec = nullptr;
    SmartPtr<Texture> m_texture;
};
} // namespace Plinth
