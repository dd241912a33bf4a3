#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/critical_section.h"
#include "engine/core/delegate_event.h"
#include "engine/core/smart_ptr.h"
#include "engine/platform/device_properties.h"
#include "engine/render/texture_atlas.h"
#include "engine/resources/truetype_face.h"
#include "engine/resources/truetype_face_word_wrap.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Plinth
{
class BakedStringTTF;

// The process-wide TrueType text system: FreeType, every loaded face, the shared glyph atlas and the
// baked strings that must re-bake when the atlas is thrown away.
//
// Locks: the main lock guards the atlas pointer, the string registry, the settings and the face map;
// the FreeType lock guards every call into FreeType and each glyph's creation. Both are recursive.
// A baked string's glyph build holds the main lock and the atlas's change bracket and takes the
// FreeType lock inside, so the order is always main, then atlas, then FreeType.
class FontInterface : public TrueTypeFaceHost
{
public:
    using RefreshEvent = DelegateEvent<void()>;

    // The process's instance, created on first use.
    static FontInterface* GetInstance();
    // The interface that made the face (faces are made only by LoadFontCacheObject), or the
    // process's instance for a null face or one without a host.
    static FontInterface* OwnerOf(const FontCacheObjectTTF* face);

    // Listens to the device's language from construction; tests may make instances of their own.
    FontInterface();
    ~FontInterface() override;
    FontInterface(const FontInterface&) = delete;
    FontInterface& operator=(const FontInterface&) = delete;

    // Creates the atlas and starts FreeType. False, with "Freetype failed to initialize" as the last
    // error, when FreeType does not start.
    bool Initialize(float globalScalar, float pointScale, TextureAtlasTextureMode mode);
    // Drops the atlas, every face and the registry, and closes FreeType.
    void Shutdown();

    // The face of that file name (lower-cased and normalised), made on first request even when the
    // file cannot be loaded.
    FontCacheObjectTTF* LoadFontCacheObject(const AsciiString& name);
    bool GetFontExists(const AsciiString& name);

    // A changed scalar is given to every face and the cache is refreshed.
    void SetGlobalScalar(float globalScalar);
    // Throws every glyph away and releases every baked string. A page size of all ones keeps the
    // current one (else it is capped at 2048); a scalar of 0 or less keeps the current one.
    void Refresh(unsigned pageSize, float globalScalar);
    void CreateAtlas();
    // Uploads the glyph pages that changed; called before every baked-string draw.
    void BuildPendingTextures();

    void AddStringRef(BakedStringTTF* string);
    void RemoveStringRef(BakedStringTTF* string);

    // The shared scratch buffer of at least that many bytes; its old contents are not kept.
    uint16_t* ResizePixelBuffer(unsigned byteCount) override;
    bool CheckFreeType() const override { return m_library != nullptr; }

    bool IsInitialized() const { return m_initialized; }
    float GetGlobalScalar() const override { return m_globalScalar; }
    float GetPointScale() const { return m_pointScale; }
    void SetPointScale(float pointScale) { m_pointScale = pointScale; }
    RefreshEvent& GetRefreshEvent() { return m_refreshEvent; }
    // How many refreshes there have been: a reader that kept per-glyph state (a clipped mesh)
    // sees from it that its strings re-bake, without listening to the event.
    uint32_t GetRefreshCount() const { return __atomic_load_n(&m_refreshCount, __ATOMIC_ACQUIRE); }
    const char* GetLastError() const { return m_lastError; }
    TextureAtlasTextureMode GetAtlasTextureMode() const { return m_atlasMode; }
    int GetDefaultHorizontalSpacing() const { return m_defaultHorizontalSpacing; }
    void SetDefaultHorizontalSpacing(int spacing) { m_defaultHorizontalSpacing = spacing; }
    int GetExtraLetterSpacing() const { return m_extraLetterSpacing; }
    void SetExtraLetterSpacing(int spacing) { m_extraLetterSpacing = spacing; }
    // Null before Initialize and after Shutdown.
    TextureAtlas* GetAtlas() const override { return m_atlas.GetPtr(); }
    unsigned GetPageWidth() const { return m_pageWidth; }
    unsigned GetPageHeight() const { return m_pageHeight; }
    float GetVerticalSign() const { return m_verticalSign; }
    void SetVerticalSign(float sign) { m_verticalSign = sign; }
    unsigned GetResolution() const override { return m_resolution; }
    CriticalSection& GetMainLock() override { return m_mainLock; }
    CriticalSection& GetFreeTypeLock() override { return m_freeTypeLock; }
    FT_LibraryRec_* GetFreeTypeLibrary() const override { return m_library; }
    const std::vector<BakedStringTTF*>& GetStringRefs() const { return m_stringRefs; }
    unsigned GetFaceCount() const { return unsigned(m_faces.size()); }

    int TakeNextFaceId() override;

    // The page size the atlas starts with.
    static constexpr unsigned c_defaultPageSize = 512;
    static constexpr unsigned c_maxPageSize = 2048;
    // Dots per inch given to FreeType.
    static constexpr unsigned c_resolution = 100;

private:
    void _OnDevicePropertyChanged(DeviceProperties::DevicePropertyName name, const std::string& oldValue,
                                  const std::string& newValue);
    void _ListenToLanguage();
    void _StopListeningToLanguage();

    bool m_initialized = false;
    FT_LibraryRec_* m_library = nullptr;
    float m_globalScalar = 1.0f;
    float m_pointScale = 1.0f;
    std::vector<BakedStringTTF*> m_stringRefs;
    RefreshEvent m_refreshEvent;
    uint32_t m_refreshCount = 0;
    char m_lastError[256] = {};
    TextureAtlasTextureMode m_atlasMode = TextureAtlasTextureMode_AL88;
    int m_defaultHorizontalSpacing = 0;
    int m_extraLetterSpacing = 0;
    std::vector<uint16_t> m_pixelBuffer;
    SmartPtr<TextureAtlas> m_atlas;
    unsigned m_pageWidth = c_defaultPageSize;
    unsigned m_pageHeight = c_defaultPageSize;
    int m_nextFaceId = 0;
    CriticalSection m_mainLock;
    CriticalSection m_freeTypeLock;
    float m_verticalSign = 1.0f;
    std::map<AsciiString, FontCacheObjectTTF*> m_faces;
    unsigned m_resolution = c_resolution;
    bool m_listeningToLanguage = false;
};
} // namespace Plinth
