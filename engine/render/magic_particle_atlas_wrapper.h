#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/smart_ptr.h"
#include "engine/platform/particles/particle_kit.h"
#include "engine/render/device_resource.h"
#include "engine/render/game_texture_container.h"
#include "engine/render/texture.h"
#include "engine/render/vert_batch_vertex.h"

#include <cstdint>
#include <vector>

namespace Plinth
{
class DisplayManager;
class MemoryBlockTextureSource;
class VertBatchLayer;
} // namespace Plinth

// One texture atlas the particle kit lays out. The kit announces every change of it (create, load
// an image into a rectangle, clean a rectangle, delete) and then hands out quads that refer to it;
// an implementation keeps the pixels and draws those quads.
class MP_Atlas
{
public:
    MP_Atlas(int width, int height, const char* fileName);
    virtual ~MP_Atlas() = default;

    MP_Atlas(const MP_Atlas&) = delete;
    MP_Atlas& operator=(const MP_Atlas&) = delete;

    virtual void Destroy() = 0;
    virtual void LoadTexture(const MagicAtlasChangeRecord* change) = 0;
    virtual void CleanRectangle(const MagicAtlasChangeRecord* change) = 0;
    virtual void BeginDrawEmitter(int emitter) = 0;
    virtual void EndDrawEmitter(int emitter) = 0;
    virtual void BeginDrawParticles() = 0;
    virtual void EndDrawParticles(bool intense) = 0;
    virtual void EndDrawParticlesVertBatchLayer(Plinth::VertBatchLayer* layer, bool intense) = 0;
    virtual void Draw(const MagicParticleVertexRecord* vertexes) = 0;
    virtual void FlushAtlas() = 0;

    int m_width;
    int m_height;
    // Empty when the atlas was not made from a file.
    Plinth::AsciiString m_fileName;
};

namespace Plinth
{
// Images named by file (rather than handed over as pixels) are opened through this hook, which a
// library with image readers installs; without it such a file counts as one that cannot be opened.
// The answer is a source of the decoded image, or empty.
using MagicParticleImageOpener = SmartPtr<TextureSource> (*)(const char* path);
void SetMagicParticleImageOpener(MagicParticleImageOpener opener);
MagicParticleImageOpener GetMagicParticleImageOpener();
// The opener start-up installs: a texture loader over the file on the mounts. A name that would
// leave its mount (absolute, a drive or scheme, "..") opens nothing.
SmartPtr<TextureSource> OpenMagicParticleImageFile(const char* path);

// The GL vertex and index buffers one atlas draws its particle lists from. The index pattern is
// fixed (two triangles per quad), so it is built once and only rebuilt after a device reset.
class MagicParticlesBuffer : public DeviceResource<DisplayManager>
{
public:
    // 16-bit indices address at most 65536 vertices, four per quad.
    static constexpr uint32_t c_maxCapacity = 16384;

    // Capacities above c_maxCapacity are held to it.
    explicit MagicParticlesBuffer(uint32_t capacity);
    ~MagicParticlesBuffer() override;

    MagicParticlesBuffer(const MagicParticlesBuffer&) = delete;
    MagicParticlesBuffer& operator=(const MagicParticlesBuffer&) = delete;

    void DeviceLost(DisplayManager* device) override;
    void DeviceReset(DisplayManager* device) override;

    // Fills the index pattern, makes both GL buffers and uploads the indices as static data.
    void GenBuffers();

    uint32_t GetCapacity() const { return static_cast<uint32_t>(m_indices.size() / 6); }

    uint32_t m_queuedQuads = 0;
    std::vector<VertBatchVertex> m_vertices;
    unsigned m_indexBuffer = 0;
    unsigned m_vertexBuffer = 0;
    std::vector<uint16_t> m_indices;

private:
    void _DeleteBuffers();
};

// Keeps one kit atlas as 32-bit RGBA pixels in memory, mirrored into an engine texture through a
// memory texture source, and draws the particle lists that refer to it either straight to GL or
// into a 2D vertex batch layer. Main thread only (the thread that draws).
class MagicParticleAtlasWrapper : public MP_Atlas
{
public:
    // Without a file name the atlas starts transparent and has no texture until its first change.
    MagicParticleAtlasWrapper(uint16_t width, uint16_t height, uint32_t capacity, const char* fileName);
    ~MagicParticleAtlasWrapper() override;

    void Destroy() override;
    void LoadTexture(const MagicAtlasChangeRecord* change) override;
    void CleanRectangle(const MagicAtlasChangeRecord* change) override;
    void BeginDrawEmitter(int) override {}
    void EndDrawEmitter(int) override {}
    void BeginDrawParticles() override {}
    void EndDrawParticles(bool intense) override;
    void EndDrawParticlesVertBatchLayer(VertBatchLayer* layer, bool intense) override;
    void Draw(const MagicParticleVertexRecord* vertexes) override;
    void FlushAtlas() override;
    // Draws one quad of zero alpha with the atlas, as a list of its particles draws: the driver
    // builds what that draw needs while the game loads, not in the frame of the first effect, and
    // the picture is left as it was. The quad spans the given fraction of the screen's width and
    // height about its centre: what the driver builds for the draw does not depend on its size, only
    // what it spends rasterising it does.
    void WarmUpDraw(bool intense, float extent = 0.5f);

    const SmartPtr<Texture>& GetTexture() const { return m_texture; }
    const SmartPtr<MemoryBlockTextureSource>& GetTextureSource() const { return m_textureSource; }
    // Width x height x 4 bytes, rows top to bottom; null once flushed.
    const uint8_t* GetPixels() const { return m_pixels.empty() ? nullptr : m_pixels.data(); }
    const MagicParticlesBuffer& GetParticleBuffer() const { return m_particleBuffer; }
    const GameTextureContainer& GetTextureContainer() const { return m_textureContainer; }

private:
    // Copies an RGBA image of imageWidth x imageHeight pixels (rows of `stride` bytes, `length`
    // bytes in all) into the rectangle, clipped to the atlas and to what the image holds.
    void _CopyImage(const uint8_t* image, uint32_t length, uint32_t stride, int imageWidth, int imageHeight,
                    int x, int y, int width, int height);
    // The pixels of a file image, converted to RGBA 8888, through the opener hook; false when it
    // cannot be opened or decoded.
    bool _CopyFileImage(const char* path, int x, int y, int width, int height);
    void _PublishPixels();
    void _ReleaseSource();

    SmartPtr<MemoryBlockTextureSource> m_textureSource;
    SmartPtr<Texture> m_texture;
    std::vector<uint8_t> m_pixels;
    GameTextureContainer m_textureContainer;
    MagicParticlesBuffer m_particleBuffer;
};
} // namespace Plinth
