#pragma once

// Vector image pixels: a producer interface for a requested view, and its agg implementation over a
// vector image document. Results are 32-bit layers in the byte order blue, green, red, alpha, rows
// top to bottom, with straight (not premultiplied) alpha like every other texture source, and
// transparent black where nothing was drawn.

#include "engine/core/plinth_rectangle.h"
#include "engine/core/reference_counter.h"
#include "engine/core/vector.h"
#include "engine/image/texture_source.h"
#include "engine/resources/vector_image.h"

#include <cstdint>

namespace Plinth
{
class VectorImageSource : public virtual ReferenceCounter
{
public:
    // A pixel size plus a placement of the image in it. The document box is first normalised to
    // run from -0.5 to 0.5 on both axes, then placed as q = (a·x + c·y + ox, b·x + d·y + oy) and
    // scaled so that -0.5..0.5 covers the pixels.
    struct View
    {
        // Only the low 16 bits of each are used.
        uint32_t m_width = 0;
        uint32_t m_height = 0;
        float m_a = 1.0f;
        float m_b = 0.0f;
        float m_c = 0.0f;
        float m_d = 1.0f;
        float m_ox = 0.0f;
        float m_oy = 0.0f;

        // The box stretched exactly over width x height pixels.
        static View Neutral(uint32_t width, uint32_t height)
        {
            View view;
            view.m_width = width;
            view.m_height = height;
            return view;
        }
    };

    ~VectorImageSource() override = default;

    // Draws this part of the document (document units) instead of its own bounds; null clears it.
    virtual void SetViewOverride(const PlinthRectangleT<float>* rectangle) = 0;
    // A new layer the caller gives back with DoneWithImage; null when no layer of that size can be had.
    virtual TextureSource::Data* Rasterize(const View& view) = 0;
    // Null is ignored.
    virtual void DoneWithImage(const TextureSource::Data* data) = 0;
};

class AGGImageSource : public VectorImageSource
{
public:
    // A layer holds at most this many pixels (64 MB); larger views yield no layer rather than an
    // allocation sized by whatever a file or a caller asked for.
    static constexpr uint64_t c_maxPixels = uint64_t(4096) * 4096;

    AGGImageSource() = default;
    AGGImageSource(const AGGImageSource&) = delete;
    AGGImageSource& operator=(const AGGImageSource&) = delete;
    ~AGGImageSource() override;

    // With owns set, the document is deleted with the source.
    void Init(VectorImageDOM::Document* document, bool owns);

    void SetViewOverride(const PlinthRectangleT<float>* rectangle) override;
    // Keeps all its working state in the call: one source may be rasterised from several threads at
    // once while nobody changes its document or override.
    TextureSource::Data* Rasterize(const View& view) override;
    void DoneWithImage(const TextureSource::Data* data) override;

    VectorImageDOM::Document* GetDocument() const { return m_document; }

private:
    bool m_viewOverrideSet = false;
    PlinthRectangleT<float> m_viewOverride;
    VectorImageDOM::Document* m_document = nullptr;
    bool m_ownsDocument = false;
};

// The document renderer over agg, one per Rasterize. Each primitive's path is gathered, then filled
// and stroked with solid colours or gradients into the target the rasteriser set up.
class AGGVectorImageRenderer : public VectorImageDOM::IRenderer
{
public:
    // What one Rasterize draws into; the renderer does not own it.
    struct Target;

    // The 256-entry gradient colour table, red, green, blue, alpha per entry; entry i stands for the
    // gradient position i / 255.
    static void BuildColourTable(const std::vector<VectorImageDOM::ComplexPaintMethod::ColourStop>& stops,
                                 uint8_t (&table)[256][4]);

    explicit AGGVectorImageRenderer(Target& target);
    ~AGGVectorImageRenderer() override;

    void MoveTo(const _Vector2<float>& point) override;
    void LineTo(const _Vector2<float>& point) override;
    void BezierCurveTo(const _Vector2<float>& control, const _Vector2<float>& end) override;
    void BezierCurveTo(const _Vector2<float>& control1, const _Vector2<float>& control2,
                       const _Vector2<float>& end) override;
    void EllipseTo(const _Vector2<float>& radii, float rotation, bool largeArc, bool sweep,
                   const _Vector2<float>& end) override;
    void ClosePath() override;
    void EndPath() override;

    void BeginPrimitive(const VectorImageDOM::DrawStateContainer<VectorImageDOM::Utility::ValueOnly>& state,
                        const PlinthRectangleT<float>& bounds) override;
    void EndPrimitive() override;
    void DrawEllipse(const VectorImageDOM::DrawStateContainer<VectorImageDOM::Utility::ValueOnly>& state,
                     const _Vector2<float>& centre, float rx, float ry) override;

private:
    struct Path;
    template <class VertexSource>
    void _RasterisePrimitive(VertexSource& source);
    void _RasterWithColouring(const VectorImageDOM::ColouringMode& mode, float opacity);

    Target& m_target;
    PlinthRectangleT<float> m_bounds;
    VectorImageDOM::DrawStateContainer<VectorImageDOM::Utility::ValueOnly> m_state;
    Path* m_path;
};
} // namespace Plinth
