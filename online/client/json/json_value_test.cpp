/*
 * Checks the JSON value type through its public interface, comparing results by value, by printed
 * text and by hash. The small helpers build a value on the heap, print one, and compute the hashes
 * that the library's own are compared with. The tests begin with object keys, with accesses that
 * change a value's type and with growth by index, then cover comparison, arithmetic, readings and
 * hashing. Later ones keep iterators, handles or cached hashes across a change to see which stay
 * good. The last ones cover sources and targets that hold one another, overwriting in place, the
 * shared null and values that ignore references.
 */
#include "online/client/json/json_value.h"

#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "online/client/crypto/hash.h"

namespace
{

using Aerie::IValue;
using Aerie::JsonValue;
using Aerie::StrongPtr;

// CreateValue returns a value that already holds one reference for the caller, so the handle
// adopts that reference instead of adding a second one, which would keep the value alive for good.
StrongPtr<IValue> Make()
{
    return StrongPtr<IValue>::Adopt(Aerie::CreateValue());
}

// Builds the string from pointer and length, not from a terminated pointer, so a zero byte inside
// the text would not cut the comparison short.
std::string Text(const IValue& value)
{
    StrongPtr<Aerie::IString> text = StrongPtr<Aerie::IString>::Adopt(value.ToString());
    return std::string(text->GetString(), text->GetLength());
}

// Hashes the bytes of the text without its terminating zero, which is the form the library's key
// and scalar hashes are compared with.
uint32_t HashOf(const char* text)
{
    return Aerie::Hash(text, static_cast<uint32_t>(std::strlen(text)));
}

// Lays a hash out as a container's hash reads it: eight bytes, the low byte first, the upper four
// left zero. For example 0x01020304 becomes 04 03 02 01 00 00 00 00.
std::string Word(uint32_t hash)
{
    std::string word(8, '\0');
    for (int i = 0; i < 4; ++i)
        word[i] = static_cast<char>(hash >> (8 * i));
    return word;
}

TEST(JsonValue, MembersIterateInAscendingOrderOfTheirKeyHashes)
{
    StrongPtr<IValue> object = Make();
    // The names are not in alphabetical order, and "5" looks like a number, so neither insertion
    // order nor key type can pass for hash order.
    const char* names[] = {"zeta", "alpha", "mid", "b", "a", "5"};
    for (const char* name : names)
        *object->GetMember(name) = 1;
    ASSERT_EQ(object->Size(), 6u);
    uint32_t previous = 0;
    uint32_t visited = 0;
    for (Aerie::ValueIterator it = object->Begin(); it != object->End(); ++it, ++visited)
    {
        const uint32_t hash = it.GetKey()->GetHash();
        // Equal neighbours are allowed because two different texts may share a hash; only a step
        // down would break the order.
        EXPECT_GE(hash, previous);
        previous = hash;
        // Pointers are compared here, so walking by iterator and asking by position must reach the
        // same key and value nodes, not just equal ones.
        EXPECT_EQ(it.GetKey(), object->GetMemberName(it.GetPosition()));
        EXPECT_EQ(*it, object->GetMemberAt(it.GetPosition()));
    }
    EXPECT_EQ(visited, 6u);
}

TEST(JsonValue, KeysAreTheSameKeyExactlyWhenTheirTextsAreTheSameBytes)
{
    // The name 5, the integer 5 and the index 5 of a converted array are one member.
    StrongPtr<IValue> value = Make();
    // The elements become 0, 10, 20, 30, 40 and 50, so the one at index 5 is recognised by its
    // value 50 after the conversion.
    for (int i = 0; i < 6; ++i)
        value->PushBack(i * 10);
    IValue* byName = value->GetMember("5"); // converts the array
    ASSERT_TRUE(value->IsObject());
    EXPECT_EQ(byName->AsInt(), 50);
    EXPECT_EQ(value->GetMember(5), byName);
    EXPECT_TRUE(value->HasMember(5));
    // The value itself is a root and sits under no key; only its members have one.
    EXPECT_TRUE(value->GetKey() == nullptr);
    // Conversion makes UInt keys from the old indices, and looking the member up by the string "5"
    // leaves that key as it was.
    EXPECT_TRUE(byName->GetKey()->IsUInt());

    // Two texts that share a 32-bit hash are still two members, each with its own value.
    ASSERT_EQ(HashOf("k10225"), HashOf("k16609"));
    StrongPtr<IValue> object = Make();
    *object->GetMember("k10225") = 1;
    *object->GetMember("k16609") = 2;
    EXPECT_EQ(object->Size(), 2u);
    EXPECT_EQ(object->GetMember("k10225")->AsInt(), 1);
    EXPECT_EQ(object->GetMember("k16609")->AsInt(), 2);
    // Removal has to match the text as well as the hash; going by hash alone could erase the other
    // member of the pair.
    object->RemoveMember("k10225");
    EXPECT_FALSE(object->HasMember("k10225"));
    EXPECT_EQ(object->GetMember("k16609")->AsInt(), 2);
}

TEST(JsonValue, AccessReshapesTheValueAsTheAccessNeeds)
{
    StrongPtr<IValue> value = Make();
    value->PushBack(10);
    value->PushBack(20);
    // A name cannot address an Array, so the two elements become members under the keys 0 and 1
    // and "a" is added as Null, which gives the size of 3 below.
    IValue* a = value->GetMember("a");
    EXPECT_TRUE(a->IsNull());
    ASSERT_TRUE(value->IsObject());
    ASSERT_EQ(value->Size(), 3u);
    EXPECT_EQ(value->GetMember(0)->AsInt(), 10);
    EXPECT_EQ(value->GetMember(1)->AsInt(), 20);
    // Positions follow the hash order, so position 0 may hold either an index key, which is a
    // UInt, or the added "a", which is a String.
    EXPECT_TRUE(value->GetMemberName(0)->IsUInt() || value->GetMemberName(0)->IsString());

    StrongPtr<IValue> array = Make();
    *array = 7; // scalars become containers on access
    // The number 7 is dropped, and the new Array grows to index 3 with Null elements, hence a size
    // of 4.
    IValue* last = array->GetMember(3);
    EXPECT_TRUE(array->IsArray());
    EXPECT_EQ(array->Size(), 4u);
    EXPECT_EQ(last, array->GetAt(3));
    StrongPtr<IValue> other = Make();
    other->PushBack(1);
    other->PushBack(2);
    EXPECT_TRUE(other->GetAt(3)->IsNull()); // GetAt grows an array too
    EXPECT_EQ(other->Size(), 4u);

    StrongPtr<IValue> object = Make();
    *object->GetMember("x") = 1;
    *object->GetMember("y") = 2;
    // Positions in an Object are only looked up. One past the end answers the shared null and adds
    // no member, so the size is still 2 afterwards.
    EXPECT_EQ(object->GetMemberAt(7), object->Null());
    EXPECT_EQ(object->GetAt(7), object->Null());
    EXPECT_EQ(object->GetMemberName(7), object->Null());
    EXPECT_EQ(object->Size(), 2u);

    StrongPtr<IValue> dropped = Make();
    dropped->PushBack(1);
    dropped->GetObjectMember("k"); // an Array's elements are dropped, not converted
    EXPECT_EQ(dropped->Size(), 1u);
    EXPECT_EQ(Text(*dropped), "{\"k\":null}");

    StrongPtr<IValue> scalar = Make();
    *scalar = "text";
    EXPECT_EQ(scalar->GetAt(0), scalar->Null()); // no reshaping
    EXPECT_TRUE(scalar->IsString());
}

TEST(JsonValue, AnIndexFromDataCannotGrowAnArrayWithoutBound)
{
    StrongPtr<IValue> array = Make();
    // The limit counts elements, so index 65536 would need 65537 of them and is the first one
    // refused.
    EXPECT_EQ(array->GetMember(static_cast<int32_t>(JsonValue::kMaxIndexedGrowth)), array->Null());
    EXPECT_EQ(array->GetMember(-1), array->Null()); // read as the index 4294967295
    EXPECT_EQ(array->GetAt(4000000000u), array->Null());
    EXPECT_EQ(array->GetObjectMember(INT32_MAX), array->Null());
    EXPECT_EQ(array->Size(), 0u);
    // The first access by index had already turned the Null into an Array; refusing the growth
    // does not undo that.
    EXPECT_TRUE(array->IsArray());
    // Writing through the refused access changes nothing.
    *array->GetMember(-1) = 5;
    // The write of 5 above landed on the shared null, which every holder in the process sees, so
    // it has to be Null still.
    EXPECT_TRUE(array->Null()->IsNull());

    // Index 65535 is the last one allowed and fills the Array to exactly 65536 elements.
    EXPECT_TRUE(array->GetMember(static_cast<int32_t>(JsonValue::kMaxIndexedGrowth - 1))->IsNull());
    EXPECT_EQ(array->Size(), JsonValue::kMaxIndexedGrowth);
    array->PushBack(1); // pushing is not an index from data
    EXPECT_EQ(array->Size(), JsonValue::kMaxIndexedGrowth + 1);
    EXPECT_EQ(array->GetAt(JsonValue::kMaxIndexedGrowth)->AsInt(), 1);
}

TEST(JsonValue, Equality)
{
    struct Case
    {
        const char* name;
        JsonValue a;
        JsonValue b;
        bool equal;
    };
    // Int and UInt compare by their 32 bits, so -1 equals 4294967295. Equality is not transitive
    // across types: true equals Int 1, and Int 1 would match a UInt 1, yet true differs from the
    // Double 1.0.
    const Case cases[] = {
        {"int -1 and uint max", JsonValue(-1), JsonValue(4294967295u), true},
        {"doubles within epsilon", JsonValue(0.30000000000000004), JsonValue(0.3), true},
        {"different doubles", JsonValue(1.0), JsonValue(5.0), false},
        {"string 5 and uint 5", JsonValue("5"), JsonValue(5u), true},
        {"true and int 1", JsonValue(true), JsonValue(1), true},
        {"true and double 1", JsonValue(true), JsonValue(1.0), false},
        {"true and string 1", JsonValue(true), JsonValue("1"), true},
        {"null and null", JsonValue(), JsonValue(), true},
        {"null and empty string", JsonValue(), JsonValue(""), false},
        {"strings sharing a hash", JsonValue("k10225"), JsonValue("k16609"), false},
        {"same strings", JsonValue("k10225"), JsonValue("k10225"), true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.a == c.b, c.equal) << c.name;
        // Each pair is tried both ways round, because the two types meet in the opposite order and
        // the answer must not depend on which side is asked.
        EXPECT_EQ(c.b == c.a, c.equal) << c.name;
        EXPECT_EQ(c.a != c.b, !c.equal) << c.name;
    }

    // Containers compare by content; Null members take no part.
    JsonValue empty;
    // Adding a member and removing it again leaves an Object with no members, where a fresh value
    // would still be Null.
    empty.GetMember("unused");
    empty.RemoveMember("unused");
    JsonValue onlyNull;
    onlyNull.GetMember("a");
    EXPECT_EQ(onlyNull.GetHash(), empty.GetHash());
    EXPECT_TRUE(onlyNull == empty);
    JsonValue left;
    *left.GetMember("k10225") = 1;
    JsonValue right;
    *right.GetMember("k16609") = 1;
    // Both keys share a hash and both values are 1, so the whole objects hash alike. Equality
    // therefore cannot stop at matching hashes and has to compare the members.
    EXPECT_EQ(left.GetHash(), right.GetHash()); // equal hashes, different members
    EXPECT_FALSE(left == right);
    JsonValue same(left);
    EXPECT_TRUE(same == left);
    JsonValue list;
    list.PushBack("k10225");
    JsonValue otherList;
    otherList.PushBack("k16609");
    EXPECT_FALSE(list == otherList);
}

TEST(JsonValue, Ordering)
{
    // Ordering goes by numeric value, unlike equality: read as unsigned bits, -1 would be
    // 4294967295 and the larger of the two.
    EXPECT_TRUE(JsonValue(-1) < JsonValue(0u));
    // Read as a signed number, 3000000000 would be -1294967296 and wrongly come before 5.
    EXPECT_FALSE(JsonValue(3000000000u) < JsonValue(5));
    EXPECT_TRUE(JsonValue(3000000000u) >= JsonValue(-5));
    EXPECT_FALSE(JsonValue(-1) >= JsonValue(0u));
    EXPECT_TRUE(JsonValue(2) > JsonValue(1.5));
    EXPECT_TRUE(JsonValue(1.0) <= JsonValue(1));
    EXPECT_FALSE(JsonValue(true) < JsonValue(5)); // a Bool never orders
    EXPECT_FALSE(JsonValue("1") < JsonValue("2"));
}

TEST(JsonValue, ArithmeticKeepsTheTypeWhileTheResultFits)
{
    struct Case
    {
        const char* name;
        JsonValue left;
        const char op;
        JsonValue right;
        Aerie::JsonType type;
        double result;
    };
    // An Int result is cut to a whole number while it fits, so 1 + 0.5 stays 1, but 2147483647 + 1
    // turns into a Double. Division of Ints floors: -7 / 2 is -3.5 and gives -4. The remainder
    // takes the sign of the left side, so -7 % 3 is -1. A remainder by 0 leaves the value alone,
    // and INT32_MIN % -1 must be answered as 0 without the machine division, whose quotient would
    // overflow.
    const Case cases[] = {
        {"null += int", JsonValue(), '+', JsonValue(3), Aerie::JsonType_Int, 3},
        {"int += double", JsonValue(1), '+', JsonValue(0.5), Aerie::JsonType_Int, 1},
        {"int overflow", JsonValue(2147483647), '+', JsonValue(1), Aerie::JsonType_Double, 2147483648.0},
        {"uint below zero", JsonValue(3u), '-', JsonValue(5u), Aerie::JsonType_Double, -2},
        {"null -= int", JsonValue(), '-', JsonValue(4), Aerie::JsonType_Int, -4},
        {"null -= int min", JsonValue(), '-', JsonValue(INT32_MIN), Aerie::JsonType_Int, INT32_MIN},
        {"null -= big uint", JsonValue(), '-', JsonValue(3000000000u), Aerie::JsonType_Double, -3000000000.0},
        {"null -= bool", JsonValue(), '-', JsonValue(true), Aerie::JsonType_Null, 0},
        {"null *= int", JsonValue(), '*', JsonValue(4), Aerie::JsonType_Null, 0},
        {"int *= int", JsonValue(6), '*', JsonValue(7), Aerie::JsonType_Int, 42},
        {"int /= int floors", JsonValue(-7), '/', JsonValue(2), Aerie::JsonType_Int, -4},
        {"double /= int", JsonValue(7.0), '/', JsonValue(2), Aerie::JsonType_Double, 3.5},
        {"string += int", JsonValue("2"), '+', JsonValue(1), Aerie::JsonType_Double, 3},
        {"int += string ignored", JsonValue(2), '+', JsonValue("1"), Aerie::JsonType_Int, 2},
        {"int %= 0", JsonValue(7), '%', JsonValue(0), Aerie::JsonType_Int, 7},
        {"int min %= -1", JsonValue(INT32_MIN), '%', JsonValue(-1), Aerie::JsonType_Int, 0},
        {"int %= int", JsonValue(-7), '%', JsonValue(3), Aerie::JsonType_Int, -1},
        {"uint %= uint", JsonValue(7u), '%', JsonValue(4u), Aerie::JsonType_UInt, 3},
        {"double %= int", JsonValue(7.5), '%', JsonValue(2), Aerie::JsonType_Double, 1.5},
        {"bool %= bool", JsonValue(true), '%', JsonValue(true), Aerie::JsonType_Bool, 1},
    };
    for (const Case& c : cases)
    {
        // The operators change their left side, so each case works on a copy and the table stays
        // constant.
        JsonValue value(c.left);
        switch (c.op)
        {
        case '+':
            value += c.right;
            break;
        case '-':
            value -= c.right;
            break;
        case '*':
            value *= c.right;
            break;
        case '/':
            value /= c.right;
            break;
        case '%':
            value %= c.right;
            break;
        }
        // The type is checked apart from the number because AsDouble reads an Int 3 and a Double 3
        // alike.
        EXPECT_EQ(value.GetType(), c.type) << c.name;
        EXPECT_EQ(value.AsDouble(), c.result) << c.name;
    }
}

TEST(JsonValue, Readings)
{
    // A Double outside the integer's range is held at the nearest limit, while one inside it loses
    // its fraction toward zero, so -2.9 reads as -2.
    EXPECT_EQ(JsonValue(3e9).AsInt(), 2147483647);
    EXPECT_EQ(JsonValue(-3e9).AsInt(), INT32_MIN);
    EXPECT_EQ(JsonValue(-2.9).AsInt(), -2);
    // A NaN is still a number, so it reads as 0 and the default of 7 is not used.
    EXPECT_EQ(JsonValue(std::nan("")).AsInt(7), 0);
    // An Int read as UInt keeps its bits and wraps, whereas the negative Double below reads as 0.
    EXPECT_EQ(JsonValue(-1).AsUInt(), 4294967295u);
    EXPECT_EQ(JsonValue(-0.5).AsUInt(), 0u);
    EXPECT_EQ(JsonValue(5e9).AsUInt(), 4294967295u);
    EXPECT_EQ(JsonValue(4294967295u).AsInt(), -1);
    EXPECT_TRUE(JsonValue("0.5").AsBool());
    EXPECT_FALSE(JsonValue("false").AsBool());
    EXPECT_TRUE(JsonValue("true").AsBool());
    EXPECT_EQ(JsonValue("12.7").AsInt(), 12);
    EXPECT_STREQ(JsonValue(1.5).AsString(), "1.500000");
    EXPECT_STREQ(JsonValue(-3).AsString(), "-3");
    EXPECT_STREQ(JsonValue(true).AsString(), "true");
    EXPECT_STREQ(JsonValue().AsString("fallback"), "fallback");
    JsonValue array;
    array.PushBack(1);
    // A container reads as true even against a default of false, but it has no integer reading and
    // gives back the default of 9.
    EXPECT_TRUE(array.AsBool(false));
    EXPECT_EQ(array.AsInt(9), 9);

    JsonValue bytes;
    // The length is passed along, so the zero byte in the middle belongs to the string and does
    // not end it.
    bytes.SetSizedString("a\0b", 3);
    uint32_t length = 0;
    const char* text = bytes.AsSizedString(&length);
    EXPECT_EQ(std::string(text, length), std::string("a\0b", 3));
    JsonValue number(42);
    EXPECT_STREQ(number.AsSizedString(&length), "42");
    EXPECT_EQ(length, 2u);

    // These tests ask whether the number fits the type without loss, not how it is stored: the
    // Double 3.0 is an Int, 3.5 is not, and 3e9 is too large for Int but fits UInt.
    EXPECT_TRUE(JsonValue(3.0).IsInt());
    EXPECT_FALSE(JsonValue(3.5).IsInt());
    EXPECT_FALSE(JsonValue(3e10).IsInt());
    EXPECT_TRUE(JsonValue(3e9).IsUInt());
    EXPECT_FALSE(JsonValue(-1).IsUInt());
    EXPECT_TRUE(JsonValue(true).IsNumber());
    EXPECT_FALSE(JsonValue("1").IsNumber());
}

TEST(JsonValue, HashFollowsTheDocumentedTexts)
{
    EXPECT_EQ(JsonValue().GetHash(), 0u);
    EXPECT_EQ(JsonValue(true).GetHash(), HashOf("1"));
    EXPECT_EQ(JsonValue(-12).GetHash(), HashOf("-12"));
    EXPECT_EQ(JsonValue(1.23456).GetHash(), HashOf("1.2346"));
    // Both numbers round to the text 1.2346, so Doubles that differ only past the fourth decimal
    // share a hash.
    EXPECT_EQ(JsonValue(1.23456).GetHash(), JsonValue(1.23459).GetHash()); // four decimals

    JsonValue array;
    array.PushBack("x");
    array.PushBack(JsonValue());
    // A Null element still counts in an Array, as a word of zeros, so that its position affects
    // the hash. Two elements make 16 bytes.
    const std::string arrayWords = Word(HashOf("x")) + Word(0);
    EXPECT_EQ(array.GetHash(), Aerie::Hash(arrayWords.data(), 16));

    JsonValue object;
    *object.GetMember("k") = "v";
    object.GetMember("skipped"); // Null members are left out
    // A member contributes two words, its key's hash and then its value's. The Null member adds
    // neither, so the length stays 16.
    const std::string objectWords = Word(HashOf("k")) + Word(HashOf("v"));
    EXPECT_EQ(object.GetHash(), Aerie::Hash(objectWords.data(), 16));
}

TEST(JsonValue, AnyChangeBelowClearsTheHashesAbove)
{
    StrongPtr<IValue> root = Make();
    // The two accesses shape the tree: the root becomes an Object, "a" an Array, and the leaf its
    // only element, two levels below the root.
    IValue* leaf = root->GetMember("a")->GetMember(0);
    *leaf = "x";
    // Reading both hashes first fills the caches. Without that there would be nothing stale to
    // find, and a change that failed to clear them would go unnoticed.
    auto changes = [&](auto&& change)
    {
        const uint32_t before = root->GetHash();
        const uint32_t middle = root->GetMember("a")->GetHash();
        change();
        return root->GetHash() != before && root->GetMember("a")->GetHash() != middle;
    };
    EXPECT_TRUE(changes([&] { *leaf = "y"; }));
    EXPECT_TRUE(changes([&] { leaf->AppendString("z"); }));
    EXPECT_TRUE(changes([&] { *leaf = 3; }));
    EXPECT_TRUE(changes([&] { *leaf += JsonValue(1); }));
    // The steps build on one another: the leaf was 3, became 4 by the addition and is 1 after the
    // remainder, so each step really alters the value. Reordering them could leave a step without
    // effect.
    EXPECT_TRUE(changes([&] { *leaf %= JsonValue(3); }));
    EXPECT_TRUE(changes([&] { leaf->SetSizedString("q", 1); }));
    EXPECT_TRUE(changes([&] { root->GetMember("a")->PushBack(1); }));
    // This removes the leaf, and the Array held its only reference, so the leaf pointer must not
    // be used from here on.
    EXPECT_TRUE(changes([&] { root->GetMember("a")->PopFront(); }));
    EXPECT_TRUE(changes([&] { EXPECT_TRUE(root->Parse("{\"a\":[5]}")); }));
}

TEST(JsonValue, IteratorsGoStaleWhenTheContainerChanges)
{
    JsonValue array;
    array.PushBack(1);
    array.PushBack(2);
    Aerie::ValueIterator it = array.Begin();
    EXPECT_TRUE(it.IsValid());
    EXPECT_EQ((*it)->AsInt(), 1);
    *array.GetAt(1) = 5; // changing an element is not a change of the set
    // An iterator depends on which elements there are, not on what they hold.
    EXPECT_TRUE(it.IsValid());
    array.PopBack();
    EXPECT_FALSE(it.IsValid());
    // A stale iterator answers null when read, so a loop that went on after the change would get
    // no element rather than a freed one.
    EXPECT_EQ(*it, nullptr);
    JsonValue scalar(1);
    // A scalar has an empty range, so a loop over it simply does not run.
    EXPECT_TRUE(scalar.Begin() == scalar.End());
}

TEST(JsonValue, RemovedAndOrphanedValuesSurviveAsRootsForTheirHolders)
{
    StrongPtr<IValue> held;
    StrongPtr<IValue> heldMember;
    {
        StrongPtr<IValue> array = Make();
        array->PushBack("a");
        array->PushBack("b");
        array->PushBack("c");
        // The handle takes its own reference, which is what keeps the element alive once the Array
        // lets go of its own.
        held = array->GetAt(1);
        array->RemoveAt(1);
        EXPECT_EQ(array->Size(), 2u);
        EXPECT_EQ(array->GetAt(1)->AsString(), std::string("c"));
        // The owner link is cut on removal, so a later change to the held value cannot reach the
        // Array it came from.
        EXPECT_EQ(held->GetParent(), nullptr);
        EXPECT_STREQ(held->AsString(), "b");

        StrongPtr<IValue> object = Make();
        *object->GetMember("m") = 1;
        heldMember = object->GetMember("m");
        EXPECT_EQ(heldMember->GetParent(), object.Get());
        EXPECT_STREQ(heldMember->GetKey()->AsString(), "m");
    } // the object dies with the member still held
    // Parent and key are weak links: both read as null once the Object is gone, though the member
    // itself lives on.
    EXPECT_EQ(heldMember->GetParent(), nullptr);
    EXPECT_EQ(heldMember->GetKey(), nullptr);
    *heldMember = 2; // nothing above it to invalidate
    EXPECT_EQ(heldMember->AsInt(), 2);
}

TEST(JsonValue, ArrayEdits)
{
    JsonValue array;
    array.PushBack(2);
    array.PushFront("one");
    array.PushBack(2.5);
    array.PushBack(true);
    array.PushFront(0u);
    EXPECT_EQ(Text(array), "[0,\"one\",2,2.5,true]");
    array.PopFront();
    array.PopBack();
    // Only three elements are left, so a position of 9 is out of range and the call changes
    // nothing.
    array.RemoveAt(9);
    EXPECT_EQ(Text(array), "[\"one\",2,2.5]");

    JsonValue more;
    more.PushBack(7);
    array.Append(more);
    // The Array has four elements at this point and ends with eight. The count has to be settled
    // before the first one is added, or the loop would chase its own growth.
    array.Append(array); // appending to itself appends each element once
    EXPECT_EQ(Text(array), "[\"one\",2,2.5,7,\"one\",2,2.5,7]");
    JsonValue null;
    null.Append(more);
    // Append turns a Null into an Array, but a String is left as it is, as the next case shows.
    EXPECT_EQ(Text(null), "[7]");
    JsonValue text("t");
    text.Append(more);
    EXPECT_EQ(Text(text), "\"t\"");
    text.AppendString("ail");
    EXPECT_EQ(Text(text), "\"tail\"");
}

TEST(JsonValue, AssigningFromInsideItselfKeepsTheSource)
{
    JsonValue root;
    *root.GetMember("inner")->GetMember("x") = 1;
    // The source lives inside the target. Dropping the old content first would free it before it
    // was copied.
    root.Assign(*root.GetMember("inner"));
    EXPECT_EQ(Text(root), "{\"x\":1}");

    JsonValue array;
    array.PushBack(1);
    // The element pushed is a copy of the Array as it stood before the push, so the result is
    // [1,[1]] and not a value that contains itself.
    array.PushBack(array);
    EXPECT_EQ(Text(array), "[1,[1]]");
    EXPECT_EQ(array.GetAt(1)->GetParent(), &array);

    JsonValue object;
    *object.GetMember("a") = 5;
    object.PushBack(*object.GetMember("a")); // becoming an array would drop the source
    EXPECT_EQ(Text(object), "[5]");

    JsonValue copy = root;
    EXPECT_TRUE(copy == root);
    // A copy links its members to itself; a link still pointing at the source would clear the
    // wrong hashes on a change.
    EXPECT_EQ(copy.GetMember("x")->GetParent(), &copy);
}

// Overwriting in place must end exactly where Assign ends, whatever the two shapes: the same text,
// the same hash as a fresh copy, and no stale hash left above.
TEST(JsonValue, AssigningInPlaceEndsWhereAssignEnds)
{
    // The pairs cover a changed leaf, members dropped and added, Arrays made shorter and longer,
    // and a change of type in both directions between scalar and container, down to Null.
    const struct
    {
        const char* before;
        const char* after;
    } cases[] = {
        {R"({"a":{"x":1,"y":[1,2,3]},"b":"t"})", R"({"a":{"x":2,"y":[1,2,3]},"b":"t"})"},
        {R"({"a":1,"b":2,"c":3})", R"({"b":2})"},
        {R"({"b":2})", R"({"a":1,"b":{"deep":[true,null]},"c":3})"},
        {R"([1,[2,3],{"k":"v"}])", R"([1,[2],{"k":"w"},4,5])"},
        {R"([1,2,3,4])", R"([9])"},
        {R"({"a":[1,2]})", R"({"a":{"0":1}})"},
        {R"({"a":"text"})", R"({"a":2.5})"},
        {R"("scalar")", R"({"now":"object"})"},
        {R"({"gone":{"deep":1}})", "null"},
    };
    for (const auto& c : cases)
    {
        JsonValue root;
        // The target sits below a root next to an untouched sibling, so the test also sees whether
        // the hash above is cleared and the sibling kept.
        root.Parse(R"({"inner":null,"side":1})");
        root.GetMember("inner")->Parse(c.before);
        const uint32_t hashBefore = root.GetHash();
        JsonValue source;
        source.Parse(c.after);
        // The source goes in with its hash already cached, so the copy is tried against a filled
        // cache too.
        source.GetHash();
        // AssignInPlace belongs to the concrete type and not to the interface, hence the cast.
        static_cast<JsonValue*>(root.GetMember("inner"))->AssignInPlace(source);

        JsonValue expected;
        expected.Parse(R"({"inner":null,"side":1})");
        expected.GetMember("inner")->Assign(source);
        EXPECT_EQ(Text(root), Text(expected)) << c.before << " -> " << c.after;
        // Parsing the printed text gives a tree with no earlier hashes, so its hash is computed
        // afresh and exposes one left stale in the root.
        JsonValue reread;
        reread.Parse(Text(root).c_str());
        EXPECT_EQ(root.GetHash(), reread.GetHash()) << c.before << " -> " << c.after;
        EXPECT_EQ(root.GetMember("inner")->GetHash(), source.GetHash()) << c.before << " -> " << c.after;
        // Building a std::string makes this compare the characters; two plain pointers would
        // compare addresses.
        if (std::string(c.before) != c.after)
        {
            EXPECT_NE(root.GetHash(), hashBefore) << c.before << " -> " << c.after;
        }
        EXPECT_EQ(Text(source), Text(*reread.GetMember("inner"))) << "the source is left as it was";
    }
}

// The nodes that stay are the same nodes: a holder sees the new value, an iterator over a container
// that changed goes stale, and values that hold one another end as Assign leaves them.
TEST(JsonValue, AssigningInPlaceKeepsTheNodesThatStay)
{
    JsonValue target;
    target.Parse(R"({"bank":{"coins":{"qty":5},"gems":{"qty":1}}})");
    // Both members are held so that their nodes can be checked after the assignment; without the
    // handle, the dropped "gems" would be freed.
    StrongPtr<IValue> coins = target.GetMember("bank")->GetMember("coins");
    StrongPtr<IValue> gems = target.GetMember("bank")->GetMember("gems");
    const Aerie::ValueIterator before = target.GetMember("bank")->Begin();
    JsonValue source;
    source.Parse(R"({"bank":{"coins":{"qty":7}}})");
    target.AssignInPlace(source);
    EXPECT_EQ(target.GetMember("bank")->GetMember("coins"), coins.Get());
    EXPECT_EQ(coins->GetMember("qty")->AsInt(), 7);
    EXPECT_EQ(gems->GetParent(), nullptr) << "a member dropped survives as a root for its holder";
    EXPECT_FALSE(before.IsValid()) << "the bank lost a member";

    // Sources and targets that hold one another end as Assign leaves them.
    for (const bool targetInside : {true, false})
    {
        JsonValue nested;
        nested.Parse(R"({"a":{"b":{"c":1}}})");
        // The copy is taken before anything is assigned, so both ways of assigning start from the
        // same tree.
        JsonValue expected = nested;
        // With the target inside the source, "b" takes on its own parent's content, giving
        // {"a":{"b":{"b":{"c":1}}}}. The other way round, the root takes on its own member and
        // becomes {"b":{"c":1}}.
        IValue* into = targetInside ? nested.GetMember("a")->GetMember("b") : &nested;
        IValue* intoExpected = targetInside ? expected.GetMember("a")->GetMember("b") : &expected;
        static_cast<JsonValue*>(into)->AssignInPlace(*nested.GetMember("a"));
        intoExpected->Assign(*expected.GetMember("a"));
        EXPECT_EQ(Text(nested), Text(expected)) << targetInside;
    }
}

TEST(JsonValue, TheSharedNullNeverChanges)
{
    // The temporary is gone after this line, but the pointer stays good because the shared null is
    // one instance for the whole process.
    IValue* null = JsonValue().Null();
    EXPECT_EQ(null->GetMember("a"), null);
    EXPECT_EQ(null->GetMember(3), null);
    null->PushBack(1);
    *null = 5;
    *null += JsonValue(1);
    null->SetSizedString("x", 1);
    null->Assign(JsonValue(1));
    // The text is valid JSON; parsing fails only because the value refuses every change.
    EXPECT_FALSE(null->Parse("[1]"));
    EXPECT_TRUE(null->IsNull());
    EXPECT_EQ(null->Size(), 0u);
    EXPECT_EQ(Text(*null), "null");
    EXPECT_EQ(null->AddRef(), 1);
    EXPECT_EQ(null->Release(), 1);
}

TEST(JsonValue, EmbeddedValuesIgnoreReferences)
{
    Aerie::EmbeddedJsonValue embedded;
    embedded = 3;
    {
        // The handle takes and drops a reference to an object on the stack. Counting them would
        // bring the count to the point of deleting memory that was never on the heap.
        StrongPtr<IValue> link(&embedded);
    }
    EXPECT_EQ(embedded.AsInt(), 3);
}

} // namespace
