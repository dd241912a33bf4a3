/*
 * Draws arrays of QUADCUSTOMVERTEX, either at once through GL or later by way of Simple2DSystem.
 * DrawTris picks the route: an effect goes straight to DrawTrisWithEffect, an open 2D frame gets a
 * queued entry, and otherwise texture, program and blend state are set up on the spot. Both
 * immediate routes end in _StreamAndDraw, which fills one buffer of a shared ring and steps to the
 * next, so _EnsureRing has to run before it. The global g_CurrentlySetOpenGLTexture is shared with
 * the rest of the renderer and supplies the texture when the caller gives none.
 */
#include "engine/render/mesh.h"

#include "engine/render/display_manager.h"
#include "engine/render/draw_effect_container.h"
#include "engine/render/effect.h"
#include "engine/render/effect_property.h"
#include "engine/render/gl_calls.h"
#include "engine/render/gpu_debugging.h"
#include "engine/render/shader_manager.h"
#include "engine/render/simple2d_system.h"
#include "engine/render/texture.h"

#include <climits>
#include <cstdint>

namespace Plinth
{
GLuint Mesh::s_vertexBuffers[Mesh::c_ringSize] = {};
int32_t Mesh::s_currentVertexBuffer = 0;
bool Mesh::s_vertexBuffersGenerated = false;
Mesh::RingDeviceResource Mesh::s_deviceResource;

namespace
{
constexpr GLsizei c_meshVertexStride = static_cast<GLsizei>(sizeof(QUADCUSTOMVERTEX));

// Textures that are not plain 2D textures cannot go through the 2D programs: they draw untextured.
SmartPtr<Texture> _UsableTexture(const SmartPtr<Texture>& texture)
{
    if (texture && texture->m_dataInfo.m_textureType == TextureInfo::TEXTURE_TYPE_2D)
        return texture;
    return SmartPtr<Texture>();
}

// Only plain 2D textures are Texture2D, which is what the 2D renderer's entries hold.
SmartPtr<Texture2D> _AsTexture2D(Texture* texture)
{
    if (texture == nullptr || texture->m_dataInfo.m_textureType != TextureInfo::TEXTURE_TYPE_2D)
        return SmartPtr<Texture2D>();
    // The downcast holds only because of the type check above. Wrapping a raw pointer that others
    // already own relies on the reference count living in the texture itself.
    return SmartPtr<Texture2D>(static_cast<Texture2D*>(texture));
}

bool _HasVertices(const QUADCUSTOMVERTEX* vertices, int count)
{
    // The upper bound keeps count * stride within an int: with a stride of 48 the largest accepted
    // count is 44739242, which makes 2147483616 bytes.
    return vertices != nullptr && count > 0 && count <= INT_MAX / c_meshVertexStride;
}

void _AttributePointer(int32_t location, GLint components, const void* base, uintptr_t offset)
{
    // A program that lacks the attribute reports a negative location; cast to GLuint it would
    // become a huge, invalid index.
    if (location < 0)
        return;
    // Computed as an integer: with a bound buffer base is null and the pointer is only an offset.
    const void* pointer = reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(base) + offset);
    // GL records the buffer bound to GL_ARRAY_BUFFER at this call, so the vertex buffer must be
    // bound before the attributes are pointed at it.
    glVertexAttribPointer(static_cast<GLuint>(location), components, GL_FLOAT, GL_FALSE, c_meshVertexStride,
                          pointer);
}
} // namespace

Mesh::RingDeviceResource::RingDeviceResource() : DeviceResource<DisplayManager>(1)
{
    AutoInstanceDecrementDelayedAdd();
}

void Mesh::RingDeviceResource::DeviceLost(DisplayManager*)
{
    // The names died with the context; the next draw generates a new ring.
    s_vertexBuffersGenerated = false;
}

void Mesh::RingDeviceResource::DeviceReset(DisplayManager*) {}

GLenum Mesh::GetGLPrimitive(int primType)
{
    switch (primType)
    {
    case IIndexBufferDefinition::PT_LINELIST:
        return GL_LINES;
    case IIndexBufferDefinition::PT_LINESTRIP:
        return GL_LINE_STRIP;
    case IIndexBufferDefinition::PT_TRIANGLELIST:
        return GL_TRIANGLES;
    case IIndexBufferDefinition::PT_TRIANGLESTRIP:
        return GL_TRIANGLE_STRIP;
    case IIndexBufferDefinition::PT_TRIANGLEFAN:
        return GL_TRIANGLE_FAN;
    default:
        // 0 is also the value of GL_POINTS, so it cannot serve as an error for GL itself. Callers
        // test IsDrawablePrimitive first, or an unknown type would be drawn as points.
        return 0;
    }
}

void Mesh::_SetVertexAttributes(const GLES2Program* program, const void* base, bool withNormal)
{
    // Byte offsets follow the vertex layout: position 0 to 11, normal 12 to 23, colour 24 to 39
    // and UV 40 to 47, which adds up to the stride of 48.
    _AttributePointer(program->GetStandardLocation(GLES2Program::IN_POSITION), 3, base, 0);
    if (withNormal)
        _AttributePointer(program->GetStandardLocation(GLES2Program::IN_NORMAL), 3, base, 12);
    _AttributePointer(program->GetStandardLocation(GLES2Program::IN_UV), 2, base, 40);
    _AttributePointer(program->GetStandardLocation(GLES2Program::IN_VERTEXCOLOUR), 4, base, 24);
}

void Mesh::_EnsureRing()
{
    if (s_vertexBuffersGenerated)
        return;
    // The ring position is not reset here, so after a lost device drawing goes on at the same slot
    // with new names.
    glGenBuffers(c_ringSize, s_vertexBuffers);
    s_vertexBuffersGenerated = true;
}

void Mesh::_StreamAndDraw(const GLES2Program* program, const QUADCUSTOMVERTEX* vertices, int count,
                          int primType, bool withNormal)
{
    glBindBuffer(GL_ARRAY_BUFFER, s_vertexBuffers[s_currentVertexBuffer]);
    // A fresh store every time, so the driver need not wait for a draw still reading the old one.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count) * c_meshVertexStride, vertices, GL_STREAM_DRAW);
    // The base is null because the buffer bound above holds the data; the attribute pointers are
    // then offsets into it.
    _SetVertexAttributes(program, nullptr, withNormal);
    GL::DrawArrays(GetGLPrimitive(primType), 0, count);
    // Left bound, the buffer would turn a client-memory pointer in a later glVertexAttribPointer
    // call into an offset.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Steps to the next slot and wraps at the end: from 49 the next index would be 50, which is
    // not below c_ringSize, so it becomes 0.
    s_currentVertexBuffer = s_currentVertexBuffer + 1 < c_ringSize ? s_currentVertexBuffer + 1 : 0;
}

void Mesh::DrawTris(const QUADCUSTOMVERTEX* vertices, int count, IIndexBufferDefinition::PrimType primType,
                    bool forceAlpha, DrawEffectContainer* effect, const SmartPtr<Texture>& texture)
{
    _EnsureRing();
    if (effect != nullptr)
    {
        // The effect test comes before the frame test, so a draw with an effect is never queued.
        DrawTrisWithEffect(vertices, count, primType, effect, texture);
        return;
    }

    Simple2DSystem* system2D = Simple2DSystem::GetInstance();
    if (system2D->IsInFrame())
    {
        // Queued for the frame's end, when the texture set now may no longer be; the entry holds it.
        const SmartPtr<Texture2D> queued =
            texture ? _AsTexture2D(texture.GetPtr()) : _AsTexture2D(g_CurrentlySetOpenGLTexture);
        system2D->_QueueTriangles(vertices, count, primType, forceAlpha, queued);
        return;
    }

    GPUDebugging::BeginEventGroup(0, "Plinth::Mesh::DrawTris");
    // An unknown primitive type skips the whole block, so neither texture, program nor blend state
    // changes.
    if (IsDrawablePrimitive(primType))
    {
        const SmartPtr<Texture> given = _UsableTexture(texture);
        if (given && given.GetPtr() != g_CurrentlySetOpenGLTexture)
            given->Set();
        DisplayManager* display = DisplayManager::GetInstance();
        display->SetDrawColour(Colour::White);
        // Read after Set, so it is the texture the draw will really sample, whether given by the
        // caller or left over from earlier.
        const Texture* set = g_CurrentlySetOpenGLTexture;
        GLES2ShaderManager* shaders = GLES2ShaderManager::GetInstance();
        shaders->BindProgram(set != nullptr ? 0 : 2);
        // An untextured draw blends in any case; a textured one blends only if its texture has
        // alpha or the caller forces it.
        display->SetAlphaBlend(forceAlpha || set == nullptr || set->m_hasAlpha != 0);
        const GLES2Program* program = shaders->GetBoundProgram();
        if (program != nullptr && _HasVertices(vertices, count))
            _StreamAndDraw(program, vertices, count, primType, false);
        // Only a texture handed in by the caller is released; one that was merely found set stays
        // set.
        if (given)
            given->UnSet(true);
    }
    GPUDebugging::EndEventGroup();
}

void Mesh::DrawTris(const QUADCUSTOMVERTEX* vertices, int count, IIndexBufferDefinition::PrimType primType,
                    TextureAtlasPage* page, bool forceAlpha, DrawEffectContainer* effect)
{
    Simple2DSystem* system2D = Simple2DSystem::GetInstance();
    if (!system2D->IsInFrame())
    {
        // Without a page nothing is drawn outside a frame, whereas inside one a null page falls
        // back to the texture currently set in GL.
        if (page != nullptr)
            DrawTris(vertices, count, primType, forceAlpha, effect, GetTextureAtlasPageTexture(page));
        return;
    }
    if (!_HasVertices(vertices, count))
        return;
    if (page == nullptr)
        system2D->_QueueTriangles(vertices, count, primType, forceAlpha,
                                  _AsTexture2D(g_CurrentlySetOpenGLTexture));
    else
        system2D->_QueueTrianglesAtlasPage(vertices, count, primType, page);
}

void Mesh::DrawTriList(const QUADCUSTOMVERTEX* vertices, int count, TextureAtlasPage* page, bool forceAlpha,
                       DrawEffectContainer* effect)
{
    DrawTris(vertices, count, IIndexBufferDefinition::PT_TRIANGLELIST, page, forceAlpha, effect);
}

void Mesh::DrawTriStrip(const QUADCUSTOMVERTEX* vertices, int count, bool forceAlpha,
                        DrawEffectContainer* effect, const SmartPtr<Texture>& texture)
{
    DrawTris(vertices, count, IIndexBufferDefinition::PT_TRIANGLESTRIP, forceAlpha, effect, texture);
}

void Mesh::DrawTrisWithEffect(const QUADCUSTOMVERTEX* vertices, int count,
                              IIndexBufferDefinition::PrimType primType, DrawEffectContainer* effect,
                              const SmartPtr<Texture>& texture)
{
    GPUDebugging::BeginEventGroup(0, "Plinth::Mesh::DrawTrisWithEffect");
    const SmartPtr<Texture> remaining = _UsableTexture(texture);
    GLES2ShaderManager* shaders = GLES2ShaderManager::GetInstance();
    GLES2Program* program = nullptr;
    // With no effect, or a container without a current effect, program stays null and the call
    // draws nothing.
    if (effect != nullptr && effect->m_currentEffect)
    {
        shaders->BindProgram(effect->m_currentEffect->GetProgramIndex());
        program = shaders->GetBoundProgram();
        // An effect without a program of its own binds nothing; drawing would use whatever was bound.
        if (program != nullptr && program->GetIndex() != effect->m_currentEffect->GetProgramIndex())
            program = nullptr;
    }
    if (program != nullptr)
    {
        _EnsureRing();
        const unsigned units = UploadEffectProperties(program, effect->m_propertyList, false, nullptr);
        if (IsDrawablePrimitive(primType))
        {
            program->RefreshConstants(false);
            // Normals are passed here, unlike in DrawTris; a program without that attribute just
            // skips it.
            if (_HasVertices(vertices, count))
                _StreamAndDraw(program, vertices, count, primType, true);
        }
        // Units are cleared even when nothing was drawn: a later Set binds on the active unit.
        for (unsigned unit = 0; unit < units; ++unit)
        {
            glActiveTexture(GL_TEXTURE0 + unit);
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        // The loop ends on the last unit used, for example GL_TEXTURE1 after two units, so unit 0
        // has to be made active again.
        if (units > 0)
            glActiveTexture(GL_TEXTURE0);
        if (IsDrawablePrimitive(primType) && remaining)
            remaining->UnSet(true);
    }
    GPUDebugging::EndEventGroup();
}

void Mesh::DrawLine(const _Vector3<float>&, const _Vector3<float>&, float, Colour, const _Vector3<float>&,
                    DrawEffectContainer*)
{
}
} // namespace Plinth
