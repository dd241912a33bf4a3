#include "engine/resources/vector_rasteriser.h"

// agg's rasteriser reads the first vertex of a path through out-parameters that gcc cannot prove
// are written before use once the templates are inlined here; the values are always set.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <agg_conv_curve.h>
#include <agg_conv_stroke.h>
#include <agg_conv_transform.h>
#include <agg_ellipse.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_p.h>
#include <agg_span_allocator.h>
#include <agg_span_gradient.h>
#include <agg_span_interpolator_linear.h>
#include <agg_trans_affine.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <new>

namespace Plinth
{
using VectorImageDOM::ColouringMode;
using VectorImageDOM::ComplexPaintMethod;
using VectorImageDOM::ValueDrawState;

namespace
{
using PixelFormat =
    agg::pixfmt_alpha_blend_rgba<agg::blender_rgba<agg::rgba8, agg::order_bgra>, agg::rendering_buffer>;
using RendererBase = agg::renderer_base<PixelFormat>;
using Rasteriser = agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip<agg::ras_conv_int>>;
using Interpolator = agg::span_interpolator_linear<agg::trans_affine, 8>;

// The rasterised layer: one block of width x height pixels in the bytes B, G, R, A with straight
// alpha, which the texture code reads as the channels B8 G8 R8 A8 in one group (byte order as
// stored).
class RasterData : public TextureSource::Data
{
public:
    RasterData(unsigned width, unsigned height, std::unique_ptr<uint8_t[]> pixels)
        : m_pixels(std::move(pixels)), m_size(uint32_t(width) * height * 4)
    {
        using CD = TextureInfo::ChannelDescription;
        TextureInfo::PixelFormat& format = m_dataInfo.m_pixelFormat;
        format.m_compression = TextureInfo::Compression::CMP_RAW;
        format.m_numberFormat = {};
        const uint8_t types[4] = {CD::CT_B, CD::CT_G, CD::CT_R, CD::CT_A};
        for (int i = 0; i < 4; ++i)
        {
            format.m_channels[i].m_bits = 8;
            format.m_channels[i].m_typeAndSign = types[i];
        }
        m_dataInfo.m_textureType = TextureInfo::TEXTURE_TYPE_2D;
        m_dataInfo.m_width = uint16_t(width);
        m_dataInfo.m_height = uint16_t(height);
        m_dataInfo.m_layers = 1;
        m_dataInfo.m_mipmaps = 1;
        m_dataInfo.m_imageWidth = width;
        m_dataInfo.m_imageHeight = height;
    }

    const uint8_t* GetLayer(unsigned layer, unsigned level, uint32_t& size) const override
    {
        if (layer != 0 || level != 0)
        {
            size = 0;
            return nullptr;
        }
        size = m_size;
        return m_pixels.get();
    }

    uint8_t* Pixels() { return m_pixels.get(); }

private:
    std::unique_ptr<uint8_t[]> m_pixels;
    uint32_t m_size;
};

agg::trans_affine ToAgg(const VectorImageDOM::AffineTransform& t)
{
    return agg::trans_affine(t.sx, t.shy, t.shx, t.sy, t.tx, t.ty);
}

bool IsFinite(const agg::trans_affine& m)
{
    return std::isfinite(m.sx) && std::isfinite(m.shy) && std::isfinite(m.shx) && std::isfinite(m.sy) &&
           std::isfinite(m.tx) && std::isfinite(m.ty);
}

// Inverting a singular transform divides by zero; such a transform maps everything to a point or a
// line, so whatever is painted through it is nothing.
bool Invert(agg::trans_affine& m)
{
    const double determinant = m.determinant();
    if (!std::isfinite(determinant) || determinant == 0.0)
        return false;
    m.invert();
    return IsFinite(m);
}

struct ColourTable
{
    agg::rgba8 m_entries[256];
    static unsigned size() { return 256; }
    const agg::rgba8& operator[](unsigned i) const { return m_entries[i]; }
};

agg::rgba8 ToAgg(Colour colour)
{
    const uint32_t argb = colour.PlatformColour();
    return agg::rgba8((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, argb >> 24);
}

// agg's own step rule at approximation scale 1, bounded so that an absurd radius cannot make the
// ellipse emit millions of vertices.
unsigned EllipseSteps(float rx, float ry)
{
    const double m = (std::fabs(double(rx)) + std::fabs(double(ry))) / 2.0;
    const double da = 2.0 * std::acos(m / (m + 0.125));
    constexpr double c_maxSteps = 4096.0;
    if (!(da > 0.0))
        return unsigned(c_maxSteps);
    const double steps = std::round(2.0 * agg::pi / da);
    return unsigned(std::clamp(steps, 3.0, c_maxSteps));
}

// agg composites into the layer premultiplied, which is what makes overlapping translucent shapes
// add up correctly; every other texture the engine loads holds straight alpha and is blended as
// such, so the finished layer's colours are divided back by their coverage: round(c * 255 / a),
// at most 255, and 0 where a is 0.
void UnpremultiplyBGRA(uint8_t* pixels, size_t count)
{
    for (uint8_t* p = pixels; p != pixels + count * 4; p += 4)
    {
        const unsigned alpha = p[3];
        // Opaque pixels and pixels without colour are straight already. Empty ones stay unwritten,
        // so the pages of a large layer that nothing was drawn on are not touched.
        if (alpha == 255 || (p[0] | p[1] | p[2]) == 0)
            continue;
        for (int c = 0; c < 3; ++c)
            p[c] = alpha == 0 ? 0 : uint8_t(std::min((510u * p[c] + alpha) / (2u * alpha), 255u));
    }
}
} // namespace

struct AGGVectorImageRenderer::Target
{
    RendererBase& m_base;
    Rasteriser& m_rasteriser;
    agg::scanline_p8& m_scanline;
};

struct AGGVectorImageRenderer::Path
{
    agg::path_base<agg::vertex_block_storage<double, 8, 256>> m_storage;
};

// ---------------------------------------------------------------------------------------------------
// AGGImageSource

AGGImageSource::~AGGImageSource()
{
    if (m_ownsDocument)
        delete m_document;
}

void AGGImageSource::Init(VectorImageDOM::Document* document, bool owns)
{
    if (m_ownsDocument && m_document != document)
        delete m_document;
    m_document = document;
    m_ownsDocument = owns;
}

void AGGImageSource::SetViewOverride(const PlinthRectangleT<float>* rectangle)
{
    m_viewOverrideSet = rectangle != nullptr;
    m_viewOverride = rectangle != nullptr ? *rectangle : PlinthRectangleT<float>();
}

TextureSource::Data* AGGImageSource::Rasterize(const View& view)
{
    const unsigned width = view.m_width & 0xFFFF;
    const unsigned height = view.m_height & 0xFFFF;
    if (uint64_t(width) * height > c_maxPixels)
        return nullptr;

    const size_t bytes = size_t(width) * height * 4;
    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[bytes == 0 ? 1 : bytes]());
    if (!pixels)
        return nullptr;
    RasterData* data = new (std::nothrow) RasterData(width, height, std::move(pixels));
    if (data == nullptr)
        return nullptr;
    if (width == 0 || height == 0 || m_document == nullptr)
        return data;

    const PlinthRectangleT<float> box = m_viewOverrideSet ? m_viewOverride : m_document->GetBounds();
    const double boxWidth = double(box.right) - box.left;
    const double boxHeight = double(box.bottom) - box.top;
    // A box of no area has no scale to pixels; the layer stays transparent.
    if (!(boxWidth != 0.0 && boxHeight != 0.0 && std::isfinite(boxWidth) && std::isfinite(boxHeight)))
        return data;

    const double w = width;
    const double h = height;
    const double u = -box.left / boxWidth - 0.5;
    const double v = -box.top / boxHeight - 0.5;
    const agg::trans_affine base(view.m_a * w / boxWidth, view.m_b * h / boxWidth, view.m_c * w / boxHeight,
                                 view.m_d * h / boxHeight,
                                 (view.m_ox + view.m_a * u + view.m_c * v) * w + w / 2,
                                 (view.m_oy + view.m_b * u + view.m_d * v) * h + h / 2);
    if (!IsFinite(base))
        return data;

    agg::rendering_buffer buffer(data->Pixels(), width, height, int(width * 4));
    PixelFormat pixelFormat(buffer);
    RendererBase rendererBase(pixelFormat);
    rendererBase.clip_box(0, 0, int(width) - 1, int(height) - 1);
    Rasteriser rasteriser;
    rasteriser.clip_box(0, 0, w, h);
    rasteriser.gamma(agg::gamma_none());
    agg::scanline_p8 scanline;

    AGGVectorImageRenderer::Target target{rendererBase, rasteriser, scanline};
    AGGVectorImageRenderer renderer(target);
    ValueDrawState state;
    state.m_transform = VectorImageDOM::AffineTransform(float(base.sx), float(base.shy), float(base.shx),
                                                        float(base.sy), float(base.tx), float(base.ty));
    m_document->Render(state, renderer);
    UnpremultiplyBGRA(data->Pixels(), size_t(width) * height);
    return data;
}

void AGGImageSource::DoneWithImage(const TextureSource::Data* data)
{
    delete data;
}

// ---------------------------------------------------------------------------------------------------
// AGGVectorImageRenderer

AGGVectorImageRenderer::AGGVectorImageRenderer(Target& target) : m_target(target), m_path(new Path) {}

AGGVectorImageRenderer::~AGGVectorImageRenderer()
{
    delete m_path;
}

void AGGVectorImageRenderer::MoveTo(const _Vector2<float>& point)
{
    m_path->m_storage.move_to(point.x, point.y);
}

void AGGVectorImageRenderer::LineTo(const _Vector2<float>& point)
{
    m_path->m_storage.line_to(point.x, point.y);
}

void AGGVectorImageRenderer::BezierCurveTo(const _Vector2<float>& control, const _Vector2<float>& end)
{
    m_path->m_storage.curve3(control.x, control.y, end.x, end.y);
}

void AGGVectorImageRenderer::BezierCurveTo(const _Vector2<float>& control1, const _Vector2<float>& control2,
                                           const _Vector2<float>& end)
{
    m_path->m_storage.curve4(control1.x, control1.y, control2.x, control2.y, end.x, end.y);
}

void AGGVectorImageRenderer::EllipseTo(const _Vector2<float>& radii, float rotation, bool largeArc,
                                       bool sweep, const _Vector2<float>& end)
{
    m_path->m_storage.arc_to(radii.x, radii.y, rotation, largeArc, sweep, end.x, end.y);
}

void AGGVectorImageRenderer::ClosePath()
{
    if (m_path->m_storage.total_vertices() > 1)
        m_path->m_storage.close_polygon();
}

void AGGVectorImageRenderer::EndPath() {}

void AGGVectorImageRenderer::BeginPrimitive(const ValueDrawState& state,
                                            const PlinthRectangleT<float>& bounds)
{
    m_state = state;
    m_bounds = bounds;
    m_path->m_storage.remove_all();
}

void AGGVectorImageRenderer::EndPrimitive()
{
    if (m_path->m_storage.total_vertices() >= 2)
    {
        agg::conv_curve<decltype(m_path->m_storage)> curve(m_path->m_storage);
        _RasterisePrimitive(curve);
    }
    m_path->m_storage.remove_all();
}

void AGGVectorImageRenderer::DrawEllipse(const ValueDrawState& state, const _Vector2<float>& centre, float rx,
                                         float ry)
{
    m_state = state;
    m_bounds = PlinthRectangleT<float>(centre.x - rx, centre.y - ry, centre.x + rx, centre.y + ry);
    m_path->m_storage.remove_all();
    agg::ellipse ellipse(centre.x, centre.y, rx, ry, EllipseSteps(rx, ry), false);
    _RasterisePrimitive(ellipse);
}

template <class VertexSource>
void AGGVectorImageRenderer::_RasterisePrimitive(VertexSource& source)
{
    agg::trans_affine transform = ToAgg(m_state.m_transform);
    const agg::filling_rule_e rule =
        m_state.m_fillRule == ValueDrawState::FillRule_EvenOdd ? agg::fill_even_odd : agg::fill_non_zero;
    Rasteriser& rasteriser = m_target.m_rasteriser;

    if (m_state.m_fill.m_kind != ColouringMode::Kind_None)
    {
        rasteriser.reset();
        rasteriser.filling_rule(rule);
        agg::conv_transform<VertexSource> transformed(source, transform);
        rasteriser.add_path(transformed);
        _RasterWithColouring(m_state.m_fill, m_state.m_fillOpacity);
    }

    if (m_state.m_stroke.m_kind != ColouringMode::Kind_None)
    {
        rasteriser.reset();
        rasteriser.filling_rule(rule);
        auto styleStroke = [](auto& stroke, double width)
        {
            stroke.width(width);
            stroke.line_cap(agg::round_cap);
            stroke.line_join(agg::round_join);
            stroke.inner_join(agg::inner_round);
            stroke.miter_limit(2.0);
            stroke.approximation_scale(1.0);
        };
        if (m_state.m_strokeWidth > 0.0f)
        {
            // Stroked in user units, so the outline scales with the transform.
            agg::conv_stroke<VertexSource> stroke(source);
            styleStroke(stroke, m_state.m_strokeWidth);
            agg::conv_transform<agg::conv_stroke<VertexSource>> transformed(stroke, transform);
            rasteriser.add_path(transformed);
        }
        else
        {
            // A hairline of 0.6 pixels whatever the scale.
            agg::conv_transform<VertexSource> transformed(source, transform);
            agg::conv_stroke<agg::conv_transform<VertexSource>> stroke(transformed);
            styleStroke(stroke, 0.6);
            rasteriser.add_path(stroke);
        }
        _RasterWithColouring(m_state.m_stroke, 1.0f);
    }
}

namespace
{
template <class GradientFunction>
void RenderGradient(RendererBase& base, Rasteriser& rasteriser, agg::scanline_p8& scanline,
                    agg::trans_affine toGradient, GradientFunction function, ColourTable& table)
{
    Interpolator interpolator(toGradient);
    agg::span_allocator<agg::rgba8> allocator;
    agg::span_gradient<agg::rgba8, Interpolator, GradientFunction, ColourTable> generator(
        interpolator, function, table, 0.0, 256.0);
    agg::renderer_scanline_aa<RendererBase, agg::span_allocator<agg::rgba8>, decltype(generator)> renderer(
        base, allocator, generator);
    agg::render_scanlines(rasteriser, scanline, renderer);
}

// Pad is the plain function; the adaptors continue the gradient past its ends.
template <class GradientFunction>
void RenderWithSpread(int32_t spread, RendererBase& base, Rasteriser& rasteriser, agg::scanline_p8& scanline,
                      const agg::trans_affine& toGradient, GradientFunction function, ColourTable& table)
{
    if (spread == ComplexPaintMethod::Spread_Reflect)
    {
        agg::gradient_reflect_adaptor<GradientFunction> reflect(function);
        RenderGradient(base, rasteriser, scanline, toGradient, reflect, table);
    }
    else if (spread == ComplexPaintMethod::Spread_Repeat)
    {
        agg::gradient_repeat_adaptor<GradientFunction> repeat(function);
        RenderGradient(base, rasteriser, scanline, toGradient, repeat, table);
    }
    else
    {
        RenderGradient(base, rasteriser, scanline, toGradient, function, table);
    }
}
} // namespace

void AGGVectorImageRenderer::_RasterWithColouring(const ColouringMode& mode, float opacity)
{
    RendererBase& base = m_target.m_base;
    Rasteriser& rasteriser = m_target.m_rasteriser;
    agg::scanline_p8& scanline = m_target.m_scanline;

    auto renderSolid = [&](Colour colour, float alphaScale)
    {
        agg::rgba8 c = ToAgg(colour);
        const float clamped = std::isnan(alphaScale) ? 0.0f : std::clamp(alphaScale, 0.0f, 1.0f);
        c.a = agg::int8u(float(c.a) * clamped);
        agg::renderer_scanline_aa_solid<RendererBase> renderer(base);
        renderer.color(c);
        agg::render_scanlines(rasteriser, scanline, renderer);
    };

    if (mode.m_kind == ColouringMode::Kind_Solid)
    {
        renderSolid(mode.m_colour, opacity);
        return;
    }
    if (mode.m_kind != ColouringMode::Kind_PaintMethod || mode.m_paintMethod == nullptr)
        return;
    const ComplexPaintMethod& method = *mode.m_paintMethod;
    if (method.m_stops.size() < 2)
        return;
    if (method.m_type != ComplexPaintMethod::Type_Linear && method.m_type != ComplexPaintMethod::Type_Radial)
        return;

    const float* g = method.m_geometry;
    const bool linear = method.m_type == ComplexPaintMethod::Type_Linear;
    const double dx = double(g[ComplexPaintMethod::Linear_X2]) - g[ComplexPaintMethod::Linear_X1];
    const double dy = double(g[ComplexPaintMethod::Linear_Y2]) - g[ComplexPaintMethod::Linear_Y1];
    const double r = g[ComplexPaintMethod::Radial_R];
    // A gradient vector of no length, or a circle of no radius, has no direction to spread its
    // stops along: the area takes the last stop's colour.
    if (linear ? (dx == 0.0 && dy == 0.0) : !(r > 0.0))
    {
        renderSolid(method.m_stops.back().m_colour, 1.0f);
        return;
    }

    // Pixels back to user space, then into the gradient's own space, the bounding box and the
    // gradient geometry, finally scaled so that positions 0 to 1 cover the 256 table entries.
    agg::trans_affine toGradient = ToAgg(m_state.m_transform);
    if (!Invert(toGradient))
        return;
    agg::trans_affine gradientInverse = ToAgg(method.m_gradientTransform);
    if (!Invert(gradientInverse))
        return;
    toGradient *= gradientInverse;
    if (method.m_units == ComplexPaintMethod::Units_ObjectBoundingBox)
    {
        const double boxWidth = double(m_bounds.right) - m_bounds.left;
        const double boxHeight = double(m_bounds.bottom) - m_bounds.top;
        // A box without area (a horizontal or vertical line) has no normalised space to paint in.
        if (boxWidth == 0.0 || boxHeight == 0.0)
            return;
        toGradient *= agg::trans_affine(1.0 / boxWidth, 0.0, 0.0, 1.0 / boxHeight, -m_bounds.left / boxWidth,
                                        -m_bounds.top / boxHeight);
    }

    const double cx = g[ComplexPaintMethod::Radial_CX];
    const double cy = g[ComplexPaintMethod::Radial_CY];
    double fx = double(g[ComplexPaintMethod::Radial_FX]) - cx;
    double fy = double(g[ComplexPaintMethod::Radial_FY]) - cy;
    if (linear)
    {
        agg::trans_affine geometry(dx, dy, -dy, dx, g[ComplexPaintMethod::Linear_X1],
                                   g[ComplexPaintMethod::Linear_Y1]);
        if (!Invert(geometry))
            return;
        toGradient *= geometry;
    }
    else
    {
        // The circle is centred on (cx, cy) and the focus lies at (fx, fy) relative to it.
        toGradient *= agg::trans_affine(1.0 / r, 0.0, 0.0, 1.0 / r, -cx / r, -cy / r);
    }
    toGradient *= agg::trans_affine_scaling(256.0);
    if (!IsFinite(toGradient))
        return;

    ColourTable table;
    uint8_t entries[256][4];
    BuildColourTable(method.m_stops, entries);
    for (int i = 0; i < 256; ++i)
        table.m_entries[i] = agg::rgba8(entries[i][0], entries[i][1], entries[i][2], entries[i][3]);

    if (linear)
    {
        RenderWithSpread(method.m_spread, base, rasteriser, scanline, toGradient, agg::gradient_x(), table);
    }
    else if (fx == 0.0 && fy == 0.0)
    {
        RenderWithSpread(method.m_spread, base, rasteriser, scanline, toGradient, agg::gradient_radial(),
                         table);
    }
    else
    {
        // A focus on or outside the circle makes the focal gradient's divisor vanish or change
        // sign; it is drawn just inside the circle instead, on the same ray from the centre.
        const double distance = std::sqrt(fx * fx + fy * fy) / r;
        if (distance > 0.99)
        {
            fx *= 0.99 / distance;
            fy *= 0.99 / distance;
        }
        agg::gradient_radial_focus focus(256.0, 256.0 * fx / r, 256.0 * fy / r);
        RenderWithSpread(method.m_spread, base, rasteriser, scanline, toGradient, focus, table);
    }
}

void AGGVectorImageRenderer::BuildColourTable(const std::vector<ComplexPaintMethod::ColourStop>& stops,
                                              uint8_t (&table)[256][4])
{
    auto channels = [](Colour colour, uint8_t(&out)[4])
    {
        const uint32_t argb = colour.PlatformColour();
        out[0] = uint8_t(argb >> 16);
        out[1] = uint8_t(argb >> 8);
        out[2] = uint8_t(argb);
        out[3] = uint8_t(argb >> 24);
    };
    if (stops.empty())
    {
        std::fill(&table[0][0], &table[0][0] + 256 * 4, uint8_t(0));
        return;
    }
    // Positions stay floats: an offset of -1.0e38 (a stop without one) has no integer form.
    auto position = [](const ComplexPaintMethod::ColourStop& stop)
    { return std::trunc(stop.m_offset * 255.0f * 8.0f); };

    unsigned entry = 0;
    const float first = position(stops[0]);
    do
    {
        channels(stops[0].m_colour, table[entry]);
        ++entry;
    } while (entry < 256 && float(entry * 8) <= first);

    size_t last = 0;
    size_t next = 1;
    for (; entry < 256; ++entry)
    {
        const float at = float(entry * 8);
        while (next < stops.size() && at > position(stops[next]))
            last = next++;
        if (next == stops.size())
        {
            for (; entry < 256; ++entry)
                channels(stops[last].m_colour, table[entry]);
            break;
        }
        uint8_t start[4];
        uint8_t end[4];
        channels(stops[last].m_colour, start);
        channels(stops[next].m_colour, end);
        const float startAt = position(stops[last]);
        const float endAt = position(stops[next]);
        if (startAt == endAt)
        {
            std::copy(end, end + 4, table[entry]);
            continue;
        }
        // A start without an offset lies infinitely far back, so the end colour is reached.
        float w = (at - startAt) / (endAt - startAt);
        w = std::isfinite(w) ? std::clamp(w, 0.0f, 1.0f) : 1.0f;
        for (int c = 0; c < 4; ++c)
            table[entry][c] =
                uint8_t(std::clamp(float(start[c]) * (1.0f - w) + float(end[c]) * w, 0.0f, 255.0f));
    }
}
} // namespace Plinth
