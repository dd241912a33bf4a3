/*
 * Turns a texture name and a few load settings into one drawable source, then answers size, UV and
 * texture queries from it. The setters for names and load settings mark the handler dirty when a
 * change needs a reload; LoadTexture clears that mark and picks a loader from the kind of name.
 * The loaders share one set of result members, and m_textureContainer carries the texture handed
 * out for drawing. Texture-file and atlas loads also subscribe to the manager's asset-change
 * events, which only mark the handler dirty again, so the reload itself waits for the next
 * LoadTexture call.
 */
#include "engine/ui/widgets/component_texture_handler.h"

#include "engine/core/binary_xml.h"
#include "engine/core/critical_section.h"
#include "engine/core/file.h"
#include "engine/platform/platform_log.h"
#include "engine/render/render_target.h"
#include "engine/resources/svg_parser.h"
#include "engine/resources/vector_image_texture.h"
#include "engine/resources/vector_rasteriser.h"
#include "engine/ui/core/draw_layer.h"
#include "engine/ui/core/user_interface_manager.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace Plinth
{
namespace Lattice
{
namespace ImageFileLimits
{
bool NestingWithin(const char* text, uint32_t length, uint32_t limit)
{
    // The one check every reader shares: it reads each kind of node the way the parser does.
    return XmlNestingWithin(text, length, limit);
}

VectorImageDOM::Document* ParseSvgText(const char* text, uint32_t length)
{
    // The length is checked before any XML work, so an oversized text costs nothing to refuse.
    // Exactly 1 MiB (1048576 bytes) still passes.
    if (text == nullptr || length > c_maxSvgBytes)
        return nullptr;
    TiXmlDocument xml;
    if (!ParseXmlText(xml, text, length, c_maxNesting))
        return nullptr;
    // The XML tree is a local and is gone once this returns; only the vector document reaches the
    // caller, who must take ownership of it.
    return ParseSVG(xml.RootElement());
}

bool ReadSmallFile(const AsciiString& name, uint32_t maxBytes, std::unique_ptr<char[]>& text, uint32_t& length)
{
    // Both outputs are emptied before the first check, so each failing return leaves the caller
    // with no text and a length of 0, whatever was passed in.
    text.reset();
    length = 0;
    if (name.IsEmpty() || !IsMountRelativePath(name._GetPtr()))
        return false;
    File file(name._GetPtr(), FileOpenMode::Read, 0u);
    if (!file.Open())
        return false;
    const uint32_t size = file.Size();
    // The size is compared before allocating, so the limit also bounds the memory used. A file of
    // exactly maxBytes is accepted.
    if (size > maxBytes)
    {
        file.Close();
        return false;
    }
    // One extra byte holds the terminator: a 10-byte file gets 11 bytes. An empty file skips Read
    // and succeeds with length 0 and a buffer that holds only the terminator, so callers must not
    // take length 0 alone as failure.
    std::unique_ptr<char[]> buffer(new char[size + 1u]);
    const bool read = size == 0 || file.Read(buffer.get(), size);
    file.Close();
    if (!read)
        return false;
    buffer[size] = '\0';
    // The buffer is handed over only after a complete, successful read, so a failed read can't
    // expose half-filled text.
    text = std::move(buffer);
    length = size;
    return true;
}
} // namespace ImageFileLimits
} // namespace Lattice

namespace
{
constexpr char c_placeholderName[] = "placeholder";
constexpr char c_svgEnding[] = ".svg";

// Both name setters go through this before comparing or storing, so names that differ only in
// outer blanks or in path form don't cause a reload.
AsciiString NormaliseName(const AsciiString& name)
{
    return PathNormalize(name.Trim());
}

bool SameI(const AsciiString& a, const AsciiString& b)
{
    return a.EqualsI(b);
}

// The same byte cap applies twice, once to the file before it is read and once to the text before
// it is parsed. Null covers both an unreadable file and a refused text; the caller owns a non-null
// result.
VectorImageDOM::Document* ReadSvgDocument(const AsciiString& name)
{
    std::unique_ptr<char[]> text;
    uint32_t length = 0;
    if (!Lattice::ImageFileLimits::ReadSmallFile(name, Lattice::ImageFileLimits::c_maxSvgBytes, text, length))
        return nullptr;
    return Lattice::ImageFileLimits::ParseSvgText(text.get(), length);
}
} // namespace

ComponentTextureHandler::ComponentTextureHandler() = default;

ComponentTextureHandler::~ComponentTextureHandler()
{
    // The manager's events hold delegates to this object, so it must be off their lists before its
    // memory goes. UnloadTexture already unregisters, which makes the second call return at once.
    UnloadTexture();
    UnregisterHandlers();
}

void ComponentTextureHandler::SetTextureName(const AsciiString& name)
{
    const AsciiString normalised = NormaliseName(name);
    // A name that differs only in case keeps the loaded picture and just takes the new spelling.
    // Names with '#' skip this test because m_textureName holds only the entry part and must be
    // compared after the split.
    if (SameI(normalised, m_textureName) && normalised.IndexOf('#') < 0)
    {
        m_textureName = normalised;
        return;
    }
    const int hash = normalised.IndexOf('#');
    if (hash >= 0)
    {
        // "hud#icon" becomes atlas "hud" and entry "icon". The handler turns dirty if either half
        // changed, and both kind flags are cleared because the atlas now decides how the name is
        // loaded.
        const AsciiString atlasName = normalised.Substring(0, static_cast<unsigned>(hash));
        const AsciiString entryName = normalised.Substring(static_cast<unsigned>(hash) + 1u, normalised.GetLength());
        if (!(SameI(atlasName, m_textureAtlasName) && SameI(entryName, m_textureName)))
            m_dirty = 1;
        m_textureAtlasName = atlasName;
        m_textureName = entryName;
        m_isSvg = 0;
        m_isRenderTarget = 0;
        return;
    }
    m_dirty = 1;
    m_textureName = normalised;
    // A plain name leaves m_textureAtlasName as it was, so with an atlas still set LoadTexture
    // looks for the new name there first. The sizeof counts the terminator, hence the minus one: 5
    // - 1 = 4 characters to match.
    m_isSvg = normalised.EndsWith(c_svgEnding, sizeof(c_svgEnding) - 1) ? 1 : 0;
    m_isRenderTarget = normalised.BeginsWith("@", 1) ? 1 : 0;
}

void ComponentTextureHandler::SetTextureAtlasName(const AsciiString& name)
{
    const AsciiString normalised = NormaliseName(name);
    if (SameI(normalised, m_textureAtlasName))
    {
        m_textureAtlasName = normalised;
        return;
    }
    m_dirty = 1;
    m_textureAtlasName = normalised;
    // With an atlas set, even a name ending in ".svg" is an entry to look up, not a vector file to
    // parse.
    if (!normalised.IsEmpty())
        m_isSvg = 0;
}

// Takes a ready texture in place of a named one. The names stay as they were, and clearing the
// dirty mark keeps a caller that loads only when dirty from replacing the texture at once.
void ComponentTextureHandler::SetTexturePtr(const SmartPtr<Texture2D>& texture)
{
    m_texture = texture;
    m_textureContainer.m_texture = SmartPtr<Texture>(texture.GetPtr());
    m_atlas = SmartPtr<TextureAtlas>();
    m_atlasRecord = nullptr;
    m_svgQuad.reset();
    m_drawLayer = nullptr;
    m_dirty = 0;
}

// Mipmaps, the rescale method and wrapping are arguments of the manager's texture load, so a
// change to one takes effect only through a reload. This and the next two setters therefore mark
// the handler dirty, but only when the value really differs.
void ComponentTextureHandler::SetForceNoMipMaps(bool value)
{
    const int32_t flag = value ? 1 : 0;
    if (flag != m_forceNoMipMaps)
        m_dirty = 1;
    m_forceNoMipMaps = flag;
}

void ComponentTextureHandler::SetPow2RescaleMethod(Texture::Pow2RescaleMethod method)
{
    if (method != m_pow2RescaleMethod)
        m_dirty = 1;
    m_pow2RescaleMethod = method;
}

void ComponentTextureHandler::SetWrappingEnabled(bool value)
{
    const int32_t flag = value ? 1 : 0;
    if (flag != m_wrappingEnabled)
        m_dirty = 1;
    m_wrappingEnabled = flag;
}

// The three vector-image setters store the value in any case and touch the quad only while it is
// current. When the handler is dirty or has no quad, TryLoadSvg picks the stored values up as it
// builds the next one.
void ComponentTextureHandler::SetSvgTranslation(const _Vector2<float>& translation)
{
    m_svgTranslation = translation;
    if (m_dirty == 0 && m_svgQuad)
        m_svgQuad->SetPosition(_Vector3<float>(translation.x, translation.y, 0.0f));
}

void ComponentTextureHandler::SetSvgSize(const _Vector2<float>& size)
{
    m_svgSize = size;
    if (m_dirty == 0 && m_svgQuad)
        m_svgQuad->SetSize(size);
}

void ComponentTextureHandler::SetSvgRotation(float radians)
{
    m_svgRotation = radians;
    if (m_dirty == 0 && m_svgQuad)
        m_svgQuad->SetRotation(VectorImageQuad::Wrap2PI(radians));
}

void ComponentTextureHandler::CopyFrom(const ComponentTextureHandler& other)
{
    // Everything held so far is released first, which also takes this handler off the events and
    // resets m_registered, so the registration at the end starts from a clean state.
    UnloadTexture();
    m_textureName = other.m_textureName;
    m_textureAtlasName = other.m_textureAtlasName;
    m_pow2RescaleMethod = other.m_pow2RescaleMethod;
    m_supportsSvg = other.m_supportsSvg;
    m_placeholderTextureType = other.m_placeholderTextureType;
    m_forceNoMipMaps = other.m_forceNoMipMaps;
    m_isSvg = other.m_isSvg;
    m_isRenderTarget = other.m_isRenderTarget;
    m_svgTranslation = other.m_svgTranslation;
    m_svgSize = other.m_svgSize;
    m_svgRotation = other.m_svgRotation;
    m_blendMode = other.m_blendMode;
    m_wrappingEnabled = other.m_wrappingEnabled;
    m_dirty = other.m_dirty;
    // These two are copied before the early return below: they let the clone's TryLoadSvg find a
    // matching source name and skip reading and parsing the file.
    m_svgSource = other.m_svgSource;
    m_svgSourceName = other.m_svgSourceName;
    if (other.m_svgQuad)
    {
        // The quad belongs to the source: the clone loads its own at its next update.
        m_dirty = 1;
        return;
    }
    m_loadedTextureName = other.m_loadedTextureName;
    m_texture = other.m_texture;
    m_textureContainer.m_texture = other.m_textureContainer.m_texture;
    m_atlas = other.m_atlas;
    m_atlasRecord = other.m_atlasRecord;
    m_atlasEntryWidth = other.m_atlasEntryWidth;
    m_atlasEntryHeight = other.m_atlasEntryHeight;
    m_drawLayer = other.m_drawLayer;
    // The registration itself can't be copied, since a delegate is bound to one object. The
    // source's state only tells which event this handler must join on its own behalf.
    if (other.m_registered == 1)
        RegisterTextureHandler();
    else if (other.m_registered == 2)
        RegisterAtlasHandler();
}

bool ComponentTextureHandler::IsLoaded() const
{
    if (m_isRenderTarget == 1)
        return m_drawLayer != nullptr;
    // A vector name can be satisfied by a plain texture as well as by a quad: SetTexturePtr
    // supplies one directly, and LoadTexture loads the name as a texture file when vector support
    // is off.
    if (m_isSvg == 1 && m_atlas.GetPtr() == nullptr)
        return m_svgQuad != nullptr || m_texture.GetPtr() != nullptr;
    return m_texture.GetPtr() != nullptr;
}

uint32_t ComponentTextureHandler::GetTextureWidth() const
{
    // The atlas entry comes first because m_texture is then the whole page; asking the texture
    // would give the page's width instead of the entry's.
    if (m_atlas && m_atlasRecord != nullptr)
        return m_atlasEntryWidth;
    // The recorded image width wins over the texture's own when it is above 1, so a 200-wide image
    // held in a 256-wide texture can report 200.
    if (m_texture)
        return m_texture->m_dataInfo.m_imageWidth > 1 ? m_texture->m_dataInfo.m_imageWidth : m_texture->GetWidth();
    if (m_drawLayer != nullptr)
        return static_cast<uint32_t>(m_drawLayer->GetRenderTargetWidth() > 0 ? m_drawLayer->GetRenderTargetWidth() : 0);
    if (m_isSvg == 1 && m_svgSize.x > 0.0f)
        return static_cast<uint32_t>(m_svgSize.x);
    return 0;
}

uint32_t ComponentTextureHandler::GetTextureHeight() const
{
    if (m_atlas && m_atlasRecord != nullptr)
        return m_atlasEntryHeight;
    if (m_texture)
        return m_texture->m_dataInfo.m_imageHeight > 1 ? m_texture->m_dataInfo.m_imageHeight : m_texture->GetHeight();
    if (m_drawLayer != nullptr)
        return static_cast<uint32_t>(m_drawLayer->GetRenderTargetHeight() > 0 ? m_drawLayer->GetRenderTargetHeight() : 0);
    if (m_isSvg == 1 && m_svgSize.y > 0.0f)
        return static_cast<uint32_t>(m_svgSize.y);
    return 0;
}

const GameTextureContainer* ComponentTextureHandler::GetGameTextureContainer()
{
    // A layer's target is looked up again on each call, because the layer can hold a different
    // texture, or none, by now. A vector image leaves the container empty, so the result is null
    // and its quad has to be drawn instead.
    if (m_isRenderTarget == 1)
        UpdateRenderTargetPtr();
    return m_textureContainer.m_texture ? &m_textureContainer : nullptr;
}

// Gives the part of a padded texture that holds the image, as fractions of the full size. A
// 200x100 content rectangle at the origin of a 256x128 texture gives right = bottom = 0.78125.
// True means a padded texture filled edge to edge; without a texture, or with another rescale
// method, the result is false although the rectangle is still the unit one, so callers should use
// the rectangle rather than read false as "partial".
bool ComponentTextureHandler::GetUVBoundsAreUnit(PlinthRectangleT<float>& out) const
{
    out = PlinthRectangleT<float>(0.0f, 0.0f, 1.0f, 1.0f);
    if (!m_texture || m_pow2RescaleMethod != Texture::Pad)
        return false;
    const TextureInfo::DataInfo& info = m_texture->m_dataInfo;
    const float w = static_cast<float>(info.m_width);
    const float h = static_cast<float>(info.m_height);
    if (w <= 0.0f || h <= 0.0f)
        return false;
    float left = static_cast<float>(info.m_contentRect.left);
    float top = static_cast<float>(info.m_contentRect.top);
    float right = static_cast<float>(info.m_contentRect.right);
    float bottom = static_cast<float>(info.m_contentRect.bottom);
    if (left < w && right > 0.0f && top < h)
    {
        left = left < 0.0f ? 0.0f : left;
        top = top < 0.0f ? 0.0f : top;
        right = right > w ? w : right;
        // A content rectangle whose bottom is zero or less counts as unset and selects the whole
        // texture. This is noted before the bottom edge is clamped.
        const bool whole = bottom <= 0.0f;
        bottom = bottom > h ? h : bottom;
        if (whole)
        {
            left = 0.0f;
            top = 0.0f;
            right = w;
            bottom = h;
        }
        else
        {
            // Crossed edges collapse to an empty region instead of giving a negative size, which
            // would mirror the picture.
            right = right < left ? left : right;
            bottom = bottom < top ? top : bottom;
        }
    }
    else
    {
        left = 0.0f;
        top = 0.0f;
        right = w;
        bottom = h;
    }
    out = PlinthRectangleT<float>(left / w, top / h, right / w, bottom / h);
    // Exact comparison works here: an untouched edge is 0 / w or w / w, which are exactly 0 and 1.
    return out.left == 0.0f && out.top == 0.0f && out.right == 1.0f && out.bottom == 1.0f;
}

// Maps a position and size given in fractions of the picture to texture coordinates. The order
// matters: first into the padded content, then the turn for render targets, and last into the
// atlas entry, whose bounds are relative to the page. For an entry spanning u 0.25 to 0.5, p.x =
// 0.5 and s.x = 0.5 give left 0.375 and right 0.5.
PlinthRectangleT<float> ComponentTextureHandler::GetCalculatedUVBounds(_Vector2<float> p, _Vector2<float> s) const
{
    PlinthRectangleT<float> region;
    if (!GetUVBoundsAreUnit(region))
    {
        const float du = region.right - region.left;
        const float dv = region.bottom - region.top;
        p = _Vector2<float>(region.left + p.x * du, region.top + p.y * dv);
        s = _Vector2<float>(s.x * du, s.y * dv);
    }
    // The target's rows run bottom-up and its bind leaves v as given: this is the one turn.
    if (m_isRenderTarget == 1)
    {
        // The start moves to the opposite edge and the height turns negative: y 0.25 with height
        // 0.5 becomes 0.75 with -0.5, so top is 0.75 and bottom 0.25.
        p.y = 1.0f - p.y;
        s.y = -s.y;
    }
    if (m_atlasRecord != nullptr)
    {
        const TextureAtlasRec& a = *m_atlasRecord;
        const float du = a.m_uMax - a.m_uMin;
        const float dv = a.m_vMax - a.m_vMin;
        const float uMin = a.m_uMin + p.x * du;
        const float vMin = a.m_vMin + p.y * dv;
        return PlinthRectangleT<float>(uMin, vMin, uMin + s.x * du, vMin + s.y * dv);
    }
    return PlinthRectangleT<float>(p.x, p.y, p.x + s.x, p.y + s.y);
}

// Reports the state as it stands without loading anything, so isLoaded can be 1 while the handler
// is dirty and still holds the previous picture.
AsciiString ComponentTextureHandler::ToString() const
{
    std::string text;
    text.reserve(1024);
    text += "ComponentTextureHandler\n{\n";
    text += "  textureName = \"" + std::string(m_textureName._GetPtr()) + "\",\n";
    text += "  textureAtlasName = \"" + std::string(m_textureAtlasName._GetPtr()) + "\",\n";
    text += "  loadedTextureName = \"" + std::string(m_loadedTextureName._GetPtr()) + "\",\n";
    text += std::string("  isLoaded = ") + (IsLoaded() ? "1" : "0") + ",\n";
    text += std::string("  isSvg = ") + (m_isSvg == 1 ? "1" : "0") + ",\n";
    text += "}\n";
    return AsciiString(text.c_str());
}

bool ComponentTextureHandler::LoadTexture()
{
    UnregisterHandlers();
    // Cleared before the attempt, so a failed load isn't repeated by itself. As the events were
    // left just above and are rejoined only on success, it takes a setter's change or
    // SetTextureDirty to mark the handler again.
    m_dirty = 0;
    m_loadedTextureName = m_textureName;
    if (m_textureName.IsEmpty())
    {
        UnloadTexture();
        return false;
    }
    if (std::strcmp(m_textureName._GetPtr(), c_placeholderName) == 0)
    {
        UnloadTexture();
        // UnloadTexture has just emptied the loaded name, so it is set a second time.
        m_loadedTextureName = m_textureName;
        UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
        m_texture = manager != nullptr ? manager->GetPlaceholderTexture(m_placeholderTextureType) : SmartPtr<Texture2D>();
        m_textureContainer.m_texture = SmartPtr<Texture>(m_texture.GetPtr());
        return m_texture.GetPtr() != nullptr;
    }
    bool result = false;
    // A vector image either loads here or fails for good; it doesn't fall through to the texture
    // loaders. An atlas entry that can't be found does fall through, and its name is then tried as
    // a texture file.
    if (m_isSvg == 1 && m_supportsSvg == 1 && m_isRenderTarget == 0 && m_textureAtlasName.IsEmpty())
        return TryLoadSvg();
    if (m_isRenderTarget == 0 && !m_textureAtlasName.IsEmpty())
    {
        result = LoadFromTextureAtlasName(m_textureAtlasName, m_textureName);
        if (result)
            return true;
    }
    if (m_isRenderTarget == 0)
    {
        result = TryLoadTex();
        if (result)
            return true;
    }
    if (m_isRenderTarget == 1)
        result = TryLoadRT();
    return result;
}

bool ComponentTextureHandler::TryLoadSvg()
{
    m_atlas = SmartPtr<TextureAtlas>();
    m_atlasRecord = nullptr;
    m_texture = SmartPtr<Texture2D>();
    m_textureContainer.m_texture = SmartPtr<Texture>();
    // Cloned item templates (a page array filling itself) load in the same frame by the dozen;
    // they take the picture their source already parsed.
    if (!m_svgSource || std::strcmp(m_svgSourceName._GetPtr(), m_textureName._GetPtr()) != 0)
    {
        m_svgSource = SmartPtr<VectorImageSource>();
        m_svgSourceName = AsciiString();
        VectorImageDOM::Document* document = ReadSvgDocument(m_textureName);
        if (document == nullptr)
        {
            const AsciiString name = m_textureName;
            UnloadTexture();
            // UnloadTexture clears the loaded name; putting it back records which file was last
            // attempted.
            m_loadedTextureName = name;
            PlatformLog((std::string("ComponentTexture: could not load svg file: ") + name._GetPtr()).c_str());
            return false;
        }
        SmartPtr<AGGImageSource> parsed(new AGGImageSource());
        parsed->Init(document, true);
        m_svgSource = SmartPtr<VectorImageSource>(parsed.GetPtr());
        m_svgSourceName = m_textureName;
    }
    // The interface's matrices are copied at load time, so later changes to them don't reach
    // m_camera until the next load. Without a manager the camera keeps the matrices it already
    // has.
    if (UserInterfaceManager* manager = UserInterfaceManager::GetCurrent())
    {
        _Matrix44<float> view;
        _Matrix44<float> projection;
        manager->GetViewMatrices(view, projection);
        m_camera.SetMatrices(view, projection);
    }
    std::unique_ptr<VectorImageQuad> quad(new VectorImageQuad());
    quad->Init(m_svgSource, _Vector3<float>(m_svgTranslation.x, m_svgTranslation.y, 0.0f),
               m_svgSize, m_svgRotation, m_camera);
    // The new quad replaces the old one only after it has been set up, with the stored position,
    // size and rotation.
    m_svgQuad = std::move(quad);
    return true;
}

bool ComponentTextureHandler::LoadFromTextureAtlasName(const AsciiString& atlasName, const AsciiString& entryName)
{
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    SmartPtr<TextureAtlas> atlas = manager != nullptr ? manager->LoadTextureAtlas(atlasName) : SmartPtr<TextureAtlas>();
    TextureAtlasRec* entry =
        atlas ? atlas->FindItem(TextureAtlasRecHashType::FromImageName(entryName._GetPtr())) : nullptr;
    TextureAtlasPage* page = entry != nullptr ? TextureAtlasPage::Of(*entry) : nullptr;
    // Atlas, entry and page must all be found before any member is changed. On failure the
    // previous picture is dropped too, while the loaded name is carried across the unload.
    if (entry == nullptr || page == nullptr)
    {
        const AsciiString loaded = m_loadedTextureName;
        UnloadTexture();
        m_loadedTextureName = loaded;
        return false;
    }
    m_svgQuad.reset();
    m_drawLayer = nullptr;
    m_atlas = atlas;
    m_atlasRecord = entry;
    // The texture is the whole page. The record kept beside it narrows the UVs to the entry, so
    // m_atlas, m_atlasRecord and m_texture have to be replaced together.
    m_texture = page->GetTexture();
    m_textureContainer.m_texture = SmartPtr<Texture>(m_texture.GetPtr());
    m_atlasEntryWidth = entry->m_width;
    m_atlasEntryHeight = entry->m_height;
    RegisterAtlasHandler();
    return true;
}

bool ComponentTextureHandler::TryLoadTex()
{
    m_atlas = SmartPtr<TextureAtlas>();
    m_atlasRecord = nullptr;
    m_svgQuad.reset();
    m_drawLayer = nullptr;
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    m_texture = manager != nullptr ? manager->LoadTexture(m_textureName, m_pow2RescaleMethod, m_forceNoMipMaps == 1,
                                                          m_wrappingEnabled == 1)
                                   : SmartPtr<Texture2D>();
    // The container follows m_texture even when the load gave null, so a failed load doesn't go on
    // drawing the previous picture.
    m_textureContainer.m_texture = SmartPtr<Texture>(m_texture.GetPtr());
    if (!m_texture)
        return false;
    RegisterTextureHandler();
    return true;
}

bool ComponentTextureHandler::TryLoadRT()
{
    if (m_isRenderTarget == 0 || !m_textureName.BeginsWithI("@", 1))
        return false;
    m_atlas = SmartPtr<TextureAtlas>();
    m_atlasRecord = nullptr;
    m_texture = SmartPtr<Texture2D>();
    m_svgQuad.reset();
    m_textureContainer.m_texture = SmartPtr<Texture>();
    // Drops the marker: "@map" looks up the layer "map". Only the layer pointer is kept, without
    // ownership; its texture is fetched when drawing asks for it.
    const AsciiString layerName = m_textureName.Substring(1, m_textureName.GetLength());
    m_drawLayer = Lattice::GetComponentDrawLayer(layerName);
    return m_drawLayer != nullptr;
}

void ComponentTextureHandler::UpdateRenderTargetPtr()
{
    if (m_drawLayer == nullptr)
    {
        m_textureContainer.m_texture = SmartPtr<Texture>();
        return;
    }
    // The layer's target is reached through a weak reference. If it has gone, Lock gives null and
    // the container ends up empty, which GetGameTextureContainer reports as null.
    SmartPtr<Texture2DRenderTarget> target = m_drawLayer->GetRenderTarget().Lock();
    m_textureContainer.m_texture = SmartPtr<Texture>(target.GetPtr());
}

// Releases the picture but keeps the names, settings and dirty mark, so LoadTexture can load the
// same source again. Callers that want to keep m_loadedTextureName must save or reset it around
// this call.
void ComponentTextureHandler::UnloadTexture()
{
    m_texture = SmartPtr<Texture2D>();
    m_textureContainer.m_texture = SmartPtr<Texture>();
    m_svgQuad.reset();
    m_svgSource = SmartPtr<VectorImageSource>();
    m_svgSourceName = AsciiString();
    m_atlas = SmartPtr<TextureAtlas>();
    m_atlasRecord = nullptr;
    m_loadedTextureName = AsciiString();
    m_drawLayer = nullptr;
    UnregisterHandlers();
}

void ComponentTextureHandler::OnTextureAssetChanged(const AsciiString& name)
{
    // Ignored while an atlas is loaded, since m_textureName is then an entry name and a file of
    // the same name has nothing to do with the picture shown.
    if (m_dirty == 0 && !m_atlas && SameI(name, m_textureName))
        m_dirty = 1;
}

void ComponentTextureHandler::OnTextureAtlasAssetChanged(const AsciiString& name)
{
    if (m_dirty == 0 && SameI(name, m_textureAtlasName))
        m_dirty = 1;
}

void ComponentTextureHandler::RegisterTextureHandler()
{
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    if (manager == nullptr)
        return;
    // Leaving any earlier registration first keeps this handler from being on the lists twice. It
    // comes before the lock because UnregisterHandlers takes the same lock itself.
    UnregisterHandlers();
    ScopedLock lock(manager->GetCachedTexturesLock());
    manager->m_onTextureAssetFileChanged.Add(
        UserInterfaceManager::AssetFileChangedEvent::DelegateType(this, &ComponentTextureHandler::OnTextureAssetChanged));
    m_registered = 1;
    m_registeredWith = manager;
}

void ComponentTextureHandler::RegisterAtlasHandler()
{
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    if (manager == nullptr)
        return;
    UnregisterHandlers();
    ScopedLock lock(manager->GetCachedTexturesLock());
    manager->m_onTextureAtlasAssetFileChanged.Add(UserInterfaceManager::AssetFileChangedEvent::DelegateType(
        this, &ComponentTextureHandler::OnTextureAtlasAssetChanged));
    // This value is what CopyFrom reads to put a clone on the atlas event rather than the texture
    // one.
    m_registered = 2;
    m_registeredWith = manager;
}

void ComponentTextureHandler::UnregisterHandlers()
{
    if (m_registered == 0)
        return;
    m_registered = 0;
    // A manager that is no longer the running one has gone, and its events with it.
    UserInterfaceManager* manager = m_registeredWith;
    // The stored manager pointer is only compared with the current one, not followed, until the
    // two are known to match; it may point to a manager that no longer exists.
    m_registeredWith = nullptr;
    if (manager == nullptr || manager != UserInterfaceManager::GetCurrent())
        return;
    ScopedLock lock(manager->GetCachedTexturesLock());
    // Both events are cleared of this handler whichever one it joined, under the same lock that
    // guards adding.
    manager->m_onTextureAssetFileChanged.Remove(
        UserInterfaceManager::AssetFileChangedEvent::DelegateType(this, &ComponentTextureHandler::OnTextureAssetChanged));
    manager->m_onTextureAtlasAssetFileChanged.Remove(UserInterfaceManager::AssetFileChangedEvent::DelegateType(
        this, &ComponentTextureHandler::OnTextureAtlasAssetChanged));
}
} // namespace Plinth
