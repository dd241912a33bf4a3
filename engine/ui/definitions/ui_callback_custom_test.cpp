/*
 * Checks how text arguments become typed delegate arguments, and how a callback is found by name
 * and run. Free functions serve as delegates and write what they received into one shared record,
 * which tests reset before a call they want to judge on its own. Some tests call a callback
 * directly with a null caller; the fixture tests first build a small component tree, because
 * component paths and a screen's own callbacks depend on where the caller sits. The last test
 * drives a callback list by itself and watches the events it sends.
 */
#include "engine/ui/definitions/ui_callback_custom.h"

#include "engine/ui/core/component.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/crud_script.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/ui_scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace Plinth;
using namespace Plinth::GameCore;
using Params = UICallback::Params;

// Turns each text into one parameter, in order: Args({"a", "b"}) gives two. An empty text still
// counts as a parameter, which is how the tests tell an empty argument from an absent one.
Params Args(std::initializer_list<const char*> texts)
{
    Params params;
    for (const char* text : texts)
        params.emplace_back(text);
    return params;
}

// What the delegates of the tests saw.
struct Seen
{
    // Counts the runs of the recording delegates. It stays 0 when a call is refused before its
    // delegate is reached, which a return value of 0 alone could not show.
    int calls = 0;
    Component* caller = nullptr;
    Component* component = nullptr;
    bool flag = false;
    float number = 0.0f;
    std::string text;
    // Both optional arguments are kept whole, with their presence flag, so that one left out can
    // be told from one given as false or as empty text.
    OptionalParam<bool> optionalFlag;
    OptionalParam<AsciiString> optionalText;
};
// Outlives each test, so values from an earlier call remain until a test assigns a fresh Seen().
Seen g_seen;

unsigned int OnBool(Component* caller, bool value)
{
    ++g_seen.calls;
    g_seen.caller = caller;
    g_seen.flag = value;
    return 0;
}
unsigned int OnNumber(Component*, Component* target, float value)
{
    ++g_seen.calls;
    g_seen.component = target;
    g_seen.number = value;
    // Returns 1 because a refused call returns 0; the caller can then tell the two apart by the
    // result.
    return 1;
}
unsigned int OnComponent(Component*, Component* target)
{
    ++g_seen.calls;
    g_seen.component = target;
    return 0;
}
unsigned int OnStrings(Component*, const AsciiString& a, const AsciiString& b, OptionalParam<bool> flag,
                       OptionalParam<AsciiString> text)
{
    ++g_seen.calls;
    // Joining with a bar shows both the values and their order: "a" and "b" give "a|b", swapped
    // arguments would give "b|a".
    g_seen.text = std::string(a._GetPtr()) + "|" + b._GetPtr();
    g_seen.optionalFlag = flag;
    g_seen.optionalText = text;
    return 0;
}
unsigned int OnNothing(Component*)
{
    ++g_seen.calls;
    return 0;
}
// Answer7 and Answer5 record nothing. Their different results tell which of two callbacks with the
// same name was run.
unsigned int Answer7(Component*)
{
    return 7;
}
unsigned int Answer5(Component*)
{
    return 5;
}

using BoolCallback = UICallbackCustom<bool>;
using NumberCallback = UICallbackCustom<Component*, float>;
using ComponentCallback = UICallbackCustom<Component*>;
using StringsCallback =
    UICallbackCustom<const AsciiString&, const AsciiString&, OptionalParam<bool>, OptionalParam<AsciiString>>;
using NothingCallback = UICallbackCustom<>;

TEST(UICallbackCustom, SignaturesPackTheirCounts)
{
    StringsCallback strings(AsciiString("S"), StringsCallback::DelegateType(&OnStrings));
    // The upper 16 bits hold the maximum and the lower 16 the minimum: two required and two
    // optional strings or flags give (4 << 16) | 2 = 0x40002.
    EXPECT_EQ(strings.NumParams(), 0x40002u);
    int count = 0;
    const AsciiString* names = strings.ParamTypes(count);
    ASSERT_EQ(count, 4);
    EXPECT_STREQ(names[0]._GetPtr(), "String");
    EXPECT_STREQ(names[2]._GetPtr(), "Bool");
    // Params(n) holds n empty entries, so only the count can decide here: 2 to 4 fit, while 1 and
    // 5 lie just outside the range.
    for (size_t n : {2u, 3u, 4u})
        EXPECT_TRUE(strings.CheckParameters(Params(n))) << n;
    EXPECT_FALSE(strings.CheckParameters(Params(1)));
    EXPECT_FALSE(strings.CheckParameters(Params(5)));

    NothingCallback nothing(AsciiString("N"), NothingCallback::DelegateType(&OnNothing));
    EXPECT_EQ(nothing.NumParams(), 0u);
    EXPECT_EQ(nothing.ParamTypes(count), nullptr);
    // With no parameters declared, CheckParameters lets a count of 3 pass, whereas AcceptsCount
    // refuses even 1. The two are not interchangeable; the strict answer matches what
    // TriggerUICallback does with an extra argument further down.
    EXPECT_TRUE(nothing.CheckParameters(Params(3)));
    EXPECT_FALSE(nothing.AcceptsCount(1));

    // More optional positions than names: no names, the maximum is the optional count.
    UICallbackParamTypes odd(3, AsciiString("A"));
    EXPECT_EQ(odd.Count(), 0);
    EXPECT_EQ(odd.GetMinParamsCount(), 0u);
    EXPECT_EQ(odd.GetMaxParamsCount(), 3u);
    // The first empty name ends the list.
    UICallbackParamTypes gap(0, AsciiString("A"), AsciiString(), AsciiString("C"));
    EXPECT_EQ(gap.Count(), 1);
}

TEST(UICallbackCustom, BoolArgumentsConvert)
{
    BoolCallback callback(AsciiString("B"), BoolCallback::DelegateType(&OnBool));
    struct Case
    {
        const char* text;
        bool value;
    };
    // Only "1" and "true" in any letter case mean true, and the whole text must match: "true " and
    // "11" are false. Unknown text is a plain false and does not refuse the call, so the delegate
    // runs once in every case.
    for (const Case& c :
         {Case{"true", true}, Case{"TRUE", true}, Case{"tRuE", true}, Case{"1", true}, Case{"", false},
          Case{"yes", false}, Case{"0", false}, Case{"true ", false}, Case{"11", false}})
    {
        g_seen = Seen();
        EXPECT_EQ(callback.Call(nullptr, Args({c.text})), 0u);
        EXPECT_EQ(g_seen.calls, 1);
        EXPECT_EQ(g_seen.flag, c.value) << "'" << c.text << "'";
    }
}

TEST(UICallbackCustom, NumberArgumentsConvertOrRefuseTheCall)
{
    NumberCallback callback(AsciiString("N"), NumberCallback::DelegateType(&OnNumber));
    struct Case
    {
        const char* text;
        bool called;
        float value;
    };
    // A number is read from the start of the text: "4px" gives 4 and the blank in " 7" is skipped.
    // Where no number starts, as in "px4" or "", the whole call is refused instead of passing 0.
    for (const Case& c : {Case{"2.5", true, 2.5f}, Case{"-3", true, -3.0f}, Case{"4px", true, 4.0f},
                          Case{" 7", true, 7.0f}, Case{"px4", false, 0.0f}, Case{"", false, 0.0f}})
    {
        g_seen = Seen();
        // "this" has no component to name with a null caller, yet that must not stop the call;
        // only the number decides whether it goes through.
        const unsigned int verdict = callback.Call(nullptr, Args({"this", c.text}));
        EXPECT_EQ(verdict, c.called ? 1u : 0u) << c.text;
        EXPECT_EQ(g_seen.calls, c.called ? 1 : 0) << c.text;
        if (c.called)
        {
            EXPECT_FLOAT_EQ(g_seen.number, c.value) << c.text;
        }
    }
}

TEST(UICallbackCustom, OptionalArgumentsMayBeLeftOut)
{
    StringsCallback callback(AsciiString("S"), StringsCallback::DelegateType(&OnStrings));
    g_seen = Seen();
    callback.Call(nullptr, Args({"a", "b"}));
    EXPECT_EQ(g_seen.text, "a|b");
    EXPECT_FALSE(g_seen.optionalFlag.present);
    EXPECT_FALSE(g_seen.optionalText.present);
    // Optional arguments are filled by position, so the text in fourth place can only be given
    // together with the flag in third.
    callback.Call(nullptr, Args({"a", "b", "True", "c"}));
    EXPECT_TRUE(g_seen.optionalFlag.present);
    EXPECT_TRUE(g_seen.optionalFlag.value);
    EXPECT_STREQ(g_seen.optionalText.value._GetPtr(), "c");
    g_seen = Seen();
    // One argument is below the required two, so Call itself returns 0 without running the
    // delegate.
    EXPECT_EQ(callback.Call(nullptr, Args({"a"})), 0u);
    EXPECT_EQ(g_seen.calls, 0);
    // A callback without a delegate has nothing to run, and a valid argument count still yields 0.
    StringsCallback unbound(AsciiString("U"), StringsCallback::DelegateType());
    EXPECT_EQ(unbound.Call(nullptr, Args({"a", "b"})), 0u);
}

// $ROOT_Screen$ > Menu (screen) > Panel > Button
//                               > Other
class CallbackScene : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = Make<Component>("$ROOT_Screen$", nullptr);
        Lattice::SetSceneRoot(root);
        menu = Make<ComponentScreen>("Menu", root);
        panel = Make<Component>("Panel", menu);
        button = Make<Component>("Button", panel);
        other = Make<Component>("Other", menu);
        // Has no parent and so no screen above it, which makes it the caller for the cases where
        // "parent" and "parentscreen" find nothing.
        loose = Make<Component>("Loose", nullptr);
        Lattice::SetUICallbackTrigger(&Lattice::UICallbackRegistry::TriggerUICallback);
    }
    void TearDown() override
    {
        // The trigger, the registry and the scene root are shared by the whole process, so each is
        // reset here or it would leak into the next test.
        Lattice::SetUICallbackTrigger(nullptr);
        Lattice::UICallbackRegistry::GetInstance().Clear();
        DestroyEntity(loose);
        DestroyEntity(root);
        Lattice::SetSceneRoot(nullptr);
    }
    template <typename T>
    static Component* Make(const char* id, Component* parent)
    {
        // The result is held as a Component whatever T is, so a test that needs the screen's own
        // methods has to cast `menu` back.
        Component* c = CreateEntity<T>();
        c->SetId(AsciiString(id));
        if (parent)
            parent->AddChild(c, HierarchyChangeReason::Insert);
        return c;
    }

public:
    // Public because test bodies are derived classes, and C++ does not let them form
    // &CallbackScene::button from a protected member.
    Component* root = nullptr;
    Component* menu = nullptr;
    Component* panel = nullptr;
    Component* button = nullptr;
    Component* other = nullptr;
    Component* loose = nullptr;
};

TEST_F(CallbackScene, ComponentArgumentsResolveFromTheCaller)
{
    struct Case
    {
        // Pointers to members let the table name components by role; the actual objects are looked
        // up in the running fixture inside the loop.
        Component* CallbackScene::*caller;
        const char* path;
        Component* CallbackScene::*expected;
    };
    // Keywords ignore case and must be followed by a separator or the end: "thisButton" is no
    // keyword. Repeated dots count as one, but a trailing dot leaves no name and gives null. From
    // Button, "Parent^Menu" starts at Panel and climbs to Menu, while "parentscreen@Button" starts
    // at Menu and finds Button two levels down. Paths without a keyword, such as "Menu.Panel", do
    // not depend on the caller's own place.
    const Case cases[] = {
        {&CallbackScene::button, "this", &CallbackScene::button},
        {&CallbackScene::button, "THIS", &CallbackScene::button},
        {&CallbackScene::panel, "this.Button", &CallbackScene::button},
        {&CallbackScene::panel, "this...Button", &CallbackScene::button},
        {&CallbackScene::panel, "this.", nullptr},
        {&CallbackScene::panel, "thisButton", nullptr},
        {&CallbackScene::button, "parent", &CallbackScene::panel},
        {&CallbackScene::button, "Parent^Menu", &CallbackScene::menu},
        {&CallbackScene::loose, "parent", nullptr},
        {&CallbackScene::loose, "parent.Button", nullptr},
        {&CallbackScene::button, "parentscreen", &CallbackScene::menu},
        {&CallbackScene::button, "PARENTSCREEN.Other", &CallbackScene::other},
        {&CallbackScene::button, "parentscreen@Button", &CallbackScene::button},
        {&CallbackScene::loose, "parentscreen.Other", nullptr},
        {&CallbackScene::button, "Menu.Panel", &CallbackScene::panel},
        {&CallbackScene::button, "$ROOT_Screen$.Menu.Other", &CallbackScene::other},
        {&CallbackScene::button, "", nullptr},
    };
    for (const Case& c : cases)
    {
        // Applying a null member pointer is undefined behaviour, so rows that expect nothing are
        // sorted out first.
        Component* expected = c.expected ? this->*c.expected : nullptr;
        EXPECT_EQ(UICallback::GetComponent(this->*c.caller, AsciiString(c.path)), expected) << c.path;
    }
    // Through a callback: the argument is resolved before the delegate sees it.
    ComponentCallback callback(AsciiString("C"), ComponentCallback::DelegateType(&OnComponent));
    g_seen = Seen();
    callback.Call(panel, Args({"this.Button"}));
    EXPECT_EQ(g_seen.component, button);
}

TEST_F(CallbackScene, AScreensCallbackWinsAndCountsOutsideTheSignatureAbort)
{
    // Both callbacks share name and signature and differ only in their answer. Neither is deleted
    // here, since an accepted callback belongs to whatever accepted it.
    auto* screenOwn = new NothingCallback(AsciiString("Answer"), NothingCallback::DelegateType(&Answer5));
    auto* global = new NothingCallback(AsciiString("Answer"), NothingCallback::DelegateType(&Answer7));
    ASSERT_TRUE(static_cast<ComponentScreen*>(menu)->AddUICallback(screenOwn));
    EXPECT_EQ(screenOwn->GetScreen(), menu);
    ASSERT_TRUE(Lattice::UICallbackRegistry::GetInstance().AddUICallback(global));
    const UIEventCommand::Name answer(AsciiString("Answer"));
    // Button lies under Menu, so the screen's callback answers 5; the loose component has no
    // screen and falls through to the registry's 7.
    EXPECT_EQ(Lattice::UICallbackRegistry::TriggerUICallback(button, answer, {}), 5u);
    EXPECT_EQ(Lattice::UICallbackRegistry::TriggerUICallback(loose, answer, {}), 7u);
    // The result 2 means nothing was run, either because the argument count does not fit or, as
    // with "answer" below, because no callback has that exact name. Names are case-sensitive.
    EXPECT_EQ(Lattice::UICallbackRegistry::TriggerUICallback(button, answer, Args({"x"})), 2u);
    EXPECT_EQ(Lattice::UICallbackRegistry::TriggerUICallback(button,
                                                             UIEventCommand::Name(AsciiString("answer")), {}),
              2u);

    auto* flag = new BoolCallback(AsciiString("Flag"), BoolCallback::DelegateType(&OnBool));
    ASSERT_TRUE(Lattice::UICallbackRegistry::GetInstance().AddUICallback(flag));
    const UIEventCommand::Name flagName(AsciiString("Flag"));
    // One flag is required and nothing is optional, so both neighbours of 1, namely 0 and 2
    // arguments, are refused.
    EXPECT_EQ(Lattice::UICallbackRegistry::TriggerUICallback(button, flagName, {}), 2u);
    EXPECT_EQ(Lattice::UICallbackRegistry::TriggerUICallback(button, flagName, Args({"1", "2"})), 2u);
    g_seen = Seen();
    EXPECT_EQ(Lattice::UICallbackRegistry::TriggerUICallback(button, flagName, Args({"1"})), 0u);
    EXPECT_EQ(g_seen.caller, button);
    EXPECT_TRUE(g_seen.flag);
}

TEST_F(CallbackScene, ScriptsCallRegisteredCallbacks)
{
    ASSERT_TRUE(Lattice::UICallbackRegistry::GetInstance().AddUICallback(
        new BoolCallback(AsciiString("Flag"), BoolCallback::DelegateType(&OnBool))));
    Lattice::CRUDScript script;
    script.AddCommand(UIEventCommand(AsciiString("Flag"), Args({"true"})));
    script.AddCommand(UIEventCommand(AsciiString("Missing"), {}));
    g_seen = Seen();
    // One unknown command makes the script report failure, but the known command before it has
    // still run, as the count of 1 shows.
    EXPECT_FALSE(script.Call(button));
    EXPECT_EQ(g_seen.calls, 1);
    EXPECT_TRUE(g_seen.flag);
}

TEST(UICallbackList, TheFirstOfANameStaysAndARefusedOneStaysTheCallers)
{
    // The events and the listener are declared outside the inner block because the list sends its
    // cleared event while it is being destroyed at the end of that block.
    std::vector<std::string> events;
    struct Listener
    {
        std::vector<std::string>* events;
        void Added(Lattice::UICallbackList*, UICallback* c)
        {
            events->push_back("added " + std::string(c->GetName()._GetPtr()));
        }
        void Cleared(Lattice::UICallbackList* list)
        {
            events->push_back("cleared " + std::to_string(list->Size()));
        }
    } listener{&events};
    {
        Lattice::UICallbackList list;
        list.SetAddedEvent(Lattice::UICallbackList::ListEvent(&listener, &Listener::Added));
        list.SetClearedEvent(Lattice::UICallbackList::ClearedEvent(&listener, &Listener::Cleared));
        NothingCallback* first =
            new NothingCallback(AsciiString("Go"), NothingCallback::DelegateType(&Answer5));
        // Lives on the stack, which is only possible because the list refuses it and must neither
        // keep nor delete it. No "added" event is expected for it either.
        NothingCallback second(AsciiString("Go"), NothingCallback::DelegateType(&Answer7));
        NothingCallback* other =
            new NothingCallback(AsciiString("go"), NothingCallback::DelegateType(&Answer7));
        EXPECT_TRUE(list.AddUICallback(first));
        EXPECT_FALSE(list.AddUICallback(&second));
        EXPECT_TRUE(list.AddUICallback(other));
        // "go" is a separate name next to "Go", so the list holds two entries and the look-up
        // still returns the first one added.
        EXPECT_EQ(list.Find(UIEventCommand::Name(AsciiString("Go"))), first);
        EXPECT_EQ(list.Size(), 2u);
    }
    // The cleared event comes while both callbacks are still held.
    EXPECT_EQ(events, (std::vector<std::string>{"added Go", "added go", "cleared 2"}));
}
} // namespace
