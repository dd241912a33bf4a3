/*
 * Checks the UTF-8 helpers and the string table from file bytes up to the texts a caller sees. The
 * builders write header and language files in each layout version, and the fixture puts a small
 * four-language table into a memory file system with a fake device language. The tests then load
 * it, switch languages, reload it and damage it, comparing the language chosen and the text
 * returned. The device language source is static, so the fixture installs it before each test and
 * removes it afterwards.
 */
#include "engine/core/string_table.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_memory.h"
#include "engine/core/translated_string.h"
#include "engine/core/utf8_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Plinth;

namespace
{
// ---------------------------------------------------------------- UTF-8

TEST(Utf8Decode, TableOfSequences)
{
    // The value is what the decoder returns, and advance is how many bytes it must consume. Both
    // matter, because a caller loops on the moved cursor.
    struct Case
    {
        const char* bytes;
        int32_t expected;
        int advance;
    };
    // For a well-formed sequence the payload bits are joined: E2 82 AC gives 0x2000 + 0x80 + 0x2C
    // = 0x20AC.
    const Case cases[] = {
        {"A", 'A', 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xC3\x28", 0xFFFD, 1},     // a non-continuation stays for the next call
        {"\xE0\x80\x80", 0xFFFD, 3}, // overlong
        {"\xC1\xBF", 0xFFFD, 2},     // overlong two-byte form
        {"\xED\xA0\x80", 0xFFFD, 3}, // surrogate
        {"\xEF\xBF\xBE", 0xFFFD, 3}, // U+FFFE
        {"\xEF\xBF\xBD", 0xFFFD, 3}, // U+FFFD itself, well formed
        {"\xE2\x82\xAC", 0x20AC, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xF4\x90\x80\x80", 0x110000, 4}, // above U+10FFFF is let through
        {"\xF8\x88\x80\x80\x80", 0x200000, 5},
        {"\xFC\x84\x80\x80\x80\x80", 0x4000000, 6},
        {"\xF8\x80\x80\x80\x80", 0xFFFD, 5}, // overlong five-byte form
        {"\x80", 0xFFFD, 1},
        {"\xFE", 0xFFFD, 1},
        {"\xFF", 0xFFFD, 1},
        {"\xE2\x82", 0, 2}, // truncated by the terminator: 0, cursor on the zero
        {"", 0, 0},
    };
    for (const Case& c : cases)
    {
        const char* cursor = c.bytes;
        EXPECT_EQ(utf8::decode_next_unicode_character(&cursor), c.expected) << "case " << (&c - cases);
        EXPECT_EQ(cursor - c.bytes, c.advance) << "case " << (&c - cases);
    }
}

TEST(Utf8Proxy, CountsAndIterates)
{
    // One, two, three and one bytes make four characters in seven bytes, so a mix-up of the two
    // counts would show.
    Utf8StringProxy proxy("h\xC3\xA9\xE2\x82\xAC!");
    EXPECT_EQ(proxy.GetByteLength(), 7u);
    EXPECT_EQ(proxy.GetCharacterCount(), 4u);

    Utf8StringIterator it;
    it.Init(proxy);
    std::vector<int32_t> seen;
    // The guard ends the loop after ten characters if the iterator never reaches zero, so a fault
    // fails the comparison below instead of hanging the test.
    for (int guard = 0; it.GetCurrent() != 0 && guard < 10; ++guard)
    {
        seen.push_back(it.GetCurrent());
        it.Advance(1);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{'h', 0xE9, 0x20AC, '!'}));
    it.Advance(3); // past the end stays at the end
    EXPECT_EQ(it.GetCurrent(), 0);

    // Init goes back to the start of the text; two steps then skip 'h' and the two-byte character.
    it.Init(proxy);
    it.Advance(2);
    EXPECT_EQ(it.GetCurrent(), 0x20AC);

    // A null text behaves as an empty one: the count is zero and the iterator stays at 0 when
    // advanced.
    proxy = static_cast<const char*>(nullptr);
    EXPECT_EQ(proxy.GetText(), nullptr);
    EXPECT_EQ(proxy.GetCharacterCount(), 0u);
    it.Init(proxy);
    it.Advance(1);
    EXPECT_EQ(it.GetCurrent(), 0);

    // A broken sequence still counts as characters, never loops.
    Utf8StringProxy broken("\xC3\x28\xFF");
    // C3 is consumed alone because 28 cannot continue it, 28 then counts as '(' and FF as one
    // more, which makes three.
    EXPECT_EQ(broken.GetCharacterCount(), 3u);
}

// ---------------------------------------------------------------- files

void PutU32(std::vector<unsigned char>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// Overwrites four bytes in place, low byte first, without growing the vector, so at + 3 must lie
// inside it.
void PutAt(std::vector<unsigned char>& out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// Zero-terminated texts laid end to end. Records refer to them by offset rather than by address,
// so an offset stays right as the vector grows and after the pool is copied into a file.
struct Pool
{
    std::vector<unsigned char> bytes;
    uint32_t Add(const std::string& text)
    {
        const uint32_t offset = static_cast<uint32_t>(bytes.size());
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
        return offset;
    }
    // Appends the text to the pool and its offset, character count and byte count to the records,
    // in that order. The counts differ outside ASCII: "\xD8\xA7" has one character and two bytes.
    void Text(std::vector<unsigned char>& records, const std::string& text)
    {
        PutU32(records, Add(text));
        PutU32(records, Utf8StringProxy(text.c_str()).GetCharacterCount());
        PutU32(records, static_cast<uint32_t>(text.size()));
    }
};

std::vector<unsigned char> Frame(uint32_t version, const std::string& identity,
                                 const std::vector<unsigned char>& body)
{
    std::vector<unsigned char> file;
    PutU32(file, version);
    // Starting from zeros gives a short identity a fixed padding, so two files built from the same
    // string match in all 64 bytes. "menu table 7" fills 12 of them and leaves 52 zeros; a longer
    // string is cut at 64.
    std::vector<unsigned char> id(64, 0);
    std::memcpy(id.data(), identity.data(), std::min<size_t>(identity.size(), 64));
    file.insert(file.end(), id.begin(), id.end());
    PutU32(file, static_cast<uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// The fields are in the order tag, file-name part, name, so an initialiser such as {"ar", "AR",
// "Arabic"} puts the part second.
struct LanguageRecord
{
    std::string tag, part, name;
};

// Keys must be given in strcmp order; key i has translation index indices[i] (i when empty).
std::vector<unsigned char> HeaderFile(uint32_t version, const std::string& identity,
                                      const std::vector<std::string>& keys,
                                      const std::vector<LanguageRecord>& languages,
                                      std::vector<uint32_t> indices = {})
{
    Pool pool;
    std::vector<unsigned char> records;
    // Each key takes 40 bytes: three texts of 12 bytes and the translation index.
    for (size_t i = 0; i < keys.size(); ++i)
    {
        pool.Text(records, keys[i]);
        pool.Text(records, "");
        pool.Text(records, "note");
        PutU32(records, indices.empty() ? static_cast<uint32_t>(i) : indices[i]);
    }
    std::vector<unsigned char> body;
    // Below version 2 the body is count, records and then the pool, with no pool size and no
    // language list, so the languages argument has no effect here.
    if (version < 2)
    {
        PutU32(body, static_cast<uint32_t>(keys.size()));
        body.insert(body.end(), records.begin(), records.end());
        body.insert(body.end(), pool.bytes.begin(), pool.bytes.end());
        return Frame(version, identity, body);
    }
    // Built before the body because adding the language texts still grows the pool, whose final
    // size has to be written first.
    std::vector<unsigned char> tail;
    PutU32(tail, static_cast<uint32_t>(languages.size()));
    // Offsets are grouped by field, not by language: two languages give tag, tag, part, part and,
    // in version 3 only, name, name.
    for (const LanguageRecord& l : languages)
        PutU32(tail, pool.Add(l.tag));
    for (const LanguageRecord& l : languages)
        PutU32(tail, pool.Add(l.part));
    if (version == 3)
        for (const LanguageRecord& l : languages)
            PutU32(tail, pool.Add(l.name));
    PutU32(body, static_cast<uint32_t>(pool.bytes.size()));
    body.insert(body.end(), pool.bytes.begin(), pool.bytes.end());
    PutU32(body, static_cast<uint32_t>(keys.size()));
    body.insert(body.end(), records.begin(), records.end());
    body.insert(body.end(), tail.begin(), tail.end());
    return Frame(version, identity, body);
}

std::vector<unsigned char> LanguageFile(uint32_t version, const std::string& identity,
                                        const std::vector<std::string>& texts)
{
    Pool pool;
    std::vector<unsigned char> records;
    for (const std::string& text : texts)
        pool.Text(records, text);
    std::vector<unsigned char> body;
    // Version 3 has one extra value ahead of the pool size, which moves that size from file offset
    // 72 to 76. The damage test below counts on this.
    if (version == 3)
        PutU32(body, 0xDEADBEEF);
    if (version < 2)
    {
        PutU32(body, static_cast<uint32_t>(texts.size()));
        body.insert(body.end(), records.begin(), records.end());
        body.insert(body.end(), pool.bytes.begin(), pool.bytes.end());
        return Frame(version, identity, body);
    }
    PutU32(body, static_cast<uint32_t>(pool.bytes.size()));
    body.insert(body.end(), pool.bytes.begin(), pool.bytes.end());
    PutU32(body, static_cast<uint32_t>(texts.size()));
    body.insert(body.end(), records.begin(), records.end());
    return Frame(version, identity, body);
}

// Stands in for the platform layer. It keeps the registered tables in a list that the tests can
// inspect, and passes a language change on to them.
class FakeDeviceLanguage : public IDeviceLanguageSource
{
public:
    std::string GetDeviceLanguage() override { return language; }
    void AddLanguageListener(StringTable* table) override { listeners.push_back(table); }
    void RemoveLanguageListener(StringTable* table) override { std::erase(listeners, table); }
    void Change(const std::string& value)
    {
        // Stored before the tables are told, so a table that asks for the device language during
        // the call gets the new one.
        language = value;
        // Iterates over a copy, because a table that adds or removes itself during the call would
        // change the list and invalidate the iteration.
        for (StringTable* table : std::vector<StringTable*>(listeners))
            table->OnLanguageChanged(8, value);
    }

    std::string language;
    std::vector<StringTable*> listeners;
};

const std::string Identity = "menu table 7";
// Already in strcmp order, as the lookup needs. Key i also has translation index i, so the texts
// in each language file follow this order.
const std::vector<std::string> Keys = {"MENU_PLAY", "MENU_QUIT", "TITLE"};

// Each test gets fresh files and a fresh fake device. Tables are locals of the test bodies, so
// they are gone before TearDown removes the source and before the file system is destroyed.
class StringTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to be in place before a table loads, since an empty or null preferred language is
        // answered from it.
        StringTable::SetDeviceLanguageSource(&m_device);
        Put("Strings/menu_header.str", HeaderFile(3, Identity, Keys,
                                                  {{"en", "en", "English"},
                                                   {"fr", "fr",
                                                    "Fran\xC3\xA7"
                                                    "ais"},
                                                   {"de", "de", "Deutsch"},
                                                   {"ar", "AR", "Arabic"}}));
        Put("Strings/menu_en.str", LanguageFile(3, Identity, {"Play", "Quit", "Grave Runner"}));
        Put("Strings/menu_fr.str", LanguageFile(3, Identity, {"Jouer", "Quitter", "Grave Runner FR"}));
        // A version 2 language file under a version 3 header: the identity must agree, the
        // versions need not.
        Put("Strings/menu_de.str", LanguageFile(2, Identity, {"Spielen", "Beenden", "Grave Runner DE"}));
        // The file name uses the header's file-name part "AR", not the tag "ar".
        Put("Strings/menu_AR.str", LanguageFile(3, Identity, {"\xD8\xA7", "\xD8\xA8", "\xD8\xAA"}));
    }
    void TearDown() override { StringTable::SetDeviceLanguageSource(nullptr); }

    void Put(const char* name, const std::vector<unsigned char>& bytes)
    {
        void* data = m_files.CreateFile(name, static_cast<int>(bytes.size()));
        // An empty vector may hand out a null pointer, which memcpy must not be given even for
        // zero bytes. The damage test stores such an empty file.
        if (!bytes.empty())
            std::memcpy(data, bytes.data(), bytes.size());
    }
    IFileSystemReference Ref() { return IFileSystemReference{&m_files, 0}; }

    // Builds the result from the byte count rather than the terminator, so a wrong length shows as
    // well. A missing entry becomes "<null>", which fails a comparison instead of crashing the
    // test.
    static std::string Text(StringTable& table, const char* key)
    {
        const StringTableData::StringEntry* entry = table.GetString(key).GetValue();
        return entry ? std::string(entry->text, entry->bytes) : std::string("<null>");
    }

    FileSystem_BasicMemFS m_files;
    FakeDeviceLanguage m_device;
};

TEST_F(StringTableTest, PicksTheLanguageTheDeviceAsksFor)
{
    struct Case
    {
        const char* preferred;
        const char* device;
        const char* expectedTag;
        const char* expectedTitle;
    };
    const Case cases[] = {
        {"fr-CA", "", "fr", "Grave Runner FR"},
        {"de", "", "de", "Grave Runner DE"},
        {"", "fr-FR", "fr", "Grave Runner FR"}, // empty preferred: the device language
        {nullptr, "de-AT", "de", "Grave Runner DE"},
        {"%%", "", "en", "Grave Runner"}, // does not parse: chosen for "en"
        {"ja", "", "en", "Grave Runner"}, // no match: the fallback "en"
    };
    for (const Case& c : cases)
    {
        // Set before Load, which reads it while choosing. A new table for each case keeps an
        // earlier choice from affecting the next.
        m_device.language = c.device;
        StringTable table;
        ASSERT_TRUE(table.Load("Strings/menu_header.str", Ref(), c.preferred, "en")) << c.expectedTag;
        ASSERT_NE(table.GetCurrentLanguage(), nullptr);
        EXPECT_STREQ(table.GetCurrentLanguage()->tag, c.expectedTag);
        EXPECT_EQ(Text(table, "TITLE"), c.expectedTitle);
        EXPECT_FALSE(table.IsBidi());
    }
}

TEST_F(StringTableTest, FallbackAndFirstLanguageWhenNothingMatches)
{
    StringTable table;
    // Neither Japanese nor the German fallback... the fallback decides.
    ASSERT_TRUE(table.Load("Strings/menu_header.str", Ref(), "ja", "de"));
    // "ja" matches no header language, so the fallback "de" is used although "en" comes first in
    // the header.
    EXPECT_STREQ(table.GetCurrentLanguage()->tag, "de");
    // A fallback that cannot serve either: the first header language.
    ASSERT_TRUE(table.Load("Strings/menu_header.str", Ref(), "ja", "ko"));
    EXPECT_STREQ(table.GetCurrentLanguage()->tag, "en");
}

// Sizes the list first and parses each tag into its own slot, so the tags keep the argument order
// that FindIdx reports. A tag that does not parse fails the test but still occupies its slot.
SmartPtr<AvailableLanguageListing> Listing(std::initializer_list<const char*> tags)
{
    SmartPtr<AvailableLanguageListing> listing(new AvailableLanguageListing());
    listing->m_tags.resize(tags.size());
    size_t i = 0;
    for (const char* tag : tags)
        EXPECT_TRUE(listing->m_tags[i++].Parse(tag));
    return listing;
}

TEST_F(StringTableTest, AvailableLanguagesRestrictTheChoice)
{
    struct Case
    {
        SmartPtr<AvailableLanguageListing> listing;
        const char* preferred;
        const char* fallback;
        const char* expected;
    };
    // In the first case the header's en, fr, de and ar are narrowed to fr and de, and "fr-CA" then
    // finds fr. The last two cases show that the final resort ignores the listing: "en" is used
    // although it is not listed.
    const Case cases[] = {
        {Listing({"de", "fr"}), "fr-CA", "en", "fr"},
        {Listing({"de", "fr"}), "en", "de", "de"}, // English is not available: the fallback decides
        {Listing({"de", "fr"}), "en", "en", "en"}, // nothing chosen: the first header language
        {Listing({"ja"}), "fr", "de", "en"},       // everything filtered out: the first header language
    };
    for (const Case& c : cases)
    {
        StringTable table;
        ASSERT_TRUE(table.Load("Strings/menu_header.str", Ref(), c.listing, c.preferred, c.fallback));
        EXPECT_STREQ(table.GetCurrentLanguage()->tag, c.expected) << c.preferred << " / " << c.fallback;
    }

    // A listed tag keeps the header tags it can fulfil, in their order; an empty listing keeps none.
    std::vector<Locale::IETF::LanguageTag> tags(3);
    tags[0].Parse("de-CH");
    tags[1].Parse("fr");
    tags[2].Parse("de");
    const SmartPtr<AvailableLanguageListing> swiss = Listing({"it", "de-CH"});
    // The listed "de-CH" can serve a request for "de-CH" and for plain "de", but nothing listed
    // serves "fr", so two of the three tags remain.
    const std::vector<Locale::IETF::LanguageTag> kept = swiss->Filter(tags);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].GetText(), "de-CH");
    EXPECT_EQ(kept[1].GetText(), "de");
    // "it" at position 0 cannot serve German, so the answer is the position of "de-CH".
    EXPECT_EQ(swiss->FindIdx(tags[2]), 1);
    EXPECT_EQ(swiss->FindIdx(tags[1]), -1);
    EXPECT_TRUE(AvailableLanguageListing().Filter(tags).empty());
}

TEST_F(StringTableTest, TranslatedStringsFollowLanguageSwitches)
{
    // With a null preferred language the device decides, and "en-GB" is served by the header's
    // "en".
    m_device.language = "en-GB";
    StringTable table;
    ASSERT_TRUE(table.Load("Strings/menu_header.str", Ref(), nullptr, "en"));
    ASSERT_EQ(m_device.listeners.size(), 1u);
    // Both handles are taken once and kept for the whole test. They must give the current
    // language's text without being requested again.
    const TranslatedString quit = table.GetString("MENU_QUIT");
    const TranslatedString missing = table.GetString("NOT_A_KEY");
    EXPECT_EQ(std::string(quit.GetValue()->text), "Quit");
    EXPECT_EQ(missing.GetInfo(), nullptr);
    EXPECT_EQ(missing.GetValue(), nullptr);

    // Calls back into the table, which loads the French file before Change returns, so the next
    // line already reads the new text.
    m_device.Change("fr");
    EXPECT_EQ(std::string(quit.GetValue()->text), "Quitter");
    EXPECT_EQ(quit.GetValue()->characters, 7u);

    // Right-to-left languages are marked by their file-name part, in any case, and unmarked again.
    m_device.Change("ar-EG");
    EXPECT_TRUE(table.IsBidi());
    // No shaper is installed here, so the text comes back as stored.
    EXPECT_EQ(std::string(quit.GetValue()->text), "\xD8\xA8");
    m_device.Change("de");
    EXPECT_FALSE(table.IsBidi());
    EXPECT_EQ(std::string(quit.GetValue()->text), "Beenden");

    // A handle without a table, and a cleared table, answer null; Clear stops listening.
    EXPECT_EQ(TranslatedString().GetValue(), nullptr);
    // The table has to leave the source's list as well as drop its texts; the handle outlives that
    // and answers null.
    table.Clear();
    EXPECT_TRUE(m_device.listeners.empty());
    EXPECT_EQ(quit.GetValue(), nullptr);
}

TEST_F(StringTableTest, KeyLookupAndCachedIndexSurviveAReload)
{
    StringTable table;
    ASSERT_TRUE(table.Load("Strings/menu_header.str", Ref(), "en", "en"));
    for (size_t i = 0; i < Keys.size(); ++i)
    {
        const StringTableData::HeaderLookup* info = table.GetInfo(Keys[i].c_str());
        ASSERT_NE(info, nullptr) << Keys[i];
        EXPECT_EQ(info->translationIndex, i);
        EXPECT_STREQ(info->third, "note");
    }
    // The three misses fall at different places: "MENU" is only the beginning of two keys, "ZZZ"
    // sorts after the last key and "" before the first.
    EXPECT_EQ(table.GetInfo("MENU"), nullptr);
    EXPECT_EQ(table.GetInfo("ZZZ"), nullptr);
    EXPECT_EQ(table.GetInfo(""), nullptr);

    const TranslatedString title = table.GetString("TITLE");
    // Resolves the handle against the first header, where TITLE is at position 2, before that
    // header is replaced.
    ASSERT_NE(title.GetInfo(), nullptr);
    // A new header with the keys at other positions: the cached index no longer names TITLE.
    Put("Strings/other_header.str",
        HeaderFile(3, "other", {"AAA", "TITLE", "ZZZ"}, {{"en", "en", "English"}}, {1, 2, 0}));
    // The indices {1, 2, 0} give AAA "a", TITLE "title two" and ZZZ "zed". TITLE is now at
    // position 1, so a handle that trusted its old position 2 would return "zed".
    Put("Strings/other_en.str", LanguageFile(3, "other", {"zed", "a", "title two"}));
    ASSERT_TRUE(table.Load("Strings/other_header.str", Ref(), "en", "en"));
    EXPECT_EQ(std::string(title.GetValue()->text), "title two");
}

TEST_F(StringTableTest, IdentityTiesLanguageFilesToTheirHeader)
{
    Put("Strings/stale_header.str", HeaderFile(3, Identity, Keys, {{"en", "en", "English"}}));
    Put("Strings/stale_en.str", LanguageFile(3, "another table", {"x", "y", "z"}));
    StringTable table;
    // The header alone is good, but Load needs a language file too, and this one carries another
    // identity.
    EXPECT_FALSE(table.Load("Strings/stale_header.str", Ref(), "en", "en"));
    EXPECT_EQ(table.GetString("TITLE").GetValue(), nullptr);

    // Direct loading: an empty table adopts the first file's identity, so the second must match it.
    FileManager* manager = FileManager::GetInstance();
    FileSystem_BasicMemFS* mounted = new FileSystem_BasicMemFS();
    // LoadHeader and LoadLanguage take only a path, so their files have to be reachable through
    // the file manager.
    manager->AddSystem(mounted, 77, 5);
    for (const char* name : {"a_header.str", "a_en.str", "b_en.str"})
    {
        // The name selects the content: 'b' first gives the foreign language file, 'h' after "a_"
        // the header, and the remaining name the matching language file. Versions 0 and 1 cover
        // the layout without a pool size.
        const std::vector<unsigned char> bytes = name[0] == 'b'   ? LanguageFile(1, "b", {"B1", "B2", "B3"})
                                                 : name[2] == 'h' ? HeaderFile(1, "a", Keys, {})
                                                                  : LanguageFile(0, "a", {"A1", "A2", "A3"});
        std::memcpy(mounted->CreateFile(name, static_cast<int>(bytes.size())), bytes.data(), bytes.size());
    }
    StringTable direct;
    // Loading the language before the header works, because the empty table takes identity "a"
    // from it and the header then matches.
    EXPECT_TRUE(direct.LoadLanguage("a_en.str"));
    EXPECT_TRUE(direct.LoadHeader("a_header.str"));
    EXPECT_FALSE(direct.LoadLanguage("b_en.str"));
    // The refused file must not disturb the texts already loaded.
    EXPECT_EQ(std::string(direct.GetString("MENU_QUIT").GetValue()->text), "A2");
    EXPECT_TRUE(direct.GetHeaderData().languages.empty());
    // A header without languages gives Load nothing to choose from.
    StringTable noLanguages;
    // The null file system with id 77 refers to the system mounted above. Load fails for want of a
    // language, yet the header stays usable, as the next line checks.
    EXPECT_FALSE(noLanguages.Load("a_header.str", IFileSystemReference{nullptr, 77}, "en", "en"));
    EXPECT_NE(noLanguages.GetInfo("TITLE"), nullptr);
    // The manager is shared by the whole process, so the mount is undone to keep these files out
    // of other tests.
    manager->RemoveSystem(mounted);
}

TEST_F(StringTableTest, DamagedFilesAreRefusedAndLeaveTheTableAsItWas)
{
    const std::vector<unsigned char> header = HeaderFile(3, Identity, Keys, {{"en", "en", "English"}});
    const std::vector<unsigned char> language = LanguageFile(3, Identity, {"Play", "Quit", "Grave Runner"});
    // Offsets of the fields the damages aim at, from the layout the builders above write.
    const size_t headerPoolSizeAt = 72;
    // Joins only the two low bytes of the size, which is enough while the test pool stays below
    // 65536 bytes.
    const size_t headerPoolSize = header[headerPoolSizeAt] | (header[headerPoolSizeAt + 1] << 8);
    // The pool begins at 72 + 4 = 76 and the entry count follows it directly.
    const size_t headerCount = 76 + headerPoolSize;
    const size_t firstRecord = headerCount + 4;
    const size_t languagePoolSize = language[76] | (language[77] << 8);
    // The language file has the extra version 3 value as well, so its pool begins at 72 + 4 + 4 =
    // 80.
    const size_t languageCount = 80 + languagePoolSize;
    const size_t languageRecord = languageCount + 4;

    struct Damage
    {
        const char* what;
        bool inHeader;
        std::vector<unsigned char> bytes;
    };
    std::vector<Damage> damages;
    // Takes the bytes by value, so each damage starts from an intact file and differs from it in
    // one respect.
    auto patched = [](std::vector<unsigned char> bytes, size_t at, uint32_t value)
    {
        PutAt(bytes, at, value);
        return bytes;
    };
    auto cut = [](std::vector<unsigned char> bytes, size_t size)
    {
        bytes.resize(size);
        return bytes;
    };
    damages.push_back({"version 4", true, patched(header, 0, 4)});
    damages.push_back({"shorter than its block", true, cut(header, 60)});
    // The field at 68 counts only the body. The whole file size is 72 too many.
    damages.push_back({"data size past the end", true, patched(header, 68, uint32_t(header.size()))});
    // The data size is lowered to match the cut, 20 + 72 = 92, so the frame is consistent. The cut
    // removes the 16 bytes of language data and the last record's index, which leaves the records
    // themselves short.
    damages.push_back({"truncated records", true,
                       patched(cut(header, header.size() - 20), 68, uint32_t(header.size() - 92))});
    damages.push_back({"pool size past the end", true, patched(header, headerPoolSizeAt, 0x7FFFFFFF)});
    damages.push_back({"entry count past the end", true, patched(header, headerCount, 0x10000000)});
    damages.push_back({"key offset outside the pool", true, patched(header, firstRecord, 100000)});
    // "MENU_PLAY" has nine bytes. A length of 4 points at '_' where the terminating zero is
    // expected.
    damages.push_back({"key length past its zero", true, patched(header, firstRecord + 8, 4)});
    // The first key is at offset 0, so adding this length and one for the terminator gives 0 in
    // 32-bit arithmetic and would pass a plain bounds check.
    damages.push_back({"key length past the pool", true, patched(header, firstRecord + 8, 0xFFFFFFFF)});
    damages.push_back({"language offset outside the pool", true, patched(header, header.size() - 12, 5000)});
    // With one language the file ends in a count and three offsets, 16 bytes. This count times 4
    // bytes is exactly 2^32, which would wrap to 0 in 32 bits.
    damages.push_back({"language count past the end", true, patched(header, header.size() - 16, 0x40000000)});
    damages.push_back({"language version 9", false, patched(language, 0, 9)});
    damages.push_back(
        {"language record outside the pool", false, patched(language, languageRecord, 0xFFFFFFF0)});
    damages.push_back({"language count huge", false, patched(language, languageCount, 0xFFFFFFFF)});
    damages.push_back({"language file cut", false, cut(language, language.size() - 1)});
    damages.push_back({"empty language file", false, {}});

    // "Play" has four bytes. A length of 5 steps over its zero to the 'Q' of the next text, still
    // inside the pool, so bounds alone do not reveal it.
    damages.push_back({"language text past its zero", false, patched(language, languageRecord + 8, 5)});

    for (const Damage& damage : damages)
    {
        StringTable table;
        if (damage.inHeader)
        {
            // A direct load leaves the good header that was there.
            Put("Strings/bad_header.str", damage.bytes);
            // The language file is intact in these cases, so only the header can make Load fail.
            Put("Strings/bad_en.str", language);
            EXPECT_FALSE(table.Load("Strings/bad_header.str", Ref(), "en", "en")) << damage.what;
            continue;
        }
        // A refused language file keeps the language that was showing, with its texts.
        Put("Strings/bad_header.str",
            HeaderFile(3, Identity, Keys, {{"en", "en", "English"}, {"fr", "FR", "F"}}));
        Put("Strings/bad_FR.str", LanguageFile(3, Identity, {"Jouer", "Quitter", "GR"}));
        Put("Strings/bad_en.str", damage.bytes);
        // French is loaded from an intact file first, so there is a working language to lose when
        // the switch to the damaged English file is refused.
        ASSERT_TRUE(table.Load("Strings/bad_header.str", Ref(), "fr", "en"));
        EXPECT_FALSE(table.PickNewLanguage("en", "en")) << damage.what;
        EXPECT_STREQ(table.GetCurrentLanguage()->tag, "fr") << damage.what;
        // The language record and the texts are checked together, since a half-finished switch
        // could change one without the other.
        EXPECT_EQ(Text(table, "MENU_PLAY"), "Jouer") << damage.what;
    }
}

TEST(StringTableFileNames, TemplateFromTheHeaderPath)
{
    struct Case
    {
        const char* path;
        const char* prefix;
        const char* suffix;
    };
    // The last match counts, so the directory "HEADER" stays in the prefix. Without a match the
    // prefix is empty and the suffix is the path without its first six characters, the length of
    // "header"; "a.str" has only five, so nothing is left.
    const Case cases[] = {
        {"Strings/menu_header.str", "Strings/menu_", ".str"},
        {"UI/HEADER/x_Header.str", "UI/HEADER/x_", ".str"},
        {"StringTables/translations.str", "", "Tables/translations.str"},
        {"a.str", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases)
    {
        // Both strings start filled, to show that they are overwritten even when the result is
        // empty.
        std::string prefix = "old", suffix = "old";
        GetStringTableFileNameTemplate(c.path, prefix, suffix);
        EXPECT_EQ(prefix, c.prefix) << c.path;
        EXPECT_EQ(suffix, c.suffix) << c.path;
    }
}

TEST_F(StringTableTest, SupportedLanguagesAreSharedWhileHeld)
{
    StringTable table;
    ASSERT_TRUE(table.Load("Strings/menu_header.str", Ref(), "en", "en"));
    SmartPtr<const AvailableLanguageListing> first = table.GetSupportedLanguages();
    ASSERT_EQ(first->m_tags.size(), 4u);
    EXPECT_EQ(first->m_tags[1].GetText(), "fr");
    // While a caller holds the listing, the table returns the same object instead of building
    // another.
    EXPECT_EQ(table.GetSupportedLanguages().GetPtr(), first.GetPtr());
    // Drops the last strong reference. The table has only a weak one, so the next request must
    // build a new listing rather than return the old address.
    first.Clear();
    SmartPtr<const AvailableLanguageListing> second = table.GetSupportedLanguages();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->m_tags.size(), 4u);
}

TEST_F(StringTableTest, TranslationIndexBeyondTheLanguageFileGivesNull)
{
    // Key B has translation index 5, but the language file holds a single text at index 0.
    Put("Strings/short_header.str", HeaderFile(3, "s", {"A", "B"}, {{"en", "en", "English"}}, {0, 5}));
    Put("Strings/short_en.str", LanguageFile(3, "s", {"only"}));
    StringTable table;
    ASSERT_TRUE(table.Load("Strings/short_header.str", Ref(), "en", "en"));
    EXPECT_EQ(Text(table, "A"), "only");
    // The key exists in the header, so its info is found; only the text is missing, and the caller
    // sees null instead of a read past the entries.
    EXPECT_NE(table.GetString("B").GetInfo(), nullptr);
    EXPECT_EQ(table.GetString("B").GetValue(), nullptr);
}
} // namespace
