/*
 * Keeps the settings of a material (colours, factors, flags, texture names and texture pointers)
 * and fills them from a serialised run of key and value pairs. Changes go through small setters
 * that raise m_dirty, and none of these functions lowers it again. ParseMaterialData uses the same
 * setters where it can and writes the remaining fields directly. The drawing hooks do nothing,
 * give a fixed answer or report a stored setting. An animated material picks one of its stored
 * frames and hands out a separate copy made by MemberCopyTo.
 */
#include "engine/render/renderer_material.h"

#include "engine/render/model_chunk_stream.h"

#include <cstring>

namespace Plinth
{
namespace
{
// Stores the value and raises dirty only when it differs, so setting the same value again causes
// no extra work. It never lowers dirty, so one flag can gather the changes of many calls. Only
// operator== is asked of T; a float NaN is unequal even to itself and so counts as a change each
// time.
template <typename T>
void SetChanged(T& field, const T& value, bool& dirty)
{
    if (!(field == value))
    {
        field = value;
        dirty = true;
    }
}

// For texture slots that may be unused: the exact, case-sensitive word "none" is stored as an
// empty name, so later code need not know the word. That path raises dirty even when the field was
// already empty, while any other name does so only on a change.
void SetOptionalName(AsciiString& field, const AsciiString& name, bool& dirty)
{
    if (std::strcmp(name._GetPtr(), "none") == 0)
    {
        field = AsciiString();
        dirty = true;
        return;
    }
    SetChanged(field, name, dirty);
}

bool Is(const AsciiString& key, const char* text)
{
    return std::strcmp(key._GetPtr(), text) == 0;
}
} // namespace

void RendererMaterial::Load(Renderer::Scenegraph*, bool) {}
bool RendererMaterial::UsedInRenderPass(RenderPass)
{
    return false;
}
void RendererMaterial::PreRender(RenderPass) {}
void RendererMaterial::Render(RenderPass, Renderer::Scenegraph*, Renderer::DrawSurface_Ref*) {}
void RendererMaterial::OnTexturesAttached() {}
bool RendererMaterial::NeedsAlphaThisFrame()
{
    return false;
}
// Reports the stored flag as it is; neither alpha nor m_alphaBlend is consulted here.
bool RendererMaterial::CanUseDepthWritesThisFrame()
{
    return m_canUseDepthWrites;
}
// The test against zero is exact, so the smallest scroll on either axis turns offsets on. A parsed
// U scroll of 0 is stored as -0.0f, which still compares equal to 0.0f and leaves them off.
bool RendererMaterial::NeedsUVOffsetsThisFrame()
{
    return m_textureOffsetU != 0.0f || m_textureOffsetV != 0.0f;
}
// The scale alone decides: a rim colour or power has no effect on this answer while m_rimScale is
// zero.
bool RendererMaterial::NeedsRimShadingThisFrame()
{
    return m_rimScale != 0.0f;
}
// There is nothing to rebuild at this level, so it reports success whatever the arguments.
bool RendererMaterial::RefreshShaders(bool, bool)
{
    return true;
}
void RendererMaterial::DeleteVBO() {}
void RendererMaterial::CalculateShaderDefines() {}
int RendererMaterial::GetNumOmniLights()
{
    return 0;
}
void RendererMaterial::SetNumOmniLights(int) {}
int RendererMaterial::GetNumCompiledOmniLights()
{
    return 0;
}
void RendererMaterial::SetNumCompiledOmniLights(int) {}

void RendererMaterial::SetName(const AsciiString& name)
{
    SetChanged(m_name, name, m_dirty);
}
void RendererMaterial::SetSpecularScale(float value)
{
    SetChanged(m_specularScale, value, m_dirty);
}
void RendererMaterial::SetSpecularPower(float value)
{
    SetChanged(m_specularPower, value, m_dirty);
}
void RendererMaterial::SetSelfIllumination(float value)
{
    SetChanged(m_selfIllumination, value, m_dirty);
}
void RendererMaterial::SetAmbientScale(float value)
{
    SetChanged(m_ambientScale, value, m_dirty);
}
void RendererMaterial::SetReflectLevel(float value)
{
    SetChanged(m_reflectLevel, value, m_dirty);
}
// Leaves m_alphaBlend alone. The parser derives that flag itself, so other callers that change
// alpha do not switch blending through this call.
void RendererMaterial::SetAlpha(float value)
{
    SetChanged(m_alpha, value, m_dirty);
}
void RendererMaterial::SetSpecularColour(const _Vector3<float>& value)
{
    SetChanged(m_specularColour, value, m_dirty);
}
void RendererMaterial::SetAmbientColour(const _Vector3<float>& value)
{
    SetChanged(m_ambientColour, value, m_dirty);
}
void RendererMaterial::SetDiffuseColour(const _Vector3<float>& value)
{
    SetChanged(m_diffuseColour, value, m_dirty);
}
void RendererMaterial::SetTwoSided(bool value)
{
    SetChanged(m_twoSided, value, m_dirty);
}
void RendererMaterial::SetUseTextureAlpha(bool value)
{
    SetChanged(m_useTextureAlpha, value, m_dirty);
}
void RendererMaterial::SetUseVertexAlpha(bool value)
{
    SetChanged(m_useVertexAlpha, value, m_dirty);
}
// Stores the name as given, "none" included, unlike the four optional slots below. The parser
// therefore translates "none" before calling it.
void RendererMaterial::SetDiffuseTextureName(const AsciiString& name)
{
    SetChanged(m_diffuseTextureName, name, m_dirty);
}
void RendererMaterial::SetToonTextureName(const AsciiString& name)
{
    SetOptionalName(m_toonTextureName, name, m_dirty);
}
void RendererMaterial::SetSecondDiffuseTextureName(const AsciiString& name)
{
    SetOptionalName(m_secondDiffuseTextureName, name, m_dirty);
}
void RendererMaterial::SetGlossMapTextureName(const AsciiString& name)
{
    SetOptionalName(m_glossMapTextureName, name, m_dirty);
}
void RendererMaterial::SetNormalMapTextureName(const AsciiString& name)
{
    SetOptionalName(m_normalMapTextureName, name, m_dirty);
}
// The texture setters raise m_dirty without comparing, so attaching the same texture again still
// counts as a change. They leave the matching name untouched; name and pointer are set separately.
void RendererMaterial::SetDiffuseTexture(const SmartPtr<Texture2D>& texture)
{
    m_diffuseTexture = texture;
    m_dirty = true;
}
void RendererMaterial::SetToonTexture(const SmartPtr<Texture2D>& texture)
{
    m_toonTexture = texture;
    m_dirty = true;
}
void RendererMaterial::SetSecondDiffuseTexture(const SmartPtr<Texture2D>& texture)
{
    m_secondDiffuseTexture = texture;
    m_dirty = true;
}
void RendererMaterial::SetGlossMapTexture(const SmartPtr<Texture2D>& texture)
{
    m_glossMapTexture = texture;
    m_dirty = true;
}
void RendererMaterial::SetNormalMapTexture(const SmartPtr<Texture2D>& texture)
{
    m_normalMapTexture = texture;
    m_dirty = true;
}

// Copies field by field and leaves the target's m_dirty as it was. A new member has to be added
// here by hand, and in operator== if it should count there, or copies will silently lose it.
void RendererMaterial::MemberCopyTo(RendererMaterial& target, bool withTextures) const
{
    // Without textures, the target keeps its own diffuse, gloss and normal maps, along with the
    // texture alpha flag that belongs with the diffuse map. The toon and second diffuse textures
    // are copied in either case, further down.
    if (withTextures)
    {
        target.m_diffuseTextureName = m_diffuseTextureName;
        target.m_diffuseTexture = m_diffuseTexture;
        target.m_useTextureAlpha = m_useTextureAlpha;
        target.m_glossMapTexture = m_glossMapTexture;
        target.m_glossMapTextureName = m_glossMapTextureName;
        target.m_normalMapTexture = m_normalMapTexture;
        target.m_normalMapTextureName = m_normalMapTextureName;
    }
    target.m_name = m_name;
    target.m_alpha = m_alpha;
    target.m_ambientColour = m_ambientColour;
    target.m_diffuseColour = m_diffuseColour;
    target.m_twoSided = m_twoSided;
    target.m_reflectLevel = m_reflectLevel;
    target.m_specularColour = m_specularColour;
    target.m_ambientScale = m_ambientScale;
    target.m_specularPower = m_specularPower;
    target.m_specularScale = m_specularScale;
    target.m_useVertexAlpha = m_useVertexAlpha;
    target.m_alphaBlend = m_alphaBlend;
    target.m_canUseDepthWrites = m_canUseDepthWrites;
    target.m_textureOffsetU = m_textureOffsetU;
    target.m_textureOffsetV = m_textureOffsetV;
    target.m_selfIllumination = m_selfIllumination;
    target.m_rimColour = m_rimColour;
    target.m_rimScale = m_rimScale;
    target.m_rimPower = m_rimPower;
    target.m_toonTextureName = m_toonTextureName;
    target.m_toonTexture = m_toonTexture;
    target.m_secondDiffuseTextureName = m_secondDiffuseTextureName;
    target.m_secondDiffuseTexture = m_secondDiffuseTexture;
    target.m_diffuseMethodName = m_diffuseMethodName;
    target.m_specularMethodName = m_specularMethodName;
    target.m_thirdMethodName = m_thirdMethodName;
    target.m_alphaTest = m_alphaTest;
}

// The material's name and m_dirty take no part, so two materials that differ only in those are
// equal. Floats are compared exactly, and texture pointers are compared as well as their names.
bool RendererMaterial::operator==(const RendererMaterial& o) const
{
    return m_alpha == o.m_alpha && m_ambientColour == o.m_ambientColour && m_ambientScale == o.m_ambientScale &&
           m_diffuseColour == o.m_diffuseColour && m_diffuseTextureName == o.m_diffuseTextureName &&
           m_twoSided == o.m_twoSided && m_reflectLevel == o.m_reflectLevel &&
           m_specularColour == o.m_specularColour && m_specularPower == o.m_specularPower &&
           m_specularScale == o.m_specularScale && m_useTextureAlpha == o.m_useTextureAlpha &&
           m_useVertexAlpha == o.m_useVertexAlpha && m_alphaBlend == o.m_alphaBlend &&
           m_selfIllumination == o.m_selfIllumination && m_canUseDepthWrites == o.m_canUseDepthWrites &&
           m_textureOffsetU == o.m_textureOffsetU && m_textureOffsetV == o.m_textureOffsetV &&
           m_rimColour == o.m_rimColour && m_rimScale == o.m_rimScale && m_rimPower == o.m_rimPower &&
           m_toonTextureName == o.m_toonTextureName && m_toonTexture == o.m_toonTexture &&
           m_secondDiffuseTextureName == o.m_secondDiffuseTextureName &&
           m_secondDiffuseTexture == o.m_secondDiffuseTexture && m_glossMapTextureName == o.m_glossMapTextureName &&
           m_glossMapTexture == o.m_glossMapTexture && m_normalMapTextureName == o.m_normalMapTextureName &&
           m_normalMapTexture == o.m_normalMapTexture && m_diffuseMethodName == o.m_diffuseMethodName &&
           m_specularMethodName == o.m_specularMethodName && m_thirdMethodName == o.m_thirdMethodName &&
           m_alphaTest == o.m_alphaTest;
}

// Reads one material record and moves the cursor to where reading stopped, so records can be read
// one after another. A failure partway returns false, but the values applied before it stay in the
// material.
bool RendererMaterial::ParseMaterialData(RendererMaterial* material, const unsigned char** cursor,
                                         const unsigned char* end)
{
    // Refuses bad bounds before anything is read, leaving the caller's cursor where it was. A
    // cursor equal to end passes this test.
    if (!cursor || !*cursor || !end || *cursor > end)
        return false;
    // A null material means the record is only to be skipped: the values land in this throwaway
    // object while the cursor still advances.
    RendererMaterial scratch;
    RendererMaterial& m = material ? *material : scratch;
    ChunkStream in(*cursor, end);
    // The record opens with a float that is not used, but it must be consumed for the first key to
    // be read from the right place.
    in.ReadFloat();
    while (!in.Failed() && in.Remaining() > 0)
    {
        const AsciiString key = in.ReadString();
        // Failure is tested before the key is used. "MatEnd" closes the record; running out of
        // data between pairs also ends the loop and still counts as success.
        if (in.Failed() || Is(key, "MatEnd"))
            break;
        // The key's prefix tells the type of its value: three colour channels, a float, a flag or
        // a string. The value is read before the full key is looked at, so an unknown key with a
        // known prefix is skipped cleanly. With any other prefix no value is read, and the next
        // string is taken as a key.
        if (key.BeginsWithI("rgb_", 4))
        {
            const _Vector3<float> colour = in.ReadColour3();
            // Leaving before the assignment keeps a value that was not fully read out of the
            // material; the other branches do the same.
            if (in.Failed())
                break;
            if (Is(key, "rgb_diffuseColourMod"))
                m.SetDiffuseColour(colour);
            else if (Is(key, "rgb_rimColourMod"))
            {
                m.m_rimColour = colour;
                m.m_dirty = true;
            }
            else if (Is(key, "rgb_specularColourMod"))
                m.SetSpecularColour(colour);
        }
        else if (key.BeginsWithI("f_", 2))
        {
            const float value = in.ReadFloat();
            if (in.Failed())
                break;
            // The U scroll is stored negated and the V scroll as read: 0.25 for both gives offsets
            // of -0.25 and 0.25.
            if (Is(key, "f_specularLevelMod"))
                m.SetSpecularScale(value);
            else if (Is(key, "f_specularPowMod"))
                m.SetSpecularPower(value);
            else if (Is(key, "f_alphaLevelMod"))
            {
                m.SetAlpha(value);
                // Blending follows from alpha: 0.5 turns it on, while 1.0 or more turns it off
                // again.
                SetChanged(m.m_alphaBlend, value < 1.0f, m.m_dirty);
            }
            else if (Is(key, "f_U_uvScrollMod"))
                SetChanged(m.m_textureOffsetU, -value, m.m_dirty);
            else if (Is(key, "f_V_uvScrollMod"))
                SetChanged(m.m_textureOffsetV, value, m.m_dirty);
            else if (Is(key, "f_rimPowerMod"))
            {
                m.m_rimPower = value;
                m.m_dirty = true;
            }
            else if (Is(key, "f_rimScaleMod"))
            {
                m.m_rimScale = value;
                m.m_dirty = true;
            }
        }
        else if (key.BeginsWithI("b_", 2))
        {
            // Flags are stored as floats, and only a value above zero means true: 1.0 is true, 0.0
            // and -1.0 are false.
            const bool value = in.ReadFloat() > 0.0f;
            if (in.Failed())
                break;
            if (Is(key, "b_twoSidedMod"))
                m.SetTwoSided(value);
            else if (Is(key, "b_textureAlphaMod"))
                m.SetUseTextureAlpha(value);
            else if (Is(key, "b_alphaTestMod"))
                SetChanged(m.m_alphaTest, value, m.m_dirty);
        }
        else if (key.BeginsWithI("s_", 2))
        {
            const AsciiString value = in.ReadString();
            if (in.Failed())
                break;
            if (Is(key, "s_Matname"))
                m.SetName(value);
            else if (Is(key, "s_DiffuseTex"))
                m.SetDiffuseTextureName(Is(value, "none") ? AsciiString() : value);
            else if (Is(key, "s_ToonTex"))
                m.SetToonTextureName(value);
            else if (Is(key, "s_SecondDiffuseTex"))
                m.SetSecondDiffuseTextureName(value);
            else if (Is(key, "s_GlossMapTex"))
                m.SetGlossMapTextureName(value);
            else if (Is(key, "s_NormalMapTex"))
                m.SetNormalMapTextureName(value);
            else if (Is(key, "s_diffuseMethodMod"))
            {
                // "fullbright" is not kept as a method name: it becomes full self-illumination and
                // the earlier method name stays. Any other value replaces the name and leaves the
                // self-illumination as it was.
                if (Is(value, "fullbright"))
                    m.SetSelfIllumination(1.0f);
                else
                    m.m_diffuseMethodName = value;
                m.m_dirty = true;
            }
            else if (Is(key, "s_specularMethodMod"))
            {
                m.m_specularMethodName = value;
                m.m_dirty = true;
            }
        }
    }
    *cursor = in.Cursor();
    // The cursor has been written back even after a failure, so it no longer marks the start of
    // the record.
    return !in.Failed();
}

// Gives a new copy on each call, so changing the result does not alter the settings of the stored
// frame. With no frames the pointer is empty, which callers must check for.
SmartPtr<RendererMaterial> AnimatedRendererMaterial::GetMaterial(int frame) const
{
    if (m_frames.empty())
        return SmartPtr<RendererMaterial>();
    const int last = static_cast<int>(m_frames.size()) - 1;
    // Clamps instead of wrapping: with four frames, -2 gives frame 0 and 9 gives frame 3.
    const int index = frame < 0 ? 0 : (frame > last ? last : frame);
    RendererMaterial* copy = new RendererMaterial();
    m_frames[static_cast<size_t>(index)].MemberCopyTo(*copy, true);
    return SmartPtr<RendererMaterial>(copy);
}

// Whichever frame is chosen comes through GetMaterial, so indices out of range are clamped and the
// result is a fresh copy, or an empty pointer when there are no frames.
SmartPtr<RendererMaterial> AnimatedRendererMaterial::GetBlendedMaterial(int a, int b, float blend) const
{
    if (blend <= 0.0f)
        return GetMaterial(a);
    if (blend >= 1.0f)
        return GetMaterial(b);
    return GetMaterial(a);
}
} // namespace Plinth
