/*
 * Draws a nine-patch by turning the cells of a segmentation file into clipped triangle fans.
 * Loading and property changes fetch the cells through a locked, process-wide cache and mark the
 * geometry stale. The clipping and vertex updates then fit the cells to the component's size, clip
 * them to the screen-space hull, fill one buffer per section and refill the draw queue. A change
 * of colour alone rewrites the vertex colours in place. Draw plays back the queue, so an update
 * has to come before it.
 */
#include "engine/ui/widgets/component_window.h"

#include "engine/core/binary_xml.h"
#include "engine/core/critical_section.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/ui_component_transform.h"

#include <tinyxml.h>

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>

namespace Plinth
{
namespace
{
const UIPropertyDeclarationHeader<float>& ScaleDeclaration()
{
    static const UIPropertyDeclarationHeader<float> s_declaration("componentscale", 1.0f);
    return s_declaration;
}
const UIPropertyDeclarationHeader<AsciiString>& MetaFileDeclaration()
{
    static const UIPropertyDeclarationHeader<AsciiString> s_declaration("smetafile", AsciiString());
    return s_declaration;
}
const UIPropertyDeclarationHeader<AsciiString>& MainBodyDeclaration()
{
    static const UIPropertyDeclarationHeader<AsciiString> s_declaration("mainbody", AsciiString());
    return s_declaration;
}
const UIPropertyDeclarationHeader<bool>& NinePatchDeclaration()
{
    static const UIPropertyDeclarationHeader<bool> s_declaration("drawninepatch", true);
    return s_declaration;
}
const UIPropertyDeclarationHeader<bool>& OpaqueMiddleDeclaration()
{
    static const UIPropertyDeclarationHeader<bool> s_declaration("opaquemidsection", true);
    return s_declaration;
}
const UIPropertyDeclarationHeader<bool>& ScaleIfTooSmallDeclaration()
{
    static const UIPropertyDeclarationHeader<bool> s_declaration("scaleIfTooSmall", false);
    return s_declaration;
}

using Segmentation = ComponentWindow::ComponentSegmentation;

// Must keep the order of the Section enum, row by row. UpdateSegmentationClipping gets the column
// from index % 3 and the row from index / 3: index 5 is Right, in column 2 and row 1.
PlinthRectangleT<int32_t> Segmentation::* const c_sections[ComponentWindow::SectionCount] = {
    &Segmentation::topLeft,    &Segmentation::top,    &Segmentation::topRight,
    &Segmentation::left,       &Segmentation::middle, &Segmentation::right,
    &Segmentation::bottomLeft, &Segmentation::bottom, &Segmentation::bottomRight,
};

struct SectionName
{
    const char* name;
    PlinthRectangleT<int32_t> Segmentation::* field;
};
// Maps the file's element names to fields. operator== walks the same table, so a field left out
// here would be neither read from files nor compared.
const SectionName c_sectionNames[] = {
    {"w", &Segmentation::whole},        {"tl", &Segmentation::topLeft},   {"t", &Segmentation::top},
    {"tr", &Segmentation::topRight},    {"l", &Segmentation::left},       {"m", &Segmentation::middle},
    {"r", &Segmentation::right},        {"bl", &Segmentation::bottomLeft}, {"b", &Segmentation::bottom},
    {"br", &Segmentation::bottomRight},
};

// The cache lives for the whole run, and so does its lock.
CriticalSection& CacheLock()
{
    static CriticalSection s_lock;
    return s_lock;
}
std::map<AsciiString, ComponentWindowUtil::SegmentationPair>& Cache()
{
    static std::map<AsciiString, ComponentWindowUtil::SegmentationPair> s_cache;
    return s_cache;
}
std::atomic<uint32_t> g_fileReads{0};

// A missing attribute and text that does not start with a number both give 0.
int32_t Attribute(const TiXmlElement* element, const char* name)
{
    const char* value = element->Attribute(name);
    return value != nullptr ? std::atoi(value) : 0;
}

_Vector4<float> ColourOf(Colour colour)
{
    return colour.AsVector4();
}
} // namespace

const ComponentWindow::ComponentSegmentation ComponentWindow::ComponentSegmentation::Default{};

bool ComponentWindow::ComponentSegmentation::operator==(const ComponentSegmentation& other) const
{
    const auto same = [](const PlinthRectangleT<int32_t>& a, const PlinthRectangleT<int32_t>& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    for (const SectionName& section : c_sectionNames)
        if (!same(this->*section.field, other.*section.field))
            return false;
    return true;
}

namespace ComponentWindowUtil
{
void ParseRectangle(const TiXmlElement* element, PlinthRectangleT<int32_t>& out)
{
    out.left = Attribute(element, "l");
    out.top = Attribute(element, "t");
    out.right = Attribute(element, "r");
    out.bottom = Attribute(element, "b");
}

// Overwrites the sections the element names and leaves the rest of out as it came in, so the
// caller must fill it first. Unknown names are skipped, and of two children with the same name the
// later wins. A named section that lacks an attribute gets 0 there, not its former value.
void ParseSegmentation(const TiXmlElement* element, Segmentation& out)
{
    for (const TiXmlElement* child = element->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
    {
        const char* name = child->Value();
        for (const SectionName& section : c_sectionNames)
        {
            if (name != nullptr && strcasecmp(name, section.name) == 0)
            {
                ParseRectangle(child, out.*section.field);
                break;
            }
        }
    }
}

bool ParseSegmentationText(const char* text, uint32_t length, Segmentation& position, Segmentation& uv)
{
    position = Segmentation::Default;
    uv = Segmentation::Default;
    if (text == nullptr || length > Lattice::ImageFileLimits::c_maxSegmentationBytes)
        return false;
    TiXmlDocument document;
    if (!ParseXmlText(document, text, length, Lattice::ImageFileLimits::c_maxNesting))
        return false;
    const TiXmlElement* meta = document.FirstChildElement("segmentationmeta");
    const TiXmlElement* segmentation = meta != nullptr ? meta->FirstChildElement("segmentation") : nullptr;
    if (segmentation == nullptr)
        return false;
    ParseSegmentation(segmentation, position);
    // The texture cells start as a copy of the position cells, and segmentationuv replaces just
    // the sections it names. If it names only m, the other nine stay as segmentation gave them.
    uv = position;
    if (const TiXmlElement* uvElement = meta->FirstChildElement("segmentationuv"))
        ParseSegmentation(uvElement, uv);
    return true;
}

bool LoadSegmentation(const AsciiString& fileName, Segmentation& position, Segmentation& uv)
{
    position = Segmentation::Default;
    uv = Segmentation::Default;
    std::unique_ptr<char[]> text;
    uint32_t length = 0;
    ++g_fileReads;
    if (!Lattice::ImageFileLimits::ReadSmallFile(fileName, Lattice::ImageFileLimits::c_maxSegmentationBytes, text,
                                                 length))
        return false;
    return ParseSegmentationText(text.get(), length, position, uv);
}

bool GetSegmentationPair(const AsciiString& fileName, SegmentationPair& out)
{
    ScopedLock lock(CacheLock());
    const auto found = Cache().find(fileName);
    if (found == Cache().end())
        return false;
    out = found->second;
    return true;
}

void SetSegmentationPair(const AsciiString& fileName, const SegmentationPair& pair)
{
    ScopedLock lock(CacheLock());
    Cache()[fileName] = pair;
}

void EraseSegmentationPair(const AsciiString& fileName)
{
    ScopedLock lock(CacheLock());
    Cache().erase(fileName);
}

void GetSegmentation(const AsciiString& fileName, Segmentation& position, Segmentation& uv)
{
    // Works on the map directly, since the pair functions above take this same lock. The file is
    // read with the lock held, so other threads asking for a segmentation wait.
    ScopedLock lock(CacheLock());
    const auto found = Cache().find(fileName);
    if (found != Cache().end())
    {
        position = found->second.position;
        uv = found->second.uv;
        return;
    }
    SegmentationPair pair;
    // A failed file is not entered: the next request tries it again.
    if (LoadSegmentation(fileName, pair.position, pair.uv))
        Cache()[fileName] = pair;
    position = pair.position;
    uv = pair.uv;
}

uint32_t GetSegmentationFileReads()
{
    return g_fileReads.load();
}

void SetVerticesFromRectangle(const PlinthRectangleT<float>& position, const PlinthRectangleT<float>& uv,
                              const _Vector4<float>& colour, VertBatchVertex* vertices, uint32_t capacity,
                              uint32_t& count)
{
    // Written as negated comparisons so that a NaN size is refused too. With 4 vertices already in
    // the array, the capacity must be at least 8.
    if (!(position.right - position.left > 0.0f) || !(position.bottom - position.top > 0.0f) ||
        capacity < count + 4u)
        return;
    const float xs[4] = {position.left, position.right, position.right, position.left};
    const float ys[4] = {position.top, position.top, position.bottom, position.bottom};
    const float us[4] = {uv.left, uv.right, uv.right, uv.left};
    const float vs[4] = {uv.top, uv.top, uv.bottom, uv.bottom};
    for (int i = 0; i < 4; ++i)
    {
        VertBatchVertex v = Lattice::Clipping::UIConvexHull::s_defaultVertex;
        v.x = xs[i];
        v.y = ys[i];
        v.u = us[i];
        v.v = vs[i];
        v.r = colour.x;
        v.g = colour.y;
        v.b = colour.z;
        v.a = colour.w;
        vertices[count++] = v;
    }
}

void CalculateClippedVertexBuffer(const PlinthRectangleT<float>& position, const PlinthRectangleT<float>& uv,
                                  const UIComponentTransform& transform, const Lattice::Clipping::UIConvexHull& hull,
                                  std::vector<VertBatchVertex>& buffer, const _Vector4<float>& colour)
{
    // Clipping a convex shape against one hull edge adds at most one vertex, so four corners and a
    // hull of n edges give at most n + 4, or 8 for a four-sided hull. The buffer is sized for that
    // and cut to the real count at the end.
    const uint32_t capacity = hull.GetVertexCount() + 4u;
    if (buffer.capacity() < capacity)
        buffer.reserve(capacity);
    buffer.resize(capacity);
    uint32_t count = 0;
    SetVerticesFromRectangle(position, uv, colour, buffer.data(), capacity, count);
    if (count > 0)
    {
        // The corners are transformed first because the hull they are cut with is in screen space.
        UIComponentTransform::Transform(transform, buffer.data(), buffer.data(), count);
        hull.GetIntersectionTriFan(buffer.data(), capacity, count);
    }
    if (count < 3)
        count = 0;
    buffer.resize(count);
}
} // namespace ComponentWindowUtil

UIComponentTypeInfo ComponentWindow::TypeInfo("ComponentWindow", GenerateCustomTypeId(), 1,
                                              &ComponentWindow::GetContracts, &ComponentTexture::TypeInfo,
                                              new GameCore::Entities::EntityBuilder<ComponentWindow>("ComponentWindow"));

void ComponentWindow::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    Component::GetContracts(sets);
}

ComponentWindow::ComponentWindow()
{
    m_componentScale.Init(this, ScaleDeclaration());
    m_smetaFile.Init(this, MetaFileDeclaration());
    m_mainBody.Init(this, MainBodyDeclaration());
    m_drawNinePatch.Init(this, NinePatchDeclaration());
    m_opaqueMidSection.Init(this, OpaqueMiddleDeclaration());
    m_scaleIfTooSmall.Init(this, ScaleIfTooSmallDeclaration());
    GetTextureHandler().SetPlaceholderTextureType(1);
}

ComponentWindow::~ComponentWindow()
{
    m_drawQueue.Clear();
    m_bodyTextureHandler.UnloadTexture();
}

// Copies the cells into the window but does not mark the geometry stale; OnFinishedLoading and
// OnPropertyChanged do that themselves. With an empty file name the defaults stay.
void ComponentWindow::LoadSegmentation()
{
    m_segmentation = ComponentSegmentation::Default;
    m_uvSegmentation = ComponentSegmentation::Default;
    if (!m_smetaFile.GetValue().IsEmpty())
        ComponentWindowUtil::GetSegmentation(m_smetaFile.GetValue(), m_segmentation, m_uvSegmentation);
}

void ComponentWindow::ReloadSegmentation()
{
    m_segmentationDirty = 1;
    m_segmentation = ComponentSegmentation::Default;
    m_uvSegmentation = ComponentSegmentation::Default;
    if (m_smetaFile.GetValue().IsEmpty())
        return;
    // Without the erase the cache would hand back the old cells. Other windows using this file
    // hold their own copies and keep them until they load again.
    ComponentWindowUtil::EraseSegmentationPair(m_smetaFile.GetValue());
    ComponentWindowUtil::GetSegmentation(m_smetaFile.GetValue(), m_segmentation, m_uvSegmentation);
}

void ComponentWindow::OnFinishedLoading()
{
    ComponentTexture::OnFinishedLoading();
    LoadSegmentation();
    m_bodyTextureHandler.SetTextureName(m_mainBody.GetValue());
    if (m_bodyTextureHandler.IsTextureDirty())
        m_bodyTextureHandler.LoadTexture();
    m_segmentationDirty = 1;
}

// Whichever of this and OnFinishedLoading runs second finds the cells of a file that loaded in the
// cache, with no second read.
void ComponentWindow::InitAsync()
{
    ComponentTexture::InitAsync();
    LoadSegmentation();
}

void ComponentWindow::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    ComponentTexture::OnPropertyChanged(entry);
    if (entry == nullptr || !IsLoaded())
        return;
    if (entry == m_smetaFile.GetEntry())
        LoadSegmentation();
    else if (entry == m_mainBody.GetEntry())
        m_bodyTextureHandler.SetTextureName(m_mainBody.GetValue());
    // The switch changes which path fills the buffers, and QueueDrawVertexBuffers has emptied the
    // base's vertex buffer, so the clipping is marked as well. The other properties just need the
    // sections rebuilt.
    if (entry == m_drawNinePatch.GetEntry())
    {
        m_segmentationDirty = 1;
        MarkClippingChanged();
    }
    else if (entry == m_smetaFile.GetEntry() || entry == m_mainBody.GetEntry() ||
             entry == m_scaleIfTooSmall.GetEntry() || entry == m_componentScale.GetEntry() ||
             entry == m_opaqueMidSection.GetEntry() || entry->GetName().GetValue().Equals(AsciiString("texture")))
        m_segmentationDirty = 1;
}

void ComponentWindow::OnPropertyEdited(const UIPropertyMapEntryGeneric* entry)
{
    if (entry == m_smetaFile.GetEntry())
    {
        ReloadSegmentation();
        m_segmentationDirty = 1;
    }
}

// The clone takes the parsed cells and the body texture without going to the cache. Vertex buffers
// and draw queue are not copied here, so the flag makes it build its own.
GameCore::GameCoreEntity* ComponentWindow::Clone() const
{
    GameCore::GameCoreEntity* entity = ComponentTexture::Clone();
    ComponentWindow* clone = TryCast<ComponentWindow>(entity);
    if (clone != nullptr)
    {
        clone->m_segmentation = m_segmentation;
        clone->m_uvSegmentation = m_uvSegmentation;
        clone->m_bodyTextureHandler.CopyFrom(m_bodyTextureHandler);
        clone->m_segmentationDirty = 1;
    }
    return entity;
}

void ComponentWindow::Update(float dt)
{
    ComponentTexture::Update(dt);
    // OnPropertyChanged just sets the new name; the load happens here. The sections are rebuilt
    // because the middle's cell depends on whether a body texture is present.
    if (m_bodyTextureHandler.IsTextureDirty())
    {
        m_bodyTextureHandler.LoadTexture();
        m_segmentationDirty = 1;
    }
}

void ComponentWindow::UpdateClipping()
{
    ComponentTexture::UpdateClipping();
    UpdateSegmentationClipping();
}

// Takes one of three paths: the base's own buffers, a full rebuild when the segmentation is stale,
// or new colours in the existing vertices. If the rebuild returns early the flag stays 1, so the
// next call tries again.
void ComponentWindow::UpdateVertexBuffers()
{
    if (!m_drawNinePatch.GetValue())
    {
        m_drawQueue.Clear();
        ComponentTexture::UpdateVertexBuffers();
        return;
    }
    if (m_segmentationDirty == 1)
    {
        UpdateSegmentationClipping();
        return;
    }
    const _Vector4<float> colour = ColourOf(GetAbsoluteColour());
    for (std::vector<VertBatchVertex>& section : m_sectionBuffers)
    {
        for (VertBatchVertex& v : section)
        {
            v.r = colour.x;
            v.g = colour.y;
            v.b = colour.z;
            v.a = colour.w;
        }
    }
    ++m_recolours;
    // The queue is filled again because the middle's blend mode depends on the alpha, which may
    // have changed.
    QueueDrawVertexBuffers();
}

// Corners keep their scaled size, edges stretch along one axis and the middle along both. With the
// default cells (32 by 32), scale 1 and a width of 100, the columns run 0 to 15, 15 to 84 and 84
// to 100.
void ComponentWindow::UpdateSegmentationClipping()
{
    if (!IsEnabled() || !m_drawNinePatch.GetValue() || !IsVisible() || !GetIsOnScreen() || !GetConvexHull().IsValid() ||
        GetTextureHandler().GetGameTextureContainer() == nullptr)
        return;
    const float wc = GetWidth();
    const float hc = GetHeight();
    const float s = m_componentScale.GetValue();
    const ComponentSegmentation& p = m_segmentation;
    const ComponentSegmentation& u = m_uvSegmentation;
    const float w = float(p.whole.right - p.whole.left);
    const float h = float(p.whole.bottom - p.whole.top);
    float sx = s;
    float sy = s;
    // Shrinks an axis whose scaled cells do not fit: 32 texels at scale 1 in a width of 16 give sx
    // = 0.5, so the corner columns become 7.5 and 8 wide. The axes are handled apart, so corners
    // can lose their proportions.
    if (m_scaleIfTooSmall.GetValue())
    {
        if (w > 0.0f && wc < s * w)
            sx = std::max(wc / w, -s);
        if (h > 0.0f && hc < s * h)
            sy = std::max(hc / h, -s);
    }
    const _Vector3<float> origin = GetOriginFromPosition();
    const PlinthRectangleT<float> uvBounds = GetUVBounds();
    const float wu = float(u.whole.right - u.whole.left);
    const float hu = float(u.whole.bottom - u.whole.top);
    // Turns grid cells into fractions of the uv bounds, so the grid need not match the texture's
    // pixel size: an edge at 16 of 32 lands halfway. A zero extent skips the division.
    const auto uvOf = [&](const PlinthRectangleT<int32_t>& x) {
        const float du = uvBounds.right - uvBounds.left;
        const float dv = uvBounds.bottom - uvBounds.top;
        return PlinthRectangleT<float>(uvBounds.left + du * (wu != 0.0f ? float(x.left) / wu : 0.0f),
                                       uvBounds.top + dv * (hu != 0.0f ? float(x.top) / hu : 0.0f),
                                       uvBounds.left + du * (wu != 0.0f ? float(x.right) / wu : 0.0f),
                                       uvBounds.top + dv * (hu != 0.0f ? float(x.bottom) / hu : 0.0f));
    };
    const _Vector4<float> colour = ColourOf(GetAbsoluteColour());
    const UIComponentTransform& transform = GetAbsoluteTransform();
    const Lattice::Clipping::UIConvexHull& hull = GetScreenSpaceClippingBounds();
    const bool bodyTexture = m_bodyTextureHandler.GetGameTextureContainer() != nullptr;
    for (int i = 0; i < SectionCount; ++i)
    {
        const PlinthRectangleT<int32_t>& x = p.*c_sections[i];
        const float l0 = float(x.left - p.whole.left);
        const float r0 = float(x.right - p.whole.left);
        const float t0 = float(x.top - p.whole.top);
        const float b0 = float(x.bottom - p.whole.top);
        float l = sx * l0;
        float r = sx * r0;
        float t = sy * t0;
        float b = sy * b0;
        const int column = i % 3;
        const int row = i / 3;
        // The middle column ends where the right one begins. In a width of 20 at scale 1 that
        // would be 20 - 16 = 4, left of its start at 15; max brings it to 15, and a cell without
        // width gets no vertices.
        if (column == 1)
            r = std::max(wc - sx * (w - r0), l);
        else if (column == 2)
        {
            r = wc - sx * (w - r0);
            l = r - (sx * r0 - sx * l0);
        }
        // Rows follow the same rule: with a height of 50 the middle row runs from 15 to 34 and the
        // bottom row from 34 to 50.
        if (row == 1)
            b = std::max(hc - sy * (h - b0), t);
        else if (row == 2)
        {
            b = hc - sy * (h - b0);
            t = b - (sy * b0 - sy * t0);
        }
        const PlinthRectangleT<float> position(l - origin.x, t - origin.y, r - origin.x, b - origin.y);
        // A body texture is mapped through the whole rectangle; without one the middle uses its
        // own cell of the main texture.
        const PlinthRectangleT<float> uv = (i == Middle && bodyTexture) ? uvOf(u.whole) : uvOf(u.*c_sections[i]);
        ComponentWindowUtil::CalculateClippedVertexBuffer(position, uv, transform, hull, m_sectionBuffers[i], colour);
    }
    m_segmentationDirty = 0;
    ++m_geometryBuilds;
    QueueDrawVertexBuffers();
}

void ComponentWindow::QueueDrawVertexBuffers()
{
    // The base's buffer is cleared so the plain quad does not stay beside the sections. The queue
    // is cleared before the early return, so nothing stale is drawn when the hull is invalid or
    // the texture gone.
    GetVertexBufferForUpdate().Clear();
    m_drawQueue.Clear();
    const GameTextureContainer* main = GetTextureHandler().GetGameTextureContainer();
    if (!GetConvexHull().IsValid() || main == nullptr)
        return;
    const VertBatchBlendMode mode = GetBlendMode();
    const GameTextureContainer* body = m_bodyTextureHandler.GetGameTextureContainer();
    const bool opaque = (GetAbsoluteColour().PlatformColour() >> 24) == 255u;
    // Opaque drawing needs the property, a full alpha of 255 and the alpha blend mode; at 254 the
    // middle is blended. Where it applies, it also overrides the body texture's own blend mode.
    if (m_opaqueMidSection.GetValue() && opaque && mode == VERTBATCH_BLEND_ALPHA)
        m_drawQueue.QueueDrawTriFan(m_sectionBuffers[Middle], body != nullptr ? body : main, VERTBATCH_BLEND_OPAQUE);
    else if (body != nullptr)
        m_drawQueue.QueueDrawTriFan(m_sectionBuffers[Middle], body, m_bodyTextureHandler.GetBlendMode());
    else
        m_drawQueue.QueueDrawTriFan(m_sectionBuffers[Middle], main, mode);
    // Corners are queued last, after the edges they can overlap when the window is too small for
    // its cells.
    const int order[] = {Left, Top, Right, Bottom, TopLeft, TopRight, BottomLeft, BottomRight};
    for (int section : order)
        m_drawQueue.QueueDrawTriFan(m_sectionBuffers[section], main, mode);
}

void ComponentWindow::Draw(VertBatchLayer* layer)
{
    if (!m_drawNinePatch.GetValue())
    {
        ComponentTexture::Draw(layer);
        return;
    }
    // Nothing is built here. Off screen, fully transparent or with an empty queue, the window adds
    // nothing to the layer.
    if (layer == nullptr || !GetIsOnScreen() || (GetAbsoluteColour().PlatformColour() >> 24) == 0 ||
        m_drawQueue.IsEmpty())
        return;
    m_drawQueue.Draw(layer, const_cast<DrawEffectContainer*>(GetDrawEffect()));
}

// Names match without regard to case. The opaque-middle property is not in the list, so for it, as
// for other unlisted names, the base decides.
bool ComponentWindow::IsPropertyIncludedInStyle(const AsciiString& name) const
{
    static const char* const c_styled[] = {"componentscale", "smetafile", "mainbody", "drawninepatch",
                                           "scaleIfTooSmall"};
    for (const char* styled : c_styled)
        if (name.EqualsI(AsciiString(styled)))
            return true;
    return ComponentTexture::IsPropertyIncludedInStyle(name);
}
} // namespace Plinth
