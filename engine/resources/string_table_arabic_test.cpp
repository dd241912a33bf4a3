// The resources tests do not link the string-table compiler's library, so its writer is compiled into
// this program; the tables are written exactly as the content build writes them.
#include "tools/string_table_compiler/string_table_compiler.h"

#include "engine/core/file_system_memory.h"
#include "engine/core/string_table.h"
#include "engine/core/translated_string.h"
#include "engine/resources/arabic_string_shaper.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Plinth;

namespace
{
// beh teh alef | lam alef | "(abc)" after beh teh | a Latin title | empty in Arabic
const char* const Fixture = "@identity arabic fixture\n"
                            "@language en en English\n"
                            "@language ar ar Arabic\n"
                            "WORD\tword\t\xD8\xA8\xD8\xAA\xD8\xA7\n"
                            "NO\tno\t\xD9\x84\xD8\xA7\n"
                            "MIXED\tmixed\t\xD8\xA8\xD8\xAA (abc)\n"
                            "TITLE\tGrave Runner\tGrave Runner\n"
                            "EMPTY\tempty\t\n";

// Arabic texts are listed as drawn from left to right, so the last letter comes first. The count
// is in characters, not bytes: WORD has 3 characters in 9 bytes, and NO has 1 because lam and alef
// join into a single form.
struct Expected
{
    const char* key;
    const char* english;
    const char* arabic; // display order, presentation forms
    uint32_t arabicCharacters;
};
// Same order as the rows of Fixture. The tests address entries by index, and index 0 must stay
// WORD.
const Expected Texts[] = {
    {"WORD", "word", "\xEF\xBA\x8E\xEF\xBA\x98\xEF\xBA\x91", 3}, // U+FE8E U+FE98 U+FE91
    {"NO", "no", "\xEF\xBB\xBB", 1},                             // U+FEFB
    {"MIXED", "mixed", "(abc) \xEF\xBA\x96\xEF\xBA\x91", 8},     // U+FE96 U+FE91
    {"TITLE", "Grave Runner", "Grave Runner", 12},
    {"EMPTY", "empty", "", 0},
};

// Builds the header and both language files in memory for each test, and puts the shaper hook back
// afterwards.
class ShapedStringTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The hook is static and shared by all tables, so it is saved before being replaced;
        // otherwise later tests would depend on which test ran first.
        m_savedShaper = StringTable::GetRightToLeftShaper();
        // What the shell's start-up hands string tables.
        StringTable::SetRightToLeftShaper(ArabicStringShaper::GetInstance());
        std::string error;
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs on
        // half-written tables.
        ASSERT_TRUE(StringTableCompiler::ParseSource(Fixture, m_source, error)) << error;
        Put("Strings/menu_header.str", StringTableCompiler::WriteHeaderFile(m_source));
        // The number is the position of the language among the @language lines: 0 is English, 1 is
        // Arabic.
        Put("Strings/menu_en.str", StringTableCompiler::WriteLanguageFile(m_source, 0));
        Put("Strings/menu_ar.str", StringTableCompiler::WriteLanguageFile(m_source, 1));
    }
    void TearDown() override { StringTable::SetRightToLeftShaper(m_savedShaper); }

    void Put(const char* name, const std::vector<unsigned char>& bytes)
    {
        void* data = m_files.CreateFile(name, static_cast<int>(bytes.size()));
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!bytes.empty())
            std::memcpy(data, bytes.data(), bytes.size());
    }
    IFileSystemReference Ref() { return IFileSystemReference{&m_files, 0}; }

    static std::string Text(const TranslatedString& string, uint32_t* characters = nullptr)
    {
        const StringTableData::StringEntry* entry = string.GetValue();
        // A marker text lets the comparison fail with a readable message instead of reading
        // through a null entry.
        if (entry == nullptr)
            return "<null>";
        if (characters != nullptr)
            *characters = entry->characters;
        // The stored byte count must agree with the terminator, so neither a short nor an overlong
        // length goes unnoticed.
        EXPECT_EQ(std::strlen(entry->text), entry->bytes);
        return std::string(entry->text, entry->bytes);
    }

    IRightToLeftShaper* m_savedShaper = nullptr;
    StringTableCompiler::Source m_source;
    FileSystem_BasicMemFS m_files;
};

TEST_F(ShapedStringTable, ArabicTextsAreShapedWhenLoadedAndPlainAgainAfterASwitch)
{
    StringTable table;
    // The fixture has only plain "ar", so this also checks that a regional name finds its base
    // language.
    ASSERT_TRUE(table.Load("Strings/menu_header.str", Ref(), "ar-EG", "en"));
    ASSERT_TRUE(table.IsBidi());
    std::vector<TranslatedString> strings;
    for (const Expected& e : Texts)
    {
        // These handles are kept across the language switches below, where they must show the new
        // texts without being fetched again.
        strings.push_back(table.GetString(e.key));
        uint32_t characters = 0;
        EXPECT_EQ(Text(strings.back(), &characters), e.arabic) << e.key;
        EXPECT_EQ(characters, e.arabicCharacters) << e.key;
    }

    ASSERT_TRUE(table.PickNewLanguage("en", "en"));
    EXPECT_FALSE(table.IsBidi());
    for (size_t i = 0; i < strings.size(); ++i)
        EXPECT_EQ(Text(strings[i]), Texts[i].english) << Texts[i].key;

    // Back to Arabic: shaped again from the file, not from the texts shaped before.
    ASSERT_TRUE(table.PickNewLanguage("ar", "en"));
    EXPECT_EQ(Text(strings[0]), Texts[0].arabic);
    // TITLE is counted although its text is unchanged by shaping; only EMPTY is left out.
    EXPECT_EQ(table.GetTranslationData().shaped.size(), 4u); // every non-empty text
}

TEST_F(ShapedStringTable, WithoutTheHookArabicTextsStayAsStored)
{
    // Undoes what SetUp installed, before the table loads; TearDown still restores the saved hook.
    StringTable::SetRightToLeftShaper(nullptr);
    StringTable table;
    ASSERT_TRUE(table.Load("Strings/menu_header.str", Ref(), "ar", "en"));
    // The direction belongs to the language, so it holds without a shaper while the letters keep
    // their stored order and basic forms.
    EXPECT_TRUE(table.IsBidi());
    uint32_t characters = 0;
    EXPECT_EQ(Text(table.GetString("WORD"), &characters), "\xD8\xA8\xD8\xAA\xD8\xA7");
    EXPECT_EQ(characters, 3u);
    EXPECT_TRUE(table.GetTranslationData().shaped.empty());
}
} // namespace
