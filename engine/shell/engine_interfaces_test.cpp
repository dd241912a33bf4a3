/*
 * Checks that engine start-up fills the process-wide interfaces between libraries and that calls
 * made through them arrive where they should. Each test runs RegisterEngineInterfaces with stderr
 * captured, then looks at the getters, the log or the answers that come back through the installed
 * hooks. Package files, game tasks and entity transforms are followed from the low-level caller to
 * a small provider or game defined here, while entity and widget types are built by name and
 * compared with tables. Hooks, services and the game instance outlive a single test, so several
 * tests empty or reset part of that state around their checks.
 */
#include "engine/shell/engine_interfaces.h"

#include "engine/core/package_service.h"
#include "engine/core/locale_data.h"
#include "engine/core/string_table.h"
#include "engine/image/texture_loader.h"
#include "engine/platform/keyboard.h"
#include "engine/platform/linux/dialog_presenter.h"
#include "engine/platform/ui_input_hooks.h"
#include "engine/resources/arabic_string_shaper.h"
#include "engine/resources/vector_image_texture.h"
#include "engine/services/service_interfaces.h"
#include "engine/services/service_manager.h"
#include "engine/ui/core/component_definition.h"
#include "engine/shell/plinth_game.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/game_task.h"
#include "engine/ui/core/ui_animation.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/widgets/builtin_components.h"
#include "engine/ui/widgets/component_advertising_space.h"
#include "engine/ui/widgets/locale_data_source.h"
#include "engine/ui/widgets/ui_builtin_callbacks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

TEST(EngineInterfaces, StartUpFillsEveryInterfaceAndNamesTheOnesLeftEmpty)
{
    // Another test in this program may already have run start-up. Emptying these interfaces first
    // means that a filled one further down was filled by the call under test.
    Plinth::StringTable::SetRightToLeftShaper(nullptr);
    Plinth::StringTable::SetDeviceLanguageSource(nullptr);
    Plinth::TextureLoader::SetVectorImageReader(nullptr);
    // A default-constructed set of hooks stands for "nothing installed".
    Plinth::SetUserInterfaceInputHooks(Plinth::UserInterfaceInputHooks());
    Plinth::ComponentDefinition::SetXmlReader(nullptr);
    Plinth::Lattice::SetUIAnimationFactory(nullptr);
    // Start-up installs its drawer only when the current one is a different object, and null
    // differs, so this also makes that branch run.
    Plinth::Linux::SetDialogTextDrawer(nullptr);

    // gtest allows one stderr capture at a time, so each CaptureStderr needs its GetCapturedStderr
    // before the next begins.
    testing::internal::CaptureStderr();
    Plinth::RegisterEngineInterfaces();
    const std::string log = testing::internal::GetCapturedStderr();
    // Where start-up installs a nameable object or function, the exact address is compared.
    // Lambdas have no name to compare with, so those interfaces are only checked for being filled.
    EXPECT_EQ(Plinth::StringTable::GetRightToLeftShaper(), Plinth::ArabicStringShaper::GetInstance());
    EXPECT_NE(Plinth::StringTable::GetDeviceLanguageSource(), nullptr);
    EXPECT_EQ(Plinth::TextureLoader::GetVectorImageReader(), &Plinth::TextureFileFormat::SVGFormat::Read);
    // Input reaches the user interface through the running manager.
    const Plinth::UserInterfaceInputHooks& hooks = Plinth::GetUserInterfaceInputHooks();
    // Start-up counts its "user-interface input" slot as filled when any one of these three is
    // set, so a quiet log would not prove all of them. Each is therefore checked by itself.
    EXPECT_NE(hooks.BeginHandleInput, nullptr);
    EXPECT_NE(hooks.HandleInput, nullptr);
    EXPECT_NE(hooks.EndHandleInput, nullptr);
    // An empty slot is logged as "Engine interface left empty: " plus its label. The fragments
    // searched for in this test are parts of those labels, such as "shaper" from "string-table
    // right-to-left shaper", and have to change along with them.
    EXPECT_EQ(log.find("user-interface input"), std::string::npos) << log;
    EXPECT_EQ(log.find("shaper"), std::string::npos) << log;
    EXPECT_EQ(log.find("vector-image"), std::string::npos) << log;
    EXPECT_NE(Plinth::ComponentDefinition::GetXmlReader(), nullptr);
    EXPECT_EQ(log.find("component definition"), std::string::npos) << log;
    // Components get their animations from the animation library.
    EXPECT_NE(Plinth::Lattice::GetUIAnimationFactory(), nullptr);
    EXPECT_EQ(log.find("UI animation factory"), std::string::npos) << log;
    // The host's dialogs draw their words in the engine's font.
    EXPECT_NE(Plinth::Linux::GetDialogTextDrawer(), nullptr);
    EXPECT_EQ(log.find("dialog text drawer"), std::string::npos) << log;

    // Scripts' built-in callbacks come with the widgets, and their sound cues go to the game.
    EXPECT_NE(Plinth::UserInterfaceManager::GetBuiltInCallbackRegistration(), nullptr);
    EXPECT_NE(Plinth::Lattice::GetSoundCuePlayer(), nullptr);
    EXPECT_EQ(log.find("UI built-in script callbacks"), std::string::npos) << log;
    EXPECT_EQ(log.find("UI script sound cues"), std::string::npos) << log;

    // The text inputs' fields answer all four of the keyboard's questions.
    const Plinth::TextInputFieldHooks& fields = Plinth::GetTextInputFieldHooks();
    // Start-up's own report looks at GetRect alone, so a missing GetType, GetText or
    // KeyboardUpdate would show only here.
    EXPECT_NE(fields.GetType, nullptr);
    EXPECT_NE(fields.GetText, nullptr);
    EXPECT_NE(fields.GetRect, nullptr);
    EXPECT_NE(fields.KeyboardUpdate, nullptr);
    EXPECT_EQ(log.find("text-input field rectangle"), std::string::npos) << log;

    // Screens find the game's tasks through the game object, and the locale code its data files
    // through the locale data source.
    EXPECT_NE(Plinth::UserInterfaceManager::GetGameTaskLookup(), nullptr);
    EXPECT_EQ(Plinth::Locale::GetDataLocationProvider(), &Plinth::Locale::LocaleDataSource::GetDataLocation);
    EXPECT_EQ(log.find("UI game task lookup"), std::string::npos) << log;
    EXPECT_EQ(log.find("locale data location"), std::string::npos) << log;

    // A 3D visual asks the game where its entity is drawn, and ad spaces find their banners
    // through the advertising aggregate.
    EXPECT_NE(Plinth::UserInterfaceManager::GetEntityTransformsQuery(), nullptr);
    EXPECT_EQ(log.find("UI entity transforms"), std::string::npos) << log;
    EXPECT_NE(Plinth::ComponentAdvertisingSpace::GetBannerServiceLookup(), nullptr);
    EXPECT_EQ(log.find("UI advertising banners"), std::string::npos) << log;

    // A second start-up after the fields' interface was taken away fills it again, quietly.
    Plinth::SetTextInputFieldHooks(Plinth::TextInputFieldHooks());
    testing::internal::CaptureStderr();
    // Calling it again is allowed: the objects it hands out are function-local statics, built
    // once, so the same pointers are installed a second time.
    Plinth::RegisterEngineInterfaces();
    const std::string again = testing::internal::GetCapturedStderr();
    EXPECT_EQ(again.find("text-input field"), std::string::npos) << again;
    // "left empty" is in the message of every unfilled slot, so this one search covers the whole
    // slot table, not just the text input's entry.
    EXPECT_EQ(again.find("left empty"), std::string::npos) << again;
    // Both sets of hooks are process-wide and were filled again by the second start-up, so they
    // are emptied before the next test runs.
    Plinth::SetUserInterfaceInputHooks(Plinth::UserInterfaceInputHooks());
    Plinth::SetTextInputFieldHooks(Plinth::TextInputFieldHooks());
}

// The file layer's package view answers through the service framework's package aggregate.
TEST(EngineInterfaces, ThePackageFilesComeFromThePackageAggregate)
{
    // Without this, a source installed by an earlier test could satisfy the null check below.
    Plinth::SetPackageFileSource(nullptr);
    testing::internal::CaptureStderr();
    Plinth::RegisterEngineInterfaces();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("package file source"), std::string::npos) << log;
    Plinth::IPackageFileSource* files = Plinth::GetPackageFileSource();
    ASSERT_NE(files, nullptr);
    // The source pointer is fetched before the reset and used after it. That works because the
    // source is a static object that holds no aggregate and asks the service manager for one on
    // every call.
    Plinth::ServiceManager::GetInstance()->Reset();
    // With no package provider there is nothing to ask: the source answers false for existence and
    // null for an open, and does not fail.
    EXPECT_FALSE(files->FileExists("a.txt"));
    EXPECT_EQ(files->OpenFile("a.txt", 1), nullptr);

    // A minimal provider that knows one file, "a.txt", and has no packages to list.
    struct Packages : Plinth::IPackageService
    {
        const Plinth::AsciiString& GetProviderName() const override { return m_name; }
        bool FileExists(const char* name) const override { return std::string(name) == "a.txt"; }
        // The size does not depend on the name. 12 differs from the 0 the source gives when there
        // is no aggregate, so seeing 12 proves the call reached this provider.
        unsigned int FileSize(const char*) const override { return 12; }
        unsigned int GetPackageCount() const override { return 0; }
        Plinth::IPackage* GetPackage(unsigned int) const override { return nullptr; }
        Plinth::IPackage* GetPackageAt(int) const override { return nullptr; }
        // GetProviderName returns a reference, so the name has to live as long as the provider
        // does.
        Plinth::AsciiString m_name{"Provider_Packages"};
    } packages;
    Plinth::ServiceManagerBackend backend(Plinth::ServiceManager::GetInstance());
    // The service manager is given the address of a local object, so the provider must be removed
    // again before this function returns.
    backend.AddService<Plinth::IPackageService>(&packages);
    packages.SetInitialised(true);
    // The same source pointer that answered false above now finds the file, since the provider has
    // joined in the meantime.
    EXPECT_TRUE(files->FileExists("a.txt"));
    EXPECT_FALSE(files->FileExists("b.txt"));
    EXPECT_EQ(files->FileSize("a.txt"), 12u);
    // Taken out while the local provider still exists, so that the manager is not left with a
    // pointer to a dead object.
    backend.RemoveService<Plinth::IPackageService>(&packages);
    Plinth::ServiceManager::GetInstance()->Reset();
}

namespace
{
// Turns a set of contract names into one comparable string: sorted, separated by commas without
// spaces, and empty for an empty set. BundleSound and BundleAsset give "BundleAsset,BundleSound"
// in whatever order the set yields them, so expected strings in the tables must be written in
// sorted order.
std::string Joined(const Plinth::UIComponentTypeInfo::ContractSet& contracts)
{
    std::vector<std::string> names;
    for (const auto& name : contracts)
        names.push_back(name.c_str());
    std::sort(names.begin(), names.end());
    std::string joined;
    // The comma goes in front of each name except the first, which is recognised by the result
    // still being empty.
    for (const std::string& name : names)
        joined += (joined.empty() ? "" : ",") + name;
    return joined;
}
} // namespace

// This program names none of these types: start-up's registration alone must bring each record in,
// the bundle library's among them.
TEST(EngineInterfaces, StartUpFilesEveryEntitySystemTypeByName)
{
    testing::internal::CaptureStderr();
    Plinth::RegisterEngineInterfaces();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("bundle entity types"), std::string::npos) << log;
    // One expected type record. The two contract columns use the format Joined produces, where ""
    // means no contracts.
    struct Case
    {
        const char* name;
        // Empty for a type without a parent, as with GameCoreEntity at the root.
        const char* parent;
        const char* provided;
        const char* children;
    } cases[] = {
        {"GameCoreEntity", "", "Entity", "Entity"},
        {"EntityAssetBase", "GameCoreEntity", "EntityAsset", "EntityAsset"},
        {"EntityAssetTexture", "EntityAssetBase", "EntityAsset", "EntityAsset"},
        {"BundleEntity", "GameCoreEntity", "BundleEntity", "BundleAsset"},
        {"BundleAssetReference", "GameCoreEntity", "", ""},
        {"BundleTextureReference", "BundleAssetReference", "BundleAsset", ""},
        {"BundleModelReference", "BundleAssetReference", "BundleAsset", "BundleAnimation"},
        {"BundleAnimationReference", "BundleAssetReference", "BundleAnimation,BundleAsset", ""},
        {"BundleSoundReference", "BundleAssetReference", "BundleAsset,BundleSound", ""},
        {"BundleManagerRootNode", "SceneRoot", "", "BundleEntity"},
        {"BundleFolder", "BundleAssetReference", "BundleAsset", "BundleAsset"},
        {"EntityUnknown", "GameCoreEntity", "Entity", "Entity"},
    };
    for (const Case& c : cases)
    {
        // Adds the type's name to any failure in this pass, as the checks themselves are the same
        // for every row.
        SCOPED_TRACE(c.name);
        const Plinth::GameCore::Entities::IEntityBuilder* builder =
            Plinth::Lattice::ComponentBuilderManager::GetInstance().GetBuilder(Plinth::AsciiString(c.name));
        // An ASSERT, not an EXPECT, because the next line goes through the pointer; the same holds
        // for the record and the made entity below.
        ASSERT_NE(builder, nullptr);
        const Plinth::UIComponentTypeInfo* record = builder->GetTypeInfo();
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->GetName().c_str(), c.name);
        // A root type's null parent is turned into "" so that it can be compared with the table's
        // empty column.
        EXPECT_STREQ(record->GetParent() ? record->GetParent()->GetName().c_str() : "", c.parent);
        EXPECT_EQ(Joined(record->GetContracts().provided), c.provided);
        EXPECT_EQ(Joined(record->GetContracts().children), c.children);
        // What the builder makes is of its record's type.
        Plinth::GameCore::GameCoreEntity* made = record->CreateNew();
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(made->GetIsType(*record));
        // The entity made for the check belongs to this loop, so it is destroyed before the next
        // row.
        Plinth::GameCore::DestroyEntity(made);
    }
}

namespace
{
// A task that does nothing. The test compares only its address, to see which task a lookup
// returned.
class NamedTask : public Plinth::GameCore::IGameTask
{
public:
    void OnScreenAttached(Plinth::ComponentScreen*) override {}
    void OnScreenDetached(Plinth::ComponentScreen*) override {}
    void UpdateForScreen(Plinth::ComponentScreen*, float) override {}
};

// A game with one task, "Run"; the engine's own game knows none.
class TaskGame : public Plinth::PlinthGame
{
public:
    // The initialisation steps stay empty because the test needs the game only as an object that
    // lookups can find.
    void SystemInit(int, const char**) override {}
    void GameInit(int, const char**) override {}
    Plinth::GameCore::IGameTask* GetGameTask(const Plinth::AsciiString& name) override
    {
        // Returns the address of a member, so the pointer is good only as long as the game exists.
        // An unknown name gives null.
        return name.Equals(Plinth::AsciiString("Run")) ? &run : nullptr;
    }
    NamedTask run;
};
} // namespace

// Follows FindGameTask through the hook installed at start-up to the current game's GetGameTask.
// The hook fetches the game instance at each call, so a game set after registration is found
// without registering again.
TEST(EngineInterfaces, ScreensFindTheirGameTasksThroughTheGameObject)
{
    testing::internal::CaptureStderr();
    Plinth::RegisterEngineInterfaces();
    // Ends the capture and drops the text, since this test does not examine the log.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Plinth::UserInterfaceManager::FindGameTask(Plinth::AsciiString("Run")), nullptr) << "no game yet";
    TaskGame* game = new TaskGame();
    Plinth::PlinthGame::SetInstance(game);
    EXPECT_EQ(Plinth::UserInterfaceManager::FindGameTask(Plinth::AsciiString("Run")), &game->run);
    // A game is present but has no such task, which gives the same null as having no game at all.
    EXPECT_EQ(Plinth::UserInterfaceManager::FindGameTask(Plinth::AsciiString("Walk")), nullptr);
    // The instance is cleared before the delete, so that no hook can reach a destroyed game
    // through it.
    Plinth::PlinthGame::SetInstance(nullptr);
    delete game;
    Plinth::SetUserInterfaceInputHooks(Plinth::UserInterfaceInputHooks());
}

// The user interface's built-in types, made by name alone: this program names none of them, so
// start-up's registration is all that brings them in.
TEST(EngineInterfaces, StartUpFilesEveryBuiltInComponentByNameInTheTablesOrder)
{
    testing::internal::CaptureStderr();
    Plinth::RegisterEngineInterfaces();
    testing::internal::GetCapturedStderr();
    // The order of the rows matters: later checks use a row's position as an index, so adding or
    // moving a row shifts the fixed indices 1, 11, 17, 20, 21 and 24 below.
    struct Case
    {
        const char* name;
        const char* parent;
    } table[] = {
        {"Component", "GameCoreEntity"},
        {"ComponentVisual", "Component"},
        {"ComponentTexture", "ComponentVisual"},
        {"ComponentSprite", "ComponentTexture"},
        {"ComponentWindow", "ComponentTexture"},
        {"ComponentText", "ComponentVisual"},
        {"ComponentButton", "ComponentWindow"},
        {"ComponentButtonToggle", "ComponentVisual"},
        {"ComponentButtonRadio", "ComponentButtonToggle"},
        {"ComponentGenericScrollingPane", "ComponentVisual"},
        {"ComponentScrollableSpace", "ComponentVisual"},
        {"ComponentSwipie", "ComponentGenericPageArray"},
        {"ComponentSwipiePage", "ComponentGenericPage"},
        {"ComponentSwipieDotsContainer", "ComponentVisual"},
        {"ComponentCredits", "ComponentGenericPageArray"},
        {"ComponentQuad", "ComponentVisual"},
        {"ComponentTextInput", "ComponentText"},
        {"ComponentScreen", "Component"},
        {"ComponentScreenDialog", "ComponentScreen"},
        {"ComponentExpandingItem", "ComponentWindow"},
        {"ComponentDebugger", "ComponentVisual"},
        {"ComponentTimer", "ComponentText"},
        {"ComponentTrigger", "Component"},
        {"ComponentTriggerGroup", "Component"},
        {"ComponentProfileBar", "ComponentVisual"},
        {"ComponentTableLayout", "ComponentVisual"},
        {"ComponentTableRow", "ComponentVisual"},
        {"ComponentTriangleList", "ComponentVisual"},
        {"ComponentPolygon", "ComponentTriangleList"},
        {"ComponentAdvertisingSpace", "ComponentTexture"},
        {"ComponentClipper", "ComponentVisual"},
        {"ComponentClippingBounds", "ComponentVisual"},
        {"ComponentRenderTarget", "ComponentVisual"},
        {"ComponentPanZoom", "ComponentGenericScrollingPane"},
        {"ComponentFPS", "ComponentVisual"},
        {"ComponentLineGraph", "ComponentTriangleList"},
        {"ComponentMarquee", "ComponentVisual"},
        {"UIModifier", "Component"},
        {"UIModifierGroup", "UIModifier"},
        {"UIModifierSineWave", "UIModifier"},
        {"UIModifierInterpolator", "UIModifier"},
        {"UIModifierVelocitySquish", "UIModifier"},
        {"UIModifierShake", "UIModifier"},
        {"UIModifierRotate", "UIModifier"},
        {"ComponentDataSource", "Component"},
        {"ComponentSlideBar", "ComponentTexture"},
        {"ComponentFlow", "ComponentVisual"},
        {"ComponentDistortionMesh", "ComponentTriangleList"},
        {"ComponentLazyLoader", "ComponentVisual"},
        {"ComponentVisual3d", "ComponentVisual"},
        {"ComponentTextFormat", "ComponentText"},
        // Outside the table, yet made by name: the credits roll makes its pages so.
        {"ComponentGenericPage", "ComponentVisual"},
    };
    const Plinth::Lattice::ComponentBuilderManager& builders = Plinth::Lattice::ComponentBuilderManager::GetInstance();
    std::vector<const Plinth::UIComponentTypeInfo*> records;
    for (const Case& c : table)
    {
        SCOPED_TRACE(c.name);
        // Names are matched in any letter case.
        std::string shouted = c.name;
        // "ComponentText" is looked up as "COMPONENTTEXT", while the record found must still carry
        // the name in its original spelling.
        std::transform(shouted.begin(), shouted.end(), shouted.begin(), ::toupper);
        const Plinth::GameCore::Entities::IEntityBuilder* builder = builders.GetBuilder(Plinth::AsciiString(shouted.c_str()));
        ASSERT_NE(builder, nullptr);
        const Plinth::UIComponentTypeInfo* record = builder->GetTypeInfo();
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->GetName().c_str(), c.name);
        ASSERT_NE(record->GetParent(), nullptr);
        EXPECT_STREQ(record->GetParent()->GetName().c_str(), c.parent);
        EXPECT_EQ(record->GetInheritanceBitfield(), 1u);
        Plinth::GameCore::GameCoreEntity* made = builder->CreateEntity();
        ASSERT_NE(made, nullptr);
        // Compares record addresses, so a type that reported its parent's record would fail here
        // even though it inherits from the right type.
        EXPECT_EQ(made->GetTypeInfo(), record) << "its own record, never its base's";
        Plinth::GameCore::DestroyEntity(made);
        // A failed ASSERT leaves the test, so no row is skipped here and records[i] always belongs
        // to table[i].
        records.push_back(record);
    }
    // The registry files them in the table's order.
    const std::vector<const Plinth::UIComponentTypeInfo*>& filed = Plinth::Lattice::BuiltInComponentTypes();
    // The table above has 52 rows, the last being ComponentGenericPage, which the registry's list
    // leaves out; that makes 51. The size must hold before the loop, as it bounds the index into
    // records.
    ASSERT_EQ(filed.size(), 51u);
    for (size_t i = 0; i < filed.size(); ++i)
        EXPECT_EQ(filed[i], records[i]) << table[i].name;

    const Plinth::UIComponentTypeInfo* visual = records[1];
    // Row 11 is ComponentSwipie. Its parent is abstract and has no builder of its own, so the
    // record is reached through the child.
    const Plinth::UIComponentTypeInfo* array = records[11]->GetParent();
    EXPECT_STREQ(array->GetName().c_str(), "ComponentGenericPageArray");
    EXPECT_TRUE(array->IsAbstract());
    // An abstract type still has a record to inherit from, but creating one yields null and its
    // name finds no builder.
    EXPECT_EQ(array->CreateNew(), nullptr);
    EXPECT_EQ(builders.GetBuilder(Plinth::AsciiString("ComponentGenericPageArray")), nullptr);
    // ComponentTimer reaches ComponentVisual by way of ComponentText, so this needs the whole
    // parent chain and not just the direct parent.
    EXPECT_TRUE(records[21]->GetInheritsFrom(visual)) << "ComponentTimer";
    // ComponentScreen derives directly from Component, so ComponentVisual is not among its
    // ancestors.
    EXPECT_FALSE(records[17]->GetInheritsFrom(visual)) << "ComponentScreen";
    // The developer components are plain visuals with the common contracts.
    for (size_t developer : {size_t(20), size_t(24)})
    {
        // Rows 20 and 24 are ComponentDebugger and ComponentProfileBar.
        EXPECT_EQ(records[developer]->GetParent(), visual);
        EXPECT_EQ(Joined(records[developer]->GetContracts().provided), "Component");
        EXPECT_EQ(Joined(records[developer]->GetContracts().children), "Component");
    }
}

namespace
{
// A game that draws one world entity: it answers four transforms for it, each telling which it is.
class WorldGame : public Plinth::PlinthGame
{
public:
    void SystemInit(int, const char**) override {}
    void GameInit(int, const char**) override {}
    bool TryGetEntityTransforms(Plinth::GameCore::GameCoreEntity& entity, Plinth::UIComponentTransform& first,
                                Plinth::UIComponentTransform& second, Plinth::UIComponentTransform& third,
                                Plinth::UIComponentTransform& fourth) override
    {
        // Entities are told apart by address. For one it does not draw, the game answers false and
        // leaves the four transforms untouched.
        if (&entity != drawn)
            return false;
        // The x offsets 1 to 4 mark the position of each transform, so that a mix-up of arguments
        // on the way through the hook can be seen.
        first.SetTranslation(_Vector3<float>(1.0f, 0.0f, 0.0f));
        second.SetTranslation(_Vector3<float>(2.0f, 0.0f, 0.0f));
        third.SetTranslation(_Vector3<float>(3.0f, 0.0f, 0.0f));
        fourth.SetTranslation(_Vector3<float>(4.0f, 0.0f, 0.0f));
        return true;
    }
    // While this is null the game draws nothing, because no entity's address equals null.
    Plinth::GameCore::GameCoreEntity* drawn = nullptr;
};
} // namespace

// Covers the three possible answers in turn: no game, a game that does not draw the entity, and a
// game that does.
TEST(EngineInterfaces, TheUserInterfaceAsksTheGameWhereAWorldEntityIsDrawn)
{
    testing::internal::CaptureStderr();
    Plinth::RegisterEngineInterfaces();
    testing::internal::GetCapturedStderr();
    // A plain "Component" serves as the world entity. Its builder is found only because start-up
    // above has filed the type.
    Plinth::GameCore::GameCoreEntity* entity = Plinth::Lattice::ComponentBuilderManager::GetInstance()
                                                   .GetBuilder(Plinth::AsciiString("Component"))
                                                   ->CreateEntity();
    Plinth::UIComponentTransform t[4];
    EXPECT_FALSE(Plinth::UserInterfaceManager::TryGetEntityTransforms(*entity, t[0], t[1], t[2], t[3]))
        << "no game";
    WorldGame* game = new WorldGame();
    Plinth::PlinthGame::SetInstance(game);
    EXPECT_FALSE(Plinth::UserInterfaceManager::TryGetEntityTransforms(*entity, t[0], t[1], t[2], t[3]))
        << "the game does not draw it";
    game->drawn = entity;
    // The loop reads the transforms, which are filled only when the answer is true, so a false
    // answer ends the test here.
    ASSERT_TRUE(Plinth::UserInterfaceManager::TryGetEntityTransforms(*entity, t[0], t[1], t[2], t[3]));
    // Moving the origin by a transform gives its translation: t[0] must yield x = 1 and t[3] x =
    // 4. Had the hook swapped the second and third, t[1] would yield 3 instead of 2.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Plinth::UIComponentTransform::Transform(t[i], _Vector3<float>(0.0f, 0.0f, 0.0f)).x,
                  float(i + 1));
    Plinth::PlinthGame::SetInstance(nullptr);
    delete game;
    // Destroyed after the game, which kept a plain pointer to it in drawn.
    Plinth::GameCore::DestroyEntity(entity);
    Plinth::SetUserInterfaceInputHooks(Plinth::UserInterfaceInputHooks());
}
