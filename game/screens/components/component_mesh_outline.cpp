/*
 * Turns the component's size, thickness and scroll position into a closed band of triangles for
 * its triangle list base. Changes of shape and a running scroll only mark the triangles dirty, and
 * AddTriangles then builds the whole band anew from the current values. The blend mode takes
 * another path: ParseBlendMode stores it in the texture handler and SetColourBoostToEffect reads
 * it back from there, so the two have to run in that order. Draw hands the resulting effect, or
 * null, to the draw queue.
 */
#include "game/screens/components/component_mesh_outline.h"

#include "engine/render/draw_effect_container.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/user_interface_manager.h"

#include <cmath>

using namespace Plinth;

namespace
{
// Must stay equal to the number of "multiplycolour" in ParseBlendMode's table, or that blend would
// be set without its effect.
constexpr int c_multiplyColour = 4;
} // namespace

UIComponentTypeInfo ComponentMeshOutline::TypeInfo("ComponentMeshOutline", GenerateCustomTypeId(), 1,
                                                   &ComponentMeshOutline::GetContracts,
                                                   &ComponentTriangleList::TypeInfo,
                                                   new GameCore::Entities::EntityBuilder<ComponentMeshOutline>(
                                                       "ComponentMeshOutline"));

void ComponentMeshOutline::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    ComponentTriangleList::GetContracts(sets);
}

ComponentMeshOutline::ComponentMeshOutline()
{
    using Name = UIPropertyMapEntryGeneric::Name;
    // With the defaults nothing shows: a thickness of 0 puts the inner corners on the outer ones,
    // and a uvscale of 0 gives every corner the same u.
    m_thickness.Init(this, Name("thickness"), 0.0f);
    m_scrollSpeed.Init(this, Name("scrollSpeed"), 0.0f);
    m_uvscale.Init(this, Name("uvscale"), 0.0f);
    m_fadeAtStart.Init(this, Name("fadeAtStart"), false);
    m_blendMode.Init(this, Name("blendMode"), AsciiString());
}

ComponentMeshOutline::~ComponentMeshOutline() = default;

// Names match in any case. A name that is not in the table leaves the texture handler's blend mode
// as it was.
void ComponentMeshOutline::ParseBlendMode()
{
    static const struct
    {
        const char* name;
        int mode;
    } c_modes[] = {{"alpha", 1},           {"none", 2},    {"add", 0},          {"premultiplied", 3},
                   {"usetextureblend", -1}, {"overlay", 5}, {"multiplycolour", 4}};
    const AsciiString& name = m_blendMode.GetValue();
    for (const auto& mode : c_modes)
    {
        if (name.EqualsI(AsciiString(mode.name)))
        {
            GetTextureHandler().SetBlendMode(static_cast<VertBatchBlendMode>(mode.mode));
            return;
        }
    }
}

// The effect is made once, owned by this component and kept while the multiply blend lasts; any
// other blend frees it. Without a current manager it stays null, and Draw passes that on.
void ComponentMeshOutline::SetColourBoostToEffect()
{
    if (GetTextureHandler().GetBlendMode() == c_multiplyColour)
    {
        if (m_multiplyEffect == nullptr)
        {
            if (UserInterfaceManager* manager = UserInterfaceManager::GetCurrent())
                m_multiplyEffect.reset(manager->GetMultiplyAlphaEffect());
        }
        return;
    }
    m_multiplyEffect.reset();
}

void ComponentMeshOutline::OnFinishedLoading()
{
    ComponentTriangleList::OnFinishedLoading();
    // Changes made before loading ended were ignored by OnPropertyChanged, so the blend mode is
    // picked up here.
    ParseBlendMode();
    SetColourBoostToEffect();
}

void ComponentMeshOutline::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    ComponentTriangleList::OnPropertyChanged(entry);
    if (entry == nullptr || !IsLoaded())
        return;
    if (entry == m_blendMode.GetEntry())
    {
        ParseBlendMode();
        SetColourBoostToEffect();
        return;
    }
    UIPropertyMap& map = GetPropertyMap();
    if (entry == m_thickness.GetEntry() || entry == m_uvscale.GetEntry() || entry == m_scrollSpeed.GetEntry() ||
        entry == m_fadeAtStart.GetEntry() || entry == map.GetProperty<float>(AsciiString("width")) ||
        entry == map.GetProperty<float>(AsciiString("height")) ||
        entry == map.GetProperty<_Vector3<float>>(AsciiString("origin")) ||
        entry == map.GetProperty<bool>(AsciiString("originFromCenter")))
        SetTrianglesDirty();
}

void ComponentMeshOutline::Update(float dt)
{
    ComponentTriangleList::Update(dt);
    const float speed = m_scrollSpeed.GetValue();
    // At speed 0 the texture stays where it last was and the triangles are not rebuilt each frame.
    if (speed == 0.0f)
        return;
    // Only the fraction is kept, so u doesn't lose precision over a long run. From 0.9 at speed
    // 0.5 and dt 0.4 the sum 1.1 becomes 0.1; from 0.1 at speed -0.5 it is -0.1, which becomes
    // 0.9.
    float scroll = std::fmod(m_scroll + speed * dt, 1.0f);
    // A backwards scroll stays in [0, 1) too, and a speed that is no number scrolls nothing.
    if (scroll < 0.0f)
        scroll += 1.0f;
    // The test against 1 is needed because a tiny negative value plus 1 rounds to exactly 1.0f.
    m_scroll = scroll == scroll && scroll < 1.0f ? scroll : 0.0f;
    SetTrianglesDirty();
}

void ComponentMeshOutline::Draw(VertBatchLayer* layer)
{
    if (layer == nullptr || GetDrawQueue().IsEmpty())
        return;
    GetDrawQueue().Draw(layer, m_multiplyEffect.get());
}

// Appends to the list without clearing it. The time step is unused, since Update has already moved
// the scroll.
void ComponentMeshOutline::AddTriangles(std::vector<Triangle>& triangles, float)
{
    const float w = GetWidth();
    const float h = GetHeight();
    const float t = m_thickness.GetValue();
    const _Vector3<float> o = GetOriginFromPosition();
    const float textureWidth = static_cast<float>(GetTextureHandler().GetTextureWidth());
    // The change of u per unit of length: uvscale 2 on a texture 128 wide gives 1/64, so the
    // texture repeats every 64 units. A width of 0 would divide by zero, so uvscale is then used
    // as it is.
    const float k = textureWidth != 0.0f ? m_uvscale.GetValue() / textureWidth : m_uvscale.GetValue();
    const float s = m_scroll;
    const _Vector4<float> full = GetAbsoluteColour().AsVector4();
    _Vector4<float> start = full;
    if (m_fadeAtStart.GetValue())
        start.w = 0.0f;

    // A position, the distance d run along the outer edge from (0, 0), the v across the band (0
    // outside, 1 inside), and whether the corner takes the faded colour.
    struct Corner
    {
        float x, y, d, v;
        bool start;
    };
    // Entries 0 to 8 are the outer edge with its midpoints, 9 to 13 the inner one. The first
    // corner appears twice in each because the loop closes there with another u: for 100 x 50, d
    // is 0 at entry 0 and 300 at entry 8. Inner corners reuse the distance of their outer corner,
    // so the texture runs evenly on both edges. Both ends count as start, so a fade shows on
    // either side of the seam.
    const Corner corners[14] = {
        {0, 0, 0, 0, true},
        {w / 2, 0, w / 2, 0, false},
        {w, 0, w, 0, false},
        {w, h / 2, w + h / 2, 0, false},
        {w, h, w + h, 0, false},
        {w / 2, h, 1.5f * w + h, 0, false},
        {0, h, 2 * w + h, 0, false},
        {0, h / 2, 2 * w + 1.5f * h, 0, false},
        {0, 0, 2 * w + 2 * h, 0, true},
        {t, t, 0, 1, true},
        {w - t, t, w, 1, false},
        {w - t, h - t, w + h, 1, false},
        {t, h - t, 2 * w + h, 1, false},
        {t, t, 2 * w + 2 * h, 1, true},
    };
    VertBatchVertex vertices[14];
    for (int i = 0; i < 14; ++i)
    {
        const Corner& c = corners[i];
        const _Vector4<float>& colour = c.start ? start : full;
        VertBatchVertex& v = vertices[i];
        v.x = c.x - o.x;
        v.y = c.y - o.y;
        v.z = -o.z;
        v.u = c.d * k + s;
        v.v = c.v;
        v.r = colour.x;
        v.g = colour.y;
        v.b = colour.z;
        v.a = colour.w;
        v.nx = 0.0f;
        v.ny = 0.0f;
        v.nz = 1.0f;
    }
    // Eight triangles stand on the outer half edges and four on the inner edges. All wind the same
    // way while the thickness is below half the width and half the height.
    static const int c_indices[12][3] = {{0, 1, 9},   {1, 10, 9},  {1, 2, 10}, {2, 3, 10},
                                         {3, 11, 10}, {3, 4, 11},  {4, 5, 11}, {5, 12, 11},
                                         {5, 6, 12},  {6, 7, 12},  {7, 13, 12}, {7, 8, 13}};
    for (const auto& index : c_indices)
    {
        Triangle triangle;
        for (int k3 = 0; k3 < 3; ++k3)
            triangle.vertices[k3] = vertices[index[k3]];
        triangles.push_back(triangle);
    }
}
