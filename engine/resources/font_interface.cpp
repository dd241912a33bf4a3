#include "engine/resources/font_interface.h"

#include "engine/core/file.h"
#include "engine/core/type_info.h"
#include "engine/resources/baked_string.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>

PLINTH_SOURCE_FILE_TYPE_IDS()

namespace Plinth
{
namespace
{
constexpr unsigned c_keepPageSize = 0xFFFFFFFFu;

// The key of the face map: lower case, normalised.
AsciiString FaceKey(const AsciiString& name)
{
    return PathNormalize(name).ToLowercase();
}
} // namespace

FontInterface* FontInterface::GetInstance()
{
    static FontInterface s_instance;
    return &s_instance;
}

FontInterface* FontInterface::OwnerOf(const FontCacheObjectTTF* face)
{
    // Every host is a FontInterface: LoadFontCacheObject is the only maker of faces.
    if (face != nullptr && face->GetHost() != nullptr)
        return static_cast<FontInterface*>(face->GetHost());
    return GetInstance();
}

FontInterface::FontInterface()
{
    _ListenToLanguage();
}

FontInterface::~FontInterface()
{
    Shutdown();
    // Faces made while FreeType never started are not Shutdown's; they go with the interface.
    for (auto& entry : m_faces)
        delete entry.second;
    m_faces.clear();
}

void FontInterface::_ListenToLanguage()
{
    if (m_listeningToLanguage)
        return;
    DeviceProperties::Init();
    if (DeviceProperties::m_instance == nullptr)
        return;
    DeviceProperties::m_instance->AddOnChangeListener(
        DeviceProperties::LANGUAGE,
        DeviceProperties::ChangeDelegate(this, &FontInterface::_OnDevicePropertyChanged));
    m_listeningToLanguage = true;
}

void FontInterface::_StopListeningToLanguage()
{
    if (!m_listeningToLanguage)
        return;
    // The device facts may already be gone at process exit, and their listeners with them.
    if (DeviceProperties::m_instance != nullptr)
        DeviceProperties::m_instance->RemoveOnChangeListener(
            DeviceProperties::LANGUAGE,
            DeviceProperties::ChangeDelegate(this, &FontInterface::_OnDevicePropertyChanged));
    m_listeningToLanguage = false;
}

void FontInterface::_OnDevicePropertyChanged(DeviceProperties::DevicePropertyName name,
                                             const std::string& /*oldValue*/, const std::string& /*newValue*/)
{
    if (name == DeviceProperties::LANGUAGE)
        Refresh(c_keepPageSize, -1.0f);
}

bool FontInterface::Initialize(float globalScalar, float pointScale, TextureAtlasTextureMode mode)
{
    ScopedLock mainLock(m_mainLock);
    m_atlasMode = mode;
    CreateAtlas();
    // After a Shutdown the interface listens again, so a re-started cache still follows the language.
    _ListenToLanguage();
    if (m_library == nullptr)
    {
        ScopedLock freeTypeLock(m_freeTypeLock);
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) != 0)
        {
            std::strncpy(m_lastError, "Freetype failed to initialize", sizeof(m_lastError) - 1);
            return false;
        }
        m_library = library;
    }
    m_initialized = true;
    m_globalScalar = globalScalar;
    m_pointScale = pointScale;
    return true;
}

void FontInterface::Shutdown()
{
    ScopedLock mainLock(m_mainLock);
    _StopListeningToLanguage();
    if (!m_initialized)
        return;
    m_atlas = SmartPtr<TextureAtlas>();
    for (auto& entry : m_faces)
        delete entry.second;
    m_faces.clear();
    {
        ScopedLock freeTypeLock(m_freeTypeLock);
        if (m_library != nullptr)
            FT_Done_FreeType(m_library);
        m_library = nullptr;
    }
    m_initialized = false;
    std::vector<uint16_t>().swap(m_pixelBuffer);
    m_stringRefs.clear();
}

FontCacheObjectTTF* FontInterface::LoadFontCacheObject(const AsciiString& name)
{
    ScopedLock mainLock(m_mainLock);
    const AsciiString key = FaceKey(name);
    auto found = m_faces.find(key);
    if (found != m_faces.end())
        return found->second;
    // The file is opened under the caller's spelling (normalised): file systems here tell case apart,
    // while the map does not.
    FontCacheObjectTTF* face = new FontCacheObjectTTF(PathNormalize(name), this);
    m_faces.emplace(key, face);
    return face;
}

bool FontInterface::GetFontExists(const AsciiString& name)
{
    {
        ScopedLock mainLock(m_mainLock);
        auto found = m_faces.find(FaceKey(name));
        if (found != m_faces.end() && found->second->IsLoaded())
            return true;
    }
    return FontCacheObjectTTF::GetFontExists(name);
}

void FontInterface::SetGlobalScalar(float globalScalar)
{
    ScopedLock mainLock(m_mainLock);
    if (globalScalar == m_globalScalar)
        return;
    // Kept as the current scalar, so that faces loaded later take it and setting it again is no change.
    m_globalScalar = globalScalar;
    for (auto& entry : m_faces)
        entry.second->SetFontScale(globalScalar, false);
    Refresh(c_keepPageSize, -1.0f);
}

void FontInterface::Refresh(unsigned pageSize, float globalScalar)
{
    ScopedLock mainLock(m_mainLock);
    // A page size of 0 would make an atlas that refuses every glyph; it keeps the current size.
    if (pageSize != c_keepPageSize && pageSize != 0)
    {
        m_pageWidth = std::min(pageSize, c_maxPageSize);
        m_pageHeight = m_pageWidth;
    }
    if (globalScalar > 0.0f && globalScalar != m_globalScalar)
    {
        m_globalScalar = globalScalar;
        for (auto& entry : m_faces)
            entry.second->SetFontScale(globalScalar, false);
    }
    if (m_atlas)
        CreateAtlas();
    // Released strings re-bake on their next draw. Copied, as a release may touch the registry.
    const std::vector<BakedStringTTF*> strings = m_stringRefs;
    for (BakedStringTTF* string : strings)
        string->Release();
    __atomic_add_fetch(&m_refreshCount, 1u, __ATOMIC_ACQ_REL);
    m_refreshEvent.Dispatch();
}

void FontInterface::CreateAtlas()
{
    ScopedLock mainLock(m_mainLock);
    m_atlas = SmartPtr<TextureAtlas>();
    TextureAtlas* atlas = new TextureAtlas(m_pageWidth, m_pageHeight, 1, m_atlasMode, false, 1);
    atlas->SetForceNoMipMaps(true);
    m_atlas = atlas;
}

void FontInterface::BuildPendingTextures()
{
    ScopedLock mainLock(m_mainLock);
    if (m_atlas)
        m_atlas->BuildPendingTextures();
}

void FontInterface::AddStringRef(BakedStringTTF* string)
{
    ScopedLock mainLock(m_mainLock);
    m_stringRefs.push_back(string);
}

void FontInterface::RemoveStringRef(BakedStringTTF* string)
{
    ScopedLock mainLock(m_mainLock);
    auto found = std::find(m_stringRefs.begin(), m_stringRefs.end(), string);
    if (found != m_stringRefs.end())
        m_stringRefs.erase(found);
}

uint16_t* FontInterface::ResizePixelBuffer(unsigned byteCount)
{
    ScopedLock mainLock(m_mainLock);
    const size_t pixels = (size_t(byteCount) + 1) / 2;
    if (pixels > m_pixelBuffer.size())
    {
        // Grown only; the old contents are not needed.
        std::vector<uint16_t>().swap(m_pixelBuffer);
        m_pixelBuffer.resize(pixels);
    }
    return m_pixelBuffer.data();
}

int FontInterface::TakeNextFaceId()
{
    ScopedLock mainLock(m_mainLock);
    return m_nextFaceId++;
}
} // namespace Plinth
