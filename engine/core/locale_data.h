#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/file_system.h"

#include <cstdint>

namespace Plinth
{
namespace Locale
{

// Where the three locale blobs live. The UI layer's locale data source fills the provider in at start-up;
// until it does, the blobs are looked for in the folder "locale" on every mount.
struct DataLocation
{
    AsciiString directory;
    IFileSystemReference fileSystem;
};

using DataLocationProvider = DataLocation (*)();

// Null restores the default location.
void SetDataLocationProvider(DataLocationProvider provider);
DataLocationProvider GetDataLocationProvider();
DataLocation GetDataLocation();
// The folder, a backslash and the file name, as every blob is addressed.
AsciiString GetDataPath(const char* fileName);

// CLDR likely subtags: the most likely script and region of a language.
// "likelySubtags.dat": "LSt" and the version byte 1; a little-endian 16-bit entry count; per entry a
// little-endian 16-bit key offset and value offset into the string pool that follows the entries. Keys
// ("en", "zh_Hant", "zh_TW", "und_Arab") are sorted in strcasecmp order; a value is three consecutive
// zero-terminated texts: language, script, region.
class LikelyLocaleSubtags
{
public:
    struct Entry
    {
        uint16_t key;
        uint16_t value;
    };

    static constexpr const char* FileName = "likelySubtags.dat";

    static LikelyLocaleSubtags& GetInstance();

    LikelyLocaleSubtags() = default;
    ~LikelyLocaleSubtags();
    LikelyLocaleSubtags(const LikelyLocaleSubtags&) = delete;
    LikelyLocaleSubtags& operator=(const LikelyLocaleSubtags&) = delete;

    bool Load(const char* path, unsigned int mountId);
    // A null file system loads through every mount with the given id (0: all).
    bool Load(const char* path, IFileSystem* fileSystem, unsigned int mountId = 0);
    // Takes over a block allocated with array new whether or not it is accepted; a refused block is freed
    // and whatever was loaded before stays.
    bool LoadBlob(unsigned char* data, unsigned int size);
    // Loads from the data location unless a blob is already there; a failure is retried at the next call.
    bool EnsureLoaded();
    bool IsLoaded() const { return m_data != nullptr; }

    // Fills the absent texts (null, empty, "Zzzz" as script, "ZZ" as region) with pointers into the blob;
    // present ones stay. True when an entry was found.
    bool GuessLikelyValues(const char*& language, const char*& script, const char*& region) const;
    const Entry* DoLookup(const char* key) const;
    void Fetch(const Entry* entry, const char*& language, const char*& script, const char*& region) const;

private:
    const char* PoolText(unsigned int offset) const;

    unsigned char* m_data = nullptr;
    const Entry* m_entries = nullptr;
    unsigned int m_entryCount = 0;
    const char* m_pool = nullptr;
    unsigned int m_poolSize = 0;
};

namespace UN_M49
{

// ISO 3166-1 alpha-2 code (upper case, no terminator) and its M.49 number.
struct ISO3166toM49
{
    char iso[2];
    uint16_t m49;
};

// The regions directly containing `code`: the single container in `third` when `first` is 0xFFFF,
// otherwise the container-list slice [first, third).
struct RegionRecord
{
    uint16_t code;
    uint16_t first;
    uint16_t third;
};

// UN M.49 region containment. "m49lookup.dat" is big-endian on disk (marker bytes 01 02 03 04, version 1)
// and converted in place on load: ISO entries sorted by code letters, region records sorted by number,
// then the container list.
class LookupTable
{
public:
    static constexpr uint16_t NoRegion = 0xFFFF;
    static constexpr const char* FileName = "m49lookup.dat";

    static LookupTable& GetInstance();

    LookupTable() = default;
    ~LookupTable();
    LookupTable(const LookupTable&) = delete;
    LookupTable& operator=(const LookupTable&) = delete;

    bool Load(const char* path, unsigned int mountId);
    bool Load(const char* path, IFileSystem* fileSystem, unsigned int mountId = 0);
    // Same ownership rule as LikelyLocaleSubtags::LoadBlob.
    bool LoadBlob(unsigned char* data, unsigned int size);
    bool EnsureLoaded();
    bool IsLoaded() const { return m_data != nullptr; }

    // Two letters of any case, or decimal digits; NoRegion for anything else and while nothing is loaded.
    uint16_t ToRegionCode(const char* text) const;
    bool RegionAContainsB(uint16_t a, uint16_t b) const;
    bool RegionCodesMatch(const char* a, const char* b) const;

private:
    const RegionRecord* FindRecord(uint16_t code) const;

    unsigned char* m_data = nullptr;
    const ISO3166toM49* m_iso = nullptr;
    unsigned int m_isoCount = 0;
    const RegionRecord* m_records = nullptr;
    unsigned int m_recordCount = 0;
    const uint16_t* m_containers = nullptr;
    unsigned int m_containerCount = 0;
};

} // namespace UN_M49

namespace IETF
{

class LanguageTag;

namespace RFC5646
{

class SubTagRegistry;

// One registry field: its name, and either one value (valueIndex 0xFFFF, value is its string offset) or
// the value-list slice [valueIndex, value).
struct Field
{
    uint16_t name;
    uint16_t valueIndex;
    uint16_t value;

    static constexpr uint16_t SingleValue = 0xFFFF;

    // Whether any of the field's values equals `text` without regard to case.
    bool HasValue(const SubTagRegistry& registry, const char* text) const;
};

// One registry record: the field slice [firstField, endField).
struct SubItem
{
    uint16_t firstField;
    uint16_t endField;
};

// One record type of the registry ("language", "extlang", "script", "region", "variant", ...): its name and
// the record slice [firstRecord, endRecord).
struct TypeGroup
{
    uint16_t name;
    uint16_t firstRecord;
    uint16_t endRecord;
};

// The IANA language-subtag registry, compiled. "language-subtag-registry.dat" is in this machine's order
// (little-endian, marker 0x01020304): 12 header bytes, then counted tables of type groups, records,
// fields and the value list, then the counted string pool.
class SubTagRegistry
{
public:
    static constexpr const char* FileName = "language-subtag-registry.dat";

    static SubTagRegistry& GetInstance();

    SubTagRegistry() = default;
    ~SubTagRegistry();
    SubTagRegistry(const SubTagRegistry&) = delete;
    SubTagRegistry& operator=(const SubTagRegistry&) = delete;

    bool Load(const char* path, unsigned int mountId);
    bool Load(const char* path, IFileSystem* fileSystem, unsigned int mountId = 0);
    // Same ownership rule as LikelyLocaleSubtags::LoadBlob.
    bool LoadBlob(unsigned char* data, unsigned int size);
    bool EnsureLoaded();
    bool IsLoaded() const { return m_data != nullptr; }

    // The preferred value of the first record with a "tag" field holding `text`, else `text` itself.
    const char* SwapRedundant(const char* text) const;
    // The record's first preferred value when its `keyField` ("subtag" or "tag") holds `text` and, when
    // `prefix` is given, its "prefix" field holds `prefix`; otherwise null.
    const char* TryGetTagReplacement(const SubItem& record, const char* text, const char* keyField = "subtag",
                                     const char* prefix = nullptr) const;
    const TypeGroup* GetTypeGroup(const char* name) const;

    // Replaces deprecated subtags by their preferred values until nothing changes. Data whose preferred
    // values form a cycle stops after a bounded number of passes instead of looping.
    void Canonicalize(LanguageTag& tag) const;
    // An extlang with a preferred value for the tag's language replaces the language and is cleared.
    bool CanonicalizeExtLang(LanguageTag& tag) const;
    // A subtag of the group with a preferred value that fits `capacity` (terminator included) is replaced.
    bool CanonicalizeSubTag(const TypeGroup* group, char* buffer, unsigned int capacity) const;
    bool CanonicalizeSubTag(const char* groupName, char* buffer, unsigned int capacity) const;

    // Pool text at `offset`; the empty text for an offset outside the pool.
    const char* Text(uint16_t offset) const;
    // The field's value number `index` (0 for a single value).
    const char* FieldValue(const Field& field, unsigned int index) const;
    unsigned int FieldValueCount(const Field& field) const;

    static constexpr unsigned int MaxCanonicalizePasses = 32;

private:
    friend struct Field;

    enum KnownName
    {
        NameTag,
        NamePreferredValue,
        NameSubtag,
        NamePrefix,
        KnownNameCount,
    };

    bool IsNamed(const Field& field, KnownName which) const;
    bool IsNamed(const Field& field, const char* name) const;
    void Reset();

    unsigned char* m_data = nullptr;
    const TypeGroup* m_groups = nullptr;
    unsigned int m_groupCount = 0;
    const SubItem* m_records = nullptr;
    unsigned int m_recordCount = 0;
    const Field* m_fields = nullptr;
    unsigned int m_fieldCount = 0;
    const uint16_t* m_values = nullptr;
    unsigned int m_valueCount = 0;
    const char* m_pool = nullptr;
    unsigned int m_poolSize = 0;
    // Pool offsets of the field names seen to match each known name, so later records compare offsets
    // before falling back to a case-insensitive comparison. 0xFFFFFFFF until one is seen.
    mutable uint32_t m_knownNames[KnownNameCount] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
};

} // namespace RFC5646
} // namespace IETF
} // namespace Locale
} // namespace Plinth
