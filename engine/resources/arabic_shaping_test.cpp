/*
 * Checks the shaping of Arabic text from the UTF-8 entry point down to the conversion and shaping
 * functions beneath it. The end-to-end tests write input as code points, send it through the
 * singleton shaper and compare hex dumps, with input in reading order and expectations in display
 * order. The Utf8Conversion tests call the ICU-style functions directly and pin down their error
 * codes, reported lengths and treatment of malformed data. Those functions take an error variable
 * that must hold no failure on entry, so the tests reset it between calls. The last test compares
 * results from several threads with results made beforehand on one.
 */
#include "engine/resources/arabic_string_shaper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace ICU;

namespace
{
// Code points to UTF-8, written out here so expectations read as the code points the shaper promises.
std::string U8(std::initializer_list<uint32_t> codePoints)
{
    std::string out;
    for (uint32_t c : codePoints)
    {
        // The ranges are tried from the smallest up, so each code point gets its shortest
        // encoding. A zero would become a zero byte, where the c_str() that Shape passes on would
        // end.
        if (c < 0x80)
            out += char(c);
        else if (c < 0x800)
        {
            // Beh, 0x0628, splits into 0x18 and 0x28 and becomes D8 A8.
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            // Presentation forms land here: 0xFE8E splits into 0xF, 0x3A and 0x0E and becomes EF
            // BA 8E.
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
        else
        {
            // 0x1F600 splits into 0, 0x1F, 0x18 and 0 and becomes F0 9F 98 80.
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Runs one text through the singleton and copies the result into a string, so callers have nothing
// to free. The pointer must start as null because ShapeString frees the text it finds there. A
// failed call is recorded without stopping the test, and "<null>" then stands in for the missing
// text.
std::string Shape(const std::string& text)
{
    char* result = nullptr;
    EXPECT_TRUE(Plinth::ArabicStringShaper::GetInstance()->ShapeString(text.c_str(), &result)) << text;
    std::string shaped = result != nullptr ? result : "<null>";
    delete[] result;
    return shaped;
}

// Dumps bytes as hex so that a failed comparison shows code units instead of reordered Arabic
// glyphs. The loop variable is unsigned because a negative char would be sign-extended and print
// as FFFFFFD8 instead of D8. Two digits, a blank and the terminator fill the four-byte buffer
// exactly.
std::string Hex(const std::string& text)
{
    std::string out;
    char buffer[4];
    for (unsigned char c : text)
    {
        std::snprintf(buffer, sizeof(buffer), "%02X ", c);
        out += buffer;
    }
    return out;
}

// Inputs use these nominal letters, while expectations spell out presentation forms as numbers.
// For beh, 0xFE8F is isolated, 0xFE90 final, 0xFE91 initial and 0xFE92 medial.
constexpr uint32_t Beh = 0x0628, Teh = 0x062A, Alef = 0x0627, Lam = 0x0644, Dal = 0x062F, Peh = 0x067E,
                   Fatha = 0x064E, Shadda = 0x0651, Tatweel = 0x0640, Zwj = 0x200D;

// A row shared by the two end-to-end tables; both strings are UTF-8.
struct ShapeCase
{
    const char* what;
    std::string input;    // reading order
    std::string expected; // display order, left to right
};

// The letter read first stands last in an expected list: beh teh alef gives final alef, medial
// teh, initial beh. Lam and alef merge into one code point, so the output can hold fewer
// characters than the input.
TEST(ArabicShaping, JoiningFormsAndLigatures)
{
    // Dal does not connect to the letter after it, so in dal beh both stay isolated, whereas in
    // beh dal the beh turns initial and the dal final. Input that is already shaped goes back to
    // its letters first: two isolated behs come out as an initial and a final one.
    const ShapeCase cases[] = {
        {"beh teh alef: initial, medial, final", U8({Beh, Teh, Alef}), U8({0xFE8E, 0xFE98, 0xFE91})},
        {"three behs", U8({Beh, Beh, Beh}), U8({0xFE90, 0xFE92, 0xFE91})},
        {"one letter is isolated", U8({Beh}), U8({0xFE8F})},
        {"dal joins only what precedes it", U8({Dal, Beh}), U8({0xFE8F, 0xFEA9})},
        {"beh then dal", U8({Beh, Dal}), U8({0xFEAA, 0xFE91})},
        {"peh has its forms in Forms-A", U8({Peh, Peh}), U8({0xFB57, 0xFB58})},
        {"lam alef alone: one isolated ligature", U8({Lam, Alef}), U8({0xFEFB})},
        {"lam alef after a joining letter: final ligature", U8({Beh, Lam, Alef}), U8({0xFEFC, 0xFE91})},
        {"lam alef madda", U8({Lam, 0x0622}), U8({0xFEF5})},
        {"lam alef hamza above", U8({Lam, 0x0623}), U8({0xFEF7})},
        {"lam alef hamza below", U8({Lam, 0x0625}), U8({0xFEF9})},
        {"the ligature joins nothing after it", U8({Lam, Alef, Beh}), U8({0xFE8F, 0xFEFB})},
        {"a harakah between lam and alef stays, the ligature still forms", U8({Lam, Fatha, Alef}),
         U8({0xFE76, 0xFEFB})},
        {"harakah between joined letters takes its tatweel form", U8({Beh, Fatha, Teh}),
         U8({0xFE96, 0xFE77, 0xFE91})},
        {"harakah at the end is isolated", U8({Beh, Shadda}), U8({0xFE7C, 0xFE8F})},
        {"tatweel joins", U8({Tatweel, Beh, Tatweel}), U8({Tatweel, 0xFE92, Tatweel})},
        {"zero width joiner makes an initial form", U8({Beh, Zwj}), U8({Zwj, 0xFE91})},
        {"shaped input is shaped again from its letters", U8({0xFE8F, 0xFE8F}), U8({0xFE90, 0xFE91})},
        {"a ligature in the input stays a ligature", U8({0xFEFB}), U8({0xFEFB})},
        {"Latin text is untouched", "Grave Runner 2: Play!", "Grave Runner 2: Play!"},
        {"empty", "", ""},
    };
    for (const ShapeCase& c : cases)
        EXPECT_EQ(Hex(Shape(c.input)), Hex(c.expected)) << c.what;
}

// Display order follows the bidirectional algorithm, also where a simpler run reversal goes wrong:
// blanks around embedded left-to-right runs, mirrored brackets and bracket pairs around Latin text.
TEST(ArabicShaping, MixedDirectionText)
{
    // The first strong character of a line sets its base direction: a line starting with beh runs
    // right to left, one starting with "a" left to right. In the first row the "(" at the far left
    // of the output is the input's closing bracket, moved there and mirrored.
    const ShapeCase cases[] = {
        {"Latin in brackets after Arabic: the pair belongs to the Arabic and is mirrored",
         U8({Beh, Teh, ' ', '(', 'a', 'b', 'c', ')'}), U8({'(', 'a', 'b', 'c', ')', ' ', 0xFE96, 0xFE91})},
        {"brackets around Arabic in Arabic text are mirrored", U8({Beh, ' ', '(', Teh, ')'}),
         U8({'(', 0xFE95, ')', ' ', 0xFE8F})},
        {"two Latin words keep their order and their blanks stay between the runs",
         U8({Beh, ' ', 'a', 'b', ' ', 'c', 'd', ' ', Teh}),
         U8({0xFE95, ' ', 'a', 'b', ' ', 'c', 'd', ' ', 0xFE8F})},
        {"numbers read left to right inside Arabic", U8({Beh, ' ', '1', '2', '.', '5', ' ', Teh}),
         U8({0xFE95, ' ', '1', '2', '.', '5', ' ', 0xFE8F})},
        {"Arabic-Indic digits too", U8({Beh, ' ', 0x0661, 0x0662}), U8({0x0661, 0x0662, ' ', 0xFE8F})},
        // After Arabic letters digits count as Arabic numbers, which a percent sign does not join.
        {"a percent sign after a number in Arabic text", U8({Beh, ' ', '5', '0', '%'}),
         U8({'%', '5', '0', ' ', 0xFE8F})},
        {"a percent sign in Latin text joins its number", U8({Beh, ' ', 'a', ' ', '5', '0', '%'}),
         U8({'a', ' ', '5', '0', '%', ' ', 0xFE8F})},
        {"a text that starts with Latin reads left to right", U8({'a', ' ', Beh, Teh, ' ', 'b'}),
         U8({'a', ' ', 0xFE96, 0xFE91, ' ', 'b'})},
        {"Latin punctuation at the end of a Latin text stays", "Hello, world!", "Hello, world!"},
        {"punctuation at the end of Arabic comes out on its left", U8({Beh, Teh, '!'}),
         U8({'!', 0xFE96, 0xFE91})},
        {"each line is ordered on its own and lines keep their order", U8({Beh, '\n', 'a', ' ', Teh}),
         U8({0xFE8F, '\n', 'a', ' ', 0xFE95})},
        {"a character above U+FFFF keeps its surrogate pair in order", U8({Beh, ' ', 0x1F600, ' ', Teh}),
         U8({0xFE95, ' ', 0x1F600, ' ', 0xFE8F})},
    };
    for (const ShapeCase& c : cases)
        EXPECT_EQ(Hex(Shape(c.input)), Hex(c.expected)) << c.what;
}

// In the C3 28 case the low five bits of C3 give 0xC0 and the low six of 28 give 0x28, together
// U+00E8, although 28 is an ordinary "(".
TEST(ArabicShaping, LenientBytesAndResultOwnership)
{
    // A stray continuation byte is a unit of its own value and comes back as its two-byte form; a
    // sequence cut off by the end of the text becomes U+FFFD.
    EXPECT_EQ(Hex(Shape("a\x80z")), Hex("a\xC2\x80z"));
    // The lead byte E2 announces three bytes and only two are there; both vanish into a single
    // U+FFFD, not one for each byte.
    EXPECT_EQ(Hex(Shape("ab\xE2\x82")), Hex("ab\xEF\xBF\xBD"));
    // Continuation bytes are not checked, only their low six bits are used.
    EXPECT_EQ(Hex(Shape("\xC3\x28")), Hex(U8({0xE8})));

    Plinth::ArabicStringShaper* shaper = Plinth::ArabicStringShaper::GetInstance();
    EXPECT_EQ(shaper, Plinth::ArabicStringShaper::GetInstance());
    // The old text has to come from new[], since ShapeString takes over the array it is handed and
    // replaces it. The next check is an ASSERT because the line after it reads through the result.
    char* result = new char[4]{'o', 'l', 'd', 0};
    ASSERT_TRUE(shaper->ShapeString(U8({Lam, Alef}).c_str(), &result)); // the old text is freed (ASan)
    EXPECT_EQ(Hex(result), Hex(U8({0xFEFB})));
    // A failed call must leave the caller's pointer alone: the text still belongs to the caller
    // and is deleted once at the end.
    char* const kept = result;
    EXPECT_FALSE(shaper->ShapeString(nullptr, &result));
    EXPECT_EQ(result, kept);
    EXPECT_FALSE(shaper->ShapeString("x", nullptr));
    delete[] result;
}

// Covers the final step of a conversion: write a terminator if there is room and settle the error
// code. The length comes back unchanged in each row. Length 2 in capacity 4 is terminated and
// clears an earlier "not terminated" warning, length 4 fits without a terminator and sets that
// warning, length 5 is an overflow, and a failure set beforehand blocks the write.
TEST(Utf8Conversion, TerminateChars)
{
    struct Case
    {
        int32_t capacity;
        int32_t length;
        UErrorCode in;
        UErrorCode out;
        bool terminated;
    };
    const Case cases[] = {
        {4, 2, U_ZERO_ERROR, U_ZERO_ERROR, true},
        {4, 2, U_STRING_NOT_TERMINATED_WARNING, U_ZERO_ERROR, true},
        {4, 4, U_ZERO_ERROR, U_STRING_NOT_TERMINATED_WARNING, false},
        {4, 5, U_ZERO_ERROR, U_BUFFER_OVERFLOW_ERROR, false},
        {4, 2, U_ILLEGAL_ARGUMENT_ERROR, U_ILLEGAL_ARGUMENT_ERROR, false},
    };
    for (const Case& c : cases)
    {
        // Nonzero filler makes a written terminator visible.
        char bytes[4] = {'x', 'x', 'x', 'x'};
        uint32_t units[4] = {7, 7, 7, 7};
        // The byte and the 32-bit overload each get their own error variable, because a call may
        // change the code the other one should start from.
        UErrorCode byteError = c.in;
        UErrorCode unitError = c.in;
        EXPECT_EQ(TerminateChars(bytes, c.capacity, c.length, &byteError), c.length);
        EXPECT_EQ(TerminateChars(units, c.capacity, c.length, &unitError), c.length);
        EXPECT_EQ(byteError, c.out);
        EXPECT_EQ(unitError, c.out);
        // The length test comes first so that lengths 4 and 5 never index past the four-element
        // arrays.
        EXPECT_EQ(c.length < 4 && bytes[c.length] == 0, c.terminated);
        EXPECT_EQ(c.length < 4 && units[c.length] == 0, c.terminated);
    }
}

// Decodes into a vector for easy comparison. A failure gives an empty vector, and the code stays
// in the caller's error variable. The count starts at -1 so that a call which never sets it is
// treated as a failure too.
std::vector<uint32_t> FromUtf8(const char* text, int32_t length, UErrorCode& error, int32_t capacity = 16)
{
    // The filler differs from the expected units, so an element that was counted but not written
    // shows up as a mismatch.
    std::vector<uint32_t> units(static_cast<size_t>(capacity) + 1, 0xAAAA);
    int32_t count = -1;
    StrFromUTF8Lenient(units.data(), capacity, &count, text, length, &error);
    if (count < 0 || U_FAILURE(error))
        return {};
    units.resize(static_cast<size_t>(std::min(count, capacity)));
    return units;
}

TEST(Utf8Conversion, LenientDecoding)
{
    struct Case
    {
        const char* what;
        const char* text;
        // -1 means the text ends at its first zero byte; otherwise this is the number of bytes to
        // read, zeros included.
        int32_t length;
        std::vector<uint32_t> expected;
    };
    // F0 9F 98 80 is U+1F600; less 0x10000 that leaves 0xF600, whose upper ten bits 0x3D and lower
    // ten 0x200 give D83D DE00. F7 BF BF BF would be 0x1FFFFF, beyond the last code point. In C3
    // 00 the zero is consumed as a continuation byte, which leaves 0xC0.
    const Case cases[] = {
        {"ASCII and two- and three-byte forms", "a\xC3\xA9\xE2\x82\xAC", -1, {'a', 0xE9, 0x20AC}},
        {"four bytes make a surrogate pair", "\xF0\x9F\x98\x80!", -1, {0xD83D, 0xDE00, '!'}},
        {"a stray continuation byte", "\xBF", -1, {0xBF}},
        {"the zero ends a cut-off sequence", "a\xE2\x82", -1, {'a', 0xFFFD}},
        {"a given length cuts off a sequence", "a\xE2\x82\xAC", 3, {'a', 0xFFFD}},
        {"a given length reads through zeros", "a\0b", 3, {'a', 0, 'b'}},
        {"with a given length a zero byte continues a sequence", "\xC3\x00zz", 4, {0xC0, 'z', 'z'}},
        {"values above U+10FFFF are replaced", "\xF7\xBF\xBF\xBF", -1, {0xFFFD}},
    };
    for (const Case& c : cases)
    {
        UErrorCode error = U_ZERO_ERROR;
        EXPECT_EQ(FromUtf8(c.text, c.length, error), c.expected) << c.what;
        EXPECT_FALSE(U_FAILURE(error)) << c.what;
    }

    // Zero-terminated input into a small buffer: what fits is written, the whole length reported.
    UErrorCode error = U_ZERO_ERROR;
    uint32_t small[2] = {};
    int32_t count = 0;
    // Three letters and a surrogate pair make five units, so the count tells the caller how much
    // room a second attempt needs.
    StrFromUTF8Lenient(small, 2, &count, "abc\xF0\x9F\x98\x80", -1, &error);
    EXPECT_EQ(error, U_BUFFER_OVERFLOW_ERROR);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(small[0], uint32_t('a'));
    error = U_ZERO_ERROR;
    // A null buffer with capacity 0 is allowed and only measures; the overflow code is the
    // expected answer here.
    StrFromUTF8Lenient(nullptr, 0, &count, "abc", -1, &error);
    EXPECT_EQ(error, U_BUFFER_OVERFLOW_ERROR);
    EXPECT_EQ(count, 3);
    // A given length needs a capacity of at least that length.
    error = U_ZERO_ERROR;
    // The four bytes would decode to two units, which fit, yet the call is refused: with a given
    // length the capacity is compared with the byte count, and that count is what gets reported.
    EXPECT_EQ(StrFromUTF8Lenient(small, 2, &count, "\xC3\xA9\xC3\xA9", 4, &error), nullptr);
    EXPECT_EQ(error, U_BUFFER_OVERFLOW_ERROR);
    EXPECT_EQ(count, 4);

    // Bad arguments and an error already set do nothing.
    for (int32_t length : {-2, 1})
    {
        // Reset on each pass, since a failure left by the pass before would stop the call by
        // itself. Length -2 is tried with a valid text, length 1 with a null one.
        error = U_ZERO_ERROR;
        EXPECT_EQ(StrFromUTF8Lenient(small, 2, &count, length == 1 ? nullptr : "a", length, &error), nullptr);
        EXPECT_EQ(error, U_ILLEGAL_ARGUMENT_ERROR);
    }
    error = U_BUFFER_OVERFLOW_ERROR;
    // A marker value that shows the buffer was not touched.
    small[0] = 9;
    EXPECT_EQ(StrFromUTF8Lenient(small, 2, &count, "a", -1, &error), nullptr);
    EXPECT_EQ(small[0], 9u);
}

TEST(Utf8Conversion, EncodingWithSubstitution)
{
    struct Case
    {
        const char* what;
        std::vector<uint32_t> units;
        std::string expected;
        // Counts the replacements made, not the bytes they take: two lone surrogates count as 2
        // and add six bytes.
        int32_t substitutions;
    };
    const Case cases[] = {
        {"one to three bytes", {'a', 0xE9, 0xFEFB}, "a\xC3\xA9\xEF\xBB\xBB", 0},
        {"a pair is four bytes", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80", 0},
        {"a lone high surrogate", {0xD83D, 'x'}, "\xEF\xBF\xBDx", 1},
        {"a lone low surrogate and a high one at the end",
         {0xDE00, 'x', 0xD83D},
         "\xEF\xBF\xBDx\xEF\xBF\xBD",
         2},
        {"units beyond 16 bits are no code units", {0x10000}, "\xEF\xBF\xBD", 1},
    };
    for (const Case& c : cases)
    {
        char bytes[32];
        int32_t length = -1;
        int32_t substitutions = -1;
        UErrorCode error = U_ZERO_ERROR;
        // The buffer exceeds the longest expectation, seven bytes, so there is room for the
        // terminator and no warning is due.
        StrToUTF8WithSub(bytes, sizeof(bytes), &length, c.units.data(), int32_t(c.units.size()), 0xFFFD,
                         &substitutions, &error);
        EXPECT_EQ(error, U_ZERO_ERROR) << c.what;
        EXPECT_EQ(std::string(bytes, std::max(length, 0)), c.expected) << c.what;
        EXPECT_EQ(bytes[length], 0) << c.what;
        EXPECT_EQ(substitutions, c.substitutions) << c.what;
    }

    // Too small: only whole characters are written, the full length is reported.
    const uint32_t units[] = {'a', 0x20AC, 'b', 0};
    char bytes[4] = {'-', '-', '-', '-'};
    int32_t length = 0;
    UErrorCode error = U_ZERO_ERROR;
    // "a" takes one of the three bytes and U+20AC needs three more, so writing stops there. The
    // "b" would still fit but must not move up into the gap, which the untouched dash at index 1
    // proves. The full length is 1 + 3 + 1 = 5.
    StrToUTF8WithSub(bytes, 3, &length, units, -1, 0xFFFD, nullptr, &error);
    EXPECT_EQ(error, U_BUFFER_OVERFLOW_ERROR);
    EXPECT_EQ(length, 5);
    EXPECT_EQ(bytes[0], 'a');
    EXPECT_EQ(bytes[1], '-');
    // Exactly full: not terminated, a warning only.
    error = U_ZERO_ERROR;
    // One byte plus three fill the capacity of 4 exactly, so the text is complete but has no
    // terminator and must be read by its length.
    StrToUTF8WithSub(bytes, 4, &length, units, 2, 0xFFFD, nullptr, &error);
    EXPECT_EQ(error, U_STRING_NOT_TERMINATED_WARNING);
    EXPECT_EQ(std::string(bytes, 4), "a\xE2\x82\xAC");

    // The substitute must itself be a code point outside the surrogates. These two units need no
    // replacement, so the refusal shows that the argument is checked whether or not it would be
    // used.
    for (int32_t substitution : {0xD800, 0x110000, -1})
    {
        error = U_ZERO_ERROR;
        EXPECT_EQ(StrToUTF8WithSub(bytes, 4, &length, units, 2, substitution, nullptr, &error), nullptr);
        EXPECT_EQ(error, U_ILLEGAL_ARGUMENT_ERROR) << substitution;
    }
}

TEST(ArabicShaping, ShapeArabicArguments)
{
    // Visual left-to-right order means the arrays hold text as it appears on screen, so Arabic is
    // read from the last element back to the first.
    const uint32_t options = U_SHAPE_LETTERS_SHAPE | U_SHAPE_TEXT_DIRECTION_VISUAL_LTR;
    // Display order alef, lam: the lam comes first in reading order.
    uint32_t source[] = {Alef, Lam, 0};
    uint32_t dest[4] = {};
    UErrorCode error = U_ZERO_ERROR;
    EXPECT_EQ(shapeArabic(source, -1, dest, 4, options, &error), 1);
    EXPECT_EQ(error, U_ZERO_ERROR);
    EXPECT_EQ(dest[0], 0xFEFBu);
    EXPECT_EQ(dest[1], 0u);

    // Too small: nothing written, the needed length returned.
    const uint32_t word[] = {Alef, Teh, Beh};
    // The marker shows that, unlike the UTF-8 conversions, an overflow here writes no partial
    // result.
    dest[0] = 7;
    EXPECT_EQ(shapeArabic(word, 3, dest, 2, options, &error), 3);
    EXPECT_EQ(error, U_BUFFER_OVERFLOW_ERROR);
    EXPECT_EQ(dest[0], 7u);

    // Letters left alone.
    error = U_ZERO_ERROR;
    // Without the letter-shaping option teh keeps its nominal code 0x062A and does not take its
    // medial form 0xFE98.
    EXPECT_EQ(shapeArabic(word, 3, dest, 4, U_SHAPE_TEXT_DIRECTION_VISUAL_LTR, &error), 3);
    EXPECT_EQ(dest[1], uint32_t(Teh));

    // Empty text: a terminated empty result.
    error = U_ZERO_ERROR;
    // The previous call left a letter in the first element, so a zero there now proves that the
    // terminator was written.
    EXPECT_EQ(shapeArabic(word, 0, dest, 4, options, &error), 0);
    EXPECT_EQ(dest[0], 0u);

    // Each row spoils one argument and keeps the rest valid, so a rejection can be traced to one
    // rule. In the overlap row the two ranges share source[1], and both stay inside the
    // three-element array.
    struct Bad
    {
        const char* what;
        const uint32_t* source;
        int32_t length;
        uint32_t* dest;
        int32_t capacity;
        uint32_t options;
    };
    const Bad bad[] = {
        {"null source", nullptr, 3, dest, 4, options},
        {"length below -1", word, -2, dest, 4, options},
        {"null destination with room", word, 3, nullptr, 4, options},
        {"negative capacity", word, 3, dest, -1, options},
        {"overlapping buffers", source, 2, source + 1, 2, options},
        {"logical order is not supported", word, 3, dest, 4, U_SHAPE_LETTERS_SHAPE},
        {"unknown option bits", word, 3, dest, 4, options | 0x100},
        {"unshaping is not supported", word, 3, dest, 4, 0x10 | U_SHAPE_TEXT_DIRECTION_VISUAL_LTR},
    };
    for (const Bad& b : bad)
    {
        error = U_ZERO_ERROR;
        EXPECT_EQ(shapeArabic(b.source, b.length, b.dest, b.capacity, b.options, &error), 0) << b.what;
        EXPECT_EQ(error, U_ILLEGAL_ARGUMENT_ERROR) << b.what;
    }
    // The arguments are valid here; the failure set beforehand alone makes the call return 0, and
    // its code is kept.
    error = U_BUFFER_OVERFLOW_ERROR;
    EXPECT_EQ(shapeArabic(word, 3, dest, 4, options, &error), 0);
    EXPECT_EQ(error, U_BUFFER_OVERFLOW_ERROR);
}

// Every call works on its own buffers: shapings on several threads at once give what one thread gives.
TEST(ArabicShaping, ShapesFromSeveralThreadsAtOnce)
{
    const std::vector<std::string> texts = {
        U8({Beh, Teh, Alef}),
        U8({Beh, Teh, ' ', '(', 'a', 'b', 'c', ')'}),
        U8({Beh, Lam, Alef, ' ', '1', '2', ' ', Peh, Fatha, Dal}),
        "Latin only, with (brackets) and 3.5%",
        U8({Lam, 0x0623, '\n', Tatweel, Beh, Zwj, ' ', 0x1F600}),
    };
    // Filled on this thread before any other starts; from then on the threads only read the texts
    // and expectations, so these need no lock.
    std::vector<std::string> expected;
    for (const std::string& text : texts)
        expected.push_back(Shape(text));

    constexpr int Threads = 8;
    constexpr int Rounds = 300;
    // One counter per thread: each writes its own element and the vector is not resized, so the
    // counts need no lock either.
    std::vector<int> mismatches(Threads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
    {
        // The thread number is captured by value because the loop goes on changing it while the
        // thread runs; the rest is captured by reference and outlives the threads, which are
        // joined below.
        threads.emplace_back(
            [&, t]
            {
                Plinth::ArabicStringShaper* shaper = Plinth::ArabicStringShaper::GetInstance();
                for (int round = 0; round < Rounds; ++round)
                {
                    // The offset sets neighbouring threads on different texts: with five texts,
                    // thread 3 begins at text 3 and thread 5 at text 0 again.
                    const size_t i = size_t(round + t) % texts.size();
                    char* result = nullptr;
                    // The result is compared only after a successful call, because comparing a
                    // string with a null pointer is undefined.
                    if (!shaper->ShapeString(texts[i].c_str(), &result) || expected[i] != result)
                        ++mismatches[t];
                    delete[] result;
                }
            });
    }
    // Joining comes before the counters are read, which makes the threads' writes visible here,
    // and before the vector is destroyed, since destroying a joinable std::thread ends the
    // program.
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < Threads; ++t)
        EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}
} // namespace
