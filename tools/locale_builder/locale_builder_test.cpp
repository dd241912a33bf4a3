// The locale builder's blobs read back through the engine's readers: every mapping of the shipped sources
// must come out of the blob as the source states it, and broken sources must be refused with their line.
#include "engine/core/test_temp_folder.h"
#include "tools/locale_builder/locale_builder.h"

#include "engine/core/file_system_direct.h"
#include "engine/core/language_tag.h"
#include "engine/core/locale_data.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Plinth::Locale::LikelyLocaleSubtags;
using Plinth::Locale::IETF::RFC5646::SubTagRegistry;
using Plinth::Locale::UN_M49::LookupTable;

using Plinth::Testing::TempFolder;

namespace
{

// A file that cannot be opened comes back here as an empty string, not as a failure. The first
// test's floors on likely-subtag rows and on checked registry records turn such an empty read into
// a failed test.
std::string ReadSource(const char* name)
{
    std::ifstream stream(fs::path(PLINTH_LOCALE_SOURCES) / name, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// The source's non-comment lines split into words, read independently of the builder.
std::vector<std::vector<std::string>> SourceRows(const char* name)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(ReadSource(name));
    std::string line;
    while (std::getline(lines, line))
    {
        // Without a '#', find returns npos and substr keeps the whole line. With one, the rest of
        // the line is dropped, so a row may carry a trailing note.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::vector<std::string> row;
        // Extraction stops at any white space, so a carriage return left by the binary read never
        // sticks to the last word.
        for (std::string word; words >> word;)
            row.push_back(word);
        if (!row.empty())
            rows.push_back(row);
    }
    return rows;
}

std::string Lower(std::string text)
{
    // The cast to unsigned char matters because tolower is undefined for negative values other
    // than EOF, which plain char can hold for bytes above 127.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Runs the real folder build into a temporary folder and opens an engine file system rooted there,
// which is why the tests load "locale\\..." paths. Members are destroyed in reverse order, so the
// file system object goes before the folder it points at.
struct Built
{
    TempFolder folder;
    Plinth::FileSystem_Direct files;
    bool ok = false;
    std::string error;

    Built()
    {
        // The result is stored for the test to assert on, since GoogleTest's ASSERT macros return
        // from the function and cannot be used in a constructor.
        ok = LocaleBuilder::BuildLocaleFolder(PLINTH_LOCALE_SOURCES, (folder.Path() / "locale").string(),
                                              &error);
        files.Initialise(folder.Path().c_str(), true);
    }
};

} // namespace

// Walks the three sources row by row and asks the engine's readers for the same facts. The
// expected values come from this file's own small parsers, so a parsing mistake in the builder
// cannot hide by appearing on both sides.
TEST(LocaleBuilder, ContentSourcesReadBackThroughTheEngine)
{
    Built built;
    ASSERT_TRUE(built.ok) << built.error;
    for (const char* blob : {"likelySubtags.dat", "m49lookup.dat", "language-subtag-registry.dat"})
    {
        EXPECT_TRUE(fs::exists(built.folder.Path() / "locale" / blob)) << blob;
        // A leftover ".tmp" file would mean that the write-then-rename step did not finish for
        // that blob.
        EXPECT_FALSE(fs::exists(built.folder.Path() / "locale" / (std::string(blob) + ".tmp"))) << blob;
    }

    LikelyLocaleSubtags likely;
    ASSERT_TRUE(likely.Load("locale\\likelySubtags.dat", &built.files));
    const auto likelyRows = SourceRows(LocaleBuilder::LikelySubtagsSource);
    // The loop below would pass on an empty list, so a minimum row count is demanded first.
    ASSERT_GT(likelyRows.size(), 40u);
    for (const auto& row : likelyRows)
    {
        ASSERT_EQ(row.size(), 4u);
        // Lookups ignore case, so a key found in another case proves the strcasecmp order too.
        const auto* entry = likely.DoLookup(Lower(row[0]).c_str());
        ASSERT_NE(entry, nullptr) << row[0];
        const char *language, *script, *region;
        likely.Fetch(entry, language, script, region);
        EXPECT_EQ(std::string(language) + " " + script + " " + region, row[1] + " " + row[2] + " " + row[3])
            << row[0];
    }
    // An absent key must give null, even though it begins like other possible keys; a lookup that
    // settled for a near match would fail here.
    EXPECT_EQ(likely.DoLookup("zh_Hans"), nullptr);

    LookupTable regions;
    ASSERT_TRUE(regions.Load("locale\\m49lookup.dat", &built.files));
    const auto regionRows = SourceRows(LocaleBuilder::M49Source);
    for (const auto& row : regionRows)
    {
        ASSERT_EQ(row.size(), 3u);
        // The source pads codes with zeros and stoi reads them as decimal, so "013" becomes 13.
        // The string lookup on the next line must accept the padded form.
        const uint16_t code = static_cast<uint16_t>(std::stoi(row[0]));
        EXPECT_EQ(regions.ToRegionCode(row[0].c_str()), code);
        if (row[1] != "-")
        {
            EXPECT_EQ(regions.ToRegionCode(Lower(row[1]).c_str()), code) << row[1];
        }
        // Region 1 must contain each listed code, including itself when the row is 001, so
        // containment has to be reflexive and has to follow the whole chain of containers.
        EXPECT_TRUE(regions.RegionAContainsB(1, code)) << row[0];
        // A "-" becomes an empty string, which gives the loop no turns. A list such as "020,001"
        // yields 20 and then 1.
        std::istringstream containers(row[2] == "-" ? "" : row[2]);
        for (std::string container; std::getline(containers, container, ',');)
        {
            const uint16_t outer = static_cast<uint16_t>(std::stoi(container));
            EXPECT_TRUE(regions.RegionAContainsB(outer, code)) << container << " > " << row[0];
            // The reverse question must be false, which shows that containment runs one way and
            // that a region and its container were not swapped.
            EXPECT_FALSE(regions.RegionAContainsB(code, outer)) << row[0] << " > " << container;
        }
    }

    SubTagRegistry registry;
    ASSERT_TRUE(registry.Load("locale\\language-subtag-registry.dat", &built.files));
    // Every record with a preferred value must canonicalise (whole-tag records swap) to it.
    std::istringstream records(ReadSource(LocaleBuilder::RegistrySource));
    std::string type, subtag, tag, preferred, line;
    unsigned int checked = 0;
    // Judges the record gathered so far and then clears it. It runs at each "%%" and once more
    // after the loop, because no separator follows the last record.
    auto check = [&]()
    {
        if (!preferred.empty() && !subtag.empty() && type != "extlang")
        {
            // The zeroed ninth byte ends the string: std::string::copy writes no terminator, and
            // at most eight characters are copied. The buffer is changed in place by the call that
            // follows.
            char buffer[9] = {};
            subtag.copy(buffer, 8);
            EXPECT_TRUE(registry.CanonicalizeSubTag(type.c_str(), buffer, sizeof(buffer))) << subtag;
            EXPECT_EQ(std::string(buffer), preferred) << subtag;
            ++checked;
        }
        if (!preferred.empty() && !tag.empty())
        {
            EXPECT_EQ(std::string(registry.SwapRedundant(Lower(tag).c_str())), preferred) << tag;
            ++checked;
        }
        type = subtag = tag = preferred = "";
    };
    while (std::getline(records, line))
    {
        // The comparison is exact and ReadSource keeps carriage returns, so this loop relies on
        // the registry source having plain LF line ends.
        if (line == "%%")
            check();
        else if (line.rfind("Type: ", 0) == 0)
            type = line.substr(6);
        else if (line.rfind("Subtag: ", 0) == 0)
            subtag = line.substr(8);
        else if (line.rfind("Tag: ", 0) == 0)
            tag = line.substr(5);
        else if (line.rfind("Preferred-Value: ", 0) == 0)
            preferred = line.substr(17);
    }
    check();
    // Guards against a run in which no record was recognised and the checks above passed without
    // testing anything.
    EXPECT_GE(checked, 15u);
    for (const char* group :
         {"language", "extlang", "script", "region", "variant", "grandfathered", "redundant"})
        EXPECT_NE(registry.GetTypeGroup(group), nullptr) << group;
}

TEST(LocaleBuilder, RefusesBrokenSources)
{
    using Build = bool (*)(const std::string&, std::vector<uint8_t>&, std::string*);
    struct Case
    {
        Build build;
        const char* source;
        const char* error; // expected part of the message
    };
    const Case cases[] = {
        {LocaleBuilder::BuildLikelySubtags, "en en Latn\n", "likely-subtags.txt:1: expected"},
        {LocaleBuilder::BuildLikelySubtags, "en en Latn US\n# note\nEN en Latn GB\n", ":3: duplicate key"},
        {LocaleBuilder::BuildLikelySubtags, "en en Lat US\n", "script must be 4 letters"},
        {LocaleBuilder::BuildLikelySubtags, "en_ en Latn US\n", "malformed key"},
        {LocaleBuilder::BuildLikelySubtags, "en en Latn USA\n", "region must be"},
        {LocaleBuilder::BuildM49Lookup, "001 - -\n484 MX 013\n", "m49-regions.txt:2: unknown container 13"},
        {LocaleBuilder::BuildM49Lookup, "001 - -\n010 - 020,001\n020 - 010\n", "form a cycle"},
        {LocaleBuilder::BuildM49Lookup, "001 - -\n001 - -\n", ":2: duplicate region"},
        {LocaleBuilder::BuildM49Lookup, "001 - -\n484 MX 001\n485 mx 001\n", ":3: duplicate ISO code MX"},
        {LocaleBuilder::BuildM49Lookup, "013 - 013\n", "contains itself"},
        {LocaleBuilder::BuildM49Lookup, "65535 - -\n", "malformed region code"},
        {LocaleBuilder::BuildM49Lookup, "840 USA -\n", "two letters"},
        {LocaleBuilder::BuildSubtagRegistry, "%%\nSubtag: en\n", "record without a Type"},
        {LocaleBuilder::BuildSubtagRegistry, "%%\nType: language\nDescription: x\n",
         "without a Subtag or Tag"},
        {LocaleBuilder::BuildSubtagRegistry, "%%\n  dangling\n", ":2: continuation line"},
        {LocaleBuilder::BuildSubtagRegistry, "%%\nType: language\nSubtag en\n",
         ":3: expected 'Field-Name: value'"},
        {LocaleBuilder::BuildSubtagRegistry,
         "%%\nType: language\nSubtag: aa\nPreferred-Value: bb\n%%\nType: language\nSubtag: "
         "bb\nPreferred-Value: "
         "cc\n%%\nType: language\nSubtag: cc\nPreferred-Value: aa\n",
         "form a cycle"},
    };
    for (const Case& item : cases)
    {
        // The blob starts with one byte so that a builder which fails without emptying it is
        // caught by the last check of the loop.
        std::vector<uint8_t> blob = {1};
        std::string error;
        EXPECT_FALSE(item.build(item.source, blob, &error)) << item.source;
        EXPECT_NE(error.find(item.error), std::string::npos) << item.source << " -> " << error;
        EXPECT_TRUE(blob.empty());
    }

    // A registry record naming itself as its preferred value is harmless and accepted.
    std::vector<uint8_t> blob;
    EXPECT_TRUE(
        LocaleBuilder::BuildSubtagRegistry("%%\nType: language\nSubtag: aa\nPreferred-Value: AA\n", blob));

    // Nothing is written when any source fails.
    TempFolder sources;
    // The stream is a temporary that closes at the end of the statement, so the copied source is
    // complete on disk before the build reads it.
    for (const char* name : {LocaleBuilder::LikelySubtagsSource, LocaleBuilder::M49Source})
        std::ofstream(sources.Path() / name) << ReadSource(name);
    std::ofstream(sources.Path() / LocaleBuilder::RegistrySource) << "%%\nSubtag: en\n";
    const fs::path output = sources.Path() / "out";
    std::string error;
    EXPECT_FALSE(LocaleBuilder::BuildLocaleFolder(sources.Path().string(), output.string(), &error));
    // This blob's own source is valid, so its absence shows that the build held back good output
    // because another source failed.
    EXPECT_FALSE(fs::exists(output / LocaleBuilder::LikelySubtagsBlob));
}

// Covers a folded description, a field name in another case and a field given twice. Both prefixes
// must survive: "zh-yue" needs the first, "ZHO-Yue" the second.
TEST(LocaleBuilder, RepeatedRegistryFieldsKeepEveryValue)
{
    const char* source = "File-Date: 2024-01-01\n"
                         "%%\n"
                         "Type: extlang\n"
                         "Subtag: yue\n"
                         "Description: Yue Chinese,\n"
                         "  also Cantonese\n"
                         "Prefix: zh\n"
                         "PREFIX: zho\n"
                         "Preferred-Value: yue\n";
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(LocaleBuilder::BuildSubtagRegistry(source, bytes, &error)) << error;
    SubTagRegistry registry;
    unsigned char* block = new unsigned char[bytes.size()];
    std::copy(bytes.begin(), bytes.end(), block);
    ASSERT_TRUE(registry.LoadBlob(block, static_cast<unsigned int>(bytes.size())));
    ASSERT_NE(registry.GetTypeGroup("extlang"), nullptr);

    // The global registry is empty in this program: Parse applies the grammar, the local one canonicalises.
    for (const char* text : {"zh-yue", "ZHO-Yue", "ar-yue"})
    {
        // A fresh tag each round, because Canonicalize rewrites the one it is given.
        Plinth::Locale::IETF::LanguageTag tag;
        ASSERT_TRUE(tag.Parse(text));
        registry.Canonicalize(tag);
        // "ar" is neither of the two prefixes, so that tag keeps its language and its extended
        // part, while the other two collapse to "yue".
        const bool prefixed = std::string(text) != "ar-yue";
        EXPECT_STREQ(tag.GetLanguage(), prefixed ? "yue" : "ar") << text;
        EXPECT_STREQ(tag.GetExtLang(), prefixed ? "" : "yue") << text;
    }
}
