/*
 * Pins down the visible behaviour of the string class, its builder, the small buffer template and
 * the one-word boolean. The string tests centre on two pieces of state that must follow every
 * edit: where the text is stored and the hash kept with it. Small helpers read the text by pointer
 * and length and hash literals separately, so results are compared with values that do not come
 * from the cached state. Many tests run a table of cases, and the failure message then names the
 * case.
 */
#include "engine/core/ascii_string.h"

#include "engine/core/ascii_string_builder.h"
#include "engine/core/boolean.h"
#include "engine/core/micro_buffer.h"
#include "engine/core/string_hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using Plinth::AsciiString;

namespace
{

// Tells in-place storage from heap storage by address alone: the text is in place when its pointer
// falls within the bytes of the object itself. This gives a check that does not depend on
// IsInPlace().
bool TextInsideObject(const AsciiString& s)
{
    const char* p = s._GetPtr();
    const char* begin = reinterpret_cast<const char*>(&s);
    return p >= begin && p < begin + sizeof(AsciiString);
}

// Builds the copy from the stored length, not up to the terminator, so zero bytes inside the text
// take part in comparisons.
std::string Text(const AsciiString& s)
{
    return std::string(s._GetPtr(), s.GetLength());
}

// Hashes the literal directly through StringHash, with no string object and so no cached value
// involved. It is the reference for Hash() in the tests below.
unsigned int LiteralHash(const char* text)
{
    return StringHash(text, static_cast<int>(std::char_traits<char>::length(text)));
}

TEST(AsciiStringStorage, MovesBetweenPlaceAndHeapAtTwentyFourBytes)
{
    // 23 characters and the terminator fill 24 bytes, the longest text that stays in place.
    AsciiString s(std::string(23, 'x').c_str());
    EXPECT_TRUE(TextInsideObject(s));
    EXPECT_TRUE(s.IsInPlace());
    EXPECT_EQ(s.GetHeapCapacity(), 0u);

    s.Append('y');
    EXPECT_FALSE(TextInsideObject(s));
    // The block is exact: 24 characters plus the terminator make 25, with no spare room.
    EXPECT_EQ(s.GetHeapCapacity(), 25u);
    EXPECT_EQ(Text(s), std::string(23, 'x') + "y");
    EXPECT_EQ(s._GetPtr()[24], '\0');

    // Shrinking below the limit brings the text back into the object, and the terminator has to be
    // written at the new end.
    s.Resize(23);
    EXPECT_TRUE(TextInsideObject(s));
    EXPECT_EQ(Text(s), std::string(23, 'x'));
    EXPECT_EQ(s._GetPtr()[23], '\0');

    AsciiString empty;
    EXPECT_TRUE(TextInsideObject(empty));
    EXPECT_STREQ(empty._GetPtr(), "");
}

// The heap block is kept only while newCount < capacity <= newCount + slack (slack = new length), and
// is otherwise replaced by one of exactly the new count.
TEST(AsciiStringStorage, HeapBlockFollowsTheResizeRule)
{
    AsciiString s(std::string(60, 'a').c_str());
    ASSERT_EQ(s.GetHeapCapacity(), 61u);
    struct Step
    {
        unsigned int length;
        unsigned int capacity;
        bool sameBlock;
    };
    // Each step starts from the block left by the one before it, so the order of the rows matters.
    const Step steps[] = {
        {45, 61, true},                   // shrinking a little keeps the block
        {31, 61, true},                   // 32 < 61 <= 32 + 31
        {29, 30, false},                  // 61 > 30 + 29: shrinking below about half reallocates exactly
        {30, 31, false},                  // growing past the capacity reallocates exactly, no growth factor
        {29, 31, true},  {30, 31, false}, // reaching the capacity again is not "below" it
        {23, 0, false},                   // back in place
    };
    // Counts the leading characters that must still be 'a'. It only falls, because a Resize that
    // grows again does not bring back what was cut: after length 29 it stays 29 although the next
    // step asks for 30.
    unsigned int intact = 60;
    for (const Step& step : steps)
    {
        const char* before = s._GetPtr();
        s.Resize(step.length);
        intact = std::min(intact, step.length);
        EXPECT_EQ(s.GetHeapCapacity(), step.capacity) << "length " << step.length;
        EXPECT_EQ(s._GetPtr() == before, step.sameBlock) << "length " << step.length;
        EXPECT_EQ(Text(s).substr(0, intact), std::string(intact, 'a')) << "length " << step.length;
        EXPECT_EQ(s._GetPtr()[step.length], '\0');
    }
    EXPECT_TRUE(TextInsideObject(s));
}

TEST(MicroBuffer, CopiesAndMovesKeepElements)
{
    Plinth::MicroBuffer<unsigned char, 64u> small;
    small.Resize(64, 0);
    for (unsigned int i = 0; i < 64; ++i)
    {
        small[i] = static_cast<unsigned char>(i);
    }
    Plinth::MicroBuffer<unsigned char, 64u> big(small);
    // The copy owns its elements, so growing it past 64 moves only the copy to the heap. The
    // original has to stay in place, and the first 64 values must be carried over.
    big.Resize(100, 0);
    EXPECT_TRUE(small.IsInPlace());
    EXPECT_EQ(big.GetHeapCapacity(), 100u);
    for (unsigned int i = 0; i < 64; ++i)
    {
        ASSERT_EQ(big[i], i);
    }
    const unsigned char* block = big.GetPtr();
    Plinth::MicroBuffer<unsigned char, 64u> moved(
        static_cast<Plinth::MicroBuffer<unsigned char, 64u>&&>(big));
    // Moving a heap buffer hands over the block itself, so the address is unchanged and the source
    // is left with no elements.
    EXPECT_EQ(moved.GetPtr(), block);
    EXPECT_EQ(big.GetCount(), 0u);
    Plinth::MicroBuffer<unsigned char, 64u> assigned;
    assigned = moved;
    // Copy assignment must make a second block; sharing one would tie the two buffers together.
    EXPECT_NE(assigned.GetPtr(), moved.GetPtr());
    EXPECT_EQ(assigned[63], 63);
}

TEST(AsciiString, SetCopiesBytesAndNullMeansEmpty)
{
    AsciiString s("hello");
    s.Set(nullptr);
    EXPECT_TRUE(s.IsEmpty());
    // With an explicit length, zero bytes are ordinary content: three bytes are stored, not one.
    s.Set("a\0b", 3);
    EXPECT_EQ(s.GetLength(), 3u);
    EXPECT_EQ(Text(s), std::string("a\0b", 3));
    // The hash covers the text up to its first zero byte; IndexOf stops there, LastIndexOf does not.
    EXPECT_EQ(s.Hash(), LiteralHash("a"));
    EXPECT_EQ(s.IndexOf('b'), -1);
    EXPECT_EQ(s.LastIndexOf('b'), 2);
    // A null pointer means empty whatever length comes with it.
    s.Set(nullptr, 5);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(AsciiString(nullptr).GetLength(), 0u);
}

// Every change to the text must drop the cached hash, or equality and map lookups silently go wrong.
TEST(AsciiString, CachedHashFollowsTheText)
{
    struct Case
    {
        const char* name;
        void (*change)(AsciiString&);
        const char* expected;
    };
    // Each row edits a string that holds "Name", through a different member, and gives the text
    // expected afterwards. A new member that changes the text needs a row here.
    const Case cases[] = {
        {"Set", [](AsciiString& s) { s.Set("other"); }, "other"},
        {"SetSized", [](AsciiString& s) { s.Set("abcdef", 2); }, "ab"},
        {"AppendChar", [](AsciiString& s) { s.Append('!'); }, "Name!"},
        {"AppendText", [](AsciiString& s) { s.Append("Tail"); }, "NameTail"},
        {"AppendSized", [](AsciiString& s) { s.Append("xyz", 2); }, "Namexy"},
        {"AppendString", [](AsciiString& s) { s.Append(AsciiString("2")); }, "Name2"},
        {"AppendInt", [](AsciiString& s) { s.Append(-12); }, "Name-12"},
        {"AppendUnsigned", [](AsciiString& s) { s.Append(4294967295u); }, "Name4294967295"},
        {"AppendFloat", [](AsciiString& s) { s.Append(1.5f); }, "Name1.500000"},
        {"AppendBool", [](AsciiString& s) { s.Append(false); }, "Namefalse"},
        {"Resize", [](AsciiString& s) { s.Resize(2); }, "Na"},
        {"Writable", [](AsciiString& s) { s._GetWritablePtr()[0] = 'G'; }, "Game"},
        {"Assign", [](AsciiString& s) { s = AsciiString("long enough to live on the heap"); },
         "long enough to live on the heap"},
    };
    for (const Case& c : cases)
    {
        AsciiString s("Name");
        // Asking for the hash before the edit makes sure there is a cached value to go stale.
        // Without this call, an edit that failed to drop it could pass unnoticed.
        ASSERT_EQ(s.Hash(), LiteralHash("Name"));
        c.change(s);
        EXPECT_EQ(Text(s), c.expected) << c.name;
        EXPECT_EQ(s.Hash(), LiteralHash(c.expected)) << c.name;
        // Equals also compares hashes, so a stale one would make it return false even though the
        // characters match.
        EXPECT_TRUE(s.Equals(c.expected, std::char_traits<char>::length(c.expected), LiteralHash(c.expected)))
            << c.name;
    }
}

TEST(AsciiString, AppendIgnoresEmptyInput)
{
    AsciiString s("ab");
    s.Append(nullptr);
    s.Append("");
    s.Append("xyz", 0);
    // A sized text that starts with a zero byte counts as empty, despite its length of 3.
    s.Append("\0yz", 3);
    s.Append(AsciiString());
    EXPECT_EQ(Text(s), "ab");
    s.Append(true);
    EXPECT_EQ(Text(s), "abtrue");
    // A single zero character, by contrast, is appended and counted: six characters of "abtrue"
    // plus one make 7.
    s.Append('\0');
    EXPECT_EQ(s.GetLength(), 7u);
}

// Text taken from the string itself must survive the resize that moves or frees its storage.
TEST(AsciiString, SelfReferencingSetAndAppend)
{
    AsciiString s("0123456789abcdef");
    // The 16 characters start in place and the 32 of the result do not fit there, so the storage
    // moves while it is also the source.
    s.Append(s);
    EXPECT_EQ(Text(s), "0123456789abcdef0123456789abcdef");
    // The source is the final "ef" of the heap text, and the result of 34 characters needs a
    // larger block than the one being read.
    s.Append(s._GetPtr() + 30, 2);
    EXPECT_EQ(Text(s), "0123456789abcdef0123456789abcdefef");
    // Starting at index 20 of 34 characters leaves 14, which fit in place, so the heap block is
    // given up while its tail is still the source.
    s.Set(s._GetPtr() + 20);
    EXPECT_EQ(Text(s), "456789abcdefef");
    EXPECT_TRUE(s.IsInPlace());
    const AsciiString& self = s;
    s = self;
    EXPECT_EQ(Text(s), "456789abcdefef");
}

TEST(AsciiString, CopyAndMove)
{
    AsciiString heap("a text that is longer than twenty-three");
    AsciiString copy(heap);
    EXPECT_NE(copy._GetPtr(), heap._GetPtr());
    EXPECT_TRUE(copy.Equals(heap));
    const char* block = heap._GetPtr();
    AsciiString moved(static_cast<AsciiString&&>(heap));
    // A long text changes owner without being copied, so the pointer stays the same.
    EXPECT_EQ(moved._GetPtr(), block);
    EXPECT_TRUE(heap.IsEmpty());
    // The moved-from string has to remain a valid empty string with a readable terminator, and the
    // append below shows that it can be used again.
    EXPECT_STREQ(heap._GetPtr(), "");
    heap.Append("reused");
    EXPECT_EQ(Text(heap), "reused");
    EXPECT_TRUE(AsciiString::EmptyString.IsEmpty());
    // Empty text hashes to 0, which is why a caller may pass 0 as the hash of "".
    EXPECT_EQ(AsciiString::EmptyString.Hash(), 0u);
}

TEST(AsciiString, EqualityUsesLengthHashAndBytes)
{
    const AsciiString s("Sprite");
    EXPECT_TRUE(s.Equals("Sprite", 6, LiteralHash("Sprite")));
    EXPECT_FALSE(s.Equals("sprite", 6, LiteralHash("sprite")));
    // The hash treats "ab" and "AB" alike, as the ordering test asserts, so differently cased
    // spellings can pass the hash comparison. Only the comparison of characters separates Equals
    // from EqualsI.
    EXPECT_TRUE(s.EqualsI("sPRITE", 6, LiteralHash("sPRITE")));
    EXPECT_FALSE(s.Equals("Sprite", 5, LiteralHash("Sprite")));
    // A wrong hash alone makes the result false, although length and characters match. Callers
    // must pass the hash that belongs to the text.
    EXPECT_FALSE(s.Equals("Sprite", 6, 12345u));
    EXPECT_TRUE(AsciiString().Equals("", 0, 0));
    AsciiString::CaseInsensitiveEquals equalsI;
    EXPECT_TRUE(equalsI(AsciiString("Menu"), AsciiString("MENU")));
    EXPECT_FALSE(equalsI(AsciiString("Menu"), AsciiString("Menus")));
}

TEST(AsciiString, OrderingIsLengthThenHashThenBytes)
{
    // The shorter text comes first, even though 'b' is greater than 'a'.
    EXPECT_LT(AsciiString("b").Compare(AsciiString("aa")), 0);
    EXPECT_GT(AsciiString("aa").Compare(AsciiString("b")), 0);
    // With length and hash equal, the next comparison can only be decided by the bytes, where 'A'
    // (65) comes before 'a' (97).
    ASSERT_EQ(AsciiString("ab").Hash(), AsciiString("AB").Hash());
    EXPECT_LT(AsciiString("AB").Compare(AsciiString("ab")), 0);
    EXPECT_EQ(AsciiString("ab").Compare(AsciiString("ab")), 0);
    EXPECT_EQ(AsciiString("ab").CompareI(AsciiString("AB")), 0);
    EXPECT_EQ(AsciiString("").Compare(AsciiString("")), 0);

    const AsciiString x("xy"), z("zw");
    // These two have the same length, so their hashes decide. The expected sign is computed from
    // the hashes instead of being written down as alphabetical order.
    const int byHash = x.Hash() < z.Hash() ? -1 : 1;
    EXPECT_EQ(x.Compare(z), byHash);
    EXPECT_EQ(x.CompareI(z), byHash);

    // Maps keyed by strings iterate by length, then hash.
    std::map<AsciiString, int> map;
    const char* names[] = {"gamma", "be", "alpha", "a", "delta", "xy", "zw"};
    for (const char* n : names)
    {
        map[AsciiString(n)] = 1;
    }
    std::vector<AsciiString> keys;
    for (const auto& entry : map)
    {
        keys.push_back(entry.first);
    }
    for (size_t i = 1; i < keys.size(); ++i)
    {
        const AsciiString& a = keys[i - 1];
        const AsciiString& b = keys[i];
        // The hash comparison is strict, so the names of equal length used here must have
        // different hashes.
        EXPECT_TRUE(a.GetLength() < b.GetLength() || (a.GetLength() == b.GetLength() && a.Hash() < b.Hash()));
    }

    std::vector<AsciiString> words = {AsciiString("GL_b"), AsciiString("gl_B"), AsciiString("GL_A")};
    std::sort(words.begin(), words.end(), AsciiString::CaseInsensitiveCompare());
    // The two spellings of "gl_b" compare equal and end up side by side. The hash decides whether
    // "GL_A" comes before or after them, so it may be first or last but not in the middle.
    EXPECT_TRUE(words[0].EqualsI(AsciiString("gl_a")) || words[2].EqualsI(AsciiString("gl_a")));
    EXPECT_EQ(words[0].CompareI(words[1]) <= 0 && words[1].CompareI(words[2]) <= 0, true);
}

TEST(AsciiString, PrefixAndSuffixTests)
{
    const AsciiString s("Textures/Hero.PNG");
    struct Case
    {
        const char* text;
        unsigned int length;
        bool begins, ends, beginsI, endsI;
    };
    // The given length counts even across a zero byte: "Tex\0zzz" fails although "Tex" is a
    // prefix. A text of 26 characters cannot match a string of 17, and the empty text is both a
    // prefix and a suffix.
    const Case cases[] = {
        {"Textures", 8, true, false, true, false},
        {"textures", 8, false, false, true, false},
        {".PNG", 4, false, true, false, true},
        {".png", 4, false, false, false, true},
        {"", 0, true, true, true, true},
        {"Textures/Hero.PNG and more", 26, false, false, false, false},
        {"Tex\0zzz", 7, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(s.BeginsWith(c.text, c.length), c.begins) << c.text;
        EXPECT_EQ(s.EndsWith(c.text, c.length), c.ends) << c.text;
        EXPECT_EQ(s.BeginsWithI(c.text, c.length), c.beginsI) << c.text;
        EXPECT_EQ(s.EndsWithI(c.text, c.length), c.endsI) << c.text;
    }
    EXPECT_TRUE(s.BeginsWithI(s._GetPtr(), s.GetLength()));
    EXPECT_FALSE(s.BeginsWith(nullptr, 1));
}

TEST(AsciiString, DerivedCopies)
{
    const AsciiString s("Hello World");
    struct Case
    {
        AsciiString actual;
        const char* expected;
    };
    // Substring takes a start and an end index: (6, 11) gives five characters, an end past the
    // text is cut back, and a start at or beyond the end gives "". Trim removes spaces and tabs
    // but stops at line feeds. Right justification keeps the last characters when the text is too
    // long. Indent also writes its prefix after a trailing line feed, and an unknown style leaves
    // the text unchanged.
    const Case cases[] = {
        {s.Substring(6, 11), "World"},
        {s.Substring(6, 500), "World"},
        {s.Substring(4, 2), ""},
        {s.Substring(40, 50), ""},
        {s.Substring(3, 3), ""},
        {s.ToLowercase(), "hello world"},
        {s.ReplaceAll('o', '0'), "Hell0 W0rld"},
        {s.ReplaceAll('q', '0'), "Hello World"},
        {AsciiString("  x  ").Trim(), "x"},
        {AsciiString(" \t \t").Trim(), ""},
        {AsciiString("").Trim(), ""},
        {AsciiString("\n x\n").Trim(), "\n x\n"},
        {AsciiString("abcdef").Justify(4, AsciiString::JustifyRight), "cdef"},
        {AsciiString("ab").Justify(4, AsciiString::JustifyRight), "  ab"},
        {AsciiString("ab").Justify(4, AsciiString::JustifyLeft), "ab  "},
        {AsciiString("abcdef").Justify(4, static_cast<AsciiString::JustifyStyle>(7)), "abcd"},
        {AsciiString("ab").Justify(0, AsciiString::JustifyRight), ""},
        {AsciiString("a\nb\n").Indent(AsciiString("> "), AsciiString::IndentEveryLine), "> a\n> b\n> "},
        {AsciiString("a\nb\n").Indent(AsciiString("> "), AsciiString::IndentFirstLine), "> a\nb\n"},
        {AsciiString("a\nb\n").Indent(AsciiString("> "), AsciiString::IndentAfterLineFeeds), "a\n> b\n> "},
        {AsciiString("a\nb\n").Indent(AsciiString("> "), static_cast<AsciiString::IndentStyle>(9)), "a\nb\n"},
        {AsciiString("").Indent(AsciiString("--"), AsciiString::IndentEveryLine), "--"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Text(c.actual), c.expected);
        // A derived copy needs the hash of its own text; one carried over from the source string
        // would show up here.
        EXPECT_EQ(c.actual.Hash(), LiteralHash(c.expected)) << c.expected;
    }
    EXPECT_EQ(s.IndexOf('o'), 4);
    EXPECT_EQ(s.LastIndexOf('o'), 7);
    EXPECT_EQ(s.IndexOf('z'), -1);
    EXPECT_EQ(s.LastIndexOf('z'), -1);
}

TEST(AsciiString, ToNumberTakesTheBaseFromThePrefix)
{
    // "0x" selects base 16 (16 + 15 = 31) and a leading zero base 8 (8 + 7 = 15). Leading blanks
    // are skipped, parsing stops at the first character that is not a digit, and text without
    // digits gives 0.
    const struct
    {
        const char* text;
        int value;
    } cases[] = {{"42", 42}, {"-17", -17}, {"0x1F", 31}, {"017", 15},
                 {"0", 0},   {"abc", 0},   {"", 0},      {" 12z", 12}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(AsciiString::ToNumber(AsciiString(c.text), Plinth::NumberTypeHelper<int>()), c.value)
            << c.text;
    }
}

TEST(AsciiStringBuilder, GrowsByHalfAgainAndKeepsCapacityOnClear)
{
    Plinth::AsciiStringBuilder builder(0);
    // A std::string may report room before it has allocated anything, and the amount depends on
    // the library, so the starting capacity is read, not assumed.
    const unsigned int initial = builder.GetCapacity();
    // Asking for exactly the present capacity must not trigger a growth step.
    builder.EnsureCapacity(initial);
    EXPECT_EQ(builder.GetCapacity(), initial);

    unsigned int expected = initial;
    // Repeats the builder's growth formula: from 15 it gives 23, 35, 53, 80 and 121. The
    // comparison below needs reserve() to grant exactly the requested capacity, which the standard
    // allows but does not promise.
    while (expected < 100)
    {
        expected = expected * 3 / 2 + 1;
    }
    builder.EnsureCapacity(100);
    EXPECT_EQ(builder.GetCapacity(), expected);

    builder.Append("abc");
    builder.Append(nullptr);
    builder.Append("xyz", 2);
    EXPECT_STREQ(builder.c_str(), "abcNULLxy");
    builder.Clear();
    EXPECT_STREQ(builder.c_str(), "");
    EXPECT_EQ(builder.GetCapacity(), expected);

    std::string reference;
    // 5000 characters force several reallocations, and the plain std::string shows whether any
    // text was lost on the way.
    for (int i = 0; i < 500; ++i)
    {
        builder.Append("0123456789");
        reference += "0123456789";
    }
    EXPECT_EQ(builder.c_str(), reference);
}

TEST(Boolean, IsOneWordAndAnyNonZeroWordIsTrue)
{
    static_assert(sizeof(Plinth::Boolean) == 4);
    Plinth::Boolean b;
    EXPECT_FALSE(b);
    b = true;
    EXPECT_EQ(b.GetWord(), 1u);
    // Only the top bit is set, so a test that looked at the low byte or compared the word with 1
    // would wrongly give false.
    b.SetWord(0x80000000u);
    EXPECT_TRUE(b);
    b.SetWord(0);
    EXPECT_FALSE(b);
}

} // namespace
