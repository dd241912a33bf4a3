#include "engine/platform/cloud_key_store.h"
#include "engine/services/user_store.h"
#include "engine/shell/engine_interfaces.h"

#include "engine/bundles/bundle_entity.h"
#include "engine/core/package_service.h"
#include "engine/core/locale_data.h"
#include "engine/core/string_table.h"
#include "engine/core/type_info.h"
#include "engine/image/texture_loader.h"
#include "engine/platform/input_manager.h"
#include "engine/platform/keyboard.h"
#include "engine/platform/kits/ads/banner_view.h"
#include "engine/platform/kits/gamekit/game_kit.h"
#include "engine/platform/kits/sandbox/device.h"
#include "engine/platform/kits/views/web_view.h"
#include "engine/platform/linux/dialog_presenter.h"
#include "engine/platform/linux/page_link.h"
#include "engine/platform/platform_log.h"
#include "engine/platform/string_table_language.h"
#include "engine/platform/ui_input_hooks.h"
#include "engine/render/magic_particle_atlas_wrapper.h"
#include "engine/render/skyworld_scene.h"
#include "engine/resources/arabic_string_shaper.h"
#include "engine/resources/texture_manager.h"
#include "engine/resources/vector_image_texture.h"
#include "engine/services/service_interfaces.h"
#include "engine/services/service_manager.h"
#include "engine/shell/dialog_text_drawer.h"
#include "engine/shell/gamekit_view_presenter.h"
#include "engine/shell/plinth_game.h"
#include "engine/ui/animation/ui_component_animation.h"
#include "engine/ui/core/component_definition.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/crud_script.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/game_core_editor.h"
#include "engine/ui/core/lattice_project_configuration.h"
#include "engine/ui/core/ui_callback.h"
#include "engine/ui/core/ui_loading_hooks.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/definitions/component_definition_xml.h"
#include "engine/ui/definitions/component_loading.h"
#include "engine/ui/definitions/project_configuration_xml.h"
#include "engine/ui/widgets/builtin_components.h"
#include "engine/ui/widgets/component_advertising_space.h"
#include "engine/ui/widgets/text_input_field.h"
#include "engine/ui/widgets/locale_data_source.h"
#include "engine/ui/widgets/ui_builtin_callbacks.h"
#include "engine/ui/widgets/ui_screen.h"

#include <string>
#include <vector>

PLINTH_SOURCE_FILE_TYPE_IDS()

namespace Plinth
{
namespace
{
// Whether something that takes input lies above an ad space at a point of the root view: the
// screens' components under the point, bottom first, from the topmost ad space up. A banner
// standing under such a component must let the touch through to it.
bool BannerCoveredAt(float x, float y)
{
    UserInterfaceManager* ui = UserInterfaceManager::GetCurrent();
    Component* root = ui != nullptr ? ui->GetRootComponent() : nullptr;
    if (root == nullptr)
        return false;
    float minX = 0.0f, minY = 0.0f, maxX = 1.0f, maxY = 1.0f;
    if (InputManager* input = InputManager::GetInstance())
    {
        const InputManager::PointerRange& range = input->GetPointerRange();
        minX = range.m_minX;
        minY = range.m_minY;
        maxX = range.m_maxX;
        maxY = range.m_maxY;
    }
    // The point in the view's points, as a share of the view the way the touch device takes it,
    // then in the interface's units the way its input sees it.
    float width = 0.0f;
    float height = 0.0f;
    Kits::Device::GetScreenSize(width, height);
    if (maxX == minX || maxY == minY || !(width > 0.0f) || !(height > 0.0f))
        return false;
    const float* scale = ui->GetInputScale();
    const _Vector2<float> point((x / width - minX) / (maxX - minX) * (scale != nullptr ? scale[0] : 1.0f),
                                (y / height - minY) / (maxY - minY) * (scale != nullptr ? scale[1] : 1.0f));
    static std::vector<Component*> s_touched;
    s_touched.clear();
    root->FindTouchedComponents(point, s_touched);
    size_t above = 0;
    for (size_t index = 0; index < s_touched.size(); ++index)
        if (s_touched[index]->GetInheritsFrom(ComponentAdvertisingSpace::TypeInfo))
            above = index + 1;
    // As the interface's own walk from the top goes: a component that takes touches, or one that
    // holds them from what lies beneath (a lesson's barrier), keeps the tap from the ad.
    for (size_t index = above; index < s_touched.size(); ++index)
        if (s_touched[index]->GetShouldProcessInput() || s_touched[index]->GetBlocksInputFromGame())
            return true;
    return false;
}

// The ad spaces' banners, by ad-space name, from whatever advertising services have joined the
// aggregate when an ad space asks.
class AdvertisingAggregateBanners : public IAdvertisingBanners
{
public:
    static IAdvertisingBanners* Lookup()
    {
        static AdvertisingAggregateBanners s_banners;
        return Ads() != nullptr ? &s_banners : nullptr;
    }

    bool IsBannerAdLoaded(const AsciiString& name) override
    {
        IAdvertisingServiceAggregate* ads = Ads();
        return ads != nullptr && ads->IsBannerAdLoaded(name);
    }
    void LoadBannerAd(const AsciiString& name) override
    {
        if (IAdvertisingServiceAggregate* ads = Ads())
            ads->LoadBannerAd(name);
    }
    void ShowBannerAd(const AsciiString& name, int x, int y, bool flag, float scale) override
    {
        if (IAdvertisingServiceAggregate* ads = Ads())
            ads->ShowBannerAd(name, x, y, flag, scale);
    }
    void HideBannerAd(const AsciiString& name) override
    {
        if (IAdvertisingServiceAggregate* ads = Ads())
            ads->HideBannerAd(name);
    }
    void MoveBannerAd(const AsciiString& name, int x, int y, bool flag, float scale) override
    {
        if (IAdvertisingServiceAggregate* ads = Ads())
            ads->MoveBannerAd(name, x, y, flag, scale);
    }
    void SetBannerAdOpacity(const AsciiString& name, float opacity) override
    {
        if (IAdvertisingServiceAggregate* ads = Ads())
            ads->SetBannerAdOpacity(name, opacity);
    }
    SmartPtr<Texture> GetAdAsTexture(const AsciiString& name) override
    {
        IAdvertisingServiceAggregate* ads = Ads();
        return ads != nullptr ? ads->GetAdAsTexture(name) : SmartPtr<Texture>();
    }
    void SetViewportBounds(int left, int top, int right, int bottom) override
    {
        if (IAdvertisingServiceAggregate* ads = Ads())
            ads->SetViewportBounds(left, top, right, bottom);
    }

private:
    // Asked on every call: the aggregate goes with a reset of the service manager.
    static IAdvertisingServiceAggregate* Ads()
    {
        return ServiceManager::GetInstance()->GetServiceAggregate<IAdvertisingService>();
    }
};

// The package file system reads the downloaded packages through the service framework's package
// aggregate, whichever providers have joined it by the time a file is asked for.
class PackageAggregateFiles : public IPackageFileSource
{
public:
    bool FileExists(const char* name) override
    {
        IPackageServiceAggregate* packages = Packages();
        return packages != nullptr && packages->FileExists(name);
    }
    unsigned int FileSize(const char* name) override
    {
        IPackageServiceAggregate* packages = Packages();
        return packages != nullptr ? packages->FileSize(name) : 0;
    }
    IPackageFile* OpenFile(const char* name, int mode) override
    {
        IPackageServiceAggregate* packages = Packages();
        return packages != nullptr ? packages->OpenFile(name, mode) : nullptr;
    }

private:
    static IPackageServiceAggregate* Packages()
    {
        return ServiceManager::GetInstance()->GetServiceAggregate<IPackageService>();
    }
};

// The cloud key store's calls into the service manager's user store, when there is one.
CloudUserStoreHooks MakeCloudUserStoreHooks()
{
    CloudUserStoreHooks hooks;
    hooks.Load = []
    {
        UserStore* store = ServiceManager::GetInstance()->GetUserStore();
        if (store != nullptr)
            store->Load();
        return store != nullptr;
    };
    hooks.Save = []
    {
        UserStore* store = ServiceManager::GetInstance()->GetUserStore();
        if (store != nullptr)
            store->Save();
        return store != nullptr;
    };
    hooks.Clear = []
    {
        UserStore* store = ServiceManager::GetInstance()->GetUserStore();
        if (store != nullptr)
            store->ClearStore();
        return store != nullptr;
    };
    return hooks;
}
} // namespace

void RegisterEngineInterfaces()
{
    static PackageAggregateFiles s_packageFiles;
    SetPackageFileSource(&s_packageFiles);
    SetCloudUserStoreHooks(MakeCloudUserStoreHooks());
    StringTable::SetRightToLeftShaper(ArabicStringShaper::GetInstance());
    InstallDevicePropertiesLanguageSource();
    TextureLoader::SetVectorImageReader(&TextureFileFormat::SVGFormat::Read);
    SetMagicParticleImageOpener(&OpenMagicParticleImageFile);
    // The texture manager answers 2D textures only (anything else is refused there), so the cast holds.
    GameScene_Skyworld::SetTextureFileLoader([](const char* path) {
        SmartPtr<Texture> texture = TextureManager::GetInstance()->Load(path);
        return SmartPtr<Texture2D>(static_cast<Texture2D*>(texture.GetPtr()));
    });
    // The entity system's registration files the bundle types in their place in its list; naming
    // them here also keeps every bundle type the bundle files may name in the program.
    GameCore::SetBundleEntityTypesRegistration(&Bundle::RegisterBundleEntityTypes);
    GameCore::RegisterEntityTypes();
    LatticeProjectConfigurationXml::Install();
    ComponentDefinitionXml::Install();
    // Components are built from instantiation definitions and take their styles through ui/core's
    // loading interface; the definitions library fills it.
    UILoading::Install();
    // Components hold animations through ui/core's interface; the animation library makes them.
    UIComponentAnimation::InstallFactory();
    // The built-in widget types, and the screen's behaviour behind every screen built by name.
    Lattice::InstallWidgets();
    // Script lines find their callbacks among the caller's screen's and the global ones.
    Lattice::SetUICallbackTrigger(&Lattice::UICallbackRegistry::TriggerUICallback);
    // The keyboard edits the text inputs' fields and asks them where they are.
    TextInputField::InstallKeyboardHooks();
    // Every input event goes to the running user-interface manager before the game's mappers.
    UserInterfaceManager::InstallInputHooks();
    // Until a user-interface manager exists, only the game decides whether entity deletes wait.
    GameCore::Internal::SetGameDeferEntityDeletesQuery([]() {
        PlinthGame* game = PlinthGame::GetInstancePtr();
        return game != nullptr && game->ShouldDeferEntityDeletes();
    });
    // Saves from the entity model go through the game object's editor, made on first request.
    GameCore::SetEditorLookup([]() -> GameCore::Editor::GameCoreEditor* {
        PlinthGame* game = PlinthGame::GetInstancePtr();
        return game != nullptr ? game->GetEditor() : nullptr;
    });
    // The user interface picks its string tables' language from the game object's, when it has one.
    UserInterfaceManager::SetGameLanguageQuery([]() -> const char* {
        PlinthGame* game = PlinthGame::GetInstancePtr();
        return game != nullptr ? game->GetLanguage() : nullptr;
    });
    // The built-in script callback PlaySoundCue hands its cue to the game object, which decides what
    // a cue is.
    Lattice::SetSoundCuePlayer([](const char* cue) {
        if (PlinthGame* game = PlinthGame::GetInstancePtr())
            game->PlaySoundCue(cue);
    });
    // Game-side screen handles load through the manager; a load on a worker binds its handle when it
    // is announced.
    Lattice::UIScreen::SetScreenLoader(&UserInterfaceManager::LoadScreenForHandle);

    // Every user-interface update first asks the game whether it takes the update over.
    UserInterfaceManager::SetGameUpdateHook([](float dt) {
        PlinthGame* game = PlinthGame::GetInstancePtr();
        return game != nullptr && game->OnUserInterfaceUpdate(dt);
    });
    // A screen's "gameTask" names one of the game object's tasks.
    UserInterfaceManager::SetGameTaskLookup([](const AsciiString& name) -> GameCore::IGameTask* {
        PlinthGame* game = PlinthGame::GetInstancePtr();
        return game != nullptr ? game->GetGameTask(name) : nullptr;
    });
    // A 3D visual tied to a world entity asks the game where that entity is drawn.
    UserInterfaceManager::SetEntityTransformsQuery(
        [](GameCore::GameCoreEntity& entity, UIComponentTransform& first, UIComponentTransform& second,
           UIComponentTransform& third, UIComponentTransform& fourth) {
            PlinthGame* game = PlinthGame::GetInstancePtr();
            return game != nullptr && game->TryGetEntityTransforms(entity, first, second, third, fourth);
        });
    // Ad spaces reach the banners through the advertising aggregate; while no service has made it,
    // the lookup answers null and every ad space shows its own texture. A service's native banner
    // must show only where the ad space is visible and uncovered, or it takes taps meant for the
    // user interface above it: that is the banner service's to keep.
    ComponentAdvertisingSpace::SetBannerServiceLookup(&AdvertisingAggregateBanners::Lookup);
    // The ads kit's banners ask before they take a tap whether the user interface covers them.
    Kits::Ads::SetBannerCoveredTest(&BannerCoveredAt);
    // The locale code finds its data files where the locale data source says.
    Locale::SetDataLocationProvider(&Locale::LocaleDataSource::GetDataLocation);
    // The host's dialogs show their words in the game's face.
    static DialogTextDrawer s_dialogText;
    if (Linux::GetDialogTextDrawer() != &s_dialogText)
        Linux::SetDialogTextDrawer(&s_dialogText);
    // The timeline's links on a page land on the views kit's web view on screen.
    Linux::SetPageLinkFollower(&Kits::WebView::FollowLinkOnShownPage);

    // The game network's views show as screens of the user interface.
    Kits::GameKit::SetViewPresenter(&GameKitViewPresenter::Get());

    // Start-up names every interface it leaves empty.
    struct Slot
    {
        const char* name;
        bool filled;
    };
    const UserInterfaceInputHooks& input = GetUserInterfaceInputHooks();
    const Slot slots[] = {
        {"package file source", GetPackageFileSource() != nullptr},
        {"string-table right-to-left shaper", StringTable::GetRightToLeftShaper() != nullptr},
        {"string-table device language", StringTable::GetDeviceLanguageSource() != nullptr},
        {"vector-image reader", TextureLoader::GetVectorImageReader() != nullptr},
        {"particle image opener", GetMagicParticleImageOpener() != nullptr},
        {"sky-world texture loader", GameScene_Skyworld::GetTextureFileLoader() != nullptr},
        {"bundle entity types", GameCore::GetBundleEntityTypesRegistration() != nullptr},
        {"UI project configuration reader", LatticeProjectConfiguration::GetProjectConfigurationReader() != nullptr},
        {"UI component definition reader", ComponentDefinition::GetXmlReader() != nullptr},
        {"UI component loading", GetUILoadingHooks().Describe != nullptr},
        {"UI script callback trigger", Lattice::GetUICallbackTrigger() != nullptr},
        {"UI animation factory", Lattice::GetUIAnimationFactory() != nullptr},
        {"entity editor", GameCore::GetEditorLookup() != nullptr},
        {"UI game language", UserInterfaceManager::GetGameLanguageQuery() != nullptr},
        {"UI update game hook", UserInterfaceManager::GetGameUpdateHook() != nullptr},
        {"UI screen-handle loader", Lattice::UIScreen::GetScreenLoader() != nullptr},
        {"UI game task lookup", UserInterfaceManager::GetGameTaskLookup() != nullptr},
        {"UI entity transforms", UserInterfaceManager::GetEntityTransformsQuery() != nullptr},
        {"UI advertising banners", ComponentAdvertisingSpace::GetBannerServiceLookup() != nullptr},
        {"ads kit banner cover test", Kits::Ads::GetBannerCoveredTest() != nullptr},
        {"locale data location", Locale::GetDataLocationProvider() != nullptr},
        {"dialog text drawer", Linux::GetDialogTextDrawer() != nullptr},
        {"timeline page links", Linux::GetPageLinkFollower() != nullptr},
        {"game network views", Kits::GameKit::GetViewPresenter() != nullptr},
        {"UI screen behaviour", ComponentScreen::GetFactory() != nullptr},
        {"UI built-in script callbacks", UserInterfaceManager::GetBuiltInCallbackRegistration() != nullptr},
        {"UI script sound cues", Lattice::GetSoundCuePlayer() != nullptr},
        {"text-input field rectangle", GetTextInputFieldHooks().GetRect != nullptr},
        {"cloud key store's user store", GetCloudUserStoreHooks().Load != nullptr},
        {"user-interface input", input.BeginHandleInput != nullptr || input.HandleInput != nullptr ||
                                     input.EndHandleInput != nullptr},
    };
    for (const Slot& slot : slots)
    {
        if (!slot.filled)
            PlatformLog((std::string("Engine interface left empty: ") + slot.name).c_str());
    }
}
} // namespace Plinth
