#pragma once

#include "engine/core/colour.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"
#include "engine/render/device_resource.h"
#include "engine/render/quad_custom_vertex.h"

#include <GLES2/gl2.h>

#include <cstdint>

namespace Plinth
{
class DisplayManager;
class DrawEffectContainer;
class GLES2Program;
class Texture;
class TextureAtlasPage;

class IIndexBufferDefinition
{
public:
    enum PrimType : int32_t
    {
        PT_LINELIST = 1,
        PT_LINESTRIP = 2,
        PT_TRIANGLELIST = 3,
        PT_TRIANGLESTRIP = 4,
        PT_TRIANGLEFAN = 5,
    };
};

// The immediate vertex-list drawer. Outside a 2D frame each draw streams its vertices into the next
// buffer of a ring and draws at once; inside one it queues a triangles entry into the 2D renderer so
// the mesh takes its place in the 2D depth order. Render thread only.
class Mesh
{
public:
    static constexpr int c_ringSize = 50;

    // Re-creates the ring at the next draw after the device was lost.
    class RingDeviceResource : public DeviceResource<DisplayManager>
    {
    public:
        RingDeviceResource();
        void DeviceLost(DisplayManager* device) override;
        void DeviceReset(DisplayManager* device) override;
    };

    // A texture whose pixel-format word is not 0 draws untextured. Inside a 2D frame the vertex
    // array is not copied and must stay valid until the frame ends.
    static void DrawTris(const QUADCUSTOMVERTEX* vertices, int count,
                         IIndexBufferDefinition::PrimType primType, bool forceAlpha,
                         DrawEffectContainer* effect, const SmartPtr<Texture>& texture);
    static void DrawTris(const QUADCUSTOMVERTEX* vertices, int count,
                         IIndexBufferDefinition::PrimType primType, TextureAtlasPage* page, bool forceAlpha,
                         DrawEffectContainer* effect);
    static void DrawTriList(const QUADCUSTOMVERTEX* vertices, int count, TextureAtlasPage* page,
                            bool forceAlpha, DrawEffectContainer* effect);
    static void DrawTriStrip(const QUADCUSTOMVERTEX* vertices, int count, bool forceAlpha,
                             DrawEffectContainer* effect, const SmartPtr<Texture>& texture);
    // Draws with the effect's program and uniforms, inside a 2D frame too.
    static void DrawTrisWithEffect(const QUADCUSTOMVERTEX* vertices, int count,
                                   IIndexBufferDefinition::PrimType primType, DrawEffectContainer* effect,
                                   const SmartPtr<Texture>& texture);
    // Draws nothing.
    static void DrawLine(const _Vector3<float>& from, const _Vector3<float>& to, float width, Colour colour,
                         const _Vector3<float>& direction, DrawEffectContainer* effect);

    // The GL primitive of a PrimType; 0 for a value outside 1 to 5.
    static GLenum GetGLPrimitive(int primType);
    static bool IsDrawablePrimitive(int primType)
    {
        return primType >= IIndexBufferDefinition::PT_LINELIST &&
               primType <= IIndexBufferDefinition::PT_TRIANGLEFAN;
    }
    // Points the program's attributes (those it has) at QUADCUSTOMVERTEX data with stride 48; base is
    // the first vertex, or the byte offset 0 of a bound buffer.
    static void _SetVertexAttributes(const GLES2Program* program, const void* base, bool withNormal);

    // The ring of streamed vertex buffers; generated together on first use, never deleted.
    static GLuint s_vertexBuffers[c_ringSize];
    // The buffer the next immediate draw streams into.
    static int32_t s_currentVertexBuffer;
    static bool s_vertexBuffersGenerated;
    static RingDeviceResource s_deviceResource;

private:
    static void _EnsureRing();
    // Streams the vertices into the ring's current buffer, draws them and moves the ring on.
    static void _StreamAndDraw(const GLES2Program* program, const QUADCUSTOMVERTEX* vertices, int count,
                               int primType, bool withNormal);
};
} // namespace Plinth
