// The locale readers against small hand-made blobs: layouts the content builder would never write
// (damaged counts, wrong markers, cyclic data) are exactly what these tests need, so the blobs are put
// together byte by byte here. The real data's round trip is tested beside the builder.
#include "engine/core/locale_data.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_memory.h"
#include "engine/core/language_tag.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

using Plinth::Locale::LikelyLocaleSubtags;
using Plinth::Locale::IETF::LanguageTag;
using Plinth::Locale::IETF::RFC5646::SubTagRegistry;
using Plinth::Locale::UN_M49::LookupTable;

namespace
{

using Bytes = std::vector<unsigned char>;

// Appends the low 16 bits of value, so anything above 65535 loses its upper bits. 419 (0x01A3)
// becomes 01 A3 in big-endian order and A3 01 otherwise.
void Put16(Bytes& out, unsigned int value, bool bigEndian)
{
    if (bigEndian)
    {
        out.push_back(static_cast<unsigned char>(value >> 8));
        out.push_back(static_cast<unsigned char>(value));
    }
    else
    {
        out.push_back(static_cast<unsigned char>(value));
        out.push_back(static_cast<unsigned char>(value >> 8));
    }
}

void PutText(Bytes& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

// The readers take over a block made with array new.
unsigned char* Block(const Bytes& bytes)
{
    unsigned char* block = new unsigned char[bytes.size() ? bytes.size() : 1];
    if (!bytes.empty())
        std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

template <typename Reader>
bool Feed(Reader& reader, const Bytes& bytes)
{
    return reader.LoadBlob(Block(bytes), static_cast<unsigned int>(bytes.size()));
}

// likelySubtags.dat from (key, "language script region") pairs already in strcasecmp order.
Bytes LikelyBlob(const std::vector<std::pair<std::string, std::string>>& entries, unsigned char version = 1)
{
    // Offsets count from the start of the pool, which follows the entries in the blob and is
    // therefore built separately. Each entry takes four bytes: key offset, then value offset. With
    // {"en", "en Latn US"} first, the key lies at 0, the value at 3 and the next key at 14.
    Bytes pool;
    Bytes blob = {'L', 'S', 't', version};
    Put16(blob, static_cast<unsigned int>(entries.size()), false);
    for (const auto& [key, value] : entries)
    {
        Put16(blob, static_cast<unsigned int>(pool.size()), false);
        PutText(pool, key);
        Put16(blob, static_cast<unsigned int>(pool.size()), false);
        std::string texts = value;
        // Blanks become terminators, which turns "en Latn US" into three texts lying back to back
        // behind a single offset. A value with fewer words leaves fewer texts, which the {"en",
        // "en"} case relies on.
        for (char& c : texts)
            if (c == ' ')
                c = '\0';
        PutText(pool, texts);
    }
    blob.insert(blob.end(), pool.begin(), pool.end());
    return blob;
}

// containers lists the regions that directly contain code, not the ones inside it: {484, {13}}
// places 484 in 13. Wider containment comes from following these links upwards.
struct Region
{
    unsigned int code;
    std::vector<unsigned int> containers;
};

// m49lookup.dat, big-endian as written or in this machine's order.
Bytes M49Blob(const std::vector<std::pair<std::string, unsigned int>>& iso,
              const std::vector<Region>& regions, bool bigEndian = true, unsigned int version = 1)
{
    Bytes blob = bigEndian ? Bytes{1, 2, 3, 4} : Bytes{4, 3, 2, 1};
    // The version is one 32-bit number written as two halves, so the zero half comes first in
    // big-endian order and last in the other.
    Put16(blob, bigEndian ? 0 : version, bigEndian);
    Put16(blob, bigEndian ? version : 0, bigEndian);
    Put16(blob, static_cast<unsigned int>(iso.size()), bigEndian);
    for (const auto& [code, number] : iso)
    {
        blob.push_back(static_cast<unsigned char>(code[0]));
        blob.push_back(static_cast<unsigned char>(code[1]));
        Put16(blob, number, bigEndian);
    }
    std::vector<unsigned int> list;
    Put16(blob, static_cast<unsigned int>(regions.size()), bigEndian);
    for (const Region& region : regions)
    {
        Put16(blob, region.code, bigEndian);
        // A single container is stored in the record itself behind 0xFFFF. Otherwise the two words
        // are a start and an end in the shared list, end excluded: after {13, {419, 3}} has taken
        // 0 to 2, {21, {19, 3}} gets 2 to 4. A region without containers gets two equal bounds.
        if (region.containers.size() == 1)
        {
            Put16(blob, 0xFFFF, bigEndian);
            Put16(blob, region.containers[0], bigEndian);
            continue;
        }
        Put16(blob, static_cast<unsigned int>(list.size()), bigEndian);
        list.insert(list.end(), region.containers.begin(), region.containers.end());
        Put16(blob, static_cast<unsigned int>(list.size()), bigEndian);
    }
    Put16(blob, static_cast<unsigned int>(list.size()), bigEndian);
    for (unsigned int code : list)
        Put16(blob, code, bigEndian);
    return blob;
}

struct RegistryRecord
{
    std::string type;
    std::vector<std::pair<std::string, std::vector<std::string>>> fields;
};

// language-subtag-registry.dat; records of one type must be adjacent.
Bytes RegistryBlob(const std::vector<RegistryRecord>& records)
{
    // The tables refer to one another by index or pool offset and each is preceded by its count,
    // so they are built side by side and joined at the end in the order groups, records, fields,
    // values, pool.
    Bytes pool, groups, items, fields, values;
    unsigned int groupCount = 0, fieldCount = 0, valueCount = 0;
    auto text = [&pool](const std::string& value)
    {
        const unsigned int offset = static_cast<unsigned int>(pool.size());
        PutText(pool, value);
        return offset;
    };
    for (size_t i = 0; i < records.size(); ++i)
    {
        // A group covers one run of equal types, stored as its first record and one past its last.
        // It is opened only at the start of a run; a type that came back later would get a second
        // group of the same name, hence the rule about adjacent records.
        if (i == 0 || records[i].type != records[i - 1].type)
        {
            size_t end = i;
            while (end < records.size() && records[end].type == records[i].type)
                ++end;
            Put16(groups, text(records[i].type), false);
            Put16(groups, static_cast<unsigned int>(i), false);
            Put16(groups, static_cast<unsigned int>(end), false);
            ++groupCount;
        }
        // fieldCount is written before and after the record's fields are added, which gives the
        // record its half-open range in the field table: two records of three fields get 0 to 3
        // and 3 to 6.
        Put16(items, fieldCount, false);
        for (const auto& [name, list] : records[i].fields)
        {
            Put16(fields, text(name), false);
            // Same scheme as in M49Blob: 0xFFFF announces one inline value, here a pool offset,
            // and any other list becomes a range in the value table. Two Subtag records with two
            // descriptions each get 0 to 2 and 2 to 4.
            if (list.size() == 1)
            {
                Put16(fields, 0xFFFF, false);
                Put16(fields, text(list[0]), false);
            }
            else
            {
                Put16(fields, valueCount, false);
                for (const std::string& value : list)
                    Put16(values, text(value), false);
                valueCount += static_cast<unsigned int>(list.size());
                Put16(fields, valueCount, false);
            }
            ++fieldCount;
        }
        Put16(items, fieldCount, false);
    }
    Bytes blob = {4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    Put16(blob, groupCount, false);
    blob.insert(blob.end(), groups.begin(), groups.end());
    Put16(blob, static_cast<unsigned int>(records.size()), false);
    blob.insert(blob.end(), items.begin(), items.end());
    Put16(blob, fieldCount, false);
    blob.insert(blob.end(), fields.begin(), fields.end());
    Put16(blob, valueCount, false);
    blob.insert(blob.end(), values.begin(), values.end());
    Put16(blob, static_cast<unsigned int>(pool.size()), false);
    blob.insert(blob.end(), pool.begin(), pool.end());
    return blob;
}

RegistryRecord Subtag(const std::string& type, const std::string& subtag, const std::string& preferred = "")
{
    RegistryRecord record{type, {{"Subtag", {subtag}}, {"Description", {"test", "record"}}}};
    if (!preferred.empty())
        record.fields.push_back({"Preferred-Value", {preferred}});
    return record;
}

// New entries must be put in strcasecmp order by hand, since LikelyBlob does not sort: zh_Hant
// stands before zh_TW because h comes before t.
const std::vector<std::pair<std::string, std::string>> LikelyEntries = {
    {"en", "en Latn US"},      {"und_Cyrl", "ru Cyrl RU"}, {"zh", "zh Hans CN"},
    {"zh_Hant", "zh Hant TW"}, {"zh_TW", "zh Hant TW"},
};

struct Guess
{
    const char* language;
    const char* script;
    const char* region;
    const char* expected; // "language script region", "-" for an empty text
};

std::string Show(const char* language, const char* script, const char* region)
{
    auto one = [](const char* text) { return std::string(text && *text ? text : "-"); };
    return one(language) + " " + one(script) + " " + one(region);
}

} // namespace

TEST(LikelySubtags, GuessesFillOnlyAbsentSubtags)
{
    LikelyLocaleSubtags likely;
    ASSERT_TRUE(Feed(likely, LikelyBlob(LikelyEntries)));

    const Guess cases[] = {
        {"en", "", "", "en Latn US"},
        {"EN", nullptr, "GB", "EN Latn GB"}, // no en_GB: the language alone fills the script
        {"zh", "", "TW", "zh Hant TW"},      // language_region beats the language alone
        {"zh", "Hant", "", "zh Hant TW"},    // language_script
        {"zh", "Zzzz", "ZZ", "zh Hans CN"},  // the unknown script and region count as absent
        {"", "Cyrl", "", "ru Cyrl RU"},      // und_script without a language
        {"xx", "Cyrl", "", "xx Cyrl RU"},    // and for a language the data lacks
        {"zh", "Hant", "HK", "zh Hant HK"},  // both present: nothing to do
        {"xx", "", "", "xx - -"},            // nothing found
    };
    for (const Guess& guess : cases)
    {
        const char* language = guess.language;
        const char* script = guess.script;
        const char* region = guess.region;
        likely.GuessLikelyValues(language, script, region);
        EXPECT_EQ(Show(language, script, region), guess.expected) << guess.language << "/" << guess.script;
    }

    // A value whose texts run past the pool reads as empty texts, never past the block.
    Bytes blob = LikelyBlob({{"en", "en"}});
    // Loading again replaces the first table; otherwise "en" would still yield Latn and US. The
    // entry is found, so the call returns true although two of its three texts are empty.
    ASSERT_TRUE(Feed(likely, blob));
    const char* language = "en";
    const char* script = "";
    const char* region = "";
    EXPECT_TRUE(likely.GuessLikelyValues(language, script, region));
    EXPECT_EQ(Show(language, script, region), "en - -");
}

TEST(LikelySubtags, RefusedBlobsKeepWhatWasLoaded)
{
    LikelyLocaleSubtags likely;
    ASSERT_TRUE(Feed(likely, LikelyBlob(LikelyEntries)));

    Bytes unterminated = LikelyBlob(LikelyEntries);
    unterminated.back() = 'x';
    // Byte 4, changed below, is the low byte of the little-endian count. 255 entries of four bytes
    // need 1020 bytes, while the whole blob has 110.
    Bytes overCounted = LikelyBlob(LikelyEntries);
    overCounted[4] = 0xFF; // 255 entries announced in a blob that holds 5
    const Bytes refused[] = {
        LikelyBlob(LikelyEntries, 2),
        Bytes{'L', 'S', 't'},
        Bytes{'L', 'S', 't', 1, 9},
        overCounted,
        unterminated,
        Bytes{'X', 'S', 't', 1, 0, 0},
    };
    for (const Bytes& blob : refused)
        EXPECT_FALSE(Feed(likely, blob)) << blob.size();
    EXPECT_FALSE(likely.LoadBlob(nullptr, 10));

    // The first table must have survived every refusal above: a reader that dropped its old blob
    // before checking the new one would fail here. The lookup also ignores case.
    ASSERT_NE(likely.DoLookup("ZH_hant"), nullptr);
    EXPECT_EQ(likely.DoLookup("zh_Hans"), nullptr);
}

TEST(M49, RegionCodesAndContainment)
{
    const std::vector<std::pair<std::string, unsigned int>> iso = {
        {"CA", 124}, {"FR", 250}, {"MX", 484}, {"US", 840}};
    // Walking up from 484 gives 13, then 419 and 3, then 19, then 1; from 840 it gives 21, then 19
    // and 3, then 1. The two-element lists make the walk branch, and the containment checks below
    // rest on these paths.
    const std::vector<Region> regions = {
        {1, {}},    {3, {19}},    {13, {419, 3}}, {19, {1}},   {21, {19, 3}}, {124, {21}},
        {150, {1}}, {250, {150}}, {419, {19}},    {484, {13}}, {840, {21}},
    };
    for (bool bigEndian : {true, false})
    {
        LookupTable table;
        ASSERT_TRUE(Feed(table, M49Blob(iso, regions, bigEndian))) << bigEndian;

        EXPECT_EQ(table.ToRegionCode("us"), 840);
        EXPECT_EQ(table.ToRegionCode("US"), 840);
        EXPECT_EQ(table.ToRegionCode("840"), 840);
        EXPECT_EQ(table.ToRegionCode("0419"), 419);
        // The cast gives null the type const char*; a bare nullptr would keep the compiler from
        // deducing one element type for the list. 99999 does not fit into 16 bits, where a plain
        // cast would wrap it to 34463.
        for (const char* none :
             {"U1", "USA", "DE", "", "99999", "65535", "4a", static_cast<const char*>(nullptr)})
            EXPECT_EQ(table.ToRegionCode(none), LookupTable::NoRegion) << (none ? none : "null");

        EXPECT_TRUE(table.RegionAContainsB(419, 484)); // through Central America's container list
        EXPECT_TRUE(table.RegionAContainsB(3, 484));   // and its second container
        EXPECT_TRUE(table.RegionAContainsB(1, 124));
        EXPECT_TRUE(table.RegionAContainsB(250, 250));
        EXPECT_FALSE(table.RegionAContainsB(484, 419));
        EXPECT_FALSE(table.RegionAContainsB(419, 840));
        EXPECT_FALSE(table.RegionAContainsB(150, 999)); // no record

        EXPECT_TRUE(table.RegionCodesMatch("419", "mx"));
        EXPECT_TRUE(table.RegionCodesMatch("MX", "419"));
        // Neither region contains the other: 250 leads up to 150 and 1, 124 to 21, 19, 3 and 1. A
        // shared container such as 1 is not enough for a match.
        EXPECT_FALSE(table.RegionCodesMatch("FR", "CA"));
        EXPECT_FALSE(table.RegionCodesMatch("DE", "US")); // one side without a code
        EXPECT_TRUE(table.RegionCodesMatch("qq", "QQ"));  // neither has one: the texts decide
        EXPECT_FALSE(table.RegionCodesMatch(nullptr, "US"));
    }

    // Without a table no text has a code, so only identical texts match.
    LookupTable empty;
    EXPECT_EQ(empty.ToRegionCode("840"), LookupTable::NoRegion);
    EXPECT_TRUE(empty.RegionCodesMatch("mx", "MX"));
    EXPECT_FALSE(empty.RegionCodesMatch("419", "MX"));
}

TEST(M49, CyclicContainersEndTheWalk)
{
    // 10 and 20 contain each other, 30 lists itself and 10, 40 has a list slice beyond the list.
    const std::vector<Region> regions = {{10, {20}}, {20, {10}}, {30, {30, 10}}, {40, {10, 20}}};
    Bytes blob = M49Blob({}, regions);
    // Point 40's slice end past the container list (records start at 12; 40 is the fourth record).
    const size_t end = 12 + 3 * 6 + 4;
    // The fourth record starts at 12 + 3 * 6 = 30 and its end word at 34. Big-endian 00 50 makes
    // that end 80, while the list has only four codes. The load below still succeeds, so the walk
    // itself has to cope with such a slice.
    blob[end] = 0x00;
    blob[end + 1] = 0x50;
    LookupTable table;
    ASSERT_TRUE(Feed(table, blob));
    EXPECT_TRUE(table.RegionAContainsB(20, 10));
    EXPECT_TRUE(table.RegionAContainsB(10, 30));
    // 99 occurs nowhere, so no match can end the walk: from 10 it leads to 20 and back, and from
    // 30 it also meets 30 itself. A walk that stopped only at a match or at a region without
    // containers would not return.
    EXPECT_FALSE(table.RegionAContainsB(99, 10));
    EXPECT_FALSE(table.RegionAContainsB(99, 30));
    // The undamaged list of 40 does hold 10, but a slice that leaves the list is treated as having
    // no containers, not cut to fit.
    EXPECT_FALSE(table.RegionAContainsB(10, 40));
}

TEST(M49, RefusesBlobsItCannotTrust)
{
    const std::vector<std::pair<std::string, unsigned int>> iso = {{"MX", 484}};
    const std::vector<Region> regions = {{13, {419}}, {419, {1, 19}}, {484, {13}}};
    // The two containers of 419 matter: they fill the container list, the blob's last table, so
    // that every shorter prefix of these 40 bytes cuts into something declared.
    const Bytes good = M49Blob(iso, regions);

    std::vector<Bytes> refused = {M49Blob(iso, regions, true, 2), Bytes{1, 2, 3, 4, 0, 0, 0}};
    Bytes marker = good;
    marker[0] = 2;
    refused.push_back(marker);
    // Every cut that leaves a declared table short must be refused, wherever it falls.
    for (size_t size = 0; size < good.size(); ++size)
        refused.push_back(Bytes(good.begin(), good.begin() + static_cast<long>(size)));

    LookupTable table;
    ASSERT_TRUE(Feed(table, good));
    for (const Bytes& blob : refused)
        EXPECT_FALSE(Feed(table, blob)) << blob.size();
    // This answer needs the ISO table, the records and the chain from 484 over 13 to 419, so it
    // shows the good table intact after 43 refused loads.
    EXPECT_TRUE(table.RegionCodesMatch("419", "MX"));
}

TEST(SubtagRegistry, LookupsAndCanonicalisation)
{
    SubTagRegistry registry;
    ASSERT_TRUE(Feed(registry,
                     RegistryBlob({
                         Subtag("language", "iw", "he"),
                         Subtag("language", "zh"),
                         {"extlang", {{"Subtag", {"yue"}}, {"Prefix", {"zh"}}, {"Preferred-Value", {"yue"}}}},
                         Subtag("region", "BU", "MM"),
                         Subtag("region", "DD", "DE"),
                         Subtag("variant", "heploc", "alalc97"),
                         {"redundant", {{"Tag", {"zh-cmn-Hans"}}, {"Preferred-Value", {"cmn-Hans"}}}},
                         {"redundant", {{"Tag", {"zh-Hans"}}}},
                     })));

    EXPECT_STREQ(registry.SwapRedundant("ZH-cmn-hans"), "cmn-Hans");
    const char* text = "zh-Hans"; // no preferred value: the text itself comes back
    // EXPECT_EQ compares the pointers, not the characters: the caller gets its own argument back
    // rather than a copy.
    EXPECT_EQ(registry.SwapRedundant(text), text);
    ASSERT_NE(registry.GetTypeGroup("REGION"), nullptr);
    EXPECT_EQ(registry.GetTypeGroup("script"), nullptr);

    char region[4] = "bu";
    EXPECT_TRUE(registry.CanonicalizeSubTag("region", region, sizeof(region)));
    EXPECT_STREQ(region, "MM");
    char tooSmall[2] = "x";
    EXPECT_FALSE(registry.CanonicalizeSubTag("region", tooSmall, sizeof(tooSmall)));

    // The global registry is empty in this program, so Parse only applies the grammar; the local one
    // then canonicalises.
    LanguageTag tag;
    ASSERT_TRUE(tag.Parse("iw-DD-heploc"));
    registry.Canonicalize(tag);
    EXPECT_STREQ(tag.GetLanguage(), "he");
    EXPECT_STREQ(tag.GetRegion(), "DE");
    EXPECT_STREQ(tag.GetVariants()[0].text, "alalc97");

    // yue names zh as its prefix, so its preferred value moves up to the language and the extlang
    // is cleared.
    ASSERT_TRUE(tag.Parse("zh-yue-HK"));
    registry.Canonicalize(tag);
    EXPECT_STREQ(tag.GetLanguage(), "yue");
    EXPECT_STREQ(tag.GetExtLang(), "");
    ASSERT_TRUE(tag.Parse("ar-yue")); // the extlang's prefix does not allow ar
    registry.Canonicalize(tag);
    EXPECT_STREQ(tag.GetLanguage(), "ar");
    EXPECT_STREQ(tag.GetExtLang(), "yue");
}

// aa and bb, like QQ and QR, prefer each other, and cc prefers itself in other letter case.
// Canonicalize must stop on its own in all three; which of aa and bb it stops on is left open, so
// the check accepts both.
TEST(SubtagRegistry, CyclicPreferredValuesSettle)
{
    SubTagRegistry registry;
    ASSERT_TRUE(Feed(registry, RegistryBlob({
                                   Subtag("language", "aa", "bb"),
                                   Subtag("language", "bb", "aa"),
                                   Subtag("language", "cc", "CC"),
                                   Subtag("region", "QQ", "QR"),
                                   Subtag("region", "QR", "QQ"),
                               })));
    LanguageTag tag;
    ASSERT_TRUE(tag.Parse("aa-QQ"));
    registry.Canonicalize(tag);
    EXPECT_TRUE(std::string(tag.GetLanguage()) == "aa" || std::string(tag.GetLanguage()) == "bb");

    ASSERT_TRUE(tag.Parse("cc"));
    registry.Canonicalize(tag);
    EXPECT_STREQ(tag.GetLanguage(), "cc");
}

TEST(SubtagRegistry, RefusesBlobsItCannotTrust)
{
    const Bytes good = RegistryBlob({Subtag("language", "iw", "he"), Subtag("region", "BU", "MM")});
    std::vector<Bytes> refused;
    for (size_t size = 0; size < good.size(); ++size)
        refused.push_back(Bytes(good.begin(), good.begin() + static_cast<long>(size)));
    Bytes swapped = good;
    std::swap(swapped[0], swapped[3]);
    std::swap(swapped[1], swapped[2]); // the marker read as 0x04030201
    refused.push_back(swapped);
    Bytes groupPastRecords = good;
    // Groups start at 14, after the twelve marker bytes and the two-byte count, and the end word
    // lies four bytes into a group. Nine is past the two records there are.
    groupPastRecords[14 + 4] = 9; // first group's end record
    refused.push_back(groupPastRecords);
    // The first record's fields reach past the field table.
    Bytes recordPastFields = good;
    // Past the two six-byte groups and the record count, the first record starts at 28 and its end
    // word at 30. 40 exceeds the six fields in the blob.
    recordPastFields[14 + 2 * 6 + 2 + 2] = 40;
    refused.push_back(recordPastFields);

    SubTagRegistry registry;
    ASSERT_TRUE(Feed(registry, good));
    for (const Bytes& blob : refused)
        EXPECT_FALSE(Feed(registry, blob)) << blob.size();
    EXPECT_STREQ(registry.SwapRedundant("iw"), "iw");
    char language[9] = "IW";
    EXPECT_TRUE(registry.CanonicalizeSubTag("language", language, sizeof(language)));
    EXPECT_STREQ(language, "he");
}

TEST(LocaleData, LoadsLazilyFromTheLocaleFolderOfAnyMount)
{
    EXPECT_STREQ(Plinth::Locale::GetDataPath("m49lookup.dat")._GetPtr(), "locale\\m49lookup.dat");

    // Until a mount holds the file, each need tries again.
    LookupTable& table = LookupTable::GetInstance();
    // GetInstance gives the table shared by the whole program, so this check needs that nothing
    // has loaded it before.
    EXPECT_FALSE(table.EnsureLoaded());

    auto* memory = new Plinth::FileSystem_BasicMemFS();
    const Bytes blob = M49Blob({{"MX", 484}}, {{13, {419}}, {484, {13}}, {419, {}}});
    // The file is created with a forward slash while GetDataPath returns a backslash, so the
    // lookup has to treat both alike. CreateFile hands out the file's memory, which must be filled
    // before EnsureLoaded reads it.
    void* file = memory->CreateFile("locale/m49lookup.dat", static_cast<int>(blob.size()));
    ASSERT_NE(file, nullptr);
    std::memcpy(file, blob.data(), blob.size());
    FileManager::GetInstance()->AddSystem(memory, 77, 0);

    EXPECT_TRUE(table.EnsureLoaded());
    EXPECT_TRUE(table.RegionAContainsB(419, 484));
    FileManager::GetInstance()->RemoveSystem(memory);
}
