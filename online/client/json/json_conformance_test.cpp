// Documents of the widely used JSON parsing test suite, written out here as a table: y_ documents
// must be read, and what the writer makes of them must read back to an equal tree; n_ documents must
// be refused. The reader is deliberately lenient in a few documented ways (comments, unquoted scalar
// keys, the token NaN, bytes after the value, numbers such as 1. and 012, raw control bytes inside
// strings, unknown escapes dropped), so the n_ documents that only break those rules sit in their own
// table: they must not crash and, where accepted, must round-trip like any y_ document.

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "online/client/json/json_value.h"

namespace
{

using Aerie::JsonValue;
using Aerie::StrongPtr;

// Pairs a label with the bytes to be parsed. The tables are arrays of these, and the tests walk
// them from front to back, so adding a row is enough to add a case.
struct Document
{
    // Used only in failure messages, to say which row went wrong. Nothing looks a row up by its
    // name.
    const char* name;
    // A std::string so that a row can be built by repetition, such as 500 brackets, or given a
    // length that spans a NUL. ParseQuietly passes c_str() on, so the reader sees the bytes up to
    // the first NUL: the three bytes of "[\0]" reach it as a lone "[", and "123\0" reaches it as
    // 123.
    std::string text;
};

// Copies the written form of a value into a std::string, so the tests can compare texts and print
// them when a check fails.
std::string Text(const JsonValue& value)
{
    // ToString adds a reference for its caller before it returns. Adopt is used here to take that
    // reference over, and a plain AddRef on top of it would leave one too many.
    StrongPtr<Aerie::IString> text = StrongPtr<Aerie::IString>::Adopt(value.ToString());
    return std::string(text->GetString(), text->GetLength());
}

// Parses without letting the reader's failure message through. Parse prints a position with printf
// each time it refuses a text, and the tests refuse every row of a long table twice, which would
// bury the useful output.
bool ParseQuietly(JsonValue& value, const std::string& text)
{
    // The capture has to be ended before the next one starts, as the framework allows one stdout
    // capture at a time. Keep a single way out of this function, with no return between the two
    // calls.
    testing::internal::CaptureStdout();
    const bool ok = value.Parse(text.c_str());
    // Ends the capture and drops the text. The checks look at the result of Parse and at the tree,
    // and not at the wording of the message.
    testing::internal::GetCapturedStdout();
    return ok;
}

// The same tree, scalars compared as the value compares them. The value's own equality of containers
// goes by the hashes of their contents, which tell a Double 200 from the UInt 200 that its text reads
// back as.
bool SameTree(const Aerie::IValue& a, const Aerie::IValue& b)
{
    // Kind and size are settled first, so the loops below can use a.Size() as the bound for both
    // sides without asking b for an index it does not have.
    if (a.IsArray() != b.IsArray() || a.IsObject() != b.IsObject() || a.Size() != b.Size())
        return false;
    // The walk goes through non-const references to reach the child accessors. It reads only
    // indexes below Size() and assigns nothing to either tree.
    auto& left = const_cast<Aerie::IValue&>(a);
    auto& right = const_cast<Aerie::IValue&>(b);
    if (a.IsObject())
    {
        // Members are paired by position and not looked up by name. Two objects holding the same
        // members in a different order therefore count as different, which also checks that
        // writing and reading back keep the order.
        for (uint32_t i = 0; i < a.Size(); ++i)
        {
            uint32_t leftLength = 0;
            uint32_t rightLength = 0;
            const char* leftKey = left.GetMemberName(i)->AsSizedString(&leftLength);
            const char* rightKey = right.GetMemberName(i)->AsSizedString(&rightLength);
            if (std::string(leftKey, leftLength) != std::string(rightKey, rightLength) ||
                !SameTree(*left.GetMemberAt(i), *right.GetMemberAt(i)))
                return false;
        }
        return true;
    }
    if (a.IsArray())
    {
        // An empty array has nothing to visit and counts as equal here, because the sizes were
        // already compared above.
        for (uint32_t i = 0; i < a.Size(); ++i)
        {
            if (!SameTree(*left.GetAt(i), *right.GetAt(i)))
                return false;
        }
        return true;
    }
    // Only scalars get here. Take [20e1]: the exponent makes it a Double 200, the writer lays it
    // out as 200, and that text reads back as a UInt. This comparison has to accept the pair, or
    // each number whose type changes on the way would fail the round trip.
    return a == b;
}

// Reads the document, writes it, reads that text and compares both the trees and the texts. The
// ASSERT macros return from this helper alone, so after a bad row the caller's loop goes on to the
// next one. They also require that the helper returns void.
void ExpectRoundTrip(const Document& document)
{
    JsonValue first;
    ASSERT_TRUE(ParseQuietly(first, document.text)) << document.name;
    // The written text is kept because it serves three times: as input for the second read, as the
    // expected result of the second writing, and in the failure messages.
    const std::string written = Text(first);
    JsonValue second;
    ASSERT_TRUE(ParseQuietly(second, written)) << document.name << ": " << written;
    // Comparing trees catches a loss that the texts could hide. If the writer dropped a member,
    // the second tree would lack it and write the same short text again, and the check on the
    // texts below would still pass.
    EXPECT_TRUE(SameTree(first, second)) << document.name << ": " << written;
    // The writing must already be settled after one round. This is stricter than comparing the
    // trees, since it also pins down the spelling of numbers and escapes.
    EXPECT_EQ(Text(second), written) << document.name;
}

const Document kValid[] = {
    {"y_array_arraysWithSpaces", R"([[]   ])"},
    {"y_array_empty", R"([])"},
    {"y_array_empty-string", R"([""])"},
    {"y_array_ending_with_newline", "[\"a\"]\n"},
    {"y_array_false", R"([false])"},
    {"y_array_heterogeneous", R"([null, 1, "1", {}])"},
    {"y_array_null", R"([null])"},
    {"y_array_with_1_and_newline", "[1\n]"},
    {"y_array_with_leading_space", R"( [1])"},
    {"y_array_with_several_null", R"([1,null,null,null,2])"},
    {"y_array_with_trailing_space", R"([2] )"},
    {"y_number", R"([123e65])"},
    {"y_number_0e+1", R"([0e+1])"},
    {"y_number_0e1", R"([0e1])"},
    {"y_number_after_space", R"([ 4])"},
    {"y_number_double_close_to_zero",
     R"([-0.000000000000000000000000000000000000000000000000000000000000000000000000000000001])"},
    {"y_number_int_with_exp", R"([20e1])"},
    {"y_number_minus_zero", R"([-0])"},
    {"y_number_negative_int", R"([-123])"},
    {"y_number_negative_one", R"([-1])"},
    {"y_number_negative_zero", R"([-0])"},
    {"y_number_real_capital_e", R"([1E22])"},
    {"y_number_real_capital_e_neg_exp", R"([1E-2])"},
    {"y_number_real_capital_e_pos_exp", R"([1E+2])"},
    {"y_number_real_exponent", R"([123e45])"},
    {"y_number_real_fraction_exponent", R"([123.456e78])"},
    {"y_number_real_neg_exp", R"([1e-2])"},
    {"y_number_real_pos_exponent", R"([1e+2])"},
    {"y_number_simple_int", R"([123])"},
    {"y_number_simple_real", R"([123.456789])"},
    {"y_object", R"({"asd":"sdf", "dfg":"fgh"})"},
    {"y_object_basic", R"({"asd":"sdf"})"},
    {"y_object_duplicated_key", R"({"a":"b","a":"c"})"},
    {"y_object_duplicated_key_and_value", R"({"a":"b","a":"b"})"},
    {"y_object_empty", R"({})"},
    {"y_object_empty_key", R"({"":0})"},
    {"y_object_escaped_null_in_key", R"({"foo\u0000bar": 42})"},
    {"y_object_extreme_numbers", R"({ "min": -1.0e+28, "max": 1.0e+28 })"},
    {"y_object_long_strings",
     R"({"x":[{"id": "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"}], "id": "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"})"},
    {"y_object_simple", R"({"a":[]})"},
    {"y_object_string_unicode",
     R"({"title":"\u041f\u043e\u043b\u0442\u043e\u0440\u0430 \u0417\u0435\u043c\u043b\u0435\u043a\u043e\u043f\u0430" })"},
    {"y_object_with_newlines", "{\n\"a\": \"b\"\n}"},
    {"y_string_1_2_3_bytes_UTF-8_sequences", R"(["\u0060\u012a\u12AB"])"},
    {"y_string_accepted_surrogate_pair", R"(["\uD801\udc37"])"},
    {"y_string_accepted_surrogate_pairs", R"(["\ud83d\ude39\ud83d\udc8d"])"},
    {"y_string_allowed_escapes", R"(["\"\\\/\b\f\n\r\t"])"},
    {"y_string_backslash_and_u_escaped_zero", R"(["\\u0000"])"},
    {"y_string_backslash_doublequotes", R"(["\""])"},
    {"y_string_comments", R"(["a/*b*/c/*d//e"])"},
    {"y_string_double_escape_a", R"(["\\a"])"},
    {"y_string_double_escape_n", R"(["\\n"])"},
    {"y_string_escaped_control_character", R"(["\u0012"])"},
    {"y_string_escaped_noncharacter", R"(["\uFFFF"])"},
    {"y_string_in_array", R"(["asd"])"},
    {"y_string_in_array_with_leading_space", R"([ "asd"])"},
    {"y_string_last_surrogates_1_and_2", R"(["\uDBFF\uDFFF"])"},
    {"y_string_nbsp_uescaped", R"(["new\u00A0line"])"},
    {"y_string_nonCharacterInUTF-8_U+10FFFF", "[\"\xF4\x8F\xBF\xBF\"]"},
    {"y_string_nonCharacterInUTF-8_U+FFFF", "[\"\xEF\xBF\xBF\"]"},
    {"y_string_null_escape", R"(["\u0000"])"},
    {"y_string_one-byte-utf-8", R"(["\u002c"])"},
    {"y_string_pi", "[\"\xCF\x80\"]"},
    {"y_string_reservedCharacterInUTF-8_U+1BFFF", "[\"\xF0\x9B\xBF\xBF\"]"},
    {"y_string_simple_ascii", R"(["asd "])"},
    {"y_string_space", R"(" ")"},
    {"y_string_surrogates_U+1D11E_MUSICAL_SYMBOL_G_CLEF", R"(["\uD834\uDd1e"])"},
    {"y_string_three-byte-utf-8", R"(["\u0821"])"},
    {"y_string_two-byte-utf-8", R"(["\u0123"])"},
    {"y_string_u+2028_line_sep", "[\"\xE2\x80\xA8\"]"},
    {"y_string_u+2029_par_sep", "[\"\xE2\x80\xA9\"]"},
    {"y_string_uEscape", R"(["\u0061\u30af\u30EA\u30b9"])"},
    {"y_string_uescaped_newline", R"(["new\u000Aline"])"},
    {"y_string_unescaped_char_delete", "[\"\x7F\"]"},
    {"y_string_unicode", R"(["\uA66D"])"},
    {"y_string_unicodeEscapedBackslash", R"(["\u005C"])"},
    {"y_string_unicode_2", "[\"\xE2\x8D\x82\xE3\x88\xB4\xE2\x8D\x82\"]"},
    {"y_string_unicode_U+10FFFE_nonchar", R"(["\uDBFF\uDFFE"])"},
    {"y_string_unicode_U+1FFFE_nonchar", R"(["\uD83F\uDFFE"])"},
    {"y_string_unicode_U+200B_ZERO_WIDTH_SPACE", R"(["\u200B"])"},
    {"y_string_unicode_U+2064_invisible_plus", R"(["\u2064"])"},
    {"y_string_unicode_U+FDD0_nonchar", R"(["\uFDD0"])"},
    {"y_string_unicode_U+FFFE_nonchar", R"(["\uFFFE"])"},
    {"y_string_unicode_escaped_double_quote", R"(["\u0022"])"},
    {"y_string_utf8", "[\"\xE2\x82\xAC\xF0\x9D\x84\x9E\"]"},
    {"y_string_with_del_character", "[\"a\x7F"
                                    "a\"]"},
    {"y_structure_lonely_false", R"(false)"},
    {"y_structure_lonely_int", R"(42)"},
    {"y_structure_lonely_negative_real", R"(-0.1)"},
    {"y_structure_lonely_null", R"(null)"},
    {"y_structure_lonely_string", R"("asd")"},
    {"y_structure_lonely_true", R"(true)"},
    {"y_structure_string_empty", R"("")"},
    {"y_structure_trailing_newline", "[\"a\"]\n"},
    {"y_structure_true_in_array", R"([true])"},
    {"y_structure_whitespace_array", R"( [] )"},
    // Implementation-defined documents with the outcome this reader gives them.
    {"i_number_very_big_negative_int", R"([-237462374673276894279832749832423479823246327846])"},
    {"i_number_double_huge_neg_exp", R"([123.456e-789])"},
    {"i_string_1st_surrogate_but_2nd_missing", R"(["\uDADA"])"},
    {"i_string_incomplete_surrogate_and_escape_valid", R"(["\uD800\n"])"},
    {"i_string_inverted_surrogates_U+1D11E", R"(["\uDd1e\uD834"])"},
    {"i_structure_500_nested_arrays", std::string(500, '[') + std::string(500, ']')},
};

// Many of the number rows are refused by the array around them and not by the number reader. In
// [-1x] the token -1 is read in full, and then x is neither a comma nor a closing bracket. Without
// the brackets the same token would be accepted, since bytes after the value are not examined. The
// row of 100000 brackets must stop at the depth limit and not use up the stack.
const Document kInvalid[] = {
    {"n_array_1_true_without_comma", R"([1 true])"},
    {"n_array_a_invalid_utf8", "[a\xE5]"},
    {"n_array_colon_instead_of_comma", R"(["": 1])"},
    {"n_array_comma_and_number", R"([,1])"},
    {"n_array_double_comma", R"([1,,2])"},
    {"n_array_double_extra_comma", R"(["x",,])"},
    {"n_array_extra_comma", R"(["",])"},
    {"n_array_incomplete", R"(["x")"},
    {"n_array_incomplete_invalid_value", R"([x)"},
    {"n_array_inner_array_no_comma", R"([3[4]])"},
    {"n_array_invalid_utf8", "[\xFF]"},
    {"n_array_items_separated_by_semicolon", R"([1:2])"},
    {"n_array_just_comma", R"([,])"},
    {"n_array_just_minus", R"([-])"},
    {"n_array_missing_value", R"([   , ""])"},
    {"n_array_newlines_unclosed", "[\"a\",\n4\n,1,"},
    {"n_array_number_and_comma", R"([1,])"},
    {"n_array_number_and_several_commas", R"([1,,])"},
    {"n_array_spaces_vertical_tab_formfeed", "[\"\x0B"
                                             "a\"\\f]"},
    {"n_array_star_inside", R"([*])"},
    {"n_array_unclosed", R"([""")"},
    {"n_array_unclosed_trailing_comma", R"([1,)"},
    {"n_array_unclosed_with_new_lines", "[1,\n1\n,1"},
    {"n_array_unclosed_with_object_inside", R"([{})"},
    {"n_incomplete_false", R"([fals])"},
    {"n_incomplete_null", R"([nul])"},
    {"n_incomplete_true", R"([tru])"},
    {"n_number_++", R"([++1234])"},
    {"n_number_+1", R"([+1])"},
    {"n_number_+Inf", R"([+Inf])"},
    {"n_number_-1.0.", R"([-1.0.])"},
    {"n_number_-NaN", R"([-NaN])"},
    {"n_number_.-1", R"([.-1])"},
    {"n_number_.2e-3", R"([.2e-3])"},
    {"n_number_0.1.2", R"([0.1.2])"},
    {"n_number_1_000", R"([1 000.0])"},
    {"n_number_1eE2", R"([1eE2])"},
    {"n_number_Inf", R"([Inf])"},
    {"n_number_U+FF11_fullwidth_digit_one", "[\xEF\xBC\x91]"},
    {"n_number_expression", R"([1+2])"},
    {"n_number_hex_1_digit", R"([0x1])"},
    {"n_number_hex_2_digits", R"([0x42])"},
    {"n_number_infinity", R"([Infinity])"},
    {"n_number_invalid+-", R"([0e+-1])"},
    {"n_number_invalid-negative-real", R"([-123.123foo])"},
    {"n_number_minus_infinity", R"([-Infinity])"},
    {"n_number_minus_sign_with_trailing_garbage", R"([-foo])"},
    {"n_number_minus_space_1", R"([- 1])"},
    {"n_number_neg_with_garbage_at_end", R"([-1x])"},
    {"n_number_real_garbage_after_e", R"([1ea])"},
    {"n_number_starting_with_dot", R"([.123])"},
    {"n_number_with_alpha", R"([1.2a-3])"},
    {"n_number_with_alpha_char", R"([1.8011670033376514H-308])"},
    {"n_object_bad_value", R"(["x", truth])"},
    {"n_object_bracket_key", R"({[: "x"})"},
    {"n_object_comma_instead_of_colon", R"({"x", null})"},
    {"n_object_double_colon", R"({"x"::"b"})"},
    {"n_object_emoji", "{\xF0\x9F\x87\xA8\xF0\x9F\x87\xAD}"},
    {"n_object_garbage_at_end", R"({"a":"a" 123})"},
    {"n_object_key_with_single_quotes", R"({key: 'value'})"},
    {"n_object_lone_continuation_byte_in_key_and_trailing_comma", "{\"\xB9\":\"0\",}"},
    {"n_object_missing_colon", R"({"a" b})"},
    {"n_object_missing_key", R"({:"b"})"},
    {"n_object_missing_semicolon", R"({"a" "b"})"},
    {"n_object_missing_value", R"({"a":)"},
    {"n_object_no-colon", R"({"a")"},
    {"n_object_repeated_null_null", R"({null:null,null:null})"},
    {"n_object_several_trailing_commas", R"({"id":0,,,,,})"},
    {"n_object_single_quote", R"({'a':0})"},
    {"n_object_trailing_comma", R"({"id":0,})"},
    {"n_object_two_commas_in_a_row", R"({"a":"b",,"c":"d"})"},
    {"n_object_unquoted_key", R"({a: "b"})"},
    {"n_object_unterminated-value", R"({"a":"a)"},
    {"n_object_with_single_string", R"({ "foo" : "bar", "a" })"},
    {"n_single_space", " "},
    {"n_string_1_surrogate_then_escape", R"(["\uD800\"])"},
    {"n_string_1_surrogate_then_escape_u", R"(["\uD800\u"])"},
    {"n_string_1_surrogate_then_escape_u1", R"(["\uD800\u1"])"},
    {"n_string_1_surrogate_then_escape_u1x", R"(["\uD800\u1x"])"},
    {"n_string_accentuated_char_no_quotes", "[\xC3\xA9]"},
    {"n_string_backslash_00", std::string("[\"\\\0\"]", 6)},
    {"n_string_escaped_backslash_bad", R"(["\\\"])"},
    {"n_string_incomplete_escape", R"(["\"])"},
    {"n_string_incomplete_escaped_character", R"(["\u00A"])"},
    {"n_string_incomplete_surrogate", R"(["\uD834\uDd"])"},
    {"n_string_invalid_unicode_escape", R"(["\uqqqq"])"},
    {"n_string_leading_uescaped_thinspace", R"([\u0020"asd"])"},
    {"n_string_no_quotes_with_bad_escape", R"([\n])"},
    {"n_string_single_doublequote", R"(")"},
    {"n_string_single_quote", R"(['single quote'])"},
    {"n_string_single_string_no_double_quotes", R"(abc)"},
    {"n_string_start_escape_unclosed", R"(["\)"},
    {"n_string_unescaped_ctrl_char", std::string("[\"a\0a\"]", 7)},
    {"n_structure_100000_opening_arrays", std::string(100000, '[')},
    {"n_structure_angle_bracket_.", R"(<.>)"},
    {"n_structure_angle_bracket_null", R"([<null>])"},
    {"n_structure_array_with_unclosed_string", R"(["asd])"},
    {"n_structure_ascii-unicode-identifier", "a\xC3\xA5"},
    {"n_structure_capitalized_True", R"([True])"},
    {"n_structure_comma_instead_of_closing_brace", R"({"x": true,)"},
    {"n_structure_end_array", R"(])"},
    {"n_structure_incomplete_UTF8_BOM", "\xEF\xBB{}"},
    {"n_structure_lone-invalid-utf-8", "\xE5"},
    {"n_structure_lone-open-bracket", R"([)"},
    {"n_structure_no_data", ""},
    {"n_structure_null-byte-outside-string", std::string("[\0]", 3)},
    {"n_structure_object_unclosed_no_value", R"({"":)"},
    {"n_structure_open_array_apostrophe", R"([')"},
    {"n_structure_open_array_comma", R"([,)"},
    {"n_structure_open_array_open_object", R"([{)"},
    {"n_structure_open_array_open_string", R"(["a)"},
    {"n_structure_open_array_string", R"(["a")"},
    {"n_structure_open_object", R"({)"},
    {"n_structure_open_object_close_array", R"({])"},
    {"n_structure_open_object_comma", R"({,)"},
    {"n_structure_open_object_open_array", R"({[)"},
    {"n_structure_open_object_open_string", R"({"a)"},
    {"n_structure_open_object_string_with_apostrophes", R"({'a')"},
    {"n_structure_open_open", R"(["\{["\{["\{["\{)"},
    {"n_structure_single_star", R"(*)"},
    {"n_structure_U+2060_word_joined", "[\xE2\x81\xA0]"},
    {"n_structure_uescaped_LF_before_string", R"([\u000A""])"},
    {"n_structure_unclosed_array", R"([1)"},
    {"n_structure_unclosed_array_partial_null", R"([ false, nul)"},
    {"n_structure_unclosed_array_unfinished_false", R"([ true, fals)"},
    {"n_structure_unclosed_array_unfinished_true", R"([ false, tru)"},
    {"n_structure_unclosed_object", R"({"asd":"asd")"},
    {"n_structure_unicode-identifier", "\xC3\xA5"},
    {"n_structure_whitespace_formfeed", "[\f]"},
};

// Invalid in strict JSON, accepted on purpose by this reader.
const Document kLenient[] = {
    {"n_array_comma_after_close", R"([""],)"},
    {"n_array_extra_close", R"(["x"]])"},
    {"n_multidigit_number_then_00", std::string("123\0", 4)},
    {"n_number_-01", R"([-01])"},
    {"n_number_-2.", R"([-2.])"},
    {"n_number_0.3e+", R"([0.3e+])"},
    {"n_number_0.3e", R"([0.3e])"},
    {"n_number_0.e1", R"([0.e1])"},
    {"n_number_0_capital_E+", R"([0E+])"},
    {"n_number_0_capital_E", R"([0E])"},
    {"n_number_0e+", R"([0e+])"},
    {"n_number_0e", R"([0e])"},
    {"n_number_1.0e+", R"([1.0e+])"},
    {"n_number_1.0e-", R"([1.0e-])"},
    {"n_number_1.0e", R"([1.0e])"},
    {"n_number_2.e+3", R"([2.e+3])"},
    {"n_number_2.e-3", R"([2.e-3])"},
    {"n_number_2.e3", R"([2.e3])"},
    {"n_number_9.e+", R"([9.e+])"},
    {"n_number_NaN", R"([NaN])"},
    {"n_number_neg_int_starting_with_zero", R"([-012])"},
    {"n_number_neg_real_without_int_part", R"([-.123])"},
    {"n_number_real_without_fractional_part", R"([1.])"},
    {"n_number_with_leading_zero", R"([012])"},
    {"n_object_non_string_key", R"({1:1})"},
    {"n_object_non_string_key_but_huge_number_instead", R"({9999E9999:1})"},
    {"n_object_trailing_comment", R"({"a":"b"}/**/)"},
    {"n_object_trailing_comment_open", R"({"a":"b"}/**//)"},
    {"n_object_trailing_comment_slash_open", R"({"a":"b"}//)"},
    {"n_object_trailing_comment_slash_open_incomplete", R"({"a":"b"}/)"},
    {"n_object_with_trailing_garbage", R"({"a":"b"}#)"},
    {"n_string_escape_x", R"(["\x00"])"},
    {"n_string_escaped_ctrl_char_tab", "[\"\\\t\"]"},
    {"n_string_escaped_emoji", "[\"\\\xF0\x9F\x8C\x80\"]"},
    {"n_string_incomplete_surrogate_escape_invalid", R"(["\uD800\uD800\x"])"},
    {"n_string_invalid_backslash_esc", R"(["\a"])"},
    {"n_string_invalid_utf8_after_escape", "[\"\\\xE5\"]"},
    {"n_string_unescaped_newline", "[\"new\nline\"]"},
    {"n_string_unescaped_tab", "[\"\t\"]"},
    {"n_string_unicode_CapitalU", R"("\UA66D")"},
    {"n_string_with_trailing_garbage", R"(""x)"},
    {"n_structure_array_trailing_garbage", R"([1]x)"},
    {"n_structure_array_with_extra_array_close", R"([1]])"},
    {"n_structure_close_unopened_array", R"(1])"},
    {"n_structure_double_array", R"([][])"},
    {"n_structure_number_with_trailing_garbage", R"(2@)"},
    {"n_structure_object_followed_by_closing_object", R"({}})"},
    {"n_structure_object_with_comment", R"({"a":/*comment*/"b"})"},
    {"n_structure_object_with_trailing_garbage", R"({"a": true} "x")"},
    {"n_structure_trailing_#", R"({"a":"b"}#{})"},
};

// Each row has to be accepted as well as survive the round trip, because the helper asserts that
// the first read succeeds.
TEST(JsonConformance, ValidDocumentsReadAndRoundTrip)
{
    for (const Document& document : kValid)
        ExpectRoundTrip(document);
}

// Runs each text against two starting states, since Parse takes a different path for each: a Null
// value is built directly, while a value that holds something is touched only after the whole text
// was checked.
TEST(JsonConformance, InvalidDocumentsAreRefusedAndLeaveNothingBehind)
{
    for (const Document& document : kInvalid)
    {
        // Building directly means that a refused text can leave half a tree behind. With {"id":0,}
        // the member id has been stored by the time the closing brace is found where a key
        // belongs, so IsNull checks that Parse cleared it again.
        JsonValue fresh;
        EXPECT_FALSE(ParseQuietly(fresh, document.text)) << document.name;
        EXPECT_TRUE(fresh.IsNull()) << document.name;
        // A new tree is made for each row, so that a change let through by one document cannot
        // blur the result of the next.
        JsonValue existing;
        *existing.GetMember("kept") = 1;
        EXPECT_FALSE(ParseQuietly(existing, document.text)) << document.name;
        // Comparing the whole text shows a changed value, an added member and a lost one alike. A
        // half-read {"a":"b",,"c":"d"} would show up here as an extra member a.
        EXPECT_EQ(Text(existing), "{\"kept\":1}") << document.name;
    }
}

// A row here states that the reader accepts the document, not just that it survives it. If the
// reader is made stricter, the rows concerned fail at the first assertion in ExpectRoundTrip and
// belong in the table of refused documents.
TEST(JsonConformance, LenientlyAcceptedDocumentsRoundTrip)
{
    for (const Document& document : kLenient)
        ExpectRoundTrip(document);
}

// Checks what was decoded, byte for byte. The round trip cannot do that: an escape decoded to the
// wrong character would be written and read back as that same wrong character, and both trees
// would agree.
TEST(JsonConformance, DecodedContent)
{
    // This document cannot be a row in the valid table. It reads as infinity, which has no JSON
    // spelling and is written as null, so the second tree would hold Null where the first holds a
    // Double.
    JsonValue huge;
    ASSERT_TRUE(ParseQuietly(huge, R"([1.5e+9999])")); // i_number_pos_double_huge_exp
    EXPECT_TRUE(std::isinf(huge.GetAt(0)->AsDouble()));
    EXPECT_EQ(Text(huge), "[null]");

    struct Case
    {
        const char* text;
        std::string bytes;
    };
    const Case cases[] = {
        {R"(["\uD801\udc37"])", "\xF0\x90\x90\xB7"},
        {R"(["\ud83d\ude39\ud83d\udc8d"])", "\xF0\x9F\x98\xB9\xF0\x9F\x92\x8D"},
        {R"(["\u0060\u012a\u12AB"])", "`\xC4\xAA\xE1\x8A\xAB"},
        {R"(["\"\\\/\b\f\n\r\t"])", "\"\\/\b\f\n\r\t"},
        {R"(["\\u0000"])", "\\u0000"},
        {R"(["\uFFFF"])", "\xEF\xBF\xBF"},
        {R"(["\uDADA"])", "\xEF\xBF\xBD"},
        {R"(["\uDd1e\uD834"])", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {R"(["\uD800\n"])", "\xEF\xBF\xBD\n"},
        {R"(["\x00"])", "00"},
    };
    for (const Case& c : cases)
    {
        JsonValue value;
        // This assertion sits in the test body itself, so a refused text ends the whole test and
        // the remaining cases are not run.
        ASSERT_TRUE(ParseQuietly(value, c.text)) << c.text;
        uint32_t length = 0;
        // The length comes back through the pointer argument and is used for the comparison, so
        // surplus bytes after the expected ones would be noticed too.
        const char* bytes = value.GetAt(0)->AsSizedString(&length);
        EXPECT_EQ(std::string(bytes, length), c.bytes) << c.text;
    }
    JsonValue key;
    ASSERT_TRUE(ParseQuietly(key, R"({"foo\u0000bar": 42})"));
    uint32_t length = 0;
    const char* name = key.GetMemberName(0)->AsSizedString(&length);
    // Both sides are built with an explicit length of seven. Without it the expected text would
    // end at its NUL and be just "foo".
    EXPECT_EQ(std::string(name, length), std::string("foo\0bar", 7));
}

} // namespace
