/*
 * Loads three binary locale tables and answers lookups in them: likely subtags for a language,
 * containment between M.49 regions, and preferred values for language subtags. Each table class
 * reads a whole file into one heap block, checks it in LoadBlob, then points its typed tables
 * straight into that block, so lookups copy no text and their results last only as long as the
 * block. GetInstance hands out an empty object; a Load or EnsureLoaded call has to succeed before
 * lookups find table data. EnsureLoaded takes its folder and file system from the shared location
 * provider, so a provider has to be set before the first successful load to have an effect on it.
 */
#include "engine/core/locale_data.h"

#include "engine/core/file_manager.h"
#include "engine/core/language_tag.h"

#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace Plinth
{
namespace Locale
{

namespace
{

// Null selects the built-in default in GetDataLocation. Changing it later does not reload a table
// that already holds a blob, since EnsureLoaded returns early for those.
DataLocationProvider g_locationProvider = nullptr;

// The shift is done in int, so the cast is what drops the extra high byte: 0x0102 gives 0x01 |
// 0x010200, which is cut to 0x0201.
uint16_t Swap16(uint16_t value)
{
    return static_cast<uint16_t>((value >> 8) | (value << 8));
}

// Copies the bytes instead of casting the pointer, so the address needs no alignment. The result
// is in the machine's own byte order; a caller that expects another order swaps it.
uint16_t ReadNative16(const unsigned char* at)
{
    uint16_t value;
    std::memcpy(&value, at, 2);
    return value;
}

uint32_t ReadNative32(const unsigned char* at)
{
    uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
}

// Fetches the whole file as a block of our own. A file system that hands back a buffer it keeps is copied,
// because the blob outlives the call.
bool LoadWholeFile(const char* path, IFileSystem* fileSystem, unsigned int mountId, unsigned char*& data,
                   unsigned int& size)
{
    // Both outputs are reset first, so a caller sees null and 0 after every failed return. The
    // mount id matters only when no file system is given.
    data = nullptr;
    size = 0;
    if (!path)
        return false;
    void* block = nullptr;
    unsigned int length = 0;
    bool owns = false;
    const bool loaded = fileSystem
                            ? fileSystem->GetFileData(path, &block, &length, owns)
                            : FileManager::GetInstance()->GetFileData(path, &block, &length, mountId, owns);
    // An empty file counts as a failure. A block that came with ownership still has to be freed
    // here, because the caller gets null and could not free it.
    if (!loaded || !block || length == 0)
    {
        if (loaded && owns)
            delete[] static_cast<unsigned char*>(block);
        return false;
    }
    if (owns)
    {
        // Ownership passes on without a copy. The block is later released with delete[] as
        // unsigned char, so a file system that sets the ownership flag must have allocated it to
        // match.
        data = static_cast<unsigned char*>(block);
    }
    else
    {
        data = new unsigned char[length];
        std::memcpy(data, block, length);
    }
    size = length;
    return true;
}

// The wildcard is the code that stands for "unknown" in that position, compared without regard to
// case; null means the position has none, as for the language.
bool IsAbsent(const char* text, const char* wildcard)
{
    return !text || !*text || (wildcard && strcasecmp(text, wildcard) == 0);
}

} // namespace

void SetDataLocationProvider(DataLocationProvider provider)
{
    g_locationProvider = provider;
}

DataLocationProvider GetDataLocationProvider()
{
    return g_locationProvider;
}

DataLocation GetDataLocation()
{
    if (g_locationProvider)
        return g_locationProvider();
    // The null file system sends LoadWholeFile to the FileManager, with mount id 0.
    return DataLocation{AsciiString("locale"), IFileSystemReference{nullptr, 0}};
}

// With the default location, "likelySubtags.dat" becomes "locale\likelySubtags.dat". A null name
// yields the folder and the trailing backslash. The provider is asked anew on each call, so the
// result follows the current one.
AsciiString GetDataPath(const char* fileName)
{
    AsciiString path = GetDataLocation().directory;
    path.Append('\\');
    path.Append(fileName ? fileName : "");
    return path;
}

// ---------------------------------------------------------------------------------------------------------
// Likely subtags

LikelyLocaleSubtags& LikelyLocaleSubtags::GetInstance()
{
    static LikelyLocaleSubtags instance;
    return instance;
}

LikelyLocaleSubtags::~LikelyLocaleSubtags()
{
    delete[] m_data;
}

bool LikelyLocaleSubtags::Load(const char* path, unsigned int mountId)
{
    return Load(path, nullptr, mountId);
}

bool LikelyLocaleSubtags::Load(const char* path, IFileSystem* fileSystem, unsigned int mountId)
{
    unsigned char* data;
    unsigned int size;
    if (!LoadWholeFile(path, fileSystem, mountId, data, size))
        return false;
    // LoadBlob owns the block from here on and frees it when it refuses it, so there is nothing to
    // release on either outcome.
    return LoadBlob(data, size);
}

bool LikelyLocaleSubtags::LoadBlob(unsigned char* data, unsigned int size)
{
    static constexpr unsigned int HeaderSize = 6;
    bool accepted =
        data && size >= HeaderSize && data[0] == 'L' && data[1] == 'S' && data[2] == 't' && data[3] == 1;
    unsigned int count = 0;
    if (accepted)
    {
        // The count is read only once the header is known to fit. It is at most 65535, so 4 *
        // count cannot overflow the 32-bit sum.
        count = ReadNative16(data + 4);
        accepted = HeaderSize + 4u * count <= size;
    }
    // For 2 entries the pool starts at 6 + 4 * 2 = 14. A blob that ends exactly there has an empty
    // pool, and PoolText then returns the empty text for every offset.
    const unsigned int poolStart = HeaderSize + 4u * count;
    // A pool that ends in a terminator keeps every text that starts inside it inside it.
    if (accepted && size > poolStart)
        accepted = data[size - 1] == 0;
    if (!accepted)
    {
        delete[] data;
        return false;
    }

    // The old block goes only after the new one has passed every check, which keeps the previous
    // data usable after a refused load. Texts handed out earlier by Fetch or GuessLikelyValues
    // pointed into the old block and end with it.
    delete[] m_data;
    m_data = data;
    m_entries = reinterpret_cast<const Entry*>(data + HeaderSize);
    m_entryCount = count;
    m_pool = reinterpret_cast<const char*>(data + poolStart);
    m_poolSize = size - poolStart;
    return true;
}

bool LikelyLocaleSubtags::EnsureLoaded()
{
    if (IsLoaded())
        return true;
    const DataLocation location = GetDataLocation();
    // The temporary path lives until the end of this full expression, so the pointer taken from it
    // stays valid throughout Load.
    return Load(GetDataPath(FileName)._GetPtr(), location.fileSystem.fileSystem, location.fileSystem.mountId);
}

// Offsets come unchecked from the entries, so this bounds test is what keeps a bad one from
// reading past the block. Any offset inside the pool yields a terminated text, since LoadBlob
// insists on a final zero.
const char* LikelyLocaleSubtags::PoolText(unsigned int offset) const
{
    return offset < m_poolSize ? m_pool + offset : "";
}

// Binary search over [low, high). It relies on the entries being sorted in strcasecmp order, which
// LoadBlob does not verify; an unsorted table makes existing keys go unfound.
const LikelyLocaleSubtags::Entry* LikelyLocaleSubtags::DoLookup(const char* key) const
{
    if (!key || !m_entries)
        return nullptr;
    unsigned int low = 0;
    unsigned int high = m_entryCount;
    while (low < high)
    {
        const unsigned int middle = low + (high - low) / 2;
        const int order = strcasecmp(key, PoolText(m_entries[middle].key));
        if (order == 0)
            return &m_entries[middle];
        if (order < 0)
            high = middle;
        else
            low = middle + 1;
    }
    return nullptr;
}

void LikelyLocaleSubtags::Fetch(const Entry* entry, const char*& language, const char*& script,
                                const char*& region) const
{
    // A null entry gets an offset beyond any pool, so all three texts come out empty rather than
    // null.
    unsigned int offset = entry ? entry->value : 0xFFFFFFFFu;
    const char** targets[3] = {&language, &script, &region};
    for (const char** target : targets)
    {
        *target = PoolText(offset);
        // Steps over the text and its terminator: with "en", "Latn", "US" stored from offset 10,
        // the three reads start at 10, 13 and 18. Once the offset leaves the pool it stays put,
        // and the remaining texts are empty.
        if (offset < m_poolSize)
            offset += static_cast<unsigned int>(std::strlen(*target)) + 1;
    }
}

// Tries keys from specific to general and takes the first hit. For language "xx" with script
// "Arab" these are "xx_Arab", "xx" and "und_Arab". A region helps only together with a language; a
// region alone finds nothing and returns false.
bool LikelyLocaleSubtags::GuessLikelyValues(const char*& language, const char*& script,
                                            const char*& region) const
{
    if (!IsLoaded())
        return false;
    const bool hasLanguage = !IsAbsent(language, nullptr);
    const bool hasScript = !IsAbsent(script, "Zzzz");
    const bool hasRegion = !IsAbsent(region, "ZZ");

    const Entry* found = nullptr;
    if (hasLanguage)
    {
        // Nothing is left to fill in, so this returns false even if the language has an entry.
        if (hasScript && hasRegion)
            return false;
        std::string key = language;
        if (hasRegion)
            found = DoLookup((key + "_" + region).c_str());
        else if (hasScript)
            found = DoLookup((key + "_" + script).c_str());
        if (!found)
            found = DoLookup(language);
    }
    // Reached without a language, or when the language is unknown. In the latter case the caller's
    // language is still kept below and only the missing parts come from this entry.
    if (!found && hasScript)
        found = DoLookup((std::string("und_") + script).c_str());
    if (!found)
        return false;

    const char* likelyLanguage;
    const char* likelyScript;
    const char* likelyRegion;
    // Fetched into locals so that texts the caller did supply are not overwritten; on every false
    // return the arguments are untouched.
    Fetch(found, likelyLanguage, likelyScript, likelyRegion);
    if (!hasLanguage)
        language = likelyLanguage;
    if (!hasScript)
        script = likelyScript;
    if (!hasRegion)
        region = likelyRegion;
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// UN M.49 regions

namespace UN_M49
{

LookupTable& LookupTable::GetInstance()
{
    static LookupTable instance;
    return instance;
}

LookupTable::~LookupTable()
{
    delete[] m_data;
}

bool LookupTable::Load(const char* path, unsigned int mountId)
{
    return Load(path, nullptr, mountId);
}

bool LookupTable::Load(const char* path, IFileSystem* fileSystem, unsigned int mountId)
{
    unsigned char* data;
    unsigned int size;
    if (!LoadWholeFile(path, fileSystem, mountId, data, size))
        return false;
    return LoadBlob(data, size);
}

// Checks the blob in its stored byte order first, converts it in place second, and publishes the
// table pointers last. Refusal at any check frees the block and leaves the members as they were.
bool LookupTable::LoadBlob(unsigned char* data, unsigned int size)
{
    // The writer's marker reads 0x01020304 in its own byte order; a blob already converted (or written on a
    // machine of our order) needs no swapping.
    bool accepted = data && size >= 8;
    bool swapped = false;
    if (accepted)
    {
        const uint32_t marker = ReadNative32(data);
        swapped = marker == 0x04030201u;
        accepted = swapped || marker == 0x01020304u;
    }
    // Reads a count from the still unconverted blob. It swaps by itself, so using it after the
    // conversion below would swap the value a second time.
    auto read16 = [&](unsigned int offset)
    {
        const uint16_t value = ReadNative16(data + offset);
        return swapped ? Swap16(value) : value;
    };
    if (accepted)
    {
        uint32_t version = ReadNative32(data + 4);
        if (swapped)
            version = __builtin_bswap32(version);
        accepted = version == 1;
    }

    // Every count is checked against what is left before the next table is looked at.
    unsigned int isoStart = 10, isoCount = 0, recordStart = 0, recordCount = 0, listStart = 0, listCount = 0;
    if (accepted)
        accepted = size >= isoStart;
    if (accepted)
    {
        isoCount = read16(8);
        // The +2 skips the count that precedes the next table, so recordStart <= size also proves
        // that count readable. With 2 ISO entries the records start at 10 + 8 + 2 = 20 and their
        // count sits at 18; 3 records then put the list at 20 + 18 + 2 = 40.
        recordStart = isoStart + 4u * isoCount + 2;
        accepted = recordStart <= size;
    }
    if (accepted)
    {
        recordCount = read16(recordStart - 2);
        listStart = recordStart + 6u * recordCount + 2;
        accepted = listStart <= size;
    }
    if (accepted)
    {
        listCount = read16(listStart - 2);
        accepted = listStart + 2u * listCount <= size;
    }
    if (!accepted)
    {
        delete[] data;
        return false;
    }

    // Conversion uses the counts already read, and covers the marker and version too, so the block
    // ends up entirely in native order.
    if (swapped)
    {
        uint32_t* words = reinterpret_cast<uint32_t*>(data);
        words[0] = __builtin_bswap32(words[0]);
        words[1] = __builtin_bswap32(words[1]);
        auto swapAt = [data](unsigned int offset)
        {
            uint16_t* value = reinterpret_cast<uint16_t*>(data + offset);
            *value = Swap16(*value);
        };
        swapAt(8);
        // Only the number in each 4-byte entry is swapped. The two letters before it are single
        // bytes in text order and must stay as they are.
        for (unsigned int i = 0; i < isoCount; ++i)
            swapAt(isoStart + 4 * i + 2);
        swapAt(recordStart - 2);
        // Each record is three 16-bit values, so the records are swapped as one run of 3 *
        // recordCount numbers.
        for (unsigned int i = 0; i < 3 * recordCount; ++i)
            swapAt(recordStart + 2 * i);
        swapAt(listStart - 2);
        for (unsigned int i = 0; i < listCount; ++i)
            swapAt(listStart + 2 * i);
    }

    delete[] m_data;
    m_data = data;
    m_iso = reinterpret_cast<const ISO3166toM49*>(data + isoStart);
    m_isoCount = isoCount;
    m_records = reinterpret_cast<const RegionRecord*>(data + recordStart);
    m_recordCount = recordCount;
    m_containers = reinterpret_cast<const uint16_t*>(data + listStart);
    m_containerCount = listCount;
    return true;
}

bool LookupTable::EnsureLoaded()
{
    if (IsLoaded())
        return true;
    const DataLocation location = GetDataLocation();
    return Load(GetDataPath(FileName)._GetPtr(), location.fileSystem.fileSystem, location.fileSystem.mountId);
}

uint16_t LookupTable::ToRegionCode(const char* text) const
{
    if (!text || !IsLoaded())
        return NoRegion;
    auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (isLetter(text[0]) && isLetter(text[1]) && text[2] == 0)
    {
        // Clearing bit 0x20 turns an ASCII letter to upper case ('d' 0x64 becomes 'D' 0x44),
        // matching the table. It holds only for letters, which the test above ensures.
        const unsigned char first = static_cast<unsigned char>(text[0] & ~0x20);
        const unsigned char second = static_cast<unsigned char>(text[1] & ~0x20);
        unsigned int low = 0;
        unsigned int high = m_isoCount;
        while (low < high)
        {
            const unsigned int middle = low + (high - low) / 2;
            const unsigned char a = static_cast<unsigned char>(m_iso[middle].iso[0]);
            const unsigned char b = static_cast<unsigned char>(m_iso[middle].iso[1]);
            // Entries are ordered by first letter, then second; the search below depends on that
            // order.
            if (a == first && b == second)
                return m_iso[middle].m49;
            if (first < a || (first == a && second < b))
                high = middle;
            else
                low = middle + 1;
        }
        return NoRegion;
    }
    if (!*text)
        return NoRegion;
    // Leading zeros are harmless: "056" gives 56. The number is not looked up, so a result does
    // not prove that the region has a record.
    unsigned int value = 0;
    for (const char* c = text; *c; ++c)
    {
        if (*c < '0' || *c > '9')
            return NoRegion;
        value = value * 10 + static_cast<unsigned int>(*c - '0');
        // Testing after each digit keeps the value small enough never to overflow, and reserves
        // 65535 for NoRegion.
        if (value >= NoRegion)
            return NoRegion;
    }
    return static_cast<uint16_t>(value);
}

// Binary search that needs the records sorted by code. Null means the code has no recorded
// containers, which ends that branch of the walk in RegionAContainsB.
const RegionRecord* LookupTable::FindRecord(uint16_t code) const
{
    unsigned int low = 0;
    unsigned int high = m_recordCount;
    while (low < high)
    {
        const unsigned int middle = low + (high - low) / 2;
        if (m_records[middle].code == code)
            return &m_records[middle];
        if (code < m_records[middle].code)
            high = middle;
        else
            low = middle + 1;
    }
    return nullptr;
}

bool LookupTable::RegionAContainsB(uint16_t a, uint16_t b) const
{
    // A region contains itself, even when no table is loaded.
    if (a == b)
        return true;
    if (!m_records)
        return false;
    // Walks b's containers upwards. Each record is expanded once, so containers that (wrongly) form a cycle
    // end the walk instead of repeating it.
    std::vector<uint8_t> expanded((m_recordCount + 7) / 8, 0);
    // Codes still to be expanded, taken from the back. If 276 is in 155 and 155 is in 150, asking
    // whether 150 contains 276 expands 276, pushes 155, expands that and finds 150.
    std::vector<uint16_t> pending(1, b);
    while (!pending.empty())
    {
        const uint16_t code = pending.back();
        pending.pop_back();
        const RegionRecord* record = FindRecord(code);
        if (!record)
            continue;
        // The record's position numbers its bit in the expanded set: record 10 uses bit 2 of byte
        // 1.
        const unsigned int index = static_cast<unsigned int>(record - m_records);
        if (expanded[index / 8] & (1u << (index % 8)))
            continue;
        expanded[index / 8] = static_cast<uint8_t>(expanded[index / 8] | (1u << (index % 8)));
        if (record->first == 0xFFFF)
        {
            if (record->third == a)
                return true;
            pending.push_back(record->third);
            continue;
        }
        // LoadBlob does not check these slices, so the bounds are tested here; a bad slice is
        // skipped and the walk goes on with the other codes.
        if (record->first > record->third || record->third > m_containerCount)
            continue;
        for (unsigned int i = record->first; i < record->third; ++i)
        {
            if (m_containers[i] == a)
                return true;
            pending.push_back(m_containers[i]);
        }
    }
    return false;
}

// Symmetric: regions match when they are equal or either contains the other. If neither text
// yields a code, which is also the case for all texts while no table is loaded, their first 32
// characters are compared without regard to case. One known and one unknown code never match.
bool LookupTable::RegionCodesMatch(const char* a, const char* b) const
{
    if (!a || !b)
        return false;
    // Compares the pointers, as a shortcut for the same string passed twice; equal texts at
    // different addresses go on to the checks below.
    if (a == b)
        return true;
    const uint16_t codeA = ToRegionCode(a);
    const uint16_t codeB = ToRegionCode(b);
    if (codeA != NoRegion && codeB != NoRegion)
        return codeA == codeB || RegionAContainsB(codeA, codeB) || RegionAContainsB(codeB, codeA);
    if (codeA == NoRegion && codeB == NoRegion)
        return strncasecmp(a, b, 32) == 0;
    return false;
}

} // namespace UN_M49

// ---------------------------------------------------------------------------------------------------------
// Language-subtag registry

namespace IETF
{
namespace RFC5646
{

bool Field::HasValue(const SubTagRegistry& registry, const char* text) const
{
    if (!text)
        return false;
    const unsigned int count = registry.FieldValueCount(*this);
    for (unsigned int i = 0; i < count; ++i)
    {
        if (strcasecmp(registry.FieldValue(*this, i), text) == 0)
            return true;
    }
    return false;
}

SubTagRegistry& SubTagRegistry::GetInstance()
{
    static SubTagRegistry instance;
    return instance;
}

SubTagRegistry::~SubTagRegistry()
{
    delete[] m_data;
}

bool SubTagRegistry::Load(const char* path, unsigned int mountId)
{
    return Load(path, nullptr, mountId);
}

bool SubTagRegistry::Load(const char* path, IFileSystem* fileSystem, unsigned int mountId)
{
    unsigned char* data;
    unsigned int size;
    if (!LoadWholeFile(path, fileSystem, mountId, data, size))
        return false;
    return LoadBlob(data, size);
}

bool SubTagRegistry::LoadBlob(unsigned char* data, unsigned int size)
{
    // No swapping here: a marker in the other byte order is refused. Of the 12 header bytes only
    // these first four are examined.
    bool accepted = data && size >= 12 && ReadNative32(data) == 0x01020304u;
    unsigned int position = 12;
    // Reads one count and the table it announces, both bounded by the blob.
    auto table = [&](unsigned int entrySize, unsigned int& start, unsigned int& count)
    {
        // After one failure every later call returns at once, so the five calls below can run in
        // sequence without a check between them.
        if (!accepted || position + 2 > size)
        {
            accepted = false;
            return;
        }
        count = ReadNative16(data + position);
        start = position + 2;
        // With 2 groups of 6 bytes, the count is at 12, the table starts at 14 and the next count
        // is read at 26. Since each call moves the position, the call order below must match the
        // order of the tables in the blob.
        position = start + entrySize * count;
        accepted = position <= size;
    };
    unsigned int groupStart = 0, groupCount = 0, recordStart = 0, recordCount = 0, fieldStart = 0,
                 fieldCount = 0, valueStart = 0, valueCount = 0, poolStart = 0, poolSize = 0;
    table(6, groupStart, groupCount);
    table(4, recordStart, recordCount);
    table(6, fieldStart, fieldCount);
    table(2, valueStart, valueCount);
    table(1, poolStart, poolSize);
    if (accepted && poolSize > 0)
        accepted = data[poolStart + poolSize - 1] == 0;

    // Slices are checked once here so that lookups can index without checks of their own.
    const TypeGroup* groups = reinterpret_cast<const TypeGroup*>(data + groupStart);
    const SubItem* records = reinterpret_cast<const SubItem*>(data + recordStart);
    const Field* fields = reinterpret_cast<const Field*>(data + fieldStart);
    // The loop conditions test accepted first, so no table is touched once the blob is refused,
    // and the first bad slice ends the check.
    for (unsigned int i = 0; accepted && i < groupCount; ++i)
        accepted = groups[i].firstRecord <= groups[i].endRecord && groups[i].endRecord <= recordCount;
    for (unsigned int i = 0; accepted && i < recordCount; ++i)
        accepted = records[i].firstField <= records[i].endField && records[i].endField <= fieldCount;
    for (unsigned int i = 0; accepted && i < fieldCount; ++i)
    {
        // A single value is a pool offset, not a slice end, so the slice rule does not apply to
        // it. Text checks pool offsets whenever they are read.
        if (fields[i].valueIndex != Field::SingleValue)
            accepted = fields[i].valueIndex <= fields[i].value && fields[i].value <= valueCount;
    }
    if (!accepted)
    {
        delete[] data;
        return false;
    }

    // Must follow all checks, so that a refused blob leaves the old one in place, and must precede
    // the assignments, as it frees the block held in m_data.
    Reset();
    m_data = data;
    m_groups = groups;
    m_groupCount = groupCount;
    m_records = records;
    m_recordCount = recordCount;
    m_fields = fields;
    m_fieldCount = fieldCount;
    m_values = reinterpret_cast<const uint16_t*>(data + valueStart);
    m_valueCount = valueCount;
    m_pool = reinterpret_cast<const char*>(data + poolStart);
    m_poolSize = poolSize;
    return true;
}

// Drops the block and the cached name offsets, which mean nothing in another pool and could match
// the wrong field there. The table pointers and counts are left alone, so the caller has to set
// them next, as LoadBlob does.
void SubTagRegistry::Reset()
{
    delete[] m_data;
    m_data = nullptr;
    for (uint32_t& name : m_knownNames)
        name = 0xFFFFFFFFu;
}

bool SubTagRegistry::EnsureLoaded()
{
    if (IsLoaded())
        return true;
    const DataLocation location = GetDataLocation();
    return Load(GetDataPath(FileName)._GetPtr(), location.fileSystem.fileSystem, location.fileSystem.mountId);
}

const char* SubTagRegistry::Text(uint16_t offset) const
{
    return offset < m_poolSize ? m_pool + offset : "";
}

unsigned int SubTagRegistry::FieldValueCount(const Field& field) const
{
    if (field.valueIndex == Field::SingleValue)
        return 1;
    return field.value > field.valueIndex ? static_cast<unsigned int>(field.value - field.valueIndex) : 0;
}

const char* SubTagRegistry::FieldValue(const Field& field, unsigned int index) const
{
    if (field.valueIndex == Field::SingleValue)
        return index == 0 ? Text(field.value) : "";
    // The index counts from the start of the slice: slice [5, 8) with index 2 reads slot 7, and
    // index 3 gives the empty text.
    const unsigned int slot = field.valueIndex + index;
    return slot < field.value && slot < m_valueCount ? Text(m_values[slot]) : "";
}

bool SubTagRegistry::IsNamed(const Field& field, KnownName which) const
{
    // Indexed by KnownName, so the order here has to follow the enum.
    static constexpr const char* Names[KnownNameCount] = {"tag", "preferred-value", "subtag", "prefix"};
    // The unset mark 0xFFFFFFFF is wider than any 16-bit field name, so it never matches by
    // accident.
    if (m_knownNames[which] == field.name)
        return true;
    if (strcasecmp(Text(field.name), Names[which]) != 0)
        return false;
    // Remembers the latest spelling's offset. This writes to a mutable member, so even const
    // lookups change shared state. If the pool holds the same name at several offsets, the text
    // comparison still finds the others.
    m_knownNames[which] = field.name;
    return true;
}

// Routes the two key names used by the lookups here to the cached comparison; other names are
// compared as text each time.
bool SubTagRegistry::IsNamed(const Field& field, const char* name) const
{
    if (strcasecmp(name, "tag") == 0)
        return IsNamed(field, NameTag);
    if (strcasecmp(name, "subtag") == 0)
        return IsNamed(field, NameSubtag);
    return strcasecmp(Text(field.name), name) == 0;
}

// Decides only after the whole field slice is read, so fields may come in any order. A key or
// prefix field that lacks the wanted text rules the record out at once. When a prefix is asked
// for, a record without any prefix field fails too; when none is asked for, prefix fields are
// ignored.
const char* SubTagRegistry::TryGetTagReplacement(const SubItem& record, const char* text,
                                                 const char* keyField, const char* prefix) const
{
    if (!m_fields || !text || !keyField || record.firstField > record.endField ||
        record.endField > m_fieldCount)
        return nullptr;
    bool keyMatched = false;
    bool prefixMatched = prefix == nullptr;
    const char* preferred = nullptr;
    for (unsigned int i = record.firstField; i < record.endField; ++i)
    {
        const Field& field = m_fields[i];
        if (FieldValueCount(field) == 0)
            continue;
        if (IsNamed(field, keyField))
        {
            if (!field.HasValue(*this, text))
                return nullptr;
            keyMatched = true;
        }
        else if (prefix && IsNamed(field, NamePrefix))
        {
            if (!field.HasValue(*this, prefix))
                return nullptr;
            prefixMatched = true;
        }
        else if (!preferred && IsNamed(field, NamePreferredValue))
        {
            // Only the first value of the first such field counts; an empty one makes the result
            // null below.
            preferred = FieldValue(field, 0);
        }
    }
    return keyMatched && prefixMatched && preferred && *preferred ? preferred : nullptr;
}

const TypeGroup* SubTagRegistry::GetTypeGroup(const char* name) const
{
    if (!name)
        return nullptr;
    for (unsigned int i = 0; i < m_groupCount; ++i)
    {
        if (strcasecmp(Text(m_groups[i].name), name) == 0)
            return &m_groups[i];
    }
    return nullptr;
}

// Searches every group, record by record, and the first replacement wins. The result is either a
// pool text, which lasts until the blob is replaced, or the caller's own pointer, so it must not
// be freed or kept beyond those.
const char* SubTagRegistry::SwapRedundant(const char* text) const
{
    if (!text)
        return text;
    for (unsigned int group = 0; group < m_groupCount; ++group)
    {
        for (unsigned int i = m_groups[group].firstRecord; i < m_groups[group].endRecord; ++i)
        {
            if (const char* replacement = TryGetTagReplacement(m_records[i], text, "tag"))
                return replacement;
        }
    }
    return text;
}

// Returns true only when the buffer really changed, which Canonicalize uses to decide on another
// pass. The first record offering a replacement settles the matter: if it does not fit, the buffer
// stays and later records are not tried. A three-letter value needs a capacity of 4.
bool SubTagRegistry::CanonicalizeSubTag(const TypeGroup* group, char* buffer, unsigned int capacity) const
{
    if (!group || !buffer || !*buffer)
        return false;
    for (unsigned int i = group->firstRecord; i < group->endRecord; ++i)
    {
        const char* replacement = TryGetTagReplacement(m_records[i], buffer, "subtag");
        if (!replacement)
            continue;
        // A record that names itself as its own preferred value changes nothing; treating it as a change
        // would restart the passes forever.
        const size_t length = std::strlen(replacement);
        if (strcasecmp(replacement, buffer) == 0 || length + 1 > capacity)
            return false;
        std::memcpy(buffer, replacement, length + 1);
        return true;
    }
    return false;
}

bool SubTagRegistry::CanonicalizeSubTag(const char* groupName, char* buffer, unsigned int capacity) const
{
    return CanonicalizeSubTag(GetTypeGroup(groupName), buffer, capacity);
}

// The tag's language serves as the prefix the record must list. Given a record for "yue" with
// prefix "zh" and preferred value "yue", language "zh" plus extlang "yue" becomes language "yue"
// with no extlang.
bool SubTagRegistry::CanonicalizeExtLang(LanguageTag& tag) const
{
    if (!tag.m_extlang[0])
        return false;
    const TypeGroup* group = GetTypeGroup("extlang");
    if (!group)
        return false;
    for (unsigned int i = group->firstRecord; i < group->endRecord; ++i)
    {
        const char* replacement = TryGetTagReplacement(m_records[i], tag.m_extlang, "subtag", tag.m_language);
        if (!replacement)
            continue;
        const size_t length = std::strlen(replacement);
        if (length + 1 > sizeof(tag.m_language))
            return false;
        std::memcpy(tag.m_language, replacement, length + 1);
        // Clearing the extlang also stops the next pass from applying the same record again.
        tag.m_extlang[0] = 0;
        return true;
    }
    return false;
}

void SubTagRegistry::Canonicalize(LanguageTag& tag) const
{
    if (!IsLoaded())
        return;
    // Looked up once for all passes. A group the registry lacks is null, which CanonicalizeSubTag
    // treats as no change.
    const TypeGroup* languages = GetTypeGroup("language");
    const TypeGroup* scripts = GetTypeGroup("script");
    const TypeGroup* regions = GetTypeGroup("region");
    const TypeGroup* variants = GetTypeGroup("variant");
    // Every replacement starts a new pass; well-formed data settles within a pass or two, and the bound
    // keeps data with a cycle of preferred values from looping.
    for (unsigned int pass = 0; pass < MaxCanonicalizePasses; ++pass)
    {
        // The || chain stops at the first change, so a pass makes at most one replacement: a tag
        // needing two takes two changing passes and a third that finds nothing. The extlang goes
        // first because it is matched against the language, which the next step may replace.
        bool changed = CanonicalizeExtLang(tag) ||
                       CanonicalizeSubTag(languages, tag.m_language, sizeof(tag.m_language)) ||
                       CanonicalizeSubTag(scripts, tag.m_script, sizeof(tag.m_script)) ||
                       CanonicalizeSubTag(regions, tag.m_region, sizeof(tag.m_region));
        // Variants are tried only if nothing before them changed, and the loop ends at the first
        // one replaced.
        for (size_t i = 0; !changed && i < tag.m_variants.size(); ++i)
            changed = CanonicalizeSubTag(variants, tag.m_variants[i].text, sizeof(tag.m_variants[i].text));
        if (!changed)
            return;
    }
}

} // namespace RFC5646
} // namespace IETF
} // namespace Locale
} // namespace Plinth
