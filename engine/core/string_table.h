#pragma once

#include "engine/core/file_system.h"
#include "engine/core/language_tag.h"
#include "engine/core/reference_counter.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/weak_ptr.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Plinth
{
class TranslatedString;

namespace StringTableData
{
// The 72 bytes at the start of a header file and of every language file. The identity ties a table's
// language files to its header, so a stale language file from another build of the table is refused.
struct FileHeader
{
    static constexpr uint32_t Size = 72;
    static constexpr uint32_t IdentitySize = 64;
    static constexpr uint32_t NewestVersion = 3;

    uint32_t version;
    unsigned char identity[IdentitySize];
    uint32_t dataSize;

    // Passes a known version whose identity equals the table's; an all-zero table identity adopts the
    // file's.
    bool Check(unsigned char (&tableIdentity)[IdentitySize]) const;
};

struct HeaderLookup
{
    const char* key;
    uint32_t keyCharacters;
    uint32_t keyBytes;
    const char* second;
    uint32_t secondCharacters;
    uint32_t secondBytes;
    const char* third;
    uint32_t thirdCharacters;
    uint32_t thirdBytes;
    uint32_t translationIndex;
};

struct StringEntry
{
    const char* text;
    uint32_t characters;
    uint32_t bytes;
};
} // namespace StringTableData

// The languages a caller is able to show (fonts, licences); a table only picks among these.
class AvailableLanguageListing : public virtual ReferenceCounter
{
public:
    std::vector<Locale::IETF::LanguageTag> m_tags;

    // The first listed tag that can fulfil the given one, or -1.
    int FindIdx(const Locale::IETF::LanguageTag& tag) const;
    std::vector<Locale::IETF::LanguageTag> Filter(const std::vector<Locale::IETF::LanguageTag>& tags) const;
};

// The device's language property belongs to the platform layer, which installs this at start-up; without
// it the device language reads as empty (so "en" is chosen) and no change is ever reported.
class IDeviceLanguageSource
{
public:
    virtual ~IDeviceLanguageSource() = default;
    virtual std::string GetDeviceLanguage() = 0;
    // The source calls table->OnLanguageChanged with the new language until the listener is removed.
    virtual void AddLanguageListener(class StringTable* table) = 0;
    virtual void RemoveLanguageListener(class StringTable* table) = 0;
};

// Right-to-left texts are put into display order and shaped by the resources layer, which installs
// this at start-up; without it such texts stay as stored.
class IRightToLeftShaper
{
public:
    virtual ~IRightToLeftShaper() = default;
    // On success *result holds a new zero-terminated UTF-8 text made with array new, owned by the caller;
    // on failure *result is left as it was.
    virtual bool ShapeString(const char* text, char** result) = 0;
};

class StringTable
{
public:
    struct LanguageInfo
    {
        const char* tag;
        const char* name;
        const char* fileNamePart;
    };

    struct HeaderData
    {
        std::vector<StringTableData::HeaderLookup> entries;
        std::vector<LanguageInfo> languages;
        std::unique_ptr<char[]> pool;
    };

    struct TranslationData
    {
        std::vector<StringTableData::StringEntry> entries;
        // Texts made by right-to-left shaping, which the records point at instead of the pool.
        std::vector<std::unique_ptr<char[]>> shaped;
        std::unique_ptr<char[]> pool;
    };

    static void SetDeviceLanguageSource(IDeviceLanguageSource* source);
    static IDeviceLanguageSource* GetDeviceLanguageSource();
    static void SetRightToLeftShaper(IRightToLeftShaper* shaper);
    static IRightToLeftShaper* GetRightToLeftShaper();

    StringTable();
    ~StringTable();
    StringTable(const StringTable&) = delete;
    StringTable& operator=(const StringTable&) = delete;

    bool Load(const char* headerPath, IFileSystemReference fileSystem,
              const SmartPtr<const AvailableLanguageListing>& availableLanguages, const char* preferred,
              const char* fallback);
    bool Load(const char* headerPath, IFileSystemReference fileSystem, const char* preferred,
              const char* fallback);
    bool LoadHeader(const char* path);
    bool LoadLanguage(const char* path);

    bool PickNewLanguage(const char* preferred, const char* fallback);
    // Null when the header lists no language.
    const LanguageInfo* GetInfoForDisplayLanguage(const SmartPtr<const AvailableLanguageListing>& listing,
                                                  const char* preferred, const char* fallback) const;

    const StringTableData::HeaderLookup* GetInfo(const char* key) const;
    TranslatedString GetString(const char* key);
    SmartPtr<const AvailableLanguageListing> GetSupportedLanguages();

    void Clear();
    void OnLanguageChanged(int property, const std::string& value);

    const HeaderData& GetHeaderData() const { return m_header; }
    const TranslationData& GetTranslationData() const { return m_translation; }
    const LanguageInfo* GetCurrentLanguage() const { return m_currentLanguage; }
    bool IsBidi() const { return m_bidi; }

private:
    bool LoadHeader_Internal(const unsigned char* data, uint32_t size);
    bool LoadLanguage_Internal(const unsigned char* data, uint32_t size, bool bidi);
    bool OpenAndRead(const char* path, bool header);
    void BIDI_TranslateStringEntry(StringTableData::StringEntry& entry);

    bool m_bidi;
    WeakPtr<const AvailableLanguageListing> m_supportedLanguages;
    const AvailableLanguageListing* m_supportedLanguagesRaw;
    unsigned char m_identity[StringTableData::FileHeader::IdentitySize];
    HeaderData m_header;
    TranslationData m_translation;
    std::string m_fileNamePrefix;
    std::string m_fileNameSuffix;
    IFileSystemReference m_fileSystem;
    SmartPtr<const AvailableLanguageListing> m_availableLanguages;
    const LanguageInfo* m_currentLanguage;
    bool m_listening;
};

// Splits a header path around its last "header" (any case) into the language files' prefix and suffix.
void GetStringTableFileNameTemplate(const std::string& headerPath, std::string& prefix, std::string& suffix);
} // namespace Plinth
