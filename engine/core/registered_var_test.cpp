/*
 * Checks name lookup, value conversion and node lifetime through the same process-wide manager
 * that other code would use. Register puts a node in the table and hands back a second strong
 * reference, so a test can decide when a replaced node dies. Because registrations outlast the
 * test that made them, the tests use different names. Expected values cover the defaults for
 * absent nodes as well as clamping and wrapping.
 */
#include "engine/core/registered_var.h"

#include <gtest/gtest.h>

using Plinth::AsciiString;
using Plinth::IRegisteredVarNode;
using Plinth::RegisteredVarManager;
using Plinth::RegisteredVarReader;
using Plinth::SmartPtr;

namespace
{
// Each getter returns its own field with no conversion, so a wrong result points at the reader's
// choice of getter or at its conversion.
struct TestNode : public IRegisteredVarNode
{
    int type = 0;
    int s32 = 0;
    unsigned u32 = 0;
    float f = 0.0f;
    AsciiString text;
    bool b = false;

    int GetType() const override { return type; }
    int GetS32() const override { return s32; }
    unsigned GetU32() const override { return u32; }
    float GetFloat() const override { return f; }
    AsciiString GetString() const override { return text; }
    bool GetBool() const override { return b; }
};

// Takes over the raw node: the first SmartPtr is made here, and the node lives until both the
// table's reference and the returned one are gone.
SmartPtr<IRegisteredVarNode> Register(const char* name, TestNode* node)
{
    SmartPtr<IRegisteredVarNode> strong(node);
    RegisteredVarManager::GetInstance()->RegisterVar(AsciiString(name), strong);
    return strong;
}

// One row of the conversion table: the values loaded into the node, then the results expected from
// ToS32, ToString and ToBool.
struct Conversion
{
    const char* label;
    int type;
    int s32;
    unsigned u32;
    float f;
    const char* text;
    bool b;
    int expectS32;
    const char* expectString;
    bool expectBool;
};
} // namespace

TEST(RegisteredVars, UnregisteredNameReadsAsDefaults)
{
    RegisteredVarReader reader(AsciiString("no.such.variable"));
    EXPECT_FALSE(reader.TryGetVar());
    EXPECT_EQ(reader.ToS32(), 0);
    EXPECT_STREQ(reader.ToString()._GetPtr(), "");
    EXPECT_FALSE(reader.ToBool());

    RegisteredVarReader empty;
    EXPECT_FALSE(empty.TryGetVar());
}

TEST(RegisteredVars, ConversionsByNodeType)
{
    // Types 1 to 5 are the enum values of IRegisteredVarNode, and 9 matches none of them. That
    // last row fills every getter with a non-default value, so reading any of them instead of
    // taking the default branch would show.
    const Conversion cases[] = {
        {"signed", 1, -7, 0, 0, "", false, -7, "-7", true},
        {"signed zero", 1, 0, 0, 0, "", false, 0, "0", false},
        {"unsigned", 2, 0, 4000000000u, 0, "", false, -294967296, "4000000000", true},
        {"float", 3, 0, 0, -2.75f, "", false, -2, "-2.750000", true},
        {"float zero", 3, 0, 0, 0.0f, "", false, 0, "0.000000", false},
        {"float huge", 3, 0, 0, 1e20f, "", false, 2147483647, "100000002004087734272.000000", true},
        {"text true", 4, 0, 0, 0, "true", false, 0, "true", true},
        {"text True", 4, 0, 0, 0, "True", false, 0, "True", false},
        {"text number", 4, 0, 0, 0, "42abc", false, 42, "42abc", false},
        {"text signed", 4, 0, 0, 0, " -12", false, -12, " -12", false},
        {"text overflow", 4, 0, 0, 0, "99999999999", false, 2147483647, "99999999999", false},
        {"bool true", 5, 0, 0, 0, "", true, 1, "true", true},
        {"bool false", 5, 0, 0, 0, "", false, 0, "false", false},
        {"unknown type", 9, 5, 5, 5, "x", true, 0, "", false},
    };
    for (const Conversion& c : cases)
    {
        SCOPED_TRACE(c.label);
        TestNode* node = new TestNode;
        node->type = c.type;
        node->s32 = c.s32;
        node->u32 = c.u32;
        node->f = c.f;
        node->text.Set(c.text);
        node->b = c.b;
        const SmartPtr<IRegisteredVarNode> held = Register("conversion", node);

        // A fresh reader per row is needed: one kept across rows could still hold the previous
        // row's node.
        RegisteredVarReader reader(AsciiString("conversion"));
        ASSERT_TRUE(reader.TryGetVar());
        EXPECT_EQ(reader.ToS32(), c.expectS32);
        EXPECT_STREQ(reader.ToString()._GetPtr(), c.expectString);
        EXPECT_EQ(reader.ToBool(), c.expectBool);
    }
    // A null node replaces the last row's node and so drops the table's reference to it; the name
    // itself stays known.
    RegisteredVarManager::GetInstance()->RegisterVar(AsciiString("conversion"), nullptr);
}

TEST(RegisteredVars, NamesMatchExactly)
{
    TestNode* node = new TestNode;
    node->type = 1;
    node->s32 = 3;
    const SmartPtr<IRegisteredVarNode> held = Register("Audio.Volume", node);

    EXPECT_TRUE(RegisteredVarReader(AsciiString("Audio.Volume")).TryGetVar());
    EXPECT_FALSE(RegisteredVarReader(AsciiString("audio.volume")).TryGetVar());

    RegisteredVarReader reader;
    EXPECT_TRUE(reader.SetNewVarName(AsciiString("Audio.Volume")));
    EXPECT_EQ(reader.ToS32(), 3);
    // The failed lookup must also drop the earlier node, or the next read would still give 3
    // instead of 0.
    EXPECT_FALSE(reader.SetNewVarName(AsciiString("Audio.Missing")));
    EXPECT_EQ(reader.ToS32(), 0);
}

TEST(RegisteredVars, ReaderLooksUpAgainAfterTheNodeIsGone)
{
    TestNode* first = new TestNode;
    first->type = 1;
    first->s32 = 1;
    SmartPtr<IRegisteredVarNode> held = Register("replaced", first);
    RegisteredVarReader reader(AsciiString("replaced"));
    EXPECT_EQ(reader.ToS32(), 1);

    // Replacing the registration and dropping the last strong reference destroys the first node;
    // the reader must not read it, and finds the new one on its next lookup.
    TestNode* second = new TestNode;
    second->type = 1;
    second->s32 = 2;
    SmartPtr<IRegisteredVarNode> replacement = Register("replaced", second);
    // The table already refers to the second node, so this releases the last strong reference to
    // the first.
    held.Clear();
    // The weak reference can no longer be locked, and ToS32 does not search again, so the result
    // is 0 rather than 2 until TryGetVar runs.
    EXPECT_EQ(reader.ToS32(), 0);
    EXPECT_TRUE(reader.TryGetVar());
    EXPECT_EQ(reader.ToS32(), 2);

    // A name registered with no node is known but reads as defaults.
    RegisteredVarManager::GetInstance()->RegisterVar(AsciiString("replaced"), nullptr);
    replacement.Clear();
    // GetValue reports whether the name is in the table, not whether it has a node, hence true
    // here with a value of 0.
    EXPECT_TRUE(reader.TryGetVar());
    EXPECT_EQ(reader.ToS32(), 0);
    EXPECT_STREQ(reader.ToString()._GetPtr(), "");
}
