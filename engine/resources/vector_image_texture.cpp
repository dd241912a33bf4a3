/*
 * Turns SVG bytes into a texture layer, and keeps a quad's texture matched to the pixels it covers
 * on screen. The reader parses, rasterises once and wraps the layer so that it goes back to its
 * source on destruction. The quad projects its corners through the camera, hands the resulting
 * placement to its view, and the view's change notice makes the texture lock and rasterise again.
 * Draw calls then reuse the recorded vertices, adjusting them with a matrix for movement and
 * stretching since the last recreation. Init has to run before anything is drawn, since the view
 * and camera are null until then.
 */
#include "engine/resources/vector_image_texture.h"

#include "engine/core/binary_xml.h"
#include "engine/core/colour.h"
#include "engine/core/maths.h"
#include "engine/render/camera.h"
#include "engine/render/display_manager.h"
#include "engine/render/vertex_batch_layer.h"
#include "engine/resources/svg_parser.h"

#include <algorithm>
#include <cmath>
#include <new>

#include <tinyxml.h>

namespace Plinth
{
namespace
{
// The reader's result: the rasterised layer, handed back to its source when the loader is done.
class SVGTextureData : public TextureSource::Data
{
public:
    SVGTextureData(const SmartPtr<VectorImageSource>& source, const TextureSource::Data* inner)
        : m_source(source), m_inner(inner)
    {
        // The wrapper gets its own copy, so the reader can later change the image size without
        // touching the inner data, which it holds as const.
        m_dataInfo = inner->m_dataInfo;
    }
    // The destructor body runs before members are destroyed, so m_source still holds its reference
    // while the layer is given back.
    ~SVGTextureData() override { m_source->DoneWithImage(m_inner); }

    const uint8_t* GetLayer(unsigned layer, unsigned level, uint32_t& size) const override
    {
        return m_inner->GetLayer(layer, level, size);
    }

private:
    SmartPtr<VectorImageSource> m_source;
    const TextureSource::Data* m_inner;
};

// One side of the document box in whole pixels: 0 for an empty, inverted or unreadable box.
double PixelSide(float low, float high)
{
    // Widening first keeps the subtraction of two large floats from overflowing. A box from 0.2 to
    // 10.9 gives 10; a NaN side fails the comparison below and gives 0.
    const double side = std::trunc(double(high) - double(low));
    return side > 0.0 && std::isfinite(side) ? side : 0.0;
}

_Matrix44<float> RotationFromIndexTable(float radians)
{
    // The turn table takes 65536 steps to a turn; 182 steps to a degree is its rounded rate.
    const float degrees = radians * (180.0f / Math::Pi);
    // Wrap2PI keeps angles near -pi to pi, so the product stays within about 32760 either way and
    // fits a short. Going through the signed type makes negative turns wrap: -90 degrees gives
    // -16380, which becomes index 49156.
    const unsigned short angle = static_cast<unsigned short>(static_cast<short>(degrees * 182.0f));
    const float s = Math::SinIdx(angle);
    const float c = Math::CosIdx(angle);
    return _Matrix44<float>(c, s, 0.0f, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            1.0f);
}
} // namespace

// ---------------------------------------------------------------------------------------------------
// The SVG reader

TextureSource::Data* TextureFileFormat::SVGFormat::Read(const uint8_t* bytes, uint32_t length)
{
    return ReadAtScale(bytes, length, 1);
}

TextureSource::Data* TextureFileFormat::SVGFormat::ReadAtScale(const uint8_t* bytes, uint32_t length,
                                                               unsigned pixelsPerUnit)
{
    // Rejecting a zero scale here also protects the divisions by pixelsPerUnit at the end.
    if (bytes == nullptr || length == 0 || pixelsPerUnit == 0 || pixelsPerUnit > c_maxPixelsPerUnit)
        return nullptr;
    VectorImageDOM::Document* document = nullptr;
    {
        // The XML tree lives only inside this block and is gone before rasterising starts, so the
        // parsed document must not point into it.
        TiXmlDocument xml;
        if (!LoadFileFromMemory(xml, reinterpret_cast<const char*>(bytes), length))
            return nullptr;
        const TiXmlElement* root = xml.RootElement();
        if (root == nullptr)
            return nullptr;
        document = ParseSVG(root);
        if (document == nullptr)
            return nullptr;
    }

    SmartPtr<AGGImageSource> source(new AGGImageSource());
    source->Init(document, true);

    // The document is read again after being passed to Init, so it has to stay alive at least this
    // long.
    const PlinthRectangleT<float> box = document->GetBounds();
    // The side is cut to whole units before scaling, so the pixel size is a multiple of the scale:
    // 10.7 units at 3 pixels per unit give 30 pixels, not 32.
    double width = PixelSide(box.left, box.right) * pixelsPerUnit;
    double height = PixelSide(box.top, box.bottom) * pixelsPerUnit;
    const double largest = std::max(width, height);
    if (largest > c_maxSide)
    {
        // One factor serves both sides to keep the proportions. A box of 8192 by 3 gets 0.5 and
        // becomes 4096 by 1; the lower bound of 1 stops a very thin side from vanishing.
        const double scale = c_maxSide / largest;
        width = std::max(1.0, std::trunc(width * scale));
        height = std::max(1.0, std::trunc(height * scale));
    }
    const VectorImageSource::View view =
        VectorImageSource::View::Neutral(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    const TextureSource::Data* layer = source->Rasterize(view);
    if (layer == nullptr)
        return nullptr;
    // The wrapper takes a reference to the source, which keeps the layer's owner alive after the
    // local pointer goes out of scope.
    SVGTextureData* data =
        new (std::nothrow) SVGTextureData(SmartPtr<VectorImageSource>(source.GetPtr()), layer);
    if (data == nullptr)
    {
        // No wrapper exists to return the layer in its destructor, so it is returned by hand.
        source->DoneWithImage(layer);
        return nullptr;
    }
    // A document of 10 by 20 units at scale 4 has a layer of 40 by 80 and reports an image size of
    // 10 by 20. The integer division could reach 0, hence the minimum of 1.
    data->m_dataInfo.m_imageWidth = std::max(1u, data->m_dataInfo.m_width / pixelsPerUnit);
    data->m_dataInfo.m_imageHeight = std::max(1u, data->m_dataInfo.m_height / pixelsPerUnit);
    return data;
}

// ---------------------------------------------------------------------------------------------------
// VectorImageView

VectorImageView::VectorImageView(const SmartPtr<VectorImageSource>& source,
                                 const VectorImageSource::View& view)
    : m_source(source), m_view(view)
{
}

void VectorImageView::SetView(const VectorImageSource::View& view)
{
    // The view is stored before the notice goes out, so a texture that locks in response already
    // sees the new one.
    m_view = view;
    NotifyFormatChanged();
}

const TextureSource::Data* VectorImageView::LockLayers()
{
    // Each layer obtained here has to come back through UnlockLayers, which passes it to the same
    // source.
    return m_source ? m_source->Rasterize(m_view) : nullptr;
}

void VectorImageView::UnlockLayers(const Data* data)
{
    if (m_source)
        m_source->DoneWithImage(data);
}

// ---------------------------------------------------------------------------------------------------
// VectorImageQuad

float VectorImageQuad::Wrap2PI(float angle)
{
    // A non-finite angle would never leave the loops.
    if (!std::isfinite(angle))
        return 0.0f;
    // Far from zero a step of 2 pi no longer changes a float; bring it near first.
    if (std::fabs(angle) > 1000.0f)
        angle = std::remainder(angle, 6.28318f);
    // An angle of 4 becomes -2.28318 in one step. With the bound of 1000 above, the loops take at
    // most about 160 steps.
    while (angle > 3.14159f)
        angle -= 6.28318f;
    while (angle < -3.14159f)
        angle += 6.28318f;
    return angle;
}

void VectorImageQuad::Init(const SmartPtr<VectorImageSource>& source, const _Vector3<float>& position,
                           const _Vector2<float>& size, float rotation, PlinthCamera& camera)
{
    m_position = position;
    m_size = size;
    m_rotation = Wrap2PI(rotation);
    m_camera = &camera;
    // A placeholder: RecreateTexture replaces it before the texture is loaded.
    VectorImageSource::View zero;
    zero.m_a = zero.m_d = 0.0f;
    m_view = SmartPtr<VectorImageView>(new VectorImageView(source, zero));
    // The view and camera must be set by now, or this call returns early. It comes before the load
    // so that the first texture is made for the real placement.
    RecreateTexture();
    m_texture.m_texture = SmartPtr<Texture>(
        Texture2D::Load(SmartPtr<TextureSource>(m_view.GetPtr()), 0, Texture::Scale, false).GetPtr());
    // Produced by this quad rather than taken from an atlas; blended by alpha.
    m_texture.m_type = GameTextureContainer::TYPE_PRODUCED;
    m_texture.m_blendKind = 1;
}

void VectorImageQuad::RecreateTexture()
{
    if (!m_view || m_camera == nullptr)
        return;

    // The model is built with the fractional part alone, and GetPlacement adds the whole part when
    // drawing. Position 12.25 records 0.25 here and is later moved by 12; truncation keeps the
    // sign, so -3.25 records -0.25.
    m_recordedFractionX = m_position.x - std::trunc(m_position.x);
    m_recordedFractionY = m_position.y - std::trunc(m_position.y);
    m_recordedSize = m_size;
    m_recordedRotation = m_rotation;
    m_recordedPosition = m_position;

    const _Matrix44<float> view = m_camera->GetViewMatrix();
    const _Matrix44<float> projection = m_camera->GetProjectionMatrix();
    m_recordedView = view;
    m_recordedProjection = projection;
    _Matrix44<float> camera;
    _Matrix44<float>::Mul44(view, projection, camera);
    // Factors apply from left to right: scale, then rotate, then translate. The rotation therefore
    // turns an already sized quad and does not skew it. Mul44 gets the same matrix as input and
    // output here.
    _Matrix44<float> model = _Matrix44<float>::Scaling(m_size.x, m_size.y, 1.0f);
    _Matrix44<float>::Mul44(model, _Matrix44<float>::RotationZ(m_rotation), model);
    _Matrix44<float>::Mul44(
        model, _Matrix44<float>::Translation(m_recordedFractionX, m_recordedFractionY, 0.0f), model);
    _Matrix44<float> placed;
    _Matrix44<float>::Mul44(model, camera, placed);

    // Top-left, top-right, bottom-right, bottom-left of the image; a camera whose y runs downwards
    // takes the image's top from the other side.
    static const float c_upright[4][2] = {{-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}};
    static const float c_flipped[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    const float(*modelCorners)[2] = view.m[5] >= 0.0f ? c_upright : c_flipped;
    _Vector3<float> clip[4];
    for (int i = 0; i < 4; ++i)
        clip[i] = placed.TransformDirection(_Vector3<float>(modelCorners[i][0], modelCorners[i][1], 0.0f));

    DisplayManager* display = DisplayManager::GetInstance();
    m_recordedViewportWidth = display->GetViewportWidth();
    m_recordedViewportHeight = display->GetViewportHeight();
    // Set even if the box turns out too large below, so an unchanged oversized quad is not
    // recreated at every refresh.
    m_recorded = true;
    // Clip coordinates span -1 to 1, so half the viewport converts them to pixels: x of 0.25 on an
    // 800 pixel viewport is 100 pixels from the middle.
    const float halfWidth = float(m_recordedViewportWidth) * 0.5f;
    const float halfHeight = float(m_recordedViewportHeight) * 0.5f;
    _Vector2<float> pixel[4];
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int i = 0; i < 4; ++i)
    {
        pixel[i] = _Vector2<float>(clip[i].x * halfWidth, clip[i].y * halfHeight);
        minX = i == 0 ? pixel[i].x : std::min(minX, pixel[i].x);
        maxX = i == 0 ? pixel[i].x : std::max(maxX, pixel[i].x);
        minY = i == 0 ? pixel[i].y : std::min(minY, pixel[i].y);
        maxY = i == 0 ? pixel[i].y : std::max(maxY, pixel[i].y);
    }
    // Beyond any texture the rasteriser makes; the view then yields no layer rather than an
    // integer conversion out of range.
    constexpr float c_limit = 65535.0f;
    if (!(std::isfinite(minX) && std::isfinite(maxX) && std::isfinite(minY) && std::isfinite(maxY)) ||
        maxX - minX > c_limit || maxY - minY > c_limit)
    {
        // With all four at zero, the rounding below gives a width and height of 0, which skips the
        // placement factors and sets the texture coordinates to 0.
        minX = maxX = minY = maxY = 0.0f;
    }
    // For a box spanning the middle, this rounds each edge to the nearest pixel: -50.3 to 50.3
    // gives left -50 and width 100.
    const int left = int(std::trunc(minX - 0.5f));
    const int top = int(std::trunc(minY - 0.5f));
    const int width = int(std::trunc(maxX + 0.5f)) - left;
    const int height = int(std::trunc(maxY + 0.5f)) - top;

    VectorImageSource::View placement;
    placement.m_width = uint32_t(std::max(width, 0));
    placement.m_height = uint32_t(std::max(height, 0));
    if (width > 0 && height > 0)
    {
        const float w = float(width);
        const float h = float(height);
        // The image's top edge (a, b) and left edge (c, d) as fractions of the pixel box. An
        // unrotated quad 100 pixels wide in a box of 100 has a = 1 and b = 0; after a quarter turn
        // a is near 0 and b is near 1 or -1.
        placement.m_a = (pixel[1].x - pixel[0].x) / w;
        placement.m_b = (pixel[1].y - pixel[0].y) / h;
        placement.m_c = (pixel[3].x - pixel[0].x) / w;
        placement.m_d = (pixel[3].y - pixel[0].y) / h;
        placement.m_ox = -0.5f - float(left) / w;
        placement.m_oy = -0.5f - float(top) / h;
    }
    m_view->SetView(placement);

    // The corners go back from clip space to world units, because the batch is given world
    // positions. Depth is left at 0 here and comes from the position's z in GetPlacement.
    _Matrix44<float> inverse = _Matrix44<float>::Identity;
    const bool invertible = _Matrix44<float>::Inverse(camera, inverse);
    VertBatchVertex corner[4] = {};
    for (int i = 0; i < 4; ++i)
    {
        const _Vector3<float> world = invertible ? inverse.TransformDirection(clip[i]) : _Vector3<float>();
        corner[i].x = world.x;
        corner[i].y = world.y;
        corner[i].z = 0.0f;
        // Pixel positions are measured from the middle, so 0.5 recentres them: in a box 100 wide,
        // -50 maps to 0 and 50 maps to 1.
        corner[i].u = width > 0 ? pixel[i].x / float(width) + 0.5f : 0.0f;
        corner[i].v = height > 0 ? pixel[i].y / float(height) + 0.5f : 0.0f;
        corner[i].r = corner[i].g = corner[i].b = corner[i].a = 255.0f;
        corner[i].nx = 0.0f;
        corner[i].ny = 0.0f;
        corner[i].nz = 1.0f;
    }
    // Two triangles sharing the diagonal from corner 0 to corner 2. DrawShape relies on this order
    // when it reads corner 3 from vertex 4.
    const int order[6] = {0, 1, 2, 2, 3, 0};
    for (int i = 0; i < 6; ++i)
        m_vertices[i] = corner[order[i]];
}

void VectorImageQuad::RefreshTexture()
{
    if (!m_view || m_camera == nullptr)
        return;
    if (m_recorded)
    {
        // Exact comparisons: the same inputs give the same texture, so skipping changes no pixel.
        DisplayManager* display = DisplayManager::GetInstance();
        // The whole position is compared, not just its fraction, so a move by a full unit also
        // recreates the texture when it goes through here. Calling Draw alone after such a move
        // reuses it.
        const bool same = m_position.x == m_recordedPosition.x && m_position.y == m_recordedPosition.y &&
                          m_position.z == m_recordedPosition.z && m_size.x == m_recordedSize.x &&
                          m_size.y == m_recordedSize.y && m_rotation == m_recordedRotation &&
                          display->GetViewportWidth() == m_recordedViewportWidth &&
                          display->GetViewportHeight() == m_recordedViewportHeight &&
                          m_camera->GetViewMatrix().Equals(m_recordedView) &&
                          m_camera->GetProjectionMatrix().Equals(m_recordedProjection);
        if (same)
            return;
    }
    RecreateTexture();
}

_Matrix44<float> VectorImageQuad::GetPlacement() const
{
    // A size recorded as 0 has no ratio to stretch by; the quad is then drawn as recorded.
    const float scaleX = m_recordedSize.x != 0.0f ? m_size.x / m_recordedSize.x : 1.0f;
    const float scaleY = m_recordedSize.y != 0.0f ? m_size.y / m_recordedSize.y : 1.0f;
    // Turning back by the recorded rotation lines the quad up with the axes, so the stretch
    // follows its own width and height; the second turn restores it. Stretching a tilted quad
    // directly would skew it. The current m_rotation is not read, so a new rotation shows only
    // after a recreation.
    _Matrix44<float> matrix = RotationFromIndexTable(-m_recordedRotation);
    _Matrix44<float>::Mul44(matrix, _Matrix44<float>::Scaling(scaleX, scaleY, 1.0f), matrix);
    _Matrix44<float>::Mul44(matrix, RotationFromIndexTable(m_recordedRotation), matrix);
    _Matrix44<float>::Mul44(matrix,
                            _Matrix44<float>::Translation(m_position.x - m_recordedFractionX,
                                                          m_position.y - m_recordedFractionY, m_position.z),
                            matrix);
    return matrix;
}

void VectorImageQuad::Draw(VertBatchLayer& layer, int blendMode)
{
    if (!m_view)
        return;
    const _Matrix44<float> matrix = GetPlacement();
    layer.AddTriangles(m_vertices, 6, &m_texture, nullptr, &matrix, blendMode, 0);
}

void VectorImageQuad::DrawShape(VertBatchLayer& layer, const VertBatchVertex* shape, int count,
                                DrawEffectContainer* effect, int blendMode)
{
    if (!m_view || shape == nullptr || count < 3)
        return;
    const _Matrix44<float> matrix = GetPlacement();
    // The quad is a parallelogram (corners 0, 1, 2 and 3 at vertices 0, 1, 2 and 4), so a point's
    // texture coordinate is an affine function of its position, fixed by three corners.
    const VertBatchVertex& first = m_vertices[0];
    const VertBatchVertex& across = m_vertices[1];
    const VertBatchVertex& down = m_vertices[4];
    // The fan is submitted without a matrix, so its points are already in placed coordinates. The
    // quad's corners are brought into that same space before comparing.
    const _Vector3<float> origin = matrix.TransformPoint(_Vector3<float>(first.x, first.y, first.z));
    const _Vector3<float> toAcross = matrix.TransformPoint(_Vector3<float>(across.x, across.y, across.z)) - origin;
    const _Vector3<float> toDown = matrix.TransformPoint(_Vector3<float>(down.x, down.y, down.z)) - origin;
    // This is the signed area of the parallelogram and the divisor below. The negated test also
    // turns away NaN.
    const float determinant = toAcross.x * toDown.y - toAcross.y * toDown.x;
    if (!(std::fabs(determinant) > 1e-6f))
        return;
    // Working on a copy leaves the caller's vertices unchanged, and the member vector keeps its
    // capacity between calls.
    m_shape.assign(shape, shape + count);
    for (VertBatchVertex& vertex : m_shape)
    {
        const float dx = vertex.x - origin.x;
        const float dy = vertex.y - origin.y;
        const float s = (dx * toDown.y - dy * toDown.x) / determinant;
        const float t = (toAcross.x * dy - toAcross.y * dx) / determinant;
        vertex.u = first.u + s * (across.u - first.u) + t * (down.u - first.u);
        vertex.v = first.v + s * (across.v - first.v) + t * (down.v - first.v);
    }
    layer.AddTriFan(m_shape.data(), count, &m_texture, effect, nullptr, blendMode, 0);
}
} // namespace Plinth
