// The built-in script callbacks as the manager holds them after Init: how many, under which names,
// with which counts, type names and help texts (the whole table is a golden text).
#include "engine/ui/widgets/ui_builtin_callbacks.h"

#include "engine/ui/widgets/widget_test_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
using namespace Plinth;

class BuiltInCallbacks : public WidgetTest::WidgetFixture
{
protected:
    static UICallback* Find(const char* name)
    {
        return Lattice::UICallbackRegistry::GetInstance().Find(UIEventCommand::Name(AsciiString(name)));
    }
    unsigned int Run(const char* name, std::initializer_list<const char*> args)
    {
        UIEventCommand::Params params;
        for (const char* arg : args)
            params.emplace_back(AsciiString(arg));
        return manager.TriggerUICallback(manager.GetRootComponent(), UIEventCommand::Name(AsciiString(name)), params);
    }
};

// One line per callback, in the registry's name order: name, counts, type names, then the help
// text with its line feeds written as \n.
std::string DescribeTable()
{
    std::ostringstream out;
    Lattice::UICallbackRegistry::GetInstance().GetGlobal().ForEach(
        [&out](const UICallback* callback)
        {
            const unsigned int counts = callback->NumParams();
            out << callback->GetName()._GetPtr() << ' ' << (counts & 0xFFFFu) << '-' << (counts >> 16) << ' ';
            int count = 0;
            const AsciiString* types = callback->ParamTypes(count);
            out << '(';
            for (int i = 0; i < count; ++i)
                out << (i ? "," : "") << types[i]._GetPtr();
            out << ")\n  ";
            for (char c : callback->GetDescription())
            {
                if (c == '\n')
                    out << "\\n";
                else
                    out << c;
            }
            out << '\n';
        });
    return out.str();
}

TEST_F(BuiltInCallbacks, InitRegistersTheFortyFiveWithTheSetPropertyNamesSharingOneClassAndText)
{
    EXPECT_EQ(Lattice::UICallbackRegistry::GetInstance().GetGlobal().Size(), 45u);
    const char* const setProperty[] = {"SetProperty",         "SetProperty_bool",  "SetProperty_string",
                                       "SetProperty_vector2", "SetProperty_vector3", "SetProperty_float",
                                       "SetProperty_rotation", "SetProperty_int",   "SetProperty_colour"};
    const UICallback* first = Find("SetProperty");
    ASSERT_NE(first, nullptr);
    for (const char* name : setProperty)
    {
        const UICallback* callback = Find(name);
        ASSERT_NE(callback, nullptr) << name;
        EXPECT_STREQ(callback->GetName()._GetPtr(), name);
        EXPECT_EQ(callback->GetDescription(), first->GetDescription()) << name;
        EXPECT_EQ(callback->NumParams(), 0x30003u) << name;
    }
    // Names are case-sensitive: no second table under other letter cases.
    EXPECT_EQ(Find("setproperty"), nullptr);

    // A direct callback hands out one text object, built once.
    const UICallback* transition = Find("TransitionToScreen");
    ASSERT_NE(transition, nullptr);
    EXPECT_EQ(&transition->GetDescription(), &transition->GetDescription());
}

TEST_F(BuiltInCallbacks, TheGameCannotTakeABuiltInNameAndCountsOutsideTheTableAbort)
{
    auto* rival = new UICallback_ProfilerStart();
    // The rival reports the same name, so the one registered first stays.
    EXPECT_FALSE(manager.AddUICallback(rival));
    delete rival;

    EXPECT_EQ(Run("ActivateConsole", {"extra"}), 2u);
    EXPECT_EQ(Run("SetDisplayLanguageViaDatasource", {"this"}), 2u);
    EXPECT_EQ(Run("HideScreen", {"a", "b", "c", "d"}), 2u);
    EXPECT_EQ(Run("ProfilerStart", {}), 0u);
}

TEST_F(BuiltInCallbacks, ANewManagerStartsWithTheTableAgain)
{
    manager.Destroy();
    EXPECT_EQ(Lattice::UICallbackRegistry::GetInstance().GetGlobal().Size(), 0u);
    UserInterfaceManager second;
    second.Init(LatticeProjectConfiguration(), AsciiString("~base"));
    EXPECT_EQ(Lattice::UICallbackRegistry::GetInstance().GetGlobal().Size(), 45u);
}

TEST_F(BuiltInCallbacks, TheWholeTableMatchesItsGolden)
{
    const std::string actual = DescribeTable();
    const std::filesystem::path golden =
        std::filesystem::path(__FILE__).parent_path() / "testdata" / "ui_builtin_callbacks_table.txt";
    const char* update = std::getenv("PLINTH_UPDATE_GOLDENS");
    if (update != nullptr && std::string(update) == "1")
    {
        std::ofstream(golden, std::ios::binary | std::ios::trunc) << actual;
        return;
    }
    std::ifstream in(golden, std::ios::binary);
    ASSERT_TRUE(in.good()) << "no golden " << golden;
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(actual, expected.str());
}
} // namespace
