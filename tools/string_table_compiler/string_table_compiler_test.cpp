/*
 * Runs source text through the compiler and checks the results with the engine's own StringTable
 * reader instead of stored bytes. The fixture parses one shared source in SetUp and puts the
 * compiled images into an in-memory file system; its tests then load them by header path, first
 * intact and then truncated, mismatched or with a byte flipped. The other tests need no loaded
 * table: one pairs bad sources with a fragment of the expected message, the other writes real
 * files to a temporary folder and compares the file-name template with the engine's.
 */
#include "tools/string_table_compiler/string_table_compiler.h"

#include "engine/core/file_system_memory.h"
#include "engine/core/string_table.h"
#include "engine/core/translated_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace Plinth;

namespace
{
// The text opens with a byte order mark and a CRLF line, then goes on with plain LF, so the parser
// has to take both. A double backslash here is one backslash in the source, left for the parser to
// unescape. The literal breaks after \xA7 because a hex escape would swallow the following "a" as
// another digit. A_FIRST stands last although it sorts first, so source order and key order
// differ.
const char* const Fixture = "\xEF\xBB\xBF# Two languages, the second with accents and escapes.\r\n"
                            "@identity fixture table\n"
                            "@language en en English\n"
                            "@language fr fr Fran\xC3\xA7"
                            "ais\n"
                            "\n"
                            "TITLE\tGrave Runner\tGrave Runner\n"
                            "MENU_PLAY\tPlay\tJouer\n"
                            "CAFE\tCaf\xC3\xA9\tCaf\xC3\xA9 cr\xC3\xA8me\n"
                            "MULTI\tone\\ntwo\\tthree\\\\\tun\\ndeux\n"
                            "EMPTY_FR\tonly English\t\n"
                            "A_FIRST\tfirst\tpremier\n";

struct Expected
{
    const char* key;
    const char* en;
    const char* fr;
    // Counts characters, not bytes: the French CAFE text is 10 characters in 12 bytes, since each
    // of its two accented letters takes two bytes in UTF-8.
    uint32_t frCharacters;
};
// Kept in step with Fixture by hand, with escapes already resolved: in MULTI the source's \n
// becomes one newline, so the French text counts 2 + 1 + 4 = 7 characters.
const Expected Texts[] = {
    {"TITLE", "Grave Runner", "Grave Runner", 12},
    {"MENU_PLAY", "Play", "Jouer", 5},
    {"CAFE", "Caf\xC3\xA9", "Caf\xC3\xA9 cr\xC3\xA8me", 10},
    {"MULTI", "one\ntwo\tthree\\", "un\ndeux", 7},
    {"EMPTY_FR", "only English", "", 0},
    {"A_FIRST", "first", "premier", 7},
};

class CompilerRoundTrip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(StringTableCompiler::ParseSource(Fixture, m_source, error)) << error;
        // The three names must follow the file-name template, because Load is given only the
        // header path: menu_header.str splits into "menu_" and ".str", which makes the French file
        // menu_fr.str. The indexes 0 and 1 below are the order of the @language lines.
        Put("Strings/menu_header.str", StringTableCompiler::WriteHeaderFile(m_source));
        Put("Strings/menu_en.str", StringTableCompiler::WriteLanguageFile(m_source, 0));
        Put("Strings/menu_fr.str", StringTableCompiler::WriteLanguageFile(m_source, 1));
    }
    // Creates the file at its exact size and fills it in place. The damage tests call this again
    // and again with one name and count on the new size and bytes replacing the old. An empty
    // vector skips the copy because its data() may be null, which memcpy does not allow even for
    // zero bytes.
    void Put(const char* name, const std::vector<unsigned char>& bytes)
    {
        void* data = m_files.CreateFile(name, static_cast<int>(bytes.size()));
        if (!bytes.empty())
            std::memcpy(data, bytes.data(), bytes.size());
    }
    IFileSystemReference Ref() { return IFileSystemReference{&m_files, 0}; }

    StringTableCompiler::Source m_source;
    FileSystem_BasicMemFS m_files;
};

TEST_F(CompilerRoundTrip, EngineChoosesTheLanguageAndHandsOutEveryText)
{
    struct Device
    {
        const char* language;
        bool french;
    };
    // fr-CA drops its region to reach fr; an unparsable or unknown language falls to "en".
    for (const Device device : {Device{"fr-CA", true}, Device{"fr", true}, Device{"en-US", false},
                                Device{"de", false}, Device{"@@", false}})
    {
        // A new table for each device, so the language picked for one cannot carry over to the
        // next.
        StringTable table;
        ASSERT_TRUE(table.Load("Strings/menu_header.str", Ref(), device.language, "en")) << device.language;
        EXPECT_STREQ(table.GetCurrentLanguage()->tag, device.french ? "fr" : "en");
        EXPECT_STREQ(table.GetCurrentLanguage()->name, device.french ? "Fran\xC3\xA7"
                                                                       "ais"
                                                                     : "English");
        for (const Expected& e : Texts)
        {
            // An entry must exist even where its text is empty: EMPTY_FR in French gives a
            // non-null value of zero bytes, while an unknown key gives null.
            const StringTableData::StringEntry* value = table.GetString(e.key).GetValue();
            ASSERT_NE(value, nullptr) << e.key;
            // The string is built from the stored byte count, so a wrong length fails here as
            // surely as wrong text.
            EXPECT_EQ(std::string(value->text, value->bytes), device.french ? e.fr : e.en) << e.key;
            if (device.french)
            {
                EXPECT_EQ(value->characters, e.frCharacters) << e.key;
            }
        }
        EXPECT_EQ(table.GetString("MISSING").GetValue(), nullptr);
    }
}

TEST_F(CompilerRoundTrip, DamagedOutputIsRefused)
{
    const std::vector<unsigned char> header = StringTableCompiler::WriteHeaderFile(m_source);
    const std::vector<unsigned char> french = StringTableCompiler::WriteLanguageFile(m_source, 1);

    // Every truncation of either file is refused, never read past its end.
    for (size_t size = 0; size < header.size(); ++size)
    {
        // Only the header is cut in this loop, with the language file left whole, so a refusal has
        // to come from the header. Size 0 covers an empty file.
        Put("Strings/cut_header.str", std::vector<unsigned char>(header.begin(), header.begin() + size));
        Put("Strings/cut_fr.str", french);
        StringTable table;
        EXPECT_FALSE(table.Load("Strings/cut_header.str", Ref(), "fr", "en")) << size;
    }
    // The whole header has to go back first; with the last truncated one still in place, each load
    // below would fail whatever the language file held.
    Put("Strings/cut_header.str", header);
    for (size_t size = 0; size < french.size(); ++size)
    {
        // No cut_en.str is ever put, so falling back to English could not turn a damaged French
        // file into a successful load.
        Put("Strings/cut_fr.str", std::vector<unsigned char>(french.begin(), french.begin() + size));
        StringTable table;
        EXPECT_FALSE(table.Load("Strings/cut_header.str", Ref(), "fr", "en")) << size;
    }

    // Another table's language file (same layout, other identity) is refused too.
    StringTableCompiler::Source other = m_source;
    other.identity = "some other table";
    Put("Strings/cut_fr.str", StringTableCompiler::WriteLanguageFile(other, 1));
    StringTable table;
    EXPECT_FALSE(table.Load("Strings/cut_header.str", Ref(), "fr", "en"));

    // A flipped byte anywhere may only ever refuse or load: never crash or read out of bounds.
    for (size_t at = 0; at < header.size(); ++at)
    {
        std::vector<unsigned char> damaged = header;
        // A non-zero mask changes the byte whatever its value: 0x00 becomes 0xA5 and 0xFF becomes
        // 0x5A.
        damaged[at] ^= 0xA5;
        Put("Strings/flip_header.str", damaged);
        Put("Strings/flip_fr.str", french);
        StringTable flipped;
        // The result of the load is not asserted, as either outcome is allowed. A lookup follows a
        // successful load because damage it let through may matter only once an entry is fetched.
        if (flipped.Load("Strings/flip_header.str", Ref(), "fr", "en"))
            flipped.GetString("TITLE").GetValue();
    }
}

TEST(CompilerSource, RejectsWhatTheFormatDoesNotAllow)
{
    const std::string languages = "@language en en English\n@language fr fr French\n";
    struct Case
    {
        std::string text;
        const char* messagePart;
    };
    // Less obvious rows: \xC3 alone is a UTF-8 lead byte with nothing after it, \xE0\x80\x80 is an
    // overlong encoding, EN clashes with en because tags are compared without case, and 65
    // characters is one over the identity's limit.
    const Case cases[] = {
        {"", "no @language"},
        {"KEY\ta\n", "before any @language"},
        {languages + "KEY\tonly one\n", "line 3: key KEY has 1 texts for 2 languages"},
        {languages + "KEY\ta\tb\tc\n", "3 texts"},
        {languages + "KEY\ta\tb\nKEY\tc\td\n", "line 4: key KEY already defined on line 3"},
        {languages + "\ta\tb\n", "non-empty"},
        {languages + "KEY\tbad \\q escape\tb\n", "escapes"},
        {languages + "KEY\ta\t\xC3\n", "UTF-8"},
        {languages + "KEY\ta\t\xE0\x80\x80\n", "UTF-8"},
        {"@language en en English\n@language EN x Again\n", "declared twice"},
        {"@language en ../up English\n", "@language <tag>"},
        {"@language en en\n", "@language <tag>"},
        {"@language e_n en English\n", "@language <tag>"},
        {languages + "KEY\ta\tb\n@language de de German\n", "before the first key"},
        {"@identity " + std::string(65, 'x') + "\n" + languages, "@identity"},
        {"@colour red\n", "unknown directive"},
    };
    for (const Case& c : cases)
    {
        StringTableCompiler::Source source;
        std::string error;
        EXPECT_FALSE(StringTableCompiler::ParseSource(c.text, source, error)) << c.text;
        EXPECT_NE(error.find(c.messagePart), std::string::npos) << c.text << " gave: " << error;
    }

    // Without @identity the identity follows the source, so a changed source makes a different table.
    StringTableCompiler::Source a, b;
    std::string error;
    ASSERT_TRUE(StringTableCompiler::ParseSource(languages + "K\ta\tb\n", a, error));
    ASSERT_TRUE(StringTableCompiler::ParseSource(languages + "K\ta\tc\n", b, error));
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(a.identity.rfind("strtab:", 0), 0u);
    EXPECT_NE(a.identity, b.identity);
}

TEST(CompilerFiles, WritesTheFilesTheEngineNamesFromTheHeaderPath)
{
    // The process id keeps test runs going on at the same time out of each other's folder; the
    // removal below clears what an earlier process with the same id may have left.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("string_table_compiler_test_" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    StringTableCompiler::Source source;
    std::string error;
    ASSERT_TRUE(StringTableCompiler::ParseSource(Fixture, source, error));
    ASSERT_TRUE(StringTableCompiler::WriteTable(source, root.string(), "Strings/menu_header.str", error))
        << error;
    for (const char* name : {"Strings/menu_header.str", "Strings/menu_en.str", "Strings/menu_fr.str"})
        EXPECT_TRUE(std::filesystem::exists(root / name)) << name;
    // The temporary name must be gone, which shows that the file was renamed and not copied.
    EXPECT_FALSE(std::filesystem::exists(root / "Strings/menu_en.str.tmp"));

    std::string prefix, suffix;
    // The last two paths contain no "header", so they check that both sides agree when there is
    // nothing to split around.
    for (const char* path : {"Strings/menu_header.str", "StringTables/translations.str", "a"})
    {
        std::string enginePrefix, engineSuffix;
        StringTableCompiler::FileNameTemplate(path, prefix, suffix);
        GetStringTableFileNameTemplate(path, enginePrefix, engineSuffix);
        EXPECT_EQ(prefix, enginePrefix) << path;
        EXPECT_EQ(suffix, engineSuffix) << path;
    }
    std::filesystem::remove_all(root);
}
} // namespace
