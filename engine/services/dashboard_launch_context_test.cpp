/*
 * Checks that the launch context and its Value type keep the stored type of an entry, own their
 * strings and hand out delegates. Values and delegates are looked up by separate getters, and a
 * lookup that finds nothing yields a neutral result instead of failing: zero, false, null or the
 * shared empty delegate. Each test builds its own context, so no state passes between them.
 */
#include "engine/services/dashboard_launch_context.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Plinth;

namespace
{
TEST(DashboardLaunchContext, ValuesReadOnlyAsTheTypeTheyWereStoredAs)
{
    DashboardLaunchContext context("profile");
    EXPECT_STREQ(context.GetScreenName(), "profile");
    context.SetValue("i", 5);
    context.SetValue("u", 7u);
    context.SetValue("f", 1.5f);
    context.SetValue("d", 2.25);
    context.SetValue("b", true);
    context.SetValue("s", "abc");
    struct Case
    {
        const char* key;
        int i;
        unsigned int u;
        float f;
        double d;
        bool b;
        const char* s;
    };
    // One row per key, giving what each getter must answer. No conversion happens even between
    // number types: "u" holds 7u, yet its int, float and double reads are all 0.
    const Case cases[] = {
        {"i", 5, 0, 0, 0, false, nullptr},       {"u", 0, 7, 0, 0, false, nullptr},
        {"f", 0, 0, 1.5f, 0, false, nullptr},    {"d", 0, 0, 0, 2.25, false, nullptr},
        {"b", 0, 0, 0, 0, true, nullptr},        {"s", 0, 0, 0, 0, false, "abc"},
        {"missing", 0, 0, 0, 0, false, nullptr},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(context.GetIntValue(c.key), c.i) << c.key;
        EXPECT_EQ(context.GetUIntValue(c.key), c.u) << c.key;
        EXPECT_EQ(context.GetFloatValue(c.key), c.f) << c.key;
        EXPECT_EQ(context.GetDoubleValue(c.key), c.d) << c.key;
        EXPECT_EQ(context.GetBoolValue(c.key), c.b) << c.key;
        if (c.s == nullptr)
            EXPECT_EQ(context.GetStringValue(c.key), nullptr) << c.key;
        else
            EXPECT_STREQ(context.GetStringValue(c.key), c.s) << c.key;
    }
    // The getters left an entry of no type under the missing key.
    EXPECT_EQ(context.GetValueType("missing"), DashboardLaunchContext::Value::None);
    // Six stored keys plus "missing", which the loop's reads added, make 7.
    EXPECT_EQ(context.GetValueCount(), 7u);
}

TEST(DashboardLaunchContext, ReplacingAStringFreesItAndAStringMayBeStoredOverItself)
{
    DashboardLaunchContext context("s");
    context.SetValue("s", "abc");
    // A new value may change a key's type, so the text read is null from here on.
    context.SetValue("s", 2.5f);
    EXPECT_EQ(context.GetStringValue("s"), nullptr);
    EXPECT_EQ(context.GetFloatValue("s"), 2.5f);

    // The stored text handed back as the new value: it is copied before the old one is freed.
    context.SetValue("t", "a longer text than fits in place");
    context.SetValue("t", context.GetStringValue("t"));
    EXPECT_STREQ(context.GetStringValue("t"), "a longer text than fits in place");

    DashboardLaunchContext::Value value("self");
    DashboardLaunchContext::Value& alias = value;
    // Self-assignment must leave the text readable, so it may not be freed before it is copied.
    value = alias;
    EXPECT_STREQ(value.AsString(), "self");
    DashboardLaunchContext::Value copy(value);
    // The copy has to own its text, because the value it was made from now turns into an int.
    value = DashboardLaunchContext::Value(3);
    EXPECT_STREQ(copy.AsString(), "self");
    EXPECT_EQ(value.AsInt(), 3);
}

TEST(DashboardLaunchContext, DelegatesAreStoredByKeyAndMissingOnesAreTheSharedEmptyOne)
{
    DashboardLaunchContext context("d");
    const DashboardLaunchContext::Callback& none = context.GetDelegate(nullptr);
    EXPECT_TRUE(none.IsEmpty());
    // Calling the empty delegate must do nothing, so callers need no check first.
    none(&context);
    // Addresses are compared, since a null key and an unknown one must give the very same object.
    EXPECT_EQ(&context.GetDelegate("missing"), &none);
    int calls = 0;
    auto count = [&calls](IDashboardLaunchContext*) { ++calls; };
    context.SetDelegate("done", DashboardLaunchContext::Callback(count, &decltype(count)::operator()));
    context.GetDelegate("done")(&context);
    EXPECT_EQ(calls, 1);
    // Neither the stored delegate nor the lookups of absent ones count as values.
    EXPECT_EQ(context.GetValueCount(), 0u);
}
} // namespace
