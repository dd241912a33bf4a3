/*
 * Reduces the GL and engine state behind a draw to a DrawStateKey and compares the keys of later
 * draws with those seen during warm-up. NoteDraw drives it: after a cheap check of the flags it
 * calls Current, which hashes the texture and vertex layout and packs blend, depth and target into
 * one integer. SetWarming decides whether a key joins the warmed set or is tested against it. Much
 * of the key is read from live GL state, so the program, texture and vertex arrays must already be
 * set when a draw is noted.
 */
#include "engine/render/draw_state_record.h"

#include "engine/platform/platform_log.h"
#include "engine/render/display_manager.h"
#include "engine/render/shader_manager.h"
#include "engine/render/texture.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace Plinth
{
namespace
{
// How GL samples the texture of that name, read back from GL: code above the texture objects sets
// filters on the name directly (an atlas page without mip levels samples linearly whatever its
// object says), and the driver builds its sampling code from what GL holds.
void _SamplerParameters(uint32_t name, bool bound, GLint parameters[4])
{
    // GL ES 2 reads texture parameters through the current binding, not by name. An unbound
    // texture is therefore bound for the query and the earlier one put back, so the caller's next
    // draw still samples what it had bound.
    GLint previous = 0;
    if (!bound)
    {
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glBindTexture(GL_TEXTURE_2D, name);
    }
    const GLenum names[4] = {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T};
    for (int i = 0; i < 4; ++i)
        glGetTexParameteriv(GL_TEXTURE_2D, names[i], &parameters[i]);
    if (!bound)
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
}

// Packs pixel format, two flags and four sampler parameters into bytes and hashes them. Pass bound
// as true only if the texture is the one GL has bound now, or another texture's parameters are
// read.
uint32_t _TextureKey(Texture* texture, bool bound)
{
    if (texture == nullptr)
        return 0;
    // The driver's sampling code depends on the texel format and how it is filtered and wrapped,
    // not on the picture: textures alike in these share one variant.
    unsigned char bytes[sizeof(TextureInfo::PixelFormat) + 2 + 4 * sizeof(GLint)] = {};
    std::memcpy(bytes, &texture->m_dataInfo.m_pixelFormat, sizeof(TextureInfo::PixelFormat));
    unsigned char* extra = bytes + sizeof(TextureInfo::PixelFormat);
    // Mip levels count only when they exist and are not turned off: five levels with m_noMipLevels
    // set gives 0, the same as a single level.
    extra[0] = static_cast<unsigned char>(texture->m_dataInfo.m_mipmaps > 1 && !texture->m_noMipLevels);
    extra[1] = static_cast<unsigned char>(texture->m_hasAlpha);
    GLint parameters[4] = {};
    // A texture without a GL name yet keeps four zero parameters, so its key can change once it
    // has one.
    const uint32_t name = texture->GetHandle();
    if (name != 0)
        _SamplerParameters(name, bound, parameters);
    // Copied rather than assigned through a GLint pointer, because this offset need not be aligned
    // for one.
    std::memcpy(extra + 2, parameters, sizeof parameters);
    uint32_t hash = 2166136261u;
    for (unsigned char byte : bytes)
        hash = (hash ^ byte) * 16777619u;
    // 0 stands for no texture.
    return hash == 0 ? 1 : hash;
}
} // namespace

uint32_t DrawStateRecord::TextureKey(Texture* texture)
{
    return _TextureKey(texture, false);
}

namespace
{
uint32_t _VertexLayoutKey(const GLES2Program& program)
{
    struct Array
    {
        GLint size = 0;
        GLint stride = 0;
        GLint buffer = 0;
        uintptr_t pointer = 0;
    };
    // One slot per standard input, absent or disabled ones left at zero, so the hash also tells
    // which inputs are fed.
    Array arrays[GLES2Program::IN_BONEINDEXS + 1];
    // Becomes the lowest pointer among the enabled arrays. With none enabled it keeps this value,
    // which is then never used.
    uintptr_t first = UINTPTR_MAX;
    for (unsigned input = 0; input <= GLES2Program::IN_BONEINDEXS; ++input)
    {
        const int32_t location = program.GetStandardLocation(static_cast<GLES2Program::StandardInput>(input));
        if (location < 0)
            continue;
        GLint enabled = 0;
        glGetVertexAttribiv(static_cast<GLuint>(location), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        if (enabled == 0)
            continue;
        Array& array = arrays[input];
        glGetVertexAttribiv(static_cast<GLuint>(location), GL_VERTEX_ATTRIB_ARRAY_SIZE, &array.size);
        glGetVertexAttribiv(static_cast<GLuint>(location), GL_VERTEX_ATTRIB_ARRAY_STRIDE, &array.stride);
        glGetVertexAttribiv(static_cast<GLuint>(location), GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &array.buffer);
        void* pointer = nullptr;
        glGetVertexAttribPointerv(static_cast<GLuint>(location), GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
        array.pointer = reinterpret_cast<uintptr_t>(pointer);
        first = std::min(first, array.pointer);
    }
    uint32_t hash = 2166136261u;
    for (const Array& array : arrays)
    {
        // Hashing offsets instead of addresses gives the same layout the same key wherever its
        // vertices lie: pointers 0x1000 and 0x100C become 0 and 12. Of the buffer, only its
        // presence counts.
        const uint32_t words[] = {static_cast<uint32_t>(array.size), static_cast<uint32_t>(array.stride),
                                  array.buffer != 0 ? 1u : 0u,
                                  array.size != 0 ? static_cast<uint32_t>(array.pointer - first) : 0u};
        for (uint32_t word : words)
            hash = (hash ^ word) * 16777619u;
    }
    return hash;
}
} // namespace

DrawStateRecord& DrawStateRecord::Get()
{
    static DrawStateRecord s_record;
    return s_record;
}

DrawStateKey DrawStateRecord::Current() const
{
    DrawStateKey key;
    const GLES2Program* program = GLES2ShaderManager::GetInstance()->GetBoundProgram();
    key.m_program = program != nullptr ? GLES2ShaderManager::GetInstance()->GetBoundIndex() : -1;
    // A program that samples no texture is built alike whatever texture is left bound.
    if (program != nullptr && program->GetStandardLocation(GLES2Program::U_DIFFUSETEXTURE) >= 0)
        key.m_texture = _TextureKey(g_CurrentlySetOpenGLTexture, true);
    if (const DisplayManager* display = DisplayManager::GetInstance())
    {
        // Bit 0 is blend, bit 1 depth test, bits 8 to 39 four blend factors, 40 to 43 the depth
        // function, 44 depth write, 48 render target. Describe unpacks the same positions, so
        // change both together. Blending with factors 5, 6, 0 and 0 gives 0x60501.
        uint64_t state = 0;
        if (display->GetAlphaBlend())
        {
            state |= 1u;
            state |= static_cast<uint64_t>(display->GetSrcBlend() & 0xFF) << 8;
            state |= static_cast<uint64_t>(display->GetDestBlend() & 0xFF) << 16;
            state |= static_cast<uint64_t>(display->GetSrcBlendAlpha() & 0xFF) << 24;
            state |= static_cast<uint64_t>(display->GetDestBlendAlpha() & 0xFF) << 32;
        }
        // Function and write flag are added only while the test is on, as the factors are for
        // blending, so leftover settings don't split equal states into several keys.
        if (display->GetDepthBuffer())
        {
            state |= 2u;
            state |= static_cast<uint64_t>(display->GetDepthFunc() & 0xF) << 40;
            state |= static_cast<uint64_t>(display->GetDepthBufferWrite() ? 1 : 0) << 44;
        }
        key.m_state = state;
    }
    // Nested targets count as one: a depth of 2 sets the same bit as 1.
    key.m_state |= static_cast<uint64_t>(m_targetDepth > 0 ? 1 : 0) << 48;
    if (program != nullptr)
        key.m_vertices = _VertexLayoutKey(*program);
    return key;
}

void DrawStateRecord::SetWarming(bool warming)
{
    // Must run before m_warming is overwritten, since it looks for the change from on to off. An
    // inner DrawStateWarming restores true and so logs nothing.
    if (m_enabled && m_warming && !warming)
    {
        char text[80];
        std::snprintf(text, sizeof text, "The loading warm-up drew %zu draw states", m_warmed.size());
        PlatformLog(text);
    }
    m_warming = warming;
    // Stays set after warming ends, until Clear. Turning warming off without ever having had it on
    // does not arm the record.
    m_armed = m_armed || warming;
}

void DrawStateRecord::NoteDraw()
{
    // Returning before Current spares the draw its GL queries.
    if (!m_enabled || (!m_warming && !m_armed))
        return;
    const DrawStateKey key = Current();
    if (m_warming)
    {
        m_warmed.insert(key);
        return;
    }
    if (m_warmed.count(key) != 0 || m_missedSet.count(key) != 0)
        return;
    // The set answers the lookup above; the vector keeps the order in which the states were first
    // drawn.
    m_missedSet.insert(key);
    m_missed.push_back(key);
    PlatformLog(("Drew a state the loading warm-up missed: " + Describe(key)).c_str());
}

// Leaves m_enabled as it was. Resetting m_armed stops later draws from being reported as missed
// against an empty warmed set.
void DrawStateRecord::Clear()
{
    m_warming = false;
    m_armed = false;
    m_targetDepth = 0;
    m_warmed.clear();
    m_missedSet.clear();
    m_missed.clear();
}

std::string DrawStateRecord::Describe(const DrawStateKey& key)
{
    char text[240];
    const unsigned blend = static_cast<unsigned>(key.m_state & 1u);
    const unsigned depth = static_cast<unsigned>((key.m_state >> 1) & 1u);
    std::snprintf(text, sizeof text,
                  "program %d, vertices %08x, texture %08x, blend %u (%u %u %u %u), depth %u (func %u, write %u), "
                  "target %u",
                  key.m_program, key.m_vertices, key.m_texture, blend, static_cast<unsigned>((key.m_state >> 8) & 0xFF),
                  static_cast<unsigned>((key.m_state >> 16) & 0xFF), static_cast<unsigned>((key.m_state >> 24) & 0xFF),
                  static_cast<unsigned>((key.m_state >> 32) & 0xFF), depth,
                  static_cast<unsigned>((key.m_state >> 40) & 0xF), static_cast<unsigned>((key.m_state >> 44) & 1u),
                  static_cast<unsigned>((key.m_state >> 48) & 1u));
    return text;
}
} // namespace Plinth
