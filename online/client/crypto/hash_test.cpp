#include "online/client/crypto/hash.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace
{

uint32_t HashOf(const std::string& text)
{
    return Aerie::Hash(text.data(), static_cast<uint32_t>(text.size()));
}

// Reference values from an independent implementation of lookup2 with initial value 2053; the lengths
// cover the empty key, every tail length class and more than one 12-byte block.
TEST(Hash, MatchesLookup2WithTheLibraryInitialValue)
{
    EXPECT_EQ(HashOf(""), 0x6185e088u);
    EXPECT_EQ(HashOf("a"), 0x25ab5c50u);
    EXPECT_EQ(HashOf("abc"), 0x41356ec8u);
    EXPECT_EQ(HashOf("hello world!"), 0x21403885u);
    EXPECT_EQ(HashOf("hello world!!"), 0x6a3b1065u);
    EXPECT_EQ(HashOf("The quick brown fox jumps over the lazy dog"), 0x0e3cddc1u);
    EXPECT_EQ(HashOf("1"), 0x1b628f86u);
    EXPECT_EQ(HashOf("0"), 0x2ac28052u);
    // A known collision of two short texts (the JSON value must tell these apart by their bytes).
    EXPECT_EQ(HashOf("k10225"), 0x462af38cu);
    EXPECT_EQ(HashOf("k16609"), 0x462af38cu);
}

TEST(Hash, BytesAboveAsciiAndEmbeddedZerosCount)
{
    const char withZero[] = {'a', 0, 'b'};
    EXPECT_NE(Aerie::Hash(withZero, 3), Aerie::Hash("a", 1));
    EXPECT_NE(HashOf("\xC3\xA9"), HashOf("\xC3\x89"));
}

TEST(Hash, NoCaseVariantsFoldOnlyWhatTheyPromise)
{
    const std::string name = "PackageName1"; // exactly one 12-byte block
    EXPECT_EQ(Aerie::HashNoCase("PACKAGENAME1", 12), Aerie::HashNoCase(name.data(), 12));
    EXPECT_EQ(Aerie::HashNoCase(name.data(), 12), Aerie::Hash("packagename1", 12));
    EXPECT_NE(Aerie::HashNoCase("\xC9", 1), Aerie::HashNoCase("\xE9", 1)); // no folding beyond ASCII

    EXPECT_EQ(Aerie::HashPathNoCase("Data\\Levels\\World1.XML"),
              Aerie::HashPathNoCase("data/levels/world1.xml"));
    EXPECT_EQ(Aerie::HashPathNoCase("data/levels/world1.xml"), HashOf("data/levels/world1.xml"));
    EXPECT_NE(Aerie::HashNoCase("a\\b", 3), Aerie::HashNoCase("a/b", 3)); // only the path hash maps "\"
}

} // namespace
