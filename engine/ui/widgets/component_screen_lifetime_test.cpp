// What a screen owes the rest of the system as it lives and goes: its draw layer, its place among
// the component types, the callbacks the manager is told of, and completions that delete it.

#include "engine/core/timing.h"
#include "engine/ui/core/ui_callback.h"
#include "engine/ui/widgets/widget_test_fixture.h"

namespace
{
using namespace Plinth;

using Log = std::vector<std::string>;
using ScreenLife = WidgetTest::WidgetFixture;

// A callback that only has a name.
class NamedCallback : public UICallback
{
public:
    explicit NamedCallback(const char* name) : m_name(name) {}
    AsciiString GetName() const override { return AsciiString(m_name.c_str()); }
    unsigned int NumParams() const override { return 0; }
    const AsciiString* ParamTypes(int& count) const override
    {
        count = 0;
        return nullptr;
    }
    unsigned int Call(Component*, const Params&) override { return 0; }
    const std::string& GetDescription() const override { return m_name; }

private:
    std::string m_name;
};

// An editor's manager: it follows the screens' own callbacks.
class FollowingManager : public UserInterfaceManager
{
public:
    Log told;

protected:
    void OnUICallbackAdded(UICallback* callback) override { told.push_back("+" + Name(callback)); }
    void OnUICallbackRemoved(UICallback* callback) override { told.push_back("-" + Name(callback)); }

private:
    static std::string Name(const UICallback* callback) { return callback->GetName()._GetPtr(); }
};

TEST(ScreenCallbacks, TheManagerHearsOfEveryCallbackAScreenTakesAndLoses)
{
    Lattice::InstallWidgets();
    FollowingManager manager;
    manager.SetViewportSize(1000.0f, 500.0f);
    manager.Init(LatticeProjectConfiguration(), AsciiString("~base"));
    Component* made = manager.CreateComponent(manager.GetRootComponent(), AsciiString("ComponentScreen"),
                                              AsciiString("Owner"));
    ASSERT_NE(made, nullptr);
    auto* screen = static_cast<ComponentScreen*>(made);
    // The global callbacks the manager starts with are not the screen's.
    manager.told.clear();

    NamedCallback* kept = new NamedCallback("Kept");
    NamedCallback* given = new NamedCallback("Given");
    NamedCallback twin("Kept");
    NamedCallback stranger("Stranger");
    EXPECT_TRUE(screen->AddUICallback(kept));
    EXPECT_TRUE(screen->AddUICallback(given));
    // A taken name is refused and nothing is told; nor is removing what the screen never held.
    EXPECT_FALSE(screen->AddUICallback(&twin));
    EXPECT_FALSE(screen->RemoveUICallback(&stranger));
    EXPECT_EQ(manager.told, Log({"+Kept", "+Given"}));
    EXPECT_EQ(kept->GetScreen(), screen);

    manager.told.clear();
    EXPECT_TRUE(screen->RemoveUICallback(given));
    EXPECT_EQ(given->GetScreen(), nullptr);
    EXPECT_EQ(manager.told, Log({"-Given"}));
    delete given;

    // Going, the screen tells of each callback it still holds, once, and deletes it.
    manager.told.clear();
    GameCore::DestroyEntity(screen);
    EXPECT_EQ(manager.told, Log({"-Kept"}));
    manager.Destroy();
}

TEST_F(ScreenLife, AScreenDrawsOnItsOwnLayerElseTheManagersDefault)
{
    ComponentScreenWidget* screen = LoadScreen("ComponentScreen", "Layered");
    ASSERT_NE(screen, nullptr);
    Set(*screen, "layer", -1);
    EXPECT_EQ(screen->GetDrawLayer(), manager.GetDefaultScreenDrawLayer());
    Set(*screen, "layer", 7);
    EXPECT_EQ(screen->GetDrawLayer(), 7);
    // A plain component keeps -1.
    Component* plain = manager.CreateComponent(screen, AsciiString("Component"), AsciiString("plain"));
    Set(*plain, "layer", -1);
    EXPECT_EQ(plain->GetDrawLayer(), -1);
}

TEST(ScreenRecords, ScreensAndDialogsAreComponentsThatTakeComponents)
{
    Lattice::InstallWidgets();
    for (const UIComponentTypeInfo* record : {&ComponentScreen::TypeInfo, &ComponentScreenDialog::TypeInfo})
    {
        const UIComponentTypeInfo::EntityContractSets& sets = record->GetContracts();
        const UIComponentTypeInfo::ContractName component("Component");
        EXPECT_EQ(sets.provided.size(), 1u) << record->GetName().c_str();
        EXPECT_EQ(sets.provided.count(component), 1u) << record->GetName().c_str();
        EXPECT_EQ(sets.children.size(), 1u) << record->GetName().c_str();
        EXPECT_EQ(sets.children.count(component), 1u) << record->GetName().c_str();
    }
}

// A completion may delete its own screen, directly or through the manager: the step that called it
// still runs on a live screen, and the screen goes at the manager's next update.
TEST_F(ScreenLife, ACompletionThatDeletesItsScreenLeavesTheStepOnALiveScreen)
{
    using Function = ComponentScreenTransitionDelegate::Function;
    using Params = ComponentScreenTransitionDelegate::Params;
    UserInterfaceManager* ui = &manager;
    std::function<void(ComponentScreen*, const Params&)> destroy = [](ComponentScreen* s, const Params&) {
        GameCore::DestroyEntity(s);
    };
    std::function<void(ComponentScreen*, const Params&)> remove = [ui](ComponentScreen* s, const Params&) {
        ComponentScreen* target = s;
        ui->RemoveActiveScreen(target);
    };
    struct Case
    {
        const char* id;
        bool out;
        std::function<void(ComponentScreen*, const Params&)>* completion;
    };
    const Case cases[] = {
        {"DestroyedOnTheWayIn", false, &destroy},
        {"RemovedOnTheWayIn", false, &remove},
        {"DestroyedOnTheWayOut", true, &destroy},
        {"RemovedOnTheWayOut", true, &remove},
    };
    for (const Case& c : cases)
    {
        ComponentScreenWidget* screen = LoadScreen("ComponentScreen", c.id, [](ComponentScreenWidget& s) {
            Set(s, "transitionIn", AsciiString("Zoom"));
            Set(s, "transitionInTime", 0.2f);
            Set(s, "transitionOut", AsciiString("Zoom"));
            Set(s, "transitionOutTime", 0.2f);
        });
        ASSERT_NE(screen, nullptr) << c.id;
        const ComponentScreenTransitionDelegate completion(
            Function(c.completion, &std::function<void(ComponentScreen*, const Params&)>::operator()));
        if (c.out)
        {
            screen->UpdateScreen(0.3f);
            screen->TransitionOut(completion);
        }
        else
        {
            screen->TransitionIn(completion);
        }
        screen->UpdateScreen(0.3f);
        // Still whole: the step finished its work on it after the completion.
        EXPECT_FALSE(screen->IsTransitioningIn()) << c.id;
        EXPECT_FALSE(screen->IsTransitioningOut()) << c.id;
        Timing::Update();
        manager.Update(0.016f);
        EXPECT_EQ(manager.GetRootComponent()->FindChildComponent(AsciiString(c.id)), nullptr) << c.id;
    }
}
} // namespace
