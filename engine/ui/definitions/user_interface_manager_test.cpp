/*
 * Drives the UI manager through its life: construction, an optional viewport size, Init with a
 * project configuration and a SKU name, use, then Destroy. Some tests parse the project XML from
 * the source tree, while others start from a default-constructed configuration or run without
 * Init. The manager's state is also visible through global functions, such as the scene root and
 * the deferred-delete query, so the tests compare the object with those globals. Destruction
 * counters at file scope show what the manager owns.
 */
#include "engine/ui/core/user_interface_manager.h"

#include "engine/ui/core/component.h"
#include "engine/ui/core/entity_weak_ptr.h"
#include "engine/ui/core/ui_scene.h"
#include "engine/ui/definitions/project_configuration_xml.h"
#include "engine/ui/definitions/ui_callback_custom.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace
{
using namespace Plinth;

std::string ShippedProject()
{
    // The source tree is found from the compiler's own path: "/src/engine/ui/definitions/x.cpp" is
    // cut to "/src/" and becomes "/src/content/ui/SkuLayout.xml". This needs forward slashes and a
    // tree that is still present at run time; a file that fails to open gives an empty string.
    std::string path = __FILE__;
    path = path.substr(0, path.rfind("engine/ui/definitions/")) + "content/ui/SkuLayout.xml";
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void LoadShipped(LatticeProjectConfiguration& configuration)
{
    const std::string text = ShippedProject();
    // A fatal assertion can only stand in a function returning void, hence the out parameter. It
    // leaves this helper alone, so the calling test still runs on after a failed load.
    ASSERT_EQ(LatticeProjectConfigurationXml::LoadFromMemory(text.data(), text.size(), configuration), 0);
}

TEST(UserInterfaceManager, InitFromTheShippedProjectNumbersTheSkusAndResolvesFallbacks)
{
    LatticeProjectConfiguration configuration;
    LoadShipped(configuration);
    UserInterfaceManager manager;
    // The name is in lower case on purpose: the current SKU checked below is the project's own
    // "~iPad".
    manager.Init(configuration, AsciiString("~ipad"));
    ASSERT_TRUE(manager.IsInitialised());
    struct Case
    {
        const char* name;
        int index;
        const char* fallback;
    };
    for (const Case& c :
         {Case{"~base", 0, "~default"}, Case{"~iPhone5", 1, "~base"}, Case{"~iPad", 2, "~base"}})
    {
        const SkuDefinition* sku = manager.TryGetSkuDefinition(AsciiString(c.name));
        ASSERT_NE(sku, nullptr) << c.name;
        EXPECT_EQ(sku->GetSortedIndex(), c.index) << c.name;
        ASSERT_NE(sku->GetFallback(), nullptr) << c.name;
        EXPECT_STREQ(sku->GetFallback()->GetName()._GetPtr(), c.fallback) << c.name;
    }
    // Pointer identity matters here: the end of the chain ~iPad, ~base, ~default is the manager's
    // own default definition, not another one of the same name.
    EXPECT_EQ(manager.TryGetSkuDefinition(AsciiString("~base"))->GetFallback(),
              manager.GetDefaultSkuDefinition());
    EXPECT_STREQ(manager.GetCurrentSkuDefinition()->GetName()._GetPtr(), "~iPad");
    EXPECT_STREQ(manager.GetPrimarySkuDefinition()->GetName()._GetPtr(), "~base");
    // This getter returns a reference, so an unknown name is reported by the address of the shared
    // None definition instead of null.
    EXPECT_EQ(&manager.GetSkuDefinition(AsciiString("~nothing")), &SkuDefinition::None);
    EXPECT_TRUE(manager.SkuExists(AsciiString("~DEFAULT")));
    // The manager numbers its own copy.
    EXPECT_EQ(configuration.m_skuDefinitions.begin()->second->GetSortedIndex(), -1);

    ASSERT_NE(manager.GetRootComponent(), nullptr);
    EXPECT_STREQ(manager.GetRootComponent()->GetId()._GetPtr(), "$ROOT_Screen$");
    EXPECT_EQ(Lattice::GetSceneRoot(), manager.GetRootComponent());

    // A second Init changes nothing.
    Component* root = manager.GetRootComponent();
    LatticeProjectConfiguration other;
    // A width unlike the 480 already in use makes a replaced configuration show up in the last
    // check.
    other.m_workspaceWidth = 100;
    manager.Init(other, AsciiString("~base"));
    EXPECT_EQ(manager.GetRootComponent(), root);
    EXPECT_STREQ(manager.GetCurrentSkuDefinition()->GetName()._GetPtr(), "~iPad");
    EXPECT_EQ(manager.GetConfiguration().m_workspaceWidth, 480);
}

TEST(UserInterfaceManager, AMissingProjectFileLeavesItUninitialised)
{
    LatticeProjectConfigurationXml::Install();
    UserInterfaceManager manager;
    // Zero means success, as with LoadFromMemory, so the 1 reports the failed load and no scene
    // root is made.
    EXPECT_EQ(manager.Init("no/such/SkuLayout.xml", AsciiString("~base")), 1);
    EXPECT_FALSE(manager.IsInitialised());
    EXPECT_EQ(manager.GetRootComponent(), nullptr);
}

TEST(UserInterfaceManager, TheProjectionMapsTheViewport)
{
    LatticeProjectConfiguration configuration;
    LoadShipped(configuration);
    UserInterfaceManager manager;
    // Before Init there is already a usable matrix: 1/240 is 2/480, a viewport 480 wide.
    EXPECT_FLOAT_EQ(manager.GetProjectionMatrix().m[0], 1.0f / 240.0f);
    manager.SetViewportSize(480.0f, 320.0f);
    manager.Init(configuration, AsciiString("~base"));
    const float* m = manager.GetProjectionMatrix().m;
    // The scales work with the offsets in elements 12 to 14. x runs from -1 at 0 to 480 * 2/480 -
    // 1 = 1, y from 1 at the top to -1 at 320, and z gives (z + 1)/1001, so -1 maps to 0 and 1000
    // to 1.
    EXPECT_FLOAT_EQ(m[0], 2.0f / 480.0f);
    EXPECT_FLOAT_EQ(m[5], -2.0f / 320.0f);
    EXPECT_FLOAT_EQ(m[10], 1.0f / 1001.0f);
    EXPECT_FLOAT_EQ(m[14], 1.0f / 1001.0f);
    EXPECT_FLOAT_EQ(m[12], -1.0f);
    EXPECT_FLOAT_EQ(m[13], 1.0f);
    EXPECT_FLOAT_EQ(m[15], 1.0f);
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 11})
        EXPECT_EQ(m[i], 0.0f) << i;
    EXPECT_EQ(manager.GetInputScale()[0], 480.0f);
}

TEST(UserInterfaceManager, FontScalesFollowTheSafeZoneBetweenOneAndFour)
{
    struct Case
    {
        float width;
        float height;
        float scale;
    };
    // Read against 480 by 320, the first case has ratios 3 and 5 and the smaller wins; the second
    // has 0.5, raised to 1; the third has 6, cut to 4.
    for (const Case& c :
         {Case{1440.0f, 1600.0f, 3.0f}, Case{240.0f, 160.0f, 1.0f}, Case{2880.0f, 1920.0f, 4.0f}})
    {
        LatticeProjectConfiguration configuration;
        UserInterfaceManager manager;
        manager.SetViewportSize(c.width, c.height);
        manager.Init(configuration, AsciiString("~base"));
        EXPECT_FLOAT_EQ(manager.GetFontScale(), c.scale) << c.width;
        manager.Destroy();
    }
}

TEST(UserInterfaceManager, TheSeventeenthTouchRecordHasIndexSixteen)
{
    UserInterfaceManager manager;
    for (uint32_t id = 1; id <= 16; ++id)
    {
        UITouchInfo* record = manager.GetOrCreateTouchInfo(id);
        EXPECT_EQ(record->index, static_cast<int>(id - 1));
        // A record in state 0 may be handed to another id, so each one is marked as in use before
        // the next is requested.
        record->state = 1;
    }
    // Id 99 instead of 17 shows that the index follows the order of creation and not the id.
    UITouchInfo* seventeenth = manager.GetOrCreateTouchInfo(99);
    EXPECT_EQ(seventeenth->index, 16);
    EXPECT_EQ(manager.GetTouchInfoCount(), 17u);
    EXPECT_EQ(manager.GetTouchInfo(3)->index, 2);
    // A released record is reused.
    manager.GetTouchInfo(5)->state = 0;
    // Id 5 held index 4, so id 100 takes over that record with its index, and a lookup of id 5
    // then finds nothing.
    EXPECT_EQ(manager.GetOrCreateTouchInfo(100)->index, 4);
    EXPECT_EQ(manager.GetTouchInfo(5), nullptr);
}

int g_destroyedCallbacks = 0;
// Counts its destructions, so a test can tell that the manager deleted a callback it accepted, and
// did so exactly once.
struct CountedCallback : public UICallbackCustom<>
{
    static unsigned int Go(Component*) { return 0; }
    CountedCallback() : UICallbackCustom<>(AsciiString("Counted"), DelegateType(&Go)) {}
    ~CountedCallback() override { ++g_destroyedCallbacks; }
};
int g_destroyedEvents = 0;
struct CountedEvent : public UIDeferredEvent
{
    CountedEvent() : UIDeferredEvent(Action()) {}
    ~CountedEvent() override { ++g_destroyedEvents; }
};
int g_invoked = 0;
void Invoked()
{
    ++g_invoked;
}

TEST(UserInterfaceManager, ShutdownReleasesEverythingInOrder)
{
    // The counters outlive the test, so they are cleared for runs that repeat it in one process.
    g_destroyedCallbacks = 0;
    g_destroyedEvents = 0;
    g_invoked = 0;
    LatticeProjectConfiguration configuration;
    auto* manager = new UserInterfaceManager();
    manager->Init(configuration, AsciiString("~base"));
    // A weak pointer does not keep the root alive; it reads null once the manager has destroyed
    // the component.
    GameCore::GameCoreEntityWeakPtr<Component> root(manager->GetRootComponent());
    CountedCallback* callback = new CountedCallback();
    EXPECT_TRUE(manager->AddUICallback(callback));
    // It has the same name as the first callback and is therefore refused. A refused callback
    // stays with its caller, which is why this one can live on the stack; its destructor runs
    // after the last count is checked.
    CountedCallback second;
    EXPECT_FALSE(manager->AddUICallback(&second));
    manager->AddTemporaryEventToQueue(new CountedEvent());
    manager->InvokeLater(Delegate<void()>(&Invoked));

    // Destroy deletes the accepted callback and the queued event, but drops the delayed call
    // without running it, so g_invoked stays 0.
    manager->Destroy();
    EXPECT_FALSE(UserInterfaceManager::IsInstanceValid());
    EXPECT_EQ(UserInterfaceManager::GetCurrent(), nullptr);
    EXPECT_EQ(root.Get(), nullptr);
    EXPECT_EQ(Lattice::GetSceneRoot(), nullptr);
    EXPECT_EQ(g_destroyedCallbacks, 1);
    EXPECT_EQ(g_destroyedEvents, 1);
    EXPECT_EQ(g_invoked, 0);
    EXPECT_EQ(manager->GetDefaultSkuDefinition(), nullptr);
    // A completion arriving now finds no manager.
    EXPECT_FALSE(Lattice::PostInvokeLater(Delegate<void()>(&Invoked)));
    // Deleting after Destroy must not release the callback again: the count stays at 1.
    delete manager;
    EXPECT_EQ(g_destroyedCallbacks, 1);
}

TEST(UserInterfaceManager, DeletesWaitWhileACallbackRuns)
{
    LatticeProjectConfiguration configuration;
    UserInterfaceManager manager;
    manager.Init(configuration, AsciiString("~base"));
    // A member function of a local struct cannot use the test's automatic variables, so the result
    // goes through a static.
    static bool s_deferred = false;
    struct Probe
    {
        static unsigned int Run(Component*)
        {
            s_deferred = Lattice::GetShouldDeferComponentDeletes();
            return 0;
        }
    };
    ASSERT_TRUE(manager.AddUICallback(
        new UICallbackCustom<>(AsciiString("Probe"), UICallbackCustom<>::DelegateType(&Probe::Run))));
    EXPECT_FALSE(Lattice::GetShouldDeferComponentDeletes());
    // The result is the callback's own 0. The flag is true inside Run and false before and after,
    // so deletes are held back just for the length of the call.
    EXPECT_EQ(manager.TriggerUICallback(nullptr, UIEventCommand::Name(AsciiString("Probe")), {}), 0u);
    EXPECT_TRUE(s_deferred);
    EXPECT_FALSE(manager.GetShouldDeferComponentDeletes());
}
TEST(UserInterfaceManager, TheStartupSkuFollowsTheWindow)
{
    // A tablet gets "~iPad"; otherwise the width decides, with 568 giving "~iPhone5" and 480
    // "~base".
    EXPECT_STREQ(Lattice::ChooseStartupSkuName(true, 1024.0f), "~iPad");
    EXPECT_STREQ(Lattice::ChooseStartupSkuName(false, 568.0f), "~iPhone5");
    EXPECT_STREQ(Lattice::ChooseStartupSkuName(false, 480.0f), "~base");
    // Each names a SKU of the shipped project.
    LatticeProjectConfiguration configuration;
    LoadShipped(configuration);
    UserInterfaceManager manager;
    manager.Init(configuration, AsciiString("~base"));
    for (bool tablet : {true, false})
        for (float width : {480.0f, 568.0f})
            EXPECT_TRUE(manager.SkuExists(AsciiString(Lattice::ChooseStartupSkuName(tablet, width))));
}
} // namespace
