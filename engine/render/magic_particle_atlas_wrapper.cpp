#include "engine/render/magic_particle_atlas_wrapper.h"

#include "engine/core/colour.h"
#include "engine/core/file.h"
#include "engine/core/type_info.h"
#include "engine/platform/platform_log.h"
#include "engine/render/display_manager.h"
#include "engine/image/memory_block_texture_source.h"
#include "engine/image/texture_converter.h"
#include "engine/image/texture_loader.h"
#include "engine/render/gl_calls.h"
#include "engine/render/shader_manager.h"
#include "engine/render/vertex_batch_layer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstring>
#include <limits>

PLINTH_SOURCE_FILE_TYPE_IDS(Plinth::MagicParticleAtlasWrapper, Plinth::MagicParticlesBuffer)

MP_Atlas::MP_Atlas(int width, int height, const char* fileName)
    : m_width(width), m_height(height), m_fileName(fileName != nullptr ? fileName : "")
{
}

namespace Plinth
{
namespace
{
using CD = TextureInfo::ChannelDescription;

constexpr uint32_t c_bytesPerPixel = 4;
constexpr uint32_t c_vertexStride = sizeof(VertBatchVertex);

MagicParticleImageOpener s_imageOpener = nullptr;

// Bytes red, green, blue, alpha in that order: one-byte endian groups keep the written order.
TextureInfo::PixelFormat RGBA8888()
{
    TextureInfo::PixelFormat format;
    format.m_channels[0] = {8, CD::CT_R};
    format.m_channels[1] = {8, CD::CT_G};
    format.m_channels[2] = {8, CD::CT_B};
    format.m_channels[3] = {8, CD::CT_A};
    return format;
}

// The pixel buffer's size, or 0 when the sides would not fit the 32-bit sizes of texture sources.
uint32_t AtlasBytes(int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * c_bytesPerPixel;
    return bytes <= std::numeric_limits<uint32_t>::max() ? static_cast<uint32_t>(bytes) : 0;
}

// A decoded image in RGBA 8888 for as long as it lives: the source's own pixels when they are in
// that format already, else a converted copy.
class RGBAImage
{
public:
    explicit RGBAImage(const SmartPtr<TextureSource>& source) : m_lock(source)
    {
        const TextureSource::Data* data = m_lock.GetData();
        if (data == nullptr)
            return;
        m_data = data;
        if (TextureInfo::PixelFormat::Compare(data->m_dataInfo.m_pixelFormat, RGBA8888()) != 0)
        {
            m_converted = TextureConverter::TryConvert(data, RGBA8888());
            m_data = m_converted;
        }
    }
    ~RGBAImage() { TextureConverter::TryConvertCleanup(m_converted); }
    RGBAImage(const RGBAImage&) = delete;
    RGBAImage& operator=(const RGBAImage&) = delete;

    // Level 0 of layer 0; null when the image could not be decoded or converted.
    const uint8_t* Pixels(uint32_t& size) const
    {
        size = 0;
        return m_data != nullptr ? m_data->GetLayer(0, 0, size) : nullptr;
    }
    int Width() const { return m_data != nullptr ? m_data->m_dataInfo.m_width : 0; }
    int Height() const { return m_data != nullptr ? m_data->m_dataInfo.m_height : 0; }

private:
    TextureSource::AutoLock m_lock;
    const TextureSource::Data* m_data = nullptr;
    TextureSource::Data* m_converted = nullptr;
};
} // namespace

void SetMagicParticleImageOpener(MagicParticleImageOpener opener)
{
    s_imageOpener = opener;
}

MagicParticleImageOpener GetMagicParticleImageOpener()
{
    return s_imageOpener;
}

SmartPtr<TextureSource> OpenMagicParticleImageFile(const char* path)
{
    // Names come from particle files, which are data.
    if (path == nullptr || !IsMountRelativePath(path))
    {
        PlatformLog("Particle image refused: its name leaves the content");
        return SmartPtr<TextureSource>();
    }
    return SmartPtr<TextureSource>(TextureLoader::CreateLoader(path, nullptr));
}

// ---------------------------------------------------------------------------------------------
// MagicParticlesBuffer

MagicParticlesBuffer::MagicParticlesBuffer(uint32_t capacity) : DeviceResource<DisplayManager>(1)
{
    const uint32_t quads = std::min(capacity, c_maxCapacity);
    m_vertices.resize(static_cast<size_t>(quads) * 4);
    m_indices.resize(static_cast<size_t>(quads) * 6);
    GenBuffers();
    AutoInstanceDecrementDelayedAdd();
}

MagicParticlesBuffer::~MagicParticlesBuffer()
{
    _DeleteBuffers();
}

void MagicParticlesBuffer::GenBuffers()
{
    const uint32_t quads = GetCapacity();
    for (uint32_t q = 0; q < quads; ++q)
    {
        // Corners go round the quad, so (0, 1, 2) and (2, 3, 0) cover it.
        const uint16_t first = static_cast<uint16_t>(q * 4);
        uint16_t* out = &m_indices[static_cast<size_t>(q) * 6];
        out[0] = first;
        out[1] = static_cast<uint16_t>(first + 1);
        out[2] = static_cast<uint16_t>(first + 2);
        out[3] = static_cast<uint16_t>(first + 2);
        out[4] = static_cast<uint16_t>(first + 3);
        out[5] = first;
    }
    _DeleteBuffers();
    GLuint names[2] = {0, 0};
    glGenBuffers(2, names);
    m_indexBuffer = names[0];
    m_vertexBuffer = names[1];
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_indices.size() * sizeof(uint16_t)),
                 m_indices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void MagicParticlesBuffer::DeviceLost(DisplayManager*)
{
    _DeleteBuffers();
}

void MagicParticlesBuffer::DeviceReset(DisplayManager*)
{
    GenBuffers();
}

void MagicParticlesBuffer::_DeleteBuffers()
{
    if (m_indexBuffer == 0 && m_vertexBuffer == 0)
        return;
    const GLuint names[2] = {m_indexBuffer, m_vertexBuffer};
    glDeleteBuffers(2, names);
    m_indexBuffer = 0;
    m_vertexBuffer = 0;
}

// ---------------------------------------------------------------------------------------------
// MagicParticleAtlasWrapper

MagicParticleAtlasWrapper::MagicParticleAtlasWrapper(uint16_t width, uint16_t height, uint32_t capacity,
                                                     const char* fileName)
    : MP_Atlas(width, height, fileName), m_particleBuffer(capacity)
{
    const uint32_t bytes = AtlasBytes(m_width, m_height);
    m_pixels.assign(bytes, 0);

    TextureInfo::DataInfo info;
    info.m_pixelFormat = RGBA8888();
    info.m_width = width;
    info.m_height = height;
    info.m_layers = 1;
    info.m_mipmaps = 1;
    info.m_imageWidth = width;
    info.m_imageHeight = height;
    // The source borrows the buffer: this wrapper writes it and hands it over after every change.
    m_textureSource = SmartPtr<MemoryBlockTextureSource>(
        new MemoryBlockTextureSource(info, m_pixels.data(), bytes, false, "MagicParticlesAtlas"));

    if (m_fileName.IsEmpty() || m_pixels.empty())
        return;
    MagicParticleImageOpener opener = GetMagicParticleImageOpener();
    SmartPtr<TextureSource> file =
        opener != nullptr ? opener(m_fileName._GetPtr()) : SmartPtr<TextureSource>();
    if (!file)
        return;
    {
        RGBAImage image(file);
        uint32_t size = 0;
        const uint8_t* pixels = image.Pixels(size);
        if (pixels == nullptr)
            return;
        // The file is the whole atlas: its bytes are taken as they lie, as far as both reach.
        std::memcpy(m_pixels.data(), pixels, std::min<size_t>(size, m_pixels.size()));
    }
    _PublishPixels();
}

MagicParticleAtlasWrapper::~MagicParticleAtlasWrapper()
{
    _ReleaseSource();
}

void MagicParticleAtlasWrapper::Destroy()
{
    _ReleaseSource();
    m_texture = SmartPtr<Texture>();
    m_textureContainer.m_texture = SmartPtr<Texture>();
}

void MagicParticleAtlasWrapper::LoadTexture(const MagicAtlasChangeRecord* change)
{
    if (change == nullptr || !m_textureSource || m_pixels.empty())
        return;
    if (change->pixels != nullptr)
    {
        // The kit hands over its own RGBA rows (width x height x 4 bytes); the block stays the kit's.
        const int64_t stride = static_cast<int64_t>(change->width) * c_bytesPerPixel;
        if (change->width > 0 && change->height > 0 && stride <= std::numeric_limits<uint32_t>::max())
            _CopyImage(change->pixels, change->length, static_cast<uint32_t>(stride), change->width,
                       change->height, change->x, change->y, change->width, change->height);
    }
    else if (change->file != nullptr)
    {
        _CopyFileImage(change->file, change->x, change->y, change->width, change->height);
    }
    _PublishPixels();
}

void MagicParticleAtlasWrapper::CleanRectangle(const MagicAtlasChangeRecord* change)
{
    if (change == nullptr || !m_textureSource || m_pixels.empty())
        return;
    // The same clipping as a load: only the part of the rectangle inside the atlas is touched.
    const int x0 = std::max(change->x, 0);
    const int y0 = std::max(change->y, 0);
    const int x1 =
        static_cast<int>(std::min<int64_t>(static_cast<int64_t>(change->x) + change->width, m_width));
    const int y1 =
        static_cast<int>(std::min<int64_t>(static_cast<int64_t>(change->y) + change->height, m_height));
    for (int row = y0; row < y1 && x0 < x1; ++row)
    {
        uint8_t* out = &m_pixels[(static_cast<size_t>(row) * m_width + x0) * c_bytesPerPixel];
        std::memset(out, 0, static_cast<size_t>(x1 - x0) * c_bytesPerPixel);
    }
    _PublishPixels();
}

void MagicParticleAtlasWrapper::Draw(const MagicParticleVertexRecord* vertexes)
{
    MagicParticlesBuffer& buffer = m_particleBuffer;
    if (vertexes == nullptr || buffer.m_queuedQuads >= buffer.GetCapacity())
        return;
    // The packed colour's bytes as they are: batch vertices carry colour channels from 0 to 255.
    const uint32_t colour = vertexes->colour;
    const float red = static_cast<float>((colour >> 16) & 0xFFu);
    const float green = static_cast<float>((colour >> 8) & 0xFFu);
    const float blue = static_cast<float>(colour & 0xFFu);
    const float alpha = static_cast<float>(colour >> 24);
    VertBatchVertex* out = &buffer.m_vertices[static_cast<size_t>(buffer.m_queuedQuads) * 4];
    for (int corner = 0; corner < 4; ++corner)
    {
        const MagicVertex& in = vertexes->corners[corner];
        out[corner] =
            VertBatchVertex{in.x, in.y, in.z, in.u, in.v, red, green, blue, alpha, 0.0f, 0.0f, 0.0f};
    }
    ++buffer.m_queuedQuads;
}

void MagicParticleAtlasWrapper::EndDrawParticles(bool intense)
{
    MagicParticlesBuffer& buffer = m_particleBuffer;
    const uint32_t quads = buffer.m_queuedQuads;
    buffer.m_queuedQuads = 0;
    if (!m_texture)
        return;
    m_texture->Set();
    DisplayManager* display = DisplayManager::GetInstance();
    display->SetAlphaBlend(true);
    display->SetSrcDestBlend(DisplayManager::BLEND_SRC_ALPHA,
                             intense ? DisplayManager::BLEND_ONE : DisplayManager::BLEND_INV_SRC_ALPHA);

    GLES2ShaderManager* shaders = GLES2ShaderManager::GetInstance();
    if (quads != 0)
    {
        display->SetDrawColour(Colour::White);
        shaders->BindProgram(0);
    }
    const GLES2Program* program = shaders->GetBoundProgram();
    if (quads != 0 && program != nullptr && buffer.m_vertexBuffer != 0 && buffer.m_indexBuffer != 0)
    {
        glBindBuffer(GL_ARRAY_BUFFER, buffer.m_vertexBuffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads) * 4 * c_vertexStride,
                     buffer.m_vertices.data(), GL_STREAM_DRAW);
        const struct
        {
            GLES2Program::StandardInput input;
            GLint components;
            uintptr_t offset;
        } attributes[] = {{GLES2Program::IN_POSITION, 3, 0},
                          {GLES2Program::IN_UV, 2, 12},
                          {GLES2Program::IN_VERTEXCOLOUR, 4, 20}};
        for (const auto& attribute : attributes)
        {
            const int32_t location = program->GetStandardLocation(attribute.input);
            if (location >= 0)
                glVertexAttribPointer(static_cast<GLuint>(location), attribute.components, GL_FLOAT, GL_FALSE,
                                      c_vertexStride, reinterpret_cast<const void*>(attribute.offset));
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer.m_indexBuffer);
        GL::DrawElements(GL_TRIANGLES, static_cast<GLsizei>(quads * 6), GL_UNSIGNED_SHORT, nullptr);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    // Unset even when nothing was drawn: draw code that follows reads the set texture.
    m_texture->UnSet(true);
}

void MagicParticleAtlasWrapper::WarmUpDraw(bool intense, float extent)
{
    // Zero alpha: both blend modes of a list then leave every pixel as it was.
    // A quad on the screen's axes in clip space: the caller draws through identity matrices.
    MagicParticleVertexRecord quad{};
    const float e = extent;
    const float corners[4][2] = {{-e, -e}, {e, -e}, {e, e}, {-e, e}};
    for (int corner = 0; corner < 4; ++corner)
    {
        quad.corners[corner].x = corners[corner][0];
        quad.corners[corner].y = corners[corner][1];
        quad.corners[corner].u = corner == 1 || corner == 2 ? 1.0f : 0.0f;
        quad.corners[corner].v = corner >= 2 ? 1.0f : 0.0f;
    }
    quad.colour = 0x00FFFFFFu;
    BeginDrawParticles();
    Draw(&quad);
    EndDrawParticles(intense);
}

void MagicParticleAtlasWrapper::EndDrawParticlesVertBatchLayer(VertBatchLayer* layer, bool intense)
{
    MagicParticlesBuffer& buffer = m_particleBuffer;
    m_textureContainer.m_texture = m_texture;
    const uint32_t quads = buffer.m_queuedQuads;
    buffer.m_queuedQuads = 0;
    if (quads == 0 || layer == nullptr)
        return;
    // Intense lists go into sub-layer 1, above the normal ones of the same layer.
    layer->AddIndexedTriangles(buffer.m_vertices.data(), static_cast<int>(quads * 4), buffer.m_indices.data(),
                               static_cast<int>(quads * 6), &m_textureContainer, nullptr, nullptr,
                               intense ? VERTBATCH_BLEND_ADDITIVE : VERTBATCH_BLEND_ALPHA, intense ? 1 : 0);
}

void MagicParticleAtlasWrapper::FlushAtlas()
{
    _ReleaseSource();
    std::vector<uint8_t>().swap(m_pixels);
}

void MagicParticleAtlasWrapper::_CopyImage(const uint8_t* image, uint32_t length, uint32_t stride,
                                           int imageWidth, int imageHeight, int x, int y, int width,
                                           int height)
{
    if (image == nullptr || m_pixels.empty())
        return;
    // Never more than the image holds, whatever the rectangle says.
    const int64_t columns = std::min(width, imageWidth);
    const int64_t rows = std::min<int64_t>(std::min(height, imageHeight), stride != 0 ? length / stride : 0);
    if (columns <= 0 || rows <= 0 || columns * c_bytesPerPixel > stride)
        return;
    // The kit promises rectangles inside the atlas; what lies outside is clipped rather than trusted.
    const int64_t x0 = std::max<int64_t>(x, 0);
    const int64_t x1 = std::min<int64_t>(static_cast<int64_t>(x) + columns, m_width);
    const int64_t y0 = std::max<int64_t>(y, 0);
    const int64_t y1 = std::min<int64_t>(static_cast<int64_t>(y) + rows, m_height);
    if (x0 >= x1)
        return;
    const size_t rowBytes = static_cast<size_t>(x1 - x0) * c_bytesPerPixel;
    for (int64_t row = y0; row < y1; ++row)
    {
        const uint8_t* in =
            image + static_cast<size_t>(row - y) * stride + static_cast<size_t>(x0 - x) * c_bytesPerPixel;
        uint8_t* out =
            &m_pixels[(static_cast<size_t>(row) * m_width + static_cast<size_t>(x0)) * c_bytesPerPixel];
        std::memcpy(out, in, rowBytes);
    }
}

bool MagicParticleAtlasWrapper::_CopyFileImage(const char* path, int x, int y, int width, int height)
{
    MagicParticleImageOpener opener = GetMagicParticleImageOpener();
    if (opener == nullptr)
        return false;
    SmartPtr<TextureSource> file = opener(path);
    if (!file)
        return false;
    RGBAImage image(file);
    uint32_t size = 0;
    const uint8_t* pixels = image.Pixels(size);
    if (pixels == nullptr)
        return false;
    _CopyImage(pixels, size, static_cast<uint32_t>(image.Width()) * c_bytesPerPixel, image.Width(),
               image.Height(), x, y, width, height);
    return true;
}

void MagicParticleAtlasWrapper::_PublishPixels()
{
    if (!m_textureSource || m_pixels.empty())
        return;
    m_textureSource->UpdateData(m_pixels.data(), static_cast<uint32_t>(m_pixels.size()), false);
    m_texture = Texture::Load(SmartPtr<TextureSource>(m_textureSource), Texture::Scale);
}

void MagicParticleAtlasWrapper::_ReleaseSource()
{
    if (!m_textureSource)
        return;
    // A texture built from the source keeps it, and would read the borrowed buffer again on its
    // next upload after the buffer is gone. The source is left with an empty block of its own
    // instead, without a change notice, so the texture keeps what it has already uploaded.
    const TextureSource::Data* held = m_textureSource->LockLayers();
    m_textureSource->SetData_Unsafe(nullptr, 0, true);
    if (held != nullptr)
        m_textureSource->UnlockLayers(held);
    m_textureSource = SmartPtr<MemoryBlockTextureSource>();
}
} // namespace Plinth
