/*
 * Pins down the observable rules of the message layer: how type numbers map to names and
 * categories, which messages a listener takes, when delivery through a list stops, and how the
 * list keeps order and grows. The delivery cases hang a Recorder on each listener's handler, so a
 * shared log shows who was called and in what order. Payload texts and screen transition names are
 * checked at the end.
 */
#include "engine/ui/core/ui_message.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;

TEST(UIMessageType, NamesAndCategories)
{
    struct Case
    {
        const char* name;
        int value;
    };
    // FirstValid and Draw share the value 1, so both names read as 1, while the lower-case draw
    // matches nothing and gives -1.
    for (const Case& c : {Case{"Draw", 1}, Case{"FirstValid", 1}, Case{"draw", -1}, Case{"Command", 9},
                          Case{"InputMax", 7}, Case{"", -1}})
        EXPECT_EQ(UIMessageType::Deserialize(c.name), c.value) << c.name;
    EXPECT_STREQ(UIMessageType::ToString(1), "Draw");
    EXPECT_STREQ(UIMessageType::ToString(4), "RealtimeMax");
    EXPECT_STREQ(UIMessageType::ToString(8), "AnimationMax");
    EXPECT_STREQ(UIMessageType::ToString(42), "Invalid");
    EXPECT_EQ(UIMessageType::GetCategory(0), 0u);
    EXPECT_EQ(UIMessageType::GetCategory(-3), 0x80000000u);
    EXPECT_EQ(UIMessageType::GetCategory(10), 0x80000000u);
}

// Records which listeners saw a message and answers as told.
struct Recorder
{
    std::vector<std::string>* log;
    std::string name;
    int32_t answer = 0;
    bool handle = false;
    void On(const UIMessage&, int32_t& response, bool& handled)
    {
        log->push_back(name);
        response = answer;
        handled = handle;
    }
};

TEST(UIMessageListenerList, ListenersFilterByExactTypeOrCategory)
{
    struct Case
    {
        uint32_t mask;
        int32_t exact;
        std::vector<int> takes;
    };
    // With exact type 0 the mask decides, so 0x2 takes 5 to 7. With exact type 6 the mask no
    // longer counts, and all bits set still take only 6. Type 0 has no category bit and appears in
    // no row.
    const Case cases[] = {
        {0x2u, 0, {5, 6, 7}},  {0x1u, 0, {1, 2, 3, 4}},    {0x4u | 0x8u, 0, {8, 9}},
        {0xFFFFFFFFu, 6, {6}}, {0x80000000u, 0, {-1, 10}},
    };
    for (const Case& c : cases)
    {
        UIMessageListener listener(c.mask, c.exact);
        std::vector<int> took;
        for (int type = -1; type <= 10; ++type)
        {
            UIMessage message;
            message.type = type;
            if (listener.Takes(message))
                took.push_back(type);
        }
        EXPECT_EQ(took, c.takes) << c.mask << " " << c.exact;
    }
    // A touch down, type 5, passes the 0x2 mask, so the refusal comes from the predicate alone.
    UIMessageListener narrowed(0x2u, 0, [](const UIMessage& m) { return m.type == 6; });
    UIMessage touchDown;
    touchDown.type = 5;
    EXPECT_FALSE(narrowed.Takes(touchDown));
}

TEST(UIMessageListenerList, DeliveryStopsWhenHandledAndAnAbortAnswersFalse)
{
    struct Case
    {
        int32_t firstAnswer;
        bool firstHandles;
        bool result;
        std::vector<std::string> called;
    };
    // The last row answers 1 without setting handled, and the second listener is still called: the
    // flag stops delivery, not the answer 1. Answer 2 stops it without the flag and is the one
    // case that returns false.
    for (const Case& c : {Case{0, false, true, {"first", "second"}}, Case{0, true, true, {"first"}},
                          Case{2, false, false, {"first"}}, Case{1, false, true, {"first", "second"}}})
    {
        std::vector<std::string> log;
        Recorder first{&log, "first", c.firstAnswer, c.firstHandles};
        Recorder second{&log, "second"};
        UIMessageListener a(0x1u, 0);
        UIMessageListener b(0x1u, 0);
        a.GetHandler().Add(UIMessageListener::Handler::DelegateType(&first, &Recorder::On));
        b.GetHandler().Add(UIMessageListener::Handler::DelegateType(&second, &Recorder::On));
        UIMessageListenerList list;
        list.Add(&a);
        list.Add(&b);
        UIMessage update;
        update.type = UIMessageType::Update;
        EXPECT_EQ(list.PostMessage(update), c.result);
        EXPECT_EQ(log, c.called);
    }
    UIMessageListenerList empty;
    EXPECT_TRUE(empty.PostMessage(UIMessage()));
}

TEST(UIMessageListenerList, KeepsOrderAndGrows)
{
    UIMessageListenerList list;
    std::vector<std::unique_ptr<UIMessageListener>> owned;
    std::vector<UIMessageListener*> listeners;
    for (int i = 0; i < 17; ++i)
    {
        owned.push_back(std::make_unique<UIMessageListener>(0x1u, 0));
        listeners.push_back(owned.back().get());
    }
    for (int i = 0; i < 16; ++i)
        ASSERT_TRUE(list.Add(listeners[i]));
    EXPECT_EQ(list.GetCapacity(), 16u);
    EXPECT_FALSE(list.Add(listeners[3]));
    ASSERT_TRUE(list.Add(listeners[16]));
    EXPECT_EQ(list.GetCapacity(), 25u);
    EXPECT_EQ(list.GetCount(), 17u);
    // Read after the additions, so that the difference covers the removals alone; the second,
    // failing one must not count.
    const uint32_t changes = list.GetChangeCount();
    ASSERT_TRUE(list.Remove(listeners[5]));
    EXPECT_FALSE(list.Remove(listeners[5]));
    EXPECT_EQ(list.GetChangeCount(), changes + 1);
    // Removing index 5 closes the gap: entries before it stay and those after it move down by one,
    // so the 17th listener ends at index 15.
    EXPECT_EQ(list[4], listeners[4]);
    EXPECT_EQ(list[5], listeners[6]);
    EXPECT_EQ(list[15], listeners[16]);
}

TEST(UIMessageData, TextForms)
{
    UIMessageDataDraw draw(3);
    draw.SetToStringFunction(&UIMessageDataDraw_ToString);
    EXPECT_STREQ(draw.ToString()._GetPtr(), "UIMessageDataDraw {layer = 3; }");
    UIMessageDataUpdate update(0.5f);
    update.SetToStringFunction(&UIMessageDataUpdate_ToString);
    EXPECT_STREQ(update.ToString()._GetPtr(), "UIMessageDataUpdate {dt = 0.500000; }");
    UIMessageData plain;
    // rfind with start position 0 can match at the beginning only, so this tests the prefix and
    // leaves the rest of the text open.
    EXPECT_EQ(std::string(plain.ToString()._GetPtr()).rfind("UIMessageData(", 0), 0u);
}

TEST(UIScreenTransition, NamesIgnoreCase)
{
    EXPECT_EQ(UIScreenTransition::Deserialize("zoom"), 1);
    EXPECT_EQ(UIScreenTransition::Deserialize("SWEEPLEFT"), 2);
    EXPECT_EQ(UIScreenTransition::Deserialize("Fade"), -1);
    EXPECT_STREQ(UIScreenTransition::ToString(-1), "Invalid");
    EXPECT_STREQ(UIScreenTransition::ToString(0), "None");
}
} // namespace
