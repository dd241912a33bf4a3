#pragma once

// Three ways a vector image reaches the screen: the SVG reader of the texture loader's chain (one
// pixel per document unit), a texture source that rasterises for a settable view, and a quad in a
// 2D vertex batch re-rasterised for its exact pixel footprint on screen.

#include "engine/core/matrix.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"
#include "engine/render/game_texture_container.h"
#include "engine/render/texture.h"
#include "engine/image/texture_source.h"
#include "engine/render/vert_batch_vertex.h"
#include "engine/resources/vector_rasteriser.h"

#include <cstdint>
#include <vector>

namespace Plinth
{
class DrawEffectContainer;
class PlinthCamera;
class VertBatchLayer;

namespace TextureFileFormat
{
class SVGFormat
{
public:
    // The largest side, in pixels, of a texture the reader makes. A larger document is drawn scaled
    // down to fit (keeping its proportions) rather than allocating whatever size a file names.
    static constexpr unsigned c_maxSide = 4096;

    // One layer drawn at one pixel per document unit, or null when the bytes are not an XML
    // document whose root is "svg".
    static TextureSource::Data* Read(const uint8_t* bytes, uint32_t length);
    // The same drawn at 1 to c_maxPixelsPerUnit pixels per document unit (null outside that). The
    // image size stays the size at one pixel per unit, so whoever sizes a picture by its image size
    // draws it alike whichever resolution it holds.
    static TextureSource::Data* ReadAtScale(const uint8_t* bytes, uint32_t length, unsigned pixelsPerUnit);
    static constexpr unsigned c_maxPixelsPerUnit = 8;
};
} // namespace TextureFileFormat

// Every lock draws the image anew for the current view; changing the view tells the textures built
// on this source to lock it again.
class VectorImageView : public TextureSource
{
public:
    VectorImageView(const SmartPtr<VectorImageSource>& source, const VectorImageSource::View& view);
    ~VectorImageView() override = default;

    void SetView(const VectorImageSource::View& view);
    const VectorImageSource::View& GetView() const { return m_view; }

    const Data* LockLayers() override;
    void UnlockLayers(const Data* data) override;
    // A view has no content hash.
    uint32_t GetHash() override { return 0; }
    const char* Debug_ToString() override { return "Vector image"; }

private:
    SmartPtr<VectorImageSource> m_source;
    VectorImageSource::View m_view;
};

// A vector image as a textured quad whose texture is exactly as large as the quad's pixel box on
// screen, rotation included, so it stays sharp at any size. Its owner calls RecreateTexture after
// changing the size or the rotation; moves by whole units and small stretches reuse the texture.
class VectorImageQuad
{
public:
    VectorImageQuad() = default;
    VectorImageQuad(const VectorImageQuad&) = delete;
    VectorImageQuad& operator=(const VectorImageQuad&) = delete;

    // The camera must outlive the quad (it is read at every recreation).
    void Init(const SmartPtr<VectorImageSource>& source, const _Vector3<float>& position,
              const _Vector2<float>& size, float rotation, PlinthCamera& camera);
    void RecreateTexture();
    // Recreates the texture only when what it was made for has changed: the position, size or
    // rotation, the camera's matrices or the viewport. An owner that draws every frame calls this,
    // so a quad at rest rasterises nothing and allocates nothing.
    void RefreshTexture();
    void Draw(VertBatchLayer& layer, int blendMode);
    // Draws only the given convex fan with the image laid where Draw would lay it: each point
    // takes its texture coordinate from where it falls on the quad, while its position and colour
    // stay the caller's. This is how an owner clips the image and tints it. Nothing is drawn for
    // fewer than three points or a quad with no area.
    void DrawShape(VertBatchLayer& layer, const VertBatchVertex* shape, int count, DrawEffectContainer* effect,
                   int blendMode);

    // Into -pi..pi (approximately, by steps of 2 pi).
    static float Wrap2PI(float angle);

    void SetPosition(const _Vector3<float>& position) { m_position = position; }
    void SetSize(const _Vector2<float>& size) { m_size = size; }
    void SetRotation(float rotation) { m_rotation = Wrap2PI(rotation); }
    const _Vector3<float>& GetPosition() const { return m_position; }
    const _Vector2<float>& GetSize() const { return m_size; }
    float GetRotation() const { return m_rotation; }
    const SmartPtr<VectorImageView>& GetView() const { return m_view; }
    const GameTextureContainer& GetTextureContainer() const { return m_texture; }
    const VertBatchVertex* GetVertices() const { return m_vertices; }

private:
    // Carries the recorded texture's corners to where the quad now is.
    _Matrix44<float> GetPlacement() const;

    _Vector3<float> m_position{0.0f, 0.0f, 0.0f};
    _Vector2<float> m_size{1.0f, 1.0f};
    float m_rotation = 0.0f;
    // The placement the texture was last drawn for.
    float m_recordedFractionX = 0.0f;
    float m_recordedFractionY = 0.0f;
    _Vector2<float> m_recordedSize{1.0f, 1.0f};
    float m_recordedRotation = 0.0f;
    // Everything the last recreation read, for RefreshTexture to compare against.
    bool m_recorded = false;
    _Vector3<float> m_recordedPosition{0.0f, 0.0f, 0.0f};
    _Matrix44<float> m_recordedView = _Matrix44<float>::Identity;
    _Matrix44<float> m_recordedProjection = _Matrix44<float>::Identity;
    int m_recordedViewportWidth = 0;
    int m_recordedViewportHeight = 0;
    SmartPtr<VectorImageView> m_view;
    GameTextureContainer m_texture;
    PlinthCamera* m_camera = nullptr;
    VertBatchVertex m_vertices[6] = {};
    std::vector<VertBatchVertex> m_shape;
};
} // namespace Plinth
