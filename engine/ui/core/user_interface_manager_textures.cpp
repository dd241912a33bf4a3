// The user interface's shared textures and atlases, its placeholder textures and its three effects.

#include "engine/ui/core/user_interface_manager.h"

#include "engine/core/colour.h"
#include "engine/core/file.h"
#include "engine/image/downscale_texture_loader.h"
#include "engine/image/memory_block_texture_source.h"
#include "engine/image/texture_loader.h"
#include "engine/render/draw_effect_container.h"
#include "engine/render/effect_group.h"
#include "engine/render/effect_manager.h"
#include "engine/render/texture_atlas.h"
#include "engine/resources/texture_manager.h"
#include "engine/ui/core/ui_loading_hooks.h"

#include <strings.h>

#include <string>
#include <vector>

namespace Plinth
{
namespace
{
bool SameTextIgnoringCase(const AsciiString& a, const AsciiString& b)
{
    return strcasecmp(a._GetPtr(), b._GetPtr()) == 0;
}

// Only 1 counts as set; 0 and any other value mean the same, both here and in the ordering of
// cache keys.
bool FlagSet(int32_t flag)
{
    return flag == 1;
}

void ApplyRepeat(Texture2D& texture, bool repeat)
{
    texture.m_wrapS = repeat ? 0u : 1u;
    texture.m_wrapT = repeat ? 0u : 1u;
    texture.m_samplerChanged = true;
}

// A texture from the texture manager, or none when it is missing; the manager answers only 2D
// textures by file name.
SmartPtr<Texture2D> ManagedTexture2D(const AsciiString& path)
{
    SmartPtr<Texture> texture = TextureManager::GetInstance()->Load(path._GetPtr());
    SmartPtr<Texture2D> texture2D;
    texture2D.SetPtrCast(static_cast<Texture2D*>(texture.GetPtr()));
    return texture2D;
}

// Gives a group holding the one named effect, or an empty pointer when the effect does not load,
// which LoadEffects then stores.
SmartPtr<EffectGroup> LoadEffectGroup(const char* name, bool addColourProperties)
{
    SmartPtr<Effect> effect = EffectManager::m_instance.Load(AsciiString(name), false, nullptr, nullptr);
    if (!effect)
        return SmartPtr<EffectGroup>();
    if (addColourProperties)
    {
        // Declared once per effect: the effect manager hands the same effect to a later load.
        bool declared = false;
        // A uniform of the same name does not count, hence the test on m_stream. Looking for the
        // red value is enough, because the three are added together.
        for (const EffectPropertyDefinition& definition : effect->Properties())
            declared = declared || (definition.m_stream >= 0 &&
                                    std::string(definition.GetName()) == "addColourValue_R");
        if (!declared)
        {
            effect->AddVertexProperty("addColourValue_R", 1, EffectDataTypes::TYPE_FLOAT, 0);
            effect->AddVertexProperty("addColourValue_G", 1, EffectDataTypes::TYPE_FLOAT, 1);
            effect->AddVertexProperty("addColourValue_B", 1, EffectDataTypes::TYPE_FLOAT, 2);
        }
    }
    SmartPtr<EffectGroup> group(new EffectGroup());
    group->AddEffect(effect);
    group->m_changed = 1;
    return group;
}

// A container of its own over the group: every property of the group gets a value of its own, and
// the selected effect's per-vertex properties write those values into their vertex streams.
DrawEffectContainer* NewEffectContainer(const SmartPtr<EffectGroup>& group, const char* effectName)
{
    // A group that did not load, or one without the named effect, gives null, so callers must
    // check. Otherwise the container is new on every call and nothing here keeps hold of it.
    if (!group)
        return nullptr;
    const uint32_t index = group->GetEffectIndex(effectName);
    if (index == EffectGroup::c_notFound)
        return nullptr;
    DrawEffectContainer* container = new DrawEffectContainer();
    container->m_currentEffect = group->GetEffects()[index];
    // Only the per-vertex properties get values of the container's own. The uniforms (matrices,
    // display colour, alpha test) stay with the display's state: values of the container's own
    // would start at zero and hide every pixel.
    std::vector<EffectPropertyDefinition> perVertex;
    for (const EffectPropertyDefinition& definition : group->GetProperties())
        if (definition.m_stream >= 0)
            perVertex.push_back(definition);
    container->m_propertyList.InitPropertyList(perVertex.begin(), perVertex.end(), SmartPtr<SharedEffectProperties>());
    for (const EffectPropertyDefinition& definition : container->m_currentEffect->Properties())
    {
        if (definition.m_stream < 0 || definition.m_type != EffectDataTypes::TYPE_FLOAT)
            continue;
        // Stores the address of the value inside m_propertyList, so the list must be filled before
        // this loop and not rebuilt afterwards. Writing to the property then changes what goes
        // into the stream.
        if (EffectProperty* property = container->m_propertyList.GetProperty(definition.GetName()))
            container->m_perVertexValues.emplace_back(definition.m_stream, &property->Value<float>());
    }
    return container;
}

SmartPtr<Texture2D> MakeBlankTexture()
{
    // Colour::White as red, green, blue, alpha bytes.
    static const uint8_t c_white[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    TextureInfo::DataInfo info;
    // Four channels of 8 bits make the one pixel 4 bytes, the size passed to the source below. All
    // four are 0xFF, so the pixel is white and opaque in any channel order.
    info.m_pixelFormat = TextureInfo::PixelFormat{TextureInfo::Compression::CMP_RAW,
                                                  {0, 0x30},
                                                  {{8, TextureInfo::ChannelDescription::CT_A},
                                                   {8, TextureInfo::ChannelDescription::CT_B},
                                                   {8, TextureInfo::ChannelDescription::CT_G},
                                                   {8, TextureInfo::ChannelDescription::CT_R}}};
    info.m_width = 1;
    info.m_height = 1;
    info.m_mipmaps = 1;
    info.m_imageWidth = 1;
    info.m_imageHeight = 1;
    SmartPtr<TextureSource> source(new MemoryBlockTextureSource(info, c_white, 4u, true, "UIManager.blank(1, 1)"));
    return Texture2D::Load(source, 0, Texture::Scale, true);
}
} // namespace

namespace Lattice
{
// Orders the keys of m_loadedTextures by rescale method, then load option, repeat and path. Letter
// case in the path is ignored, so "UI/A.png" and "ui/a.png" share an entry, while the same path
// with and without repeat has two. Any new parameter that changes the loaded texture has to be
// compared here too, or requests that differ in it would share one texture.
bool UITextureLoadParams::operator<(const UITextureLoadParams& other) const
{
    if (rescaleMethod != other.rescaleMethod)
        return rescaleMethod < other.rescaleMethod;
    if (FlagSet(loadOption) != FlagSet(other.loadOption))
        return !FlagSet(loadOption);
    if (FlagSet(repeat) != FlagSet(other.repeat))
        return !FlagSet(repeat);
    return strcasecmp(path._GetPtr(), other.path._GetPtr()) < 0;
}
} // namespace Lattice

// Empty both for a texture not loaded so far and for one whose last user has let it go; in the
// second case the entry stays until a later load overwrites it.
SmartPtr<Texture2D> UserInterfaceManager::GetLoadedTexture(const Lattice::UITextureLoadParams& params)
{
    ScopedLock lock(m_cachedTexturesLock);
    const auto found = m_loadedTextures.find(params);
    return found == m_loadedTextures.end() ? SmartPtr<Texture2D>() : found->second.Lock();
}

// Tries the cache, then the game's loader by parameters, then its loader by name, and last the
// file itself. A game loader that returns nothing passes the request on to the next step. An empty
// path, or a file without a loader, gives an empty pointer.
SmartPtr<Texture2D> UserInterfaceManager::LoadTexture(const AsciiString& path, Texture::Pow2RescaleMethod rescaleMethod,
                                                      bool loadOption, bool repeat)
{
    if (path.IsEmpty())
        return SmartPtr<Texture2D>();
    Lattice::UITextureLoadParams params;
    // Normalised before the look-up, so different spellings of one path meet in the same cache
    // entry.
    params.path = PathNormalize(path);
    params.rescaleMethod = rescaleMethod;
    params.loadOption = loadOption ? 1 : 0;
    params.repeat = repeat ? 1 : 0;
    // Returned without setting the wrap mode again, which is sound because repeat is part of the
    // key.
    if (SmartPtr<Texture2D> cached = GetLoadedTexture(params))
        return cached;

    // A game's own loaders answer for themselves: what they return is not cached.
    if (!m_textureLoaderByParams.IsEmpty())
    {
        // This loader runs with the cache lock held, unlike the one by name below. It gets repeat
        // among its parameters and its texture is returned as it stands, while the loader by name
        // gets just the path, so the wrap mode is applied for it.
        ScopedLock lock(m_cachedTexturesLock);
        if (SmartPtr<Texture2D> texture = m_textureLoaderByParams(params))
            return texture;
    }
    if (!m_textureLoaderByName.IsEmpty())
    {
        if (SmartPtr<Texture2D> texture = m_textureLoaderByName(path))
        {
            ApplyRepeat(*texture, repeat);
            return texture;
        }
    }

    // Values of 1 or below mean full size; 2 and above go to the downscaling loader with that
    // factor.
    const unsigned downscale = m_textureAtlasDownscale > 1 ? unsigned(m_textureAtlasDownscale) : 1u;
    SmartPtr<TextureSource> source;
    if (downscale >= 2)
        source = DownScaleTextureLoader::CreateLoader(params.path._GetPtr(), true, downscale);
    else
        source = TextureLoader::CreateLoader(params.path._GetPtr(), nullptr);
    if (!source)
        return SmartPtr<Texture2D>();
    SmartPtr<Texture2D> texture = Texture2D::Load(source, loadOption ? 1u : 0u, rescaleMethod, true);
    if (!texture)
        return texture;
    ApplyRepeat(*texture, repeat);
    ScopedLock lock(m_cachedTexturesLock);
    // Held weakly, so the cache does not keep a texture alive; it goes when its last user lets go.
    // The assignment also replaces an entry that has expired.
    m_loadedTextures[params] = WeakPtr<Texture2D>(texture);
    return texture;
}

SmartPtr<TextureAtlas> UserInterfaceManager::GetLoadedTextureAtlas(const AsciiString& path)
{
    // Normalised as in LoadTextureAtlas, which stores its entries under that form; the raw path
    // might not match them.
    const AsciiString normalised = PathNormalize(path);
    ScopedLock lock(m_cachedTexturesLock);
    for (const auto& entry : m_loadedTextureAtlases)
        if (SameTextIgnoringCase(entry.first, normalised))
            return entry.second.Lock();
    return SmartPtr<TextureAtlas>();
}

SmartPtr<TextureAtlas> UserInterfaceManager::LoadTextureAtlas(const AsciiString& path)
{
    if (SmartPtr<TextureAtlas> cached = GetLoadedTextureAtlas(path))
        return cached;
    const AsciiString normalised = PathNormalize(path);
    // Held until the file has been read, so another thread asking for the same atlas waits and
    // does not see it half loaded.
    ScopedLock lock(m_cachedTexturesLock);
    const unsigned downscale = m_textureAtlasDownscale > 1 ? unsigned(m_textureAtlasDownscale) : 1u;
    SmartPtr<TextureAtlas> atlas(new TextureAtlas(downscale));
    // Entered at once, so a second request while this one reads finds it; an atlas whose file
    // does not open dies here and its entry with it.
    bool entered = false;
    // An expired entry for this path is filled again instead of adding a second. The look-up stops
    // at the first match, so it would find the dead entry and miss the new one.
    for (auto& entry : m_loadedTextureAtlases)
    {
        if (SameTextIgnoringCase(entry.first, normalised))
        {
            entry.second = WeakPtr<TextureAtlas>(atlas);
            entered = true;
            break;
        }
    }
    if (!entered)
        m_loadedTextureAtlases.emplace_back(normalised, WeakPtr<TextureAtlas>(atlas));
    File file(normalised._GetPtr(), FileOpenMode::Read, 0u);
    if (!file.Open())
        return SmartPtr<TextureAtlas>();
    atlas->Load(file, true);
    file.Close();
    return atlas;
}

// Types 0 and 1 stay empty unless the configuration turns default textures on; type 2 is the white
// pixel, made in either case. Any other type gives an empty pointer.
SmartPtr<Texture2D> UserInterfaceManager::GetPlaceholderTexture(int type) const
{
    switch (type)
    {
    case 0:
        return m_placeholderTexture;
    case 1:
        return m_placeholderBoxTexture;
    case 2:
        return m_blankTexture;
    default:
        return SmartPtr<Texture2D>();
    }
}

DrawEffectContainer* UserInterfaceManager::GetBoostColourEffect() const
{
    // The name must match the one LoadEffects loads, since the container picks its effect from the
    // group by name. The two getters below follow the same rule.
    return NewEffectContainer(m_boostColourEffect, "addColour");
}

DrawEffectContainer* UserInterfaceManager::GetMultiplyAlphaEffect() const
{
    return NewEffectContainer(m_multiplyAlphaEffect, "gles1_vertex_multiply");
}

DrawEffectContainer* UserInterfaceManager::GetGrayScaleEffect() const
{
    return NewEffectContainer(m_grayScaleEffect, "gles1_vertex_grayscale");
}

// Fills only the groups that are empty, so calling it again keeps loaded effects and retries any
// that failed.
void UserInterfaceManager::LoadEffects()
{
    if (!m_boostColourEffect)
        m_boostColourEffect = LoadEffectGroup("addColour", true);
    if (!m_multiplyAlphaEffect)
        m_multiplyAlphaEffect = LoadEffectGroup("gles1_vertex_multiply", false);
    if (!m_grayScaleEffect)
        m_grayScaleEffect = LoadEffectGroup("gles1_vertex_grayscale", false);
}

void UserInterfaceManager::LoadRenderResources()
{
    if (m_configuration.m_defaultTextures == 1)
    {
        m_placeholderTexture = ManagedTexture2D(m_configuration.m_defaultTexturePath);
        m_placeholderBoxTexture = ManagedTexture2D(m_configuration.m_defaultBoxTexturePath);
    }
    m_blankTexture = MakeBlankTexture();
    LoadEffects();
}

// Drops the manager's own references; a texture or group still held elsewhere lives on. The
// emptied groups are what makes a later LoadEffects load them again.
void UserInterfaceManager::ReleaseRenderResources()
{
    m_placeholderTexture = SmartPtr<Texture2D>();
    m_placeholderBoxTexture = SmartPtr<Texture2D>();
    m_blankTexture = SmartPtr<Texture2D>();
    m_boostColourEffect = SmartPtr<EffectGroup>();
    m_multiplyAlphaEffect = SmartPtr<EffectGroup>();
    m_grayScaleEffect = SmartPtr<EffectGroup>();
}

void UserInterfaceManager::FireEventTextureAssetFileChanged(const AsciiString& name)
{
    // Handlers run with the lock held. One that reloads its texture enters GetLoadedTexture, which
    // takes this lock again, so it must allow the same thread in twice.
    ScopedLock lock(m_cachedTexturesLock);
    m_onTextureAssetFileChanged(name);
}

void UserInterfaceManager::FireEventTextureAtlasAssetFileChanged(const AsciiString& name)
{
    ScopedLock lock(m_cachedTexturesLock);
    m_onTextureAtlasAssetFileChanged(name);
}

// Handles a changed file by its path: cached textures and atlases first, then a style, then the
// style set. The steps do not exclude one another, and a path that matches none of them has no
// effect.
void UserInterfaceManager::OnMessageAssetChanged(const AsciiString& path)
{
    const PathElements elements = PathGetElements(PathNormalize(path));
    const AsciiString& full = elements.path;

    // Emptied entries first, events afterwards: a handler reloading from its event must not find
    // the old texture in the cache.
    std::vector<AsciiString> changedTextures;
    std::vector<AsciiString> changedAtlases;
    {
        ScopedLock lock(m_cachedTexturesLock);
        for (auto& entry : m_loadedTextures)
        {
            // Expired entries are skipped, as nobody holds the texture any more. One file can have
            // several live entries, for example with and without repeat; the name is then listed
            // for each and the event fires as often.
            if (SameTextIgnoringCase(entry.first.path, full) && entry.second.Lock())
            {
                // Only the value is emptied. The key stays, so the loop can go on over the map and
                // the next load fills the entry again.
                entry.second = WeakPtr<Texture2D>();
                changedTextures.push_back(entry.first.path);
            }
        }
        for (auto& entry : m_loadedTextureAtlases)
        {
            if (SameTextIgnoringCase(entry.first, full) && entry.second.Lock())
            {
                entry.second = WeakPtr<TextureAtlas>();
                changedAtlases.push_back(entry.first);
            }
        }
    }
    // The block above has released the lock; the names were copied because a handler may change
    // the cache while this loop runs.
    for (const AsciiString& name : changedTextures)
        FireEventTextureAssetFileChanged(name);
    for (const AsciiString& name : changedAtlases)
        FireEventTextureAtlasAssetFileChanged(name);

    const std::string text(full._GetPtr());
    static const std::string c_styleExtension = ".uistyle";
    // The length is tested first, or a path shorter than the extension would make the comparison
    // start before the text.
    if (text.size() >= c_styleExtension.size() &&
        strcasecmp(text.c_str() + text.size() - c_styleExtension.size(), c_styleExtension.c_str()) == 0)
    {
        const int start = elements.nameStart;
        // Cuts the style's name out of the path. For "ui/styles/Button.uistyle" with the name
        // starting at 10 and the extension at 16, the six characters "Button" are passed on. If no
        // extension is marked after the name's start, the rest of the path is used.
        const int end = elements.extensionStart > start ? elements.extensionStart : int(text.size());
        ReloadComponentStyle(AsciiString(text.substr(size_t(start), size_t(end - start)).c_str()));
    }

    if (const auto getStyleSetPath = GetUILoadingHooks().GetStyleSetPath)
    {
        const AsciiString styleSetPath = getStyleSetPath();
        // Compared with the normalised path and with the path as it arrived, since the hook may
        // report the set in either form. An empty answer means there is no set to reload.
        if (!styleSetPath.IsEmpty() &&
            (SameTextIgnoringCase(styleSetPath, full) || SameTextIgnoringCase(styleSetPath, path)))
        {
            // The hook is called twice, with null and then with the path, so the real set is the
            // last one asked for. The path is a copy, which keeps it valid across the first call.
            LoadComponentStyleSet(nullptr);
            LoadComponentStyleSet(styleSetPath._GetPtr());
        }
    }
}
} // namespace Plinth
