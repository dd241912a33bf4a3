/*
 * Draws a textured rectangle, raster or SVG, whose vertices come from its clipped hull. Properties
 * feed m_textureHandler, which holds the image, its UV settings and its blend mode; changes that
 * need a new image mark the handler dirty, and Update loads it. The hull carries UVs as well as
 * positions, so whatever moves the UVs has to mark the clipping as changed, while a colour change
 * only dirties m_vertexBuffer. Sprite frames take a second route: updateSpriteFrame looks the
 * frame up and setSpriteFrame writes its rectangle into the texCoord properties and hands its
 * texture to the handler. Draw then submits the prepared vertices with the effect that the blend
 * mode or colour boost has chosen.
 */
#include "engine/ui/widgets/component_texture.h"

#include "engine/render/draw_effect_container.h"
#include "engine/render/effect_property.h"
#include "engine/resources/vector_image_texture.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/property_types.h"
#include "engine/ui/core/ui_component_transform.h"
#include "engine/ui/core/user_interface_manager.h"

#include <cmath>
#include <cstring>
#include <string>

namespace Plinth
{
namespace
{
// Each declaration is a function-local static, built on first call and then shared by every
// ComponentTexture, so a component constructed during static initialisation still finds it ready.
#define PLINTH_TEXTURE_DECLARATION(function, type, name, value)                                                        \
    const UIPropertyDeclarationHeader<type>& function()                                                                \
    {                                                                                                                  \
        static const UIPropertyDeclarationHeader<type> s_declaration(name, value);                                     \
        return s_declaration;                                                                                          \
    }

PLINTH_TEXTURE_DECLARATION(TextureDeclaration, AsciiString, "texture", AsciiString())
PLINTH_TEXTURE_DECLARATION(TextureAtlasDeclaration, AsciiString, "textureAtlas", AsciiString())
PLINTH_TEXTURE_DECLARATION(RescaleDeclaration, AsciiString, "nonPow2RescaleMode", AsciiString("Scale"))
PLINTH_TEXTURE_DECLARATION(BlendModeDeclaration, AsciiString, "blendMode", AsciiString())
PLINTH_TEXTURE_DECLARATION(TexCoordRangeDeclaration, _Vector2<float>, "texCoordRange", _Vector2<float>(1.0f, 1.0f))
PLINTH_TEXTURE_DECLARATION(TexCoordPosDeclaration, _Vector2<float>, "texCoordPos", _Vector2<float>(0.0f, 0.0f))
PLINTH_TEXTURE_DECLARATION(TexCoordSizeDeclaration, _Vector2<float>, "texCoordSize", _Vector2<float>(1.0f, 1.0f))
PLINTH_TEXTURE_DECLARATION(DepthFuncDeclaration, int, "depthFunc", -1)
PLINTH_TEXTURE_DECLARATION(ClearOnDisableDeclaration, bool, "clearTextureOnDisable", false)
PLINTH_TEXTURE_DECLARATION(LoadOnLoadDeclaration, bool, "loadTextureOnLoad", false)
PLINTH_TEXTURE_DECLARATION(AutoTilingDeclaration, bool, "autoTilingEnabled", false)
PLINTH_TEXTURE_DECLARATION(AutoTilingAspectDeclaration, bool, "autoTilingKeepAspect", false)
PLINTH_TEXTURE_DECLARATION(NoMipMapsDeclaration, bool, "forceNoMipMaps", false)
PLINTH_TEXTURE_DECLARATION(UVWrappingDeclaration, bool, "uvWrapping", true)
PLINTH_TEXTURE_DECLARATION(ColourBoostDeclaration, _Vector4<float>, "colourBoost", _Vector4<float>(0.0f, 0.0f, 0.0f, 0.0f))
#undef PLINTH_TEXTURE_DECLARATION

struct BlendName
{
    const char* name;
    VertBatchBlendMode mode;
};
// ParseBlendMode compares these without regard to case and takes the first match. The modes behind
// "multiplycolour" and "grayscale" also need a draw effect, which SetColourBoostToEffect supplies.
const BlendName c_blendNames[] = {
    {"alpha", VERTBATCH_BLEND_ALPHA},
    {"none", VERTBATCH_BLEND_OPAQUE},
    {"add", VERTBATCH_BLEND_ADDITIVE},
    {"premultiplied", VERTBATCH_BLEND_PREMULTIPLIED},
    {"usetextureblend", VERTBATCH_BLEND_FROM_CONTAINER},
    {"overlay", VERTBATCH_BLEND_MULTIPLY_ADD},
    {"multiplycolour", VERTBATCH_BLEND_MULTIPLY},
    {"grayscale", VERTBATCH_BLEND_ALPHA_SEPARATE},
};

// Kinds stored in m_effectKind to tell which effect m_drawEffect holds; -1 there means none, so no
// kind may use that value.
constexpr int32_t c_effectBoost = 0;
constexpr int32_t c_effectMultiply = 4;
constexpr int32_t c_effectGrayscale = 6;

_Vector2<float> PerAxisOver(const _Vector2<float>& value, const _Vector2<float>& range)
{
    return UVUtils::GetVector2ToUVSpace(value, range);
}

// Reads an optional property that has no member here. A component that never had it set gets
// false, so the features behind it are off by default. The const_cast is there only to reach the
// map for a lookup.
bool MapBool(const Component& component, const char* name)
{
    const UIPropertyMapEntry<bool>* entry =
        const_cast<Component&>(component).GetPropertyMap().GetProperty<bool>(AsciiString(name));
    return entry != nullptr && entry->GetValue();
}
} // namespace

UIComponentTypeInfo ComponentTexture::TypeInfo("ComponentTexture", GenerateCustomTypeId(), 1,
                                               &ComponentTexture::GetContracts, &ComponentVisual::TypeInfo,
                                               new GameCore::Entities::EntityBuilder<ComponentTexture>("ComponentTexture"));

void ComponentTexture::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    Component::GetContracts(sets);
}

// The first five properties live directly in the map and leave their entry pointers in members;
// the others are bound through shared declarations. Both kinds must be set up here, because
// OnPropertyChanged recognises a property by comparing entry pointers, not names.
ComponentTexture::ComponentTexture()
{
    UIPropertyMap& map = GetPropertyMap();
    map.SetProperty<AsciiString>(UIPropertyMap::Name("SpriteSheet"), AsciiString(), &m_spriteSheet);
    map.SetProperty<AsciiString>(UIPropertyMap::Name("SpriteFrameName"), AsciiString(), &m_spriteFrameName);
    map.SetProperty<bool>(UIPropertyMap::Name("flipHorizontal"), false, &m_flipHorizontal);
    map.SetProperty<bool>(UIPropertyMap::Name("flipVertical"), false, &m_flipVertical);
    map.SetProperty<float>(UIPropertyMap::Name("SpritePctWidth"), 1.0f, &m_spritePctWidth);
    m_texture.Init(this, TextureDeclaration());
    m_textureAtlas.Init(this, TextureAtlasDeclaration());
    m_nonPow2RescaleMode.Init(this, RescaleDeclaration());
    m_blendModeName.Init(this, BlendModeDeclaration());
    m_texCoordRange.Init(this, TexCoordRangeDeclaration());
    m_texCoordPos.Init(this, TexCoordPosDeclaration());
    m_texCoordSize.Init(this, TexCoordSizeDeclaration());
    m_depthFunc.Init(this, DepthFuncDeclaration());
    m_clearTextureOnDisable.Init(this, ClearOnDisableDeclaration());
    m_loadTextureOnLoad.Init(this, LoadOnLoadDeclaration());
    m_autoTilingEnabled.Init(this, AutoTilingDeclaration());
    m_autoTilingKeepAspect.Init(this, AutoTilingAspectDeclaration());
    m_forceNoMipMaps.Init(this, NoMipMapsDeclaration());
    m_uvWrapping.Init(this, UVWrappingDeclaration());
    m_colourBoost.Init(this, ColourBoostDeclaration());
    // The drawn vertices are built from the convex hull, so without one nothing would be drawn.
    SetNeedsClipHull(true);
}

ComponentTexture::~ComponentTexture()
{
    m_textureHandler.UnloadTexture();
    m_drawEffect.reset();
}

// Hands the current property values to the handler in one go. It is needed because
// OnPropertyChanged does not forward these four while the component is still loading.
void ComponentTexture::ApplyHandlerSettings()
{
    m_textureHandler.SetTextureAtlasName(m_textureAtlas.GetValue());
    m_textureHandler.SetTextureName(m_texture.GetValue());
    m_textureHandler.SetForceNoMipMaps(m_forceNoMipMaps.GetValue());
    m_textureHandler.SetWrappingEnabled(m_uvWrapping.GetValue());
}

void ComponentTexture::OnFinishedLoading()
{
    ComponentVisual::OnFinishedLoading();
    // What a finished load resolves first: a handler the tree's preparation loaded stays loaded,
    // and a plain texture is not unloaded by an absent sprite frame.
    if (m_textureHandler.IsTextureDirty())
        LoadTexture();
    // The name is tested here because updateSpriteFrame treats an empty one as a request to
    // unload.
    if (!m_spriteFrameName->GetValue().IsEmpty())
        updateSpriteFrame();
    ApplyHandlerSettings();
    ParseBlendMode();
    // If the settings left the handler dirty, loadTextureOnLoad decides whether the load happens
    // now or waits for the next Update.
    if (m_loadTextureOnLoad.GetValue() && m_textureHandler.IsTextureDirty())
        LoadTexture();
    // Comes after ParseBlendMode, since the effect is chosen by blend mode.
    SetColourBoostToEffect();
}

// Settings go in before the load so that it uses the right names and options. The load is not
// conditional on the dirty flag here, and the draw effect is left to OnFinishedLoading.
void ComponentTexture::InitAsync()
{
    ComponentVisual::InitAsync();
    ApplyHandlerSettings();
    ParseBlendMode();
    LoadTexture();
}

// Bit 2 of flags lets a hidden component through and bit 4 a disabled one. With flags 0 either
// state ends the call, with 2 a hidden but enabled component goes on, and with 6 neither matters.
// An early return also skips the base call.
void ComponentTexture::FinalLoad(int flags, std::vector<Component*>& texts)
{
    if ((flags & 2) == 0 && !IsVisible())
        return;
    if ((flags & 4) == 0 && !IsEnabled())
        return;
    if (m_textureHandler.IsTextureDirty())
        LoadTexture();
    Component::FinalLoad(flags, texts);
}

// Works in two stages: the rescale mode and the sprite sheet are handled even while loading, the
// rest only once loaded. Values set before then are not lost, as OnFinishedLoading reads the
// properties itself.
void ComponentTexture::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    ComponentVisual::OnPropertyChanged(entry);
    if (entry == nullptr)
        return;
    if (entry == m_nonPow2RescaleMode.GetEntry())
    {
        const Texture::Pow2RescaleMethod method =
            Texture::Pow2RescaleMethodFromString(m_nonPow2RescaleMode.GetValue()._GetPtr());
        m_textureHandler.SetPow2RescaleMethod(method);
        // The property is rewritten to the canonical spelling, so any text that does not parse as
        // Pad ends up as "Scale". The Equals test stops the rewrite from repeating if SetValue
        // brings control back here.
        const AsciiString name(method == Texture::Pad ? "Pad" : "Scale");
        if (!m_nonPow2RescaleMode.GetValue().Equals(name))
            m_nonPow2RescaleMode.SetValue(name);
        // The rescale method takes effect when an image is loaded, so the image has to be loaded
        // again.
        m_textureHandler.SetTextureDirty();
        MarkClippingChanged();
        return;
    }
    // A sheet named while the screen loads is read then, so its frames are there once loading
    // finishes and resolves the frame.
    if (entry == m_spriteSheet)
    {
        // No return follows this block: on a loaded component a new sheet goes on to resolve the
        // frame again below.
        const Lattice::SpriteFrameSource& frames = Lattice::GetSpriteFrameSource();
        if (frames.ReadSheet != nullptr && !m_spriteSheet->GetValue().IsEmpty())
            frames.ReadSheet(m_spriteSheet->GetValue());
    }
    if (!IsLoaded())
        return;

    // The flips and the width fraction have no state in the handler; they act only through the
    // texture coordinates that setSpriteFrame computes, so the frame is resolved afresh.
    if (entry == m_spriteFrameName || entry == m_flipHorizontal || entry == m_flipVertical || entry == m_spritePctWidth)
        updateSpriteFrame();
    else if (entry == m_spriteSheet)
        updateSpriteFrame();
    else if (entry == m_texture.GetEntry())
        m_textureHandler.SetTextureName(m_texture.GetValue());
    else if (entry == m_textureAtlas.GetEntry())
        m_textureHandler.SetTextureAtlasName(m_textureAtlas.GetValue());
    else if (entry == m_blendModeName.GetEntry())
    {
        ParseBlendMode();
        SetColourBoostToEffect();
        m_vertexBuffer.SetDirty();
    }
    else if (entry == m_texCoordRange.GetEntry() || entry == m_texCoordPos.GetEntry() ||
             entry == m_texCoordSize.GetEntry() || entry == m_autoTilingEnabled.GetEntry() ||
             entry == m_autoTilingKeepAspect.GetEntry())
    {
        // The hull stores UVs, so it must be rebuilt to show the new coordinates. When a sprite
        // frame is found, setSpriteFrame writes texCoordPos and texCoordSize again, so values set
        // by hand do not outlast it.
        MarkClippingChanged();
        // Only an image that came from a sprite frame is resolved again; a plain texture keeps
        // its image.
        if (!m_spriteFrameName->GetValue().IsEmpty())
            updateSpriteFrame();
    }
    else if (entry == m_forceNoMipMaps.GetEntry())
        m_textureHandler.SetForceNoMipMaps(m_forceNoMipMaps.GetValue());
    else if (entry == m_uvWrapping.GetEntry())
        m_textureHandler.SetWrappingEnabled(m_uvWrapping.GetValue());
    else if (entry == m_colourBoost.GetEntry())
    {
        SetColourBoostToEffect();
        m_vertexBuffer.SetDirty();
    }
    else if (entry == GetEnabledEntry())
    {
        if (m_clearTextureOnDisable.GetValue() && !IsEnabled())
        {
            m_textureHandler.UnloadTexture();
            // Without the dirty mark nothing would bring the image back, since Update and
            // FinalLoad load only a dirty handler.
            m_textureHandler.SetTextureDirty();
        }
    }
    else if (entry->GetName().GetValue().EqualsI(AsciiString("colour")))
        m_vertexBuffer.SetDirty();
}

GameCore::GameCoreEntity* ComponentTexture::Clone() const
{
    GameCore::GameCoreEntity* entity = ComponentVisual::Clone();
    ComponentTexture* clone = TryCast<ComponentTexture>(entity);
    // The handler's state is not a property, so it is carried over separately from what the base
    // clone copies.
    if (clone != nullptr)
        clone->m_textureHandler.CopyFrom(m_textureHandler);
    return entity;
}

_Vector2<float> ComponentTexture::GetUVCoordPos() const
{
    return PerAxisOver(m_texCoordPos.GetValue(), m_texCoordRange.GetValue());
}

// Gives the UV extent from one of three sources: texCoordSize over texCoordRange, or with auto
// tiling the component's size over the image's, or with the aspect kept its scaled size over the
// image's, divided by the workspace scale. With a scale of 2, a size of (4, 2) becomes (2, 1). A
// missing manager counts as scale 1, and a scale of 0 skips the division.
_Vector2<float> ComponentTexture::GetUVCoordSize() const
{
    if (!m_autoTilingEnabled.GetValue())
        return PerAxisOver(m_texCoordSize.GetValue(), m_texCoordRange.GetValue());
    const _Vector2<float> image(static_cast<float>(m_textureHandler.GetTextureWidth()),
                                static_cast<float>(m_textureHandler.GetTextureHeight()));
    if (!m_autoTilingKeepAspect.GetValue())
        return PerAxisOver(_Vector2<float>(GetWidth(), GetHeight()), image);
    const UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    const float s = manager != nullptr ? manager->GetWorkspaceToViewportBaseScale() : 1.0f;
    const _Vector2<float> scaled(UVUtils::GetScaledWidth(*this), UVUtils::GetScaledHeight(*this));
    const _Vector2<float> size = PerAxisOver(scaled, image);
    return s != 0.0f ? _Vector2<float>(size.x / s, size.y / s) : size;
}

PlinthRectangleT<float> ComponentTexture::GetUVBounds() const
{
    return m_textureHandler.GetCalculatedUVBounds(GetUVCoordPos(), GetUVCoordSize());
}

// Pairs the client rectangle with the UV bounds, so a cut made by a clipping parent trims the
// picture instead of squeezing it.
void ComponentTexture::GetLocalSpaceClippingBounds(Lattice::Clipping::UIConvexHull& hull) const
{
    Lattice::Clipping::SetConvexHullFromRectangle(GetClientBounds(), GetUVBounds(), hull);
}

void ComponentTexture::Update(float dt)
{
    if (m_textureHandler.IsTextureDirty())
        LoadTexture();
    ComponentVisual::Update(dt);
}

void ComponentTexture::ReserveDrawStorage()
{
    ComponentVisual::ReserveDrawStorage();
    // Its vertices are its clipped outline's.
    m_vertexBuffer.Reserve(8);
}

// The base call comes first because the vertices are rebuilt from the hull it updates.
void ComponentTexture::UpdateClipping()
{
    ComponentVisual::UpdateClipping();
    m_vertexBuffer.SetDirty();
    UpdateVertexBuffers();
}

// The colour is baked into the vertices by UpdateFromHull. Marking is enough here, as
// PrepareToDraw does the rebuild.
void ComponentTexture::OnAbsoluteColourChanged()
{
    m_vertexBuffer.SetDirty();
}

void ComponentTexture::PrepareToDraw()
{
    UpdateVertexBuffers();
}

void ComponentTexture::ClearVertices()
{
    m_vertexBuffer.Clear();
}

void ComponentTexture::UpdateVertexBuffers()
{
    if (!IsVisible() || GetConvexHull().IsEmpty())
    {
        m_vertexBuffer.Clear();
        // The buffer stays dirty after clearing, so the vertices are rebuilt as soon as the
        // component is visible with a hull again.
        m_vertexBuffer.SetDirty();
        return;
    }
    if (m_vertexBuffer.IsDirty())
        m_vertexBuffer.UpdateFromHull(GetConvexHull(), GetAbsoluteColour());
}

void ComponentTexture::Draw(VertBatchLayer* layer)
{
    // The top byte of the platform colour is its alpha: 0x00FFFFFF shifts to 0 and is skipped,
    // 0x01FFFFFF shifts to 1 and is drawn.
    if (layer == nullptr || !GetIsOnScreen() || (GetAbsoluteColour().PlatformColour() >> 24) == 0 || !m_textureHandler.IsLoaded())
        return;
    // An SVG that has no quad yet also gives null and takes the plain texture path below.
    VectorImageQuad* quad = m_textureHandler.IsSvg() ? m_textureHandler.GetSvgQuadPtr() : nullptr;
    if (quad == nullptr)
    {
        const VertBatchBuffer& vertices = m_vertexBuffer.GetVertices();
        const GameTextureContainer* container = m_textureHandler.GetGameTextureContainer();
        // A render target with no picture yet draws nothing rather than an untextured quad.
        if (vertices.size() >= 3 && container != nullptr)
            layer->AddTriFan(vertices.data(), static_cast<int>(vertices.size()), container, m_drawEffect.get(),
                             nullptr, GetBlendMode(), 0);
        return;
    }
    const _Vector3<float> origin = GetOriginFromPosition();
    const UIComponentTransform& transform = GetAbsoluteTransform();
    const _Vector3<float> scale = GetWorldScale();
    // The centre is measured from the origin before the transform is applied: a 100 by 40
    // component with origin (0, 0) passes (50, 20), and with origin (50, 20) it passes (0, 0).
    const _Vector2<float> centre =
        UIComponentTransform::Transform(transform, _Vector2<float>(GetWidth() * 0.5f - origin.x, GetHeight() * 0.5f - origin.y));
    m_textureHandler.SetSvgTranslation(centre);
    m_textureHandler.SetSvgRotation(GetWorldRotation() * 3.14159265f / 180.0f);
    m_textureHandler.SetSvgSize(_Vector2<float>(GetWidth() * scale.x, -GetHeight() * scale.y));
    // Drawn every frame: the texture is rasterised again only when the placement has changed.
    quad->RefreshTexture();
    // The clipped hull, not the whole quad: it carries the clipping parents' cut and the colour.
    const VertBatchBuffer& vertices = m_vertexBuffer.GetVertices();
    if (vertices.size() >= 3)
        quad->DrawShape(*layer, vertices.data(), static_cast<int>(vertices.size()), m_drawEffect.get(), GetBlendMode());
}

SmartPtr<Texture2D> ComponentTexture::GetTexturePtr() const
{
    return m_textureHandler.IsLoaded() ? m_textureHandler.GetTexturePtr() : SmartPtr<Texture2D>();
}

void ComponentTexture::SetNonPow2RescaleMode(Texture::Pow2RescaleMethod method)
{
    m_textureHandler.SetPow2RescaleMethod(method);
    // Any method other than Pad is stored as "Scale".
    m_nonPow2RescaleMode.SetValue(AsciiString(method == Texture::Pad ? "Pad" : "Scale"));
}

// Loads the handler's image and refreshes what depends on it. The follow-up steps run whether or
// not the load succeeded; the result is only passed back to the caller.
bool ComponentTexture::LoadTexture()
{
    if (m_textureHandler.IsSvg())
    {
        const _Vector3<float> p = GetAbsolutePosition();
        const _Vector3<float> s = GetWorldScale();
        const _Vector3<float>& o = GetOrigin();
        // The SVG is placed by its centre before loading. With position 10, scale 2, origin 5 and
        // width 100, x is 10 - 10 + 100 = 100.
        m_textureHandler.SetSvgTranslation(_Vector2<float>(p.x - s.x * o.x + s.x * GetWidth() * 0.5f,
                                                           p.y - s.y * o.y + s.y * GetHeight() * 0.5f));
        m_textureHandler.SetSvgSize(_Vector2<float>(s.x * GetWidth(), -s.y * GetHeight()));
        m_textureHandler.SetSvgRotation(-GetWorldRotation() * 3.14159265f / 180.0f);
    }
    const bool loaded = m_textureHandler.LoadTexture();
    // An atlas entry or padding changes which part of the texture the UVs cover, and that is known
    // only after the load. A loaded component reclips at once, so it is not drawn with the old
    // UVs.
    if (m_textureHandler.GetAtlasRec() != nullptr || m_textureHandler.GetPow2RescaleMethod() == Texture::Pad)
    {
        MarkClippingChanged();
        if (IsLoaded())
            UpdateClipping();
    }
    // Auto tiling divides by the image's size, which the load may have changed.
    if (m_autoTilingEnabled.GetValue())
        MarkClippingChanged();
    m_vertexBuffer.SetDirty();
    return loaded;
}

// An empty or unknown name matches nothing and leaves the handler's mode as it was; it does not
// reset it.
void ComponentTexture::ParseBlendMode()
{
    const AsciiString& text = m_blendModeName.GetValue();
    for (const BlendName& blend : c_blendNames)
    {
        if (text.EqualsI(AsciiString(blend.name)))
        {
            m_textureHandler.SetBlendMode(blend.mode);
            return;
        }
    }
}

// Makes m_drawEffect fit the current state. The blend mode comes first: grayscale and multiply use
// their own effects and ignore the boost. Otherwise a positive red, green or blue boost selects
// the boost effect, and without one no effect is held. The fourth boost component is not read. An
// effect of the right kind is kept, so repeated calls do not create new ones.
void ComponentTexture::SetColourBoostToEffect()
{
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    const VertBatchBlendMode mode = GetBlendMode();
    // Each mode that needs an effect holds its own kind: one left over from another mode goes.
    const auto hold = [this](DrawEffectContainer* made, int32_t kind) {
        m_drawEffect.reset(made);
        // The kind is recorded only when an effect was really obtained. With no manager it stays
        // -1, so a later call tries again.
        m_effectKind = made != nullptr ? kind : -1;
    };
    if (mode == VERTBATCH_BLEND_ALPHA_SEPARATE)
    {
        if (m_effectKind != c_effectGrayscale)
            hold(manager != nullptr ? manager->GetGrayScaleEffect() : nullptr, c_effectGrayscale);
        return;
    }
    if (mode == VERTBATCH_BLEND_MULTIPLY)
    {
        if (m_effectKind != c_effectMultiply)
            hold(manager != nullptr ? manager->GetMultiplyAlphaEffect() : nullptr, c_effectMultiply);
        return;
    }
    const _Vector4<float>& boost = m_colourBoost.GetValue();
    if (boost.x > 0.0f || boost.y > 0.0f || boost.z > 0.0f)
    {
        if (m_effectKind != c_effectBoost)
        {
            hold(manager != nullptr ? manager->GetBoostColourEffect() : nullptr, c_effectBoost);
            // No effect could be obtained, and the code below dereferences it.
            if (!m_drawEffect)
                return;
        }
        // Runs for a kept effect too, which is how a changed boost reaches it. A boost of (0, 0.2,
        // 0) writes all three values, so earlier red and blue are cleared.
        const char* const names[3] = {"addColourValue_R", "addColourValue_G", "addColourValue_B"};
        const float values[3] = {boost.x, boost.y, boost.z};
        for (int i = 0; i < 3; ++i)
        {
            EffectProperty* property = m_drawEffect->m_propertyList.GetProperty(names[i]);
            if (property != nullptr && property->m_type == EffectDataTypes::TYPE_FLOAT)
                property->Value<float>() = values[i];
        }
        return;
    }
    hold(nullptr, -1);
}

// An empty frame name or a frame that is not found unloads the texture, while an empty sheet name
// leaves everything as it is. The sheet name only has to be present: the lookup itself goes by
// frame name alone.
void ComponentTexture::updateSpriteFrame()
{
    if (!IsLoaded())
        return;
    const AsciiString& name = m_spriteFrameName->GetValue();
    if (name.IsEmpty())
    {
        m_textureHandler.UnloadTexture();
        return;
    }
    if (m_spriteSheet->GetValue().IsEmpty())
        return;
    const Lattice::SpriteFrameSource& frames = Lattice::GetSpriteFrameSource();
    Lattice::SpriteFrameInfo frame;
    const bool found = frames.FindFrame != nullptr && frames.FindFrame(name, frame);
    setSpriteFrame(found ? &frame : nullptr);
}

// Turns a frame into texture coordinates, optional size and origin, and a texture. A flip starts
// at the far edge and gives the size a negative sign, so sampling runs backwards over the same
// area.
void ComponentTexture::setSpriteFrame(const Lattice::SpriteFrameInfo* frame)
{
    if (frame == nullptr)
    {
        m_textureHandler.UnloadTexture();
        return;
    }
    const float f = m_spritePctWidth->GetValue();
    _Vector2<float> position(frame->uMin, frame->vMin);
    // Only the width is cut by the fraction. For u from 0.25 to 0.75 and a fraction of 0.5, size.x
    // is 0.25; flipped, position.x becomes 0.5 and size.x -0.25, so the same left half of the
    // frame is shown, mirrored.
    _Vector2<float> size(f * (frame->uMax - frame->uMin), frame->vMax - frame->vMin);
    if (m_flipHorizontal->GetValue())
    {
        position.x = frame->uMin + size.x;
        size.x = -size.x;
    }
    if (m_flipVertical->GetValue())
    {
        position.y = frame->vMax;
        size.y = -size.y;
    }
    m_texCoordPos.SetValue(position);
    m_texCoordSize.SetValue(size);
    if (MapBool(*this, "respectSpriteFrameSize"))
    {
        // The width shrinks with the visible fraction, so the picture keeps its proportions: a
        // frame 64 wide at 0.5 gives 32.
        SetWidth(f * (frame->xMax - frame->xMin));
        SetHeight(frame->yMax - frame->yMin);
    }
    m_textureHandler.SetTexturePtr(frame->texture);
    // Only x changes sign: an offset of (3, 4) gives the origin (-3, 4, 0).
    if (MapBool(*this, "useSpriteFrameOffset"))
        SetOrigin(_Vector3<float>(-frame->offset.x, frame->offset.y, 0.0f));
    MarkClippingChanged();
    m_vertexBuffer.SetDirty();
}

// Inserts the texture details after the id line of the base text. If that line or its line break
// is not found, the base text is returned unchanged.
AsciiString ComponentTexture::ToString() const
{
    const AsciiString base = Component::ToString();
    std::string text(base._GetPtr(), base.GetLength());
    const size_t idLine = text.find("  id: \"");
    const size_t lineEnd = idLine == std::string::npos ? std::string::npos : text.find('\n', idLine);
    if (lineEnd != std::string::npos)
    {
        std::string inserted = "Texture Handler: ";
        inserted += m_textureHandler.ToString()._GetPtr();
        inserted += ",\n  AbsolutePosition: ";
        inserted += Plinth::Serialize(GetAbsolutePosition())._GetPtr();
        inserted += ",\n  AbsoluteColour: ";
        inserted += Plinth::Serialize(GetAbsoluteColour())._GetPtr();
        inserted += ",\n";
        text.insert(lineEnd + 1, inserted);
    }
    return AsciiString(text.c_str(), static_cast<unsigned int>(text.size()));
}

// Names are matched without regard to case. Those not listed, such as "uvWrapping" or the sprite
// properties, are left for the base class to decide.
bool ComponentTexture::IsPropertyIncludedInStyle(const AsciiString& name) const
{
    static const char* const c_styled[] = {"texture",          "textureAtlas",          "blendMode",
                                           "texCoordRange",    "texCoordPos",           "texCoordSize",
                                           "depthFunc",        "clearTextureOnDisable", "loadTextureOnLoad",
                                           "autoTilingEnabled", "autoTilingKeepAspect", "colourBoost"};
    for (const char* styled : c_styled)
        if (name.EqualsI(AsciiString(styled)))
            return true;
    return ComponentVisual::IsPropertyIncludedInStyle(name);
}
} // namespace Plinth
