#pragma once

// For the tests of this folder only: a GL texture of given RGBA texels with nearest sampling and
// clamped edges, which counts how it is bound and released.

#include "engine/render/texture.h"

#include <GLES2/gl2.h>

#include <array>
#include <cstdint>
#include <vector>

namespace Plinth
{
namespace Testing
{
class CountingTexture : public Texture2D
{
public:
    CountingTexture(int width, int height, const std::vector<std::array<uint8_t, 4>>& texels,
                    uint32_t hasAlpha)
        : Internal::ProfiledResourceInternal(TextureResourceName), Texture2D(1)
    {
        static uint32_t s_nextId = 0x5D000000u;
        m_id = ++s_nextId;
        m_hasAlpha = hasAlpha;
        m_dataInfo.m_width = static_cast<uint16_t>(width);
        m_dataInfo.m_height = static_cast<uint16_t>(height);
        glGenTextures(1, &m_name);
        glBindTexture(GL_TEXTURE_2D, m_name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
        AutoInstanceDecrementDelayedAdd();
    }
    ~CountingTexture() override
    {
        if (g_CurrentlySetOpenGLTexture == this)
            g_CurrentlySetOpenGLTexture = nullptr;
        glDeleteTextures(1, &m_name);
    }
    void Set() override
    {
        ++m_sets;
        glBindTexture(GL_TEXTURE_2D, m_name);
        g_CurrentlySetOpenGLTexture = this;
    }
    void UnSet(bool restore) override
    {
        ++m_unsets;
        m_lastRestore = restore;
        g_CurrentlySetOpenGLTexture = nullptr;
    }
    // Distinct per texture, so each keeps its own record in the process-wide UV-list cache.
    uint32_t GetHash() const override { return m_id; }
    uint32_t GetHandle() override { return m_name; }

    GLuint m_name = 0;
    uint32_t m_id = 0;
    int m_sets = 0;
    int m_unsets = 0;
    bool m_lastRestore = false;
};
} // namespace Testing
} // namespace Plinth
