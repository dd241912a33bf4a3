/*
 * Loads a header file of keys and languages, chooses the language that suits the user best, and
 * loads that language's texts from a file whose name is derived from the header's. Load clears the
 * table, reads the header, splits its path into a name template, registers for language changes
 * and picks a language; a later change repeats only the picking. Both kinds of file are parsed
 * into a temporary whose entries point into its own text pool, and it replaces the table's data
 * only after the identity check. The device language source and the right-to-left shaper are
 * shared by all tables and not owned here.
 */
#include "engine/core/string_table.h"

#include "engine/core/file.h"
#include "engine/core/translated_string.h"
#include "engine/core/utf8_string.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <strings.h>

namespace Plinth
{
namespace
{
IDeviceLanguageSource* s_deviceLanguageSource = nullptr;
// Null leaves right-to-left texts as they are in the file.
IRightToLeftShaper* s_rightToLeftShaper = nullptr;

// Reads little-endian words from a window of bytes; every read is checked against the window, so a
// count or size taken from the file can never walk past its end.
class BodyReader
{
public:
    // Keeps a pointer to the bytes without copying them, so the file buffer must outlive the
    // reader.
    BodyReader(const unsigned char* data, uint32_t size) : m_data(data), m_size(size) {}

    bool ReadU32(uint32_t& value)
    {
        // Compares what is left and does not add to the position, so nothing can wrap.
        if (m_size - m_position < 4)
            return false;
        const unsigned char* p = m_data + m_position;
        // Built byte by byte, so neither the alignment nor the machine's byte order matters: 01 02
        // 00 00 reads as 513.
        value = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
        m_position += 4;
        return true;
    }

    // True when count records of recordSize bytes fit in what is left.
    bool Holds(uint32_t count, uint32_t recordSize) const
    {
        // The product needs 64 bits: 536870912 records of 40 bytes would wrap to 0 in 32 bits and
        // seem to fit.
        return uint64_t(count) * recordSize <= uint64_t(m_size - m_position);
    }

    // The pool's bytes, copied with one zero added so even a damaged last text cannot run off the end.
    bool ReadPool(uint32_t size, std::unique_ptr<char[]>& pool)
    {
        // Checked before allocating, so a damaged size cannot ask for more memory than the file
        // itself holds.
        if (!Holds(size, 1))
            return false;
        pool.reset(new char[size_t(size) + 1]);
        std::memcpy(pool.get(), m_data + m_position, size);
        pool[size] = 0;
        m_position += size;
        return true;
    }

    uint32_t Remaining() const { return m_size - m_position; }

private:
    const unsigned char* m_data;
    uint32_t m_size;
    // Never passes m_size, which keeps the subtractions in this class from wrapping.
    uint32_t m_position = 0;
};

// One text of a record: it has to lie inside the pool and end with the pool's zero byte at its length.
bool ResolveText(const char* pool, uint32_t poolSize, uint32_t offset, uint32_t characters, uint32_t bytes,
                 const char*& text)
{
    // The order matters: once the offset is known to lie inside the pool, the subtraction cannot
    // wrap. In a pool of 10 bytes, offset 4 allows at most 5 bytes of text, with the zero at index
    // 9. A character takes at least one byte, so a larger character count marks a damaged record.
    if (offset >= poolSize || bytes > poolSize - offset - 1 || pool[offset + bytes] != 0 ||
        characters > bytes)
        return false;
    text = pool + offset;
    return true;
}

// A language record's texts carry no length, only their offset: a zero must follow inside the pool.
bool ResolveName(const char* pool, uint32_t poolSize, uint32_t offset, const char*& text)
{
    if (offset >= poolSize || std::memchr(pool + offset, 0, poolSize - offset) == nullptr)
        return false;
    text = pool + offset;
    return true;
}

// Reads the version from byte 0, the identity from byte 4 and the body size from byte 68, then
// gives the caller a reader limited to the body.
bool ReadFileHeader(const unsigned char* data, uint32_t size, StringTableData::FileHeader& header,
                    BodyReader& body)
{
    if (size < StringTableData::FileHeader::Size)
        return false;
    BodyReader reader(data, size);
    reader.ReadU32(header.version);
    std::memcpy(header.identity, data + 4, StringTableData::FileHeader::IdentitySize);
    header.dataSize = uint32_t(data[68]) | (uint32_t(data[69]) << 8) | (uint32_t(data[70]) << 16) |
                      (uint32_t(data[71]) << 24);
    if (header.version > StringTableData::FileHeader::NewestVersion)
        return false;
    // Bytes after the declared body are tolerated but stay outside the reader's window; a body
    // that claims more than the file has is refused.
    if (header.dataSize > size - StringTableData::FileHeader::Size)
        return false;
    body = BodyReader(data + StringTableData::FileHeader::Size, header.dataSize);
    return true;
}

// From version 2 the pool comes first, followed by the records and the language list. Older files
// start with the records, and the pool is whatever follows them. Offsets become pointers into
// out.pool, so the pool has to live and move together with the entries.
bool ParseHeaderBody(uint32_t version, BodyReader& body, StringTable::HeaderData& out)
{
    uint32_t poolSize = 0;
    uint32_t entryCount = 0;
    if (version >= 2)
    {
        if (!body.ReadU32(poolSize) || !body.ReadPool(poolSize, out.pool) || !body.ReadU32(entryCount) ||
            !body.Holds(entryCount, 40))
            return false;
    }
    else
    {
        if (!body.ReadU32(entryCount) || !body.Holds(entryCount, 40))
            return false;
    }

    // The words are collected first because in old files the pool comes after the records, and
    // offsets can only be resolved once it is loaded. Holds has already shown that the bytes are
    // there, so the read results need no check.
    std::vector<uint32_t> words(size_t(entryCount) * 10);
    for (uint32_t& word : words)
        body.ReadU32(word);

    if (version < 2 && !body.ReadPool(poolSize = body.Remaining(), out.pool))
        return false;

    const char* pool = out.pool.get();
    out.entries.resize(entryCount);
    for (uint32_t i = 0; i < entryCount; ++i)
    {
        // Ten words per record: three groups of offset, characters and bytes, then the translation
        // index.
        const uint32_t* w = &words[size_t(i) * 10];
        StringTableData::HeaderLookup& entry = out.entries[i];
        if (!ResolveText(pool, poolSize, w[0], w[1], w[2], entry.key) ||
            !ResolveText(pool, poolSize, w[3], w[4], w[5], entry.second) ||
            !ResolveText(pool, poolSize, w[6], w[7], w[8], entry.third))
            return false;
        entry.keyCharacters = w[1];
        entry.keyBytes = w[2];
        entry.secondCharacters = w[4];
        entry.secondBytes = w[5];
        entry.thirdCharacters = w[7];
        entry.thirdBytes = w[8];
        entry.translationIndex = w[9];
    }

    // Old headers list no languages, so PickNewLanguage has nothing to choose from and the texts
    // have to come through LoadLanguage.
    if (version < 2)
        return true;
    uint32_t languageCount = 0;
    const uint32_t arrays = version >= 3 ? 3 : 2;
    if (!body.ReadU32(languageCount) || !body.Holds(languageCount, 4 * arrays))
        return false;
    // The offsets are stored as parallel arrays: all tags, then all file name parts, then, from
    // version 3, all names. With five languages, those of language 2 are at positions 2, 7 and 12.
    std::vector<uint32_t> offsets(size_t(languageCount) * arrays);
    for (uint32_t& offset : offsets)
        body.ReadU32(offset);
    out.languages.resize(languageCount);
    for (uint32_t i = 0; i < languageCount; ++i)
    {
        StringTable::LanguageInfo& language = out.languages[i];
        if (!ResolveName(pool, poolSize, offsets[i], language.tag) ||
            !ResolveName(pool, poolSize, offsets[languageCount + i], language.fileNamePart))
            return false;
        // Version 2 has no separate names, so the tag serves as the name.
        language.name = language.tag;
        if (arrays == 3 && !ResolveName(pool, poolSize, offsets[2 * languageCount + i], language.name))
            return false;
    }
    return true;
}

// Has the same two layouts as the header, with records of three words: offset, characters and
// bytes. Version 3 puts one more word in front, which has to be consumed to reach the pool size
// but is not used.
bool ParseLanguageBody(uint32_t version, BodyReader& body, StringTable::TranslationData& out)
{
    uint32_t poolSize = 0;
    uint32_t entryCount = 0;
    uint32_t skipped = 0;
    if (version == 3 && !body.ReadU32(skipped))
        return false;
    if (version >= 2)
    {
        if (!body.ReadU32(poolSize) || !body.ReadPool(poolSize, out.pool) || !body.ReadU32(entryCount) ||
            !body.Holds(entryCount, 12))
            return false;
    }
    else if (!body.ReadU32(entryCount) || !body.Holds(entryCount, 12))
        return false;

    std::vector<uint32_t> words(size_t(entryCount) * 3);
    for (uint32_t& word : words)
        body.ReadU32(word);
    if (version < 2 && !body.ReadPool(poolSize = body.Remaining(), out.pool))
        return false;

    out.entries.resize(entryCount);
    for (uint32_t i = 0; i < entryCount; ++i)
    {
        const uint32_t* w = &words[size_t(i) * 3];
        StringTableData::StringEntry& entry = out.entries[i];
        if (!ResolveText(out.pool.get(), poolSize, w[0], w[1], w[2], entry.text))
            return false;
        entry.characters = w[1];
        entry.bytes = w[2];
    }
    return true;
}

// Decides from a file name part whether its texts need shaping. It is a plain prefix test, so "ar"
// and "AR-eg" both match; on a one-letter text the second comparison meets the terminator and
// fails.
bool StartsWithAr(const char* text)
{
    return text != nullptr && (text[0] == 'a' || text[0] == 'A') && (text[1] == 'r' || text[1] == 'R');
}

// Clears the tag again after a failed parse, so a caller never sees a half-filled one. A null text
// counts as a failure.
bool ParseTag(const char* text, Locale::IETF::LanguageTag& tag)
{
    tag.Clear();
    if (text != nullptr && tag.Parse(text))
        return true;
    tag.Clear();
    return false;
}
} // namespace

// Ties the files of one table together. A table whose identity is still all zero adopts that of
// the first accepted file, and later files must match it. Because this can write to the table, the
// loaders call it last, after parsing has succeeded.
bool StringTableData::FileHeader::Check(unsigned char (&tableIdentity)[IdentitySize]) const
{
    if (version > NewestVersion)
        return false;
    if (std::memcmp(identity, tableIdentity, IdentitySize) == 0)
        return true;
    for (unsigned char byte : tableIdentity)
    {
        if (byte != 0)
            return false;
    }
    std::memcpy(tableIdentity, identity, IdentitySize);
    return true;
}

// Returns the first listed tag that can fulfil the requested one, or -1. The listed tag is the one
// asked, so the direction of the test matters.
int AvailableLanguageListing::FindIdx(const Locale::IETF::LanguageTag& tag) const
{
    for (size_t i = 0; i < m_tags.size(); ++i)
    {
        if (m_tags[i].CanFulfil(tag))
            return static_cast<int>(i);
    }
    return -1;
}

// Keeps the order of the input, and keeps duplicates.
std::vector<Locale::IETF::LanguageTag>
AvailableLanguageListing::Filter(const std::vector<Locale::IETF::LanguageTag>& tags) const
{
    std::vector<Locale::IETF::LanguageTag> kept;
    for (const Locale::IETF::LanguageTag& tag : tags)
    {
        if (FindIdx(tag) != -1)
            kept.push_back(tag);
    }
    return kept;
}

// Splits the path around its last "header", ignoring case, so that a language's file name part can
// take its place. "ui/Header/text_HEADER.bin" gives "ui/Header/text_" and ".bin"; the directory is
// left alone because the search runs from the end.
void GetStringTableFileNameTemplate(const std::string& headerPath, std::string& prefix, std::string& suffix)
{
    static const char marker[] = "header";
    const size_t markerLength = sizeof(marker) - 1;
    // Starts one past the last possible match, because the condition decrements before the body
    // runs. "my_header" has nine characters, so start begins at 4 and the first comparison is at
    // 3. A path shorter than the marker starts at 0 and skips the loop.
    for (size_t start = headerPath.size() >= markerLength ? headerPath.size() - markerLength + 1 : 0;
         start-- > 0;)
    {
        if (strncasecmp(headerPath.c_str() + start, marker, markerLength) == 0)
        {
            prefix = headerPath.substr(0, start);
            suffix = headerPath.substr(start + markerLength);
            return;
        }
    }
    // Tables named without "header" drop a fixed six-character lead instead; a shorter path has no text
    // left after it.
    prefix.clear();
    // For example "abcdef_ui.bin" leaves "_ui.bin", and the part "fr" then leads to "fr_ui.bin".
    suffix = headerPath.size() > markerLength ? headerPath.substr(markerLength) : std::string();
}

// Only stores the pointer. Tables register in Load and unregister in Clear with whichever source
// is set at that moment, so it should stay the same while a table is loaded.
void StringTable::SetDeviceLanguageSource(IDeviceLanguageSource* source)
{
    s_deviceLanguageSource = source;
}

IDeviceLanguageSource* StringTable::GetDeviceLanguageSource()
{
    return s_deviceLanguageSource;
}

// Takes effect for language files loaded afterwards; texts already loaded are not shaped again.
void StringTable::SetRightToLeftShaper(IRightToLeftShaper* shaper)
{
    s_rightToLeftShaper = shaper;
}

IRightToLeftShaper* StringTable::GetRightToLeftShaper()
{
    return s_rightToLeftShaper;
}

StringTable::StringTable()
    : m_bidi(false), m_supportedLanguagesRaw(nullptr), m_identity{}, m_fileSystem{nullptr, 0},
      m_currentLanguage(nullptr), m_listening(false)
{
}

StringTable::~StringTable()
{
    // Also unregisters the listener, without which the source would call into a destroyed table.
    Clear();
    m_supportedLanguages.Reset();
    m_supportedLanguagesRaw = nullptr;
}

// Without a listing, any language in the header may be chosen.
bool StringTable::Load(const char* headerPath, IFileSystemReference fileSystem, const char* preferred,
                       const char* fallback)
{
    return Load(headerPath, fileSystem, SmartPtr<const AvailableLanguageListing>(), preferred, fallback);
}

// Starts by clearing, so even a null path leaves the table empty. When only the last step fails,
// the result is false but the header and the registration stay, and a later language change can
// still succeed.
bool StringTable::Load(const char* headerPath, IFileSystemReference fileSystem,
                       const SmartPtr<const AvailableLanguageListing>& availableLanguages,
                       const char* preferred, const char* fallback)
{
    Clear();
    if (headerPath == nullptr)
        return false;
    // Kept beyond this call because later language changes open their files through it.
    m_fileSystem = fileSystem;
    if (!OpenAndRead(headerPath, true))
        return false;
    GetStringTableFileNameTemplate(headerPath, m_fileNamePrefix, m_fileNameSuffix);
    m_availableLanguages = availableLanguages;
    // Registered only after the header and the name template are in place, since a notification
    // goes straight to PickNewLanguage, which needs both.
    if (s_deviceLanguageSource != nullptr && !m_listening)
    {
        s_deviceLanguageSource->AddLanguageListener(this);
        m_listening = true;
    }
    return PickNewLanguage(preferred, fallback);
}

// Reads with an empty file system reference and then restores the table's own, whether or not the
// read succeeded. It neither clears the table nor sets the name template, so a header with another
// identity than the table's is refused.
bool StringTable::LoadHeader(const char* path)
{
    IFileSystemReference saved = m_fileSystem;
    m_fileSystem = IFileSystemReference{nullptr, 0};
    const bool loaded = OpenAndRead(path, true);
    m_fileSystem = saved;
    return loaded;
}

// Leaves the current language as it is, and shapes the texts or not according to the last language
// picked.
bool StringTable::LoadLanguage(const char* path)
{
    IFileSystemReference saved = m_fileSystem;
    m_fileSystem = IFileSystemReference{nullptr, 0};
    const bool loaded = OpenAndRead(path, false);
    m_fileSystem = saved;
    return loaded;
}

bool StringTable::OpenAndRead(const char* path, bool header)
{
    if (path == nullptr)
        return false;
    File file(path, 0, m_fileSystem.mountId);
    if (!file.Open(m_fileSystem.fileSystem))
        return false;
    const unsigned int size = file.Size();
    std::vector<unsigned char> bytes(size);
    // An empty file skips the read and is then refused by the header size check. The parsers copy
    // the text they keep, so this buffer can go when the function returns.
    const bool read = size == 0 || file.Read(bytes.data(), size);
    file.Close();
    if (!read)
        return false;
    return header ? LoadHeader_Internal(bytes.data(), size)
                  : LoadLanguage_Internal(bytes.data(), size, m_bidi);
}

bool StringTable::LoadHeader_Internal(const unsigned char* data, uint32_t size)
{
    StringTableData::FileHeader fileHeader;
    BodyReader body(nullptr, 0);
    if (!ReadFileHeader(data, size, fileHeader, body))
        return false;
    // The whole file is checked before anything changes, so a refused file leaves the table as it was.
    HeaderData parsed;
    if (!ParseHeaderBody(fileHeader.version, body, parsed))
        return false;
    if (!fileHeader.Check(m_identity))
        return false;
    // Moving the pool's owner does not move its characters, so the entries' pointers stay valid.
    m_header = std::move(parsed);
    // The language records moved with the vector's storage, but a chosen language pointed into the old
    // header.
    m_currentLanguage = nullptr;
    return true;
}

bool StringTable::LoadLanguage_Internal(const unsigned char* data, uint32_t size, bool bidi)
{
    StringTableData::FileHeader fileHeader;
    BodyReader body(nullptr, 0);
    if (!ReadFileHeader(data, size, fileHeader, body))
        return false;
    TranslationData parsed;
    if (!ParseLanguageBody(fileHeader.version, body, parsed))
        return false;
    if (!fileHeader.Check(m_identity))
        return false;
    m_translation = std::move(parsed);
    if (bidi)
    {
        // Shaping has to follow the move above: it stores its results in m_translation.shaped,
        // which the assignment would otherwise throw away.
        for (StringTableData::StringEntry& entry : m_translation.entries)
            BIDI_TranslateStringEntry(entry);
    }
    return true;
}

// Replaces the entry's text with its shaped form. If the shaper is absent or fails, the entry
// keeps pointing to the original text in the pool.
void StringTable::BIDI_TranslateStringEntry(StringTableData::StringEntry& entry)
{
    if (entry.bytes == 0 || s_rightToLeftShaper == nullptr)
        return;
    // The pool's text may hold a stray zero before its recorded end; the shaper sees what the record
    // covers, ended where the first zero is.
    std::unique_ptr<char[]> copy(new char[size_t(entry.bytes) + 1]);
    std::memcpy(copy.get(), entry.text, entry.bytes);
    copy[entry.bytes] = 0;
    char* result = nullptr;
    if (!s_rightToLeftShaper->ShapeString(copy.get(), &result) || result == nullptr)
        return;
    // The shaper hands over an array that is released here with delete[], so it must come from
    // new[].
    std::unique_ptr<char[]> shaped(result);

    // Shaping can change the number of characters as well as bytes, so both are measured again on
    // the result.
    uint32_t characters = 0;
    Utf8StringIterator iterator;
    iterator.Init(Utf8StringProxy(shaped.get()));
    while (iterator.GetCurrent() != 0)
    {
        ++characters;
        iterator.Advance(1);
    }
    entry.text = shaped.get();
    entry.characters = characters;
    entry.bytes = static_cast<uint32_t>(std::strlen(shaped.get()));
    // Moving the owner leaves the characters where they are, so entry.text stays valid for as long
    // as this translation is loaded.
    m_translation.shaped.push_back(std::move(shaped));
}

bool StringTable::PickNewLanguage(const char* preferred, const char* fallback)
{
    // Declared outside the block because preferred may point into it until the choice has been
    // made.
    std::string deviceLanguage;
    if (preferred == nullptr || preferred[0] == 0)
    {
        if (s_deviceLanguageSource != nullptr)
            deviceLanguage = s_deviceLanguageSource->GetDeviceLanguage();
        preferred = deviceLanguage.c_str();
    }
    const LanguageInfo* chosen = GetInfoForDisplayLanguage(m_availableLanguages, preferred, fallback);
    if (chosen == nullptr)
        return false;
    // For example prefix "ui_", part "fr" and suffix ".bin" give "ui_fr.bin".
    const std::string path = m_fileNamePrefix + chosen->fileNamePart + m_fileNameSuffix;
    const bool bidi = StartsWithAr(chosen->fileNamePart);
    // The choice only takes effect with its file, so a missing or refused file keeps the previous language
    // and its texts together.
    const bool previousBidi = m_bidi;
    // Set before the load because OpenAndRead passes it on to decide whether the new texts are
    // shaped.
    m_bidi = bidi;
    if (!OpenAndRead(path.c_str(), false))
    {
        m_bidi = previousBidi;
        return false;
    }
    // Points into m_header.languages, which loading a language file does not touch; replacing the
    // header resets it.
    m_currentLanguage = chosen;
    return true;
}

// Tries the preferred language, then the fallback, then the first language of the header. Null is
// returned only when the header lists no languages.
const StringTable::LanguageInfo*
StringTable::GetInfoForDisplayLanguage(const SmartPtr<const AvailableLanguageListing>& listing,
                                       const char* preferred, const char* fallback) const
{
    using Locale::IETF::LanguageTag;
    if (m_header.languages.empty())
        return nullptr;
    const LanguageInfo* first = &m_header.languages.front();

    std::vector<LanguageTag> tags;
    std::map<std::string, const LanguageInfo*> records;
    for (const LanguageInfo& language : m_header.languages)
    {
        LanguageTag tag;
        if (!ParseTag(language.tag, tag))
            continue;
        // emplace keeps the first record when two languages have the same tag text.
        records.emplace(tag.GetText(), &language);
        tags.push_back(tag);
    }
    if (listing)
        tags = listing->Filter(tags);
    // The header's first language is the last resort even when the listing has ruled it out.
    if (tags.empty())
        return first;

    LanguageTag wanted;
    // An unreadable preference counts as English; the fallback is consulted only when no available
    // tag suits the wanted one.
    if (!ParseTag(preferred, wanted))
        ParseTag("en", wanted);
    // The result points into tags, so the vector must not change until the record has been looked
    // up.
    const LanguageTag* best = wanted.SelectBestTag(tags.data(), tags.data() + tags.size());
    if (best == nullptr)
    {
        LanguageTag fallbackTag;
        if (ParseTag(fallback, fallbackTag))
            best = fallbackTag.SelectBestTag(tags.data(), tags.data() + tags.size());
    }
    if (best == nullptr)
        return first;
    auto record = records.find(best->GetText());
    return record != records.end() ? record->second : first;
}

// Binary search by byte value, so the header's entries must be stored in strcmp order. Loading
// does not check this, and a key out of order could be missed. The returned pointer is valid until
// the header is replaced or cleared.
const StringTableData::HeaderLookup* StringTable::GetInfo(const char* key) const
{
    if (key == nullptr)
        return nullptr;
    auto found = std::lower_bound(m_header.entries.begin(), m_header.entries.end(), key,
                                  [](const StringTableData::HeaderLookup& entry, const char* wanted)
                                  { return std::strcmp(entry.key, wanted) < 0; });
    if (found == m_header.entries.end() || std::strcmp(found->key, key) != 0)
        return nullptr;
    return &*found;
}

TranslatedString StringTable::GetString(const char* key)
{
    return TranslatedString(this, key);
}

// Reuses the previous listing for as long as it can still be locked and builds a new one
// otherwise. Languages whose tag cannot be parsed are left out, so positions in the listing need
// not match those in the header.
SmartPtr<const AvailableLanguageListing> StringTable::GetSupportedLanguages()
{
    SmartPtr<const AvailableLanguageListing> alive = m_supportedLanguages.Lock();
    if (alive)
        return alive;
    AvailableLanguageListing* listing = new AvailableLanguageListing();
    for (const LanguageInfo& language : m_header.languages)
    {
        Locale::IETF::LanguageTag tag;
        if (ParseTag(language.tag, tag))
            listing->m_tags.push_back(tag);
    }
    SmartPtr<const AvailableLanguageListing> made(listing);
    m_supportedLanguages = made;
    m_supportedLanguagesRaw = listing;
    return made;
}

void StringTable::Clear()
{
    // A zeroed identity lets the next file bring its own, so the table can be reused for a
    // different set.
    std::memset(m_identity, 0, sizeof(m_identity));
    m_header = HeaderData();
    m_translation = TranslationData();
    m_availableLanguages.Clear();
    m_fileNamePrefix.clear();
    m_fileNameSuffix.clear();
    m_currentLanguage = nullptr;
    if (m_listening)
    {
        // The source may have been set to null since Load, in which case there is nothing to
        // unregister from.
        if (s_deviceLanguageSource != nullptr)
            s_deviceLanguageSource->RemoveLanguageListener(this);
        m_listening = false;
    }
}

// An empty value makes PickNewLanguage ask the device source. The result is dropped because a
// failed pick keeps the previous language and texts.
void StringTable::OnLanguageChanged(int /*property*/, const std::string& value)
{
    PickNewLanguage(value.c_str(), "en");
}
} // namespace Plinth
