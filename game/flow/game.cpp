#include "game/flow/game.h"

#include "engine/audio/sound_manager.h"
#include "engine/core/binary_xml.h"
#include "engine/core/colour.h"
#include "engine/core/event.h"
#include "engine/core/file.h"
#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/file_system_zip.h"
#include "engine/core/matrix.h"
#include "engine/core/string_hash.h"
#include "engine/platform/app_events.h"
#include "engine/platform/http_client.h"
#include "engine/platform/input_manager.h"
#include "engine/platform/linux/options.h"
#include "engine/platform/platform_log.h"
#include "engine/render/display_manager.h"
#include "engine/render/draw_state_record.h"
#include "engine/render/matrix_stack.h"
#include "engine/render/shader_manager.h"
#include "engine/render/simple2d_system.h"
#include "engine/render/texture_atlas.h"
#include "engine/resources/bitmap_font.h"
#include "engine/resources/font_interface.h"
#include "engine/resources/texture_manager.h"
#include "engine/resources/truetype_face.h"
#include "engine/services/service_interfaces.h"
#include "engine/services/service_manager.h"
#include "engine/shell/system_manager.h"
#include "engine/ui/core/data_source.h"
#include "engine/ui/core/ui_callback.h"
#include "engine/ui/core/user_interface_manager.h"
#include "game/core/batch.h"
#include "game/core/button.h"
#include "game/core/configuration.h"
#include "game/core/game_interfaces.h"
#include "game/core/game_sound.h"
#include "game/core/game_utilities.h"
#include "game/core/input.h"
#include "game/core/local_settings.h"
#include "game/core/logical_window.h"
#include "game/core/mersenne_twister.h"
#include "game/core/settings.h"
#include "game/economy/achievement_manager.h"
#include "game/economy/rewarded_ad_manager.h"
#include "game/economy/save_file.h"
#include "game/core/singleton.h"
#include "game/core/sprite_frame_cache.h"
#include "game/core/task_manager.h"
#include "game/core/tuning_table.h"
#include "game/economy/aerie_settings_manager.h"
#include "game/economy/analytics_bridge.h"
#include "game/economy/daily_event_manager.h"
#include "game/economy/game_services.h"
#include "game/economy/game_economy.h"
#include "game/economy/inventory_items_manager.h"
#include "game/economy/local_notifications.h"
#include "game/economy/power_up_manager.h"
#include "game/economy/store_manager.h"
#include "game/run/actors/actor.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/actors.h"
#include "game/run/actors/hero.h"
#include "game/run/actors/magic_particle_manager.h"
#include "game/run/actors/particle_system.h"
#include "game/run/actors/particle_templates.h"
#include "game/run/actors/player.h"
#include "game/run/actors/spikes.h"
#include "game/run/actors/weapon.h"
#include "game/run/level.h"
#include "game/run/level_chunk.h"
#include "game/run/play_game.h"
#include "game/run/run_scores.h"

#include <tinyxml.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

// Set by the build from the same setting the content build packs assets.zip with.
#ifndef PLINTH_ASSET_ARCHIVE_PASSWORD
#error "PLINTH_ASSET_ARCHIVE_PASSWORD must be defined by the build"
#endif
// The outside services' keys are build settings, empty unless a build supplies them; they are
// never written to a log.
#ifndef GRAVE_RUNNER_OPENFEINT_PRODUCT_KEY
#define GRAVE_RUNNER_OPENFEINT_PRODUCT_KEY ""
#endif
#ifndef GRAVE_RUNNER_OPENFEINT_SECRET
#define GRAVE_RUNNER_OPENFEINT_SECRET ""
#endif
#ifndef GRAVE_RUNNER_PLAYHAVEN_TOKEN
#define GRAVE_RUNNER_PLAYHAVEN_TOKEN ""
#endif

bool music_active = true;

namespace
{
const char c_assetArchivePassword[] = PLINTH_ASSET_ARCHIVE_PASSWORD;
const char c_inputMap[] = "xml/Input.txt";

// A tuning file that does not load is retried, in case the storage was busy; a file that never
// loads must not hold start-up forever.
constexpr int c_settingsLoadAttempts = 3;

const char* const c_legacyTextureNames[Game::LegacyTextureCount - 1] = {
    "textures/black.tex",          "textures/white.tex",          "textures/btnResume_large.tex",
    "textures/btnResume_largepress.tex", "textures/btnRetrylarge.tex", "textures/btnRetrylargepress.tex",
    "textures/btnQuitlarge.tex",   "textures/btnQuitlargepress.tex", "textures/btnmusic.tex",
    "textures/btnmusicpress.tex",  "textures/btnsfx.tex",         "textures/btnsfxpress.tex",
    "textures/btncross.tex",
};

Game* g_game = nullptr;

// The screens' pause button: "TogglePauseGame", no arguments.
class TogglePauseGameCallback : public Plinth::UICallback
{
public:
    explicit TogglePauseGameCallback(Game& game) : m_game(game) {}

    Plinth::AsciiString GetName() const override { return Plinth::AsciiString("TogglePauseGame"); }
    unsigned int NumParams() const override { return 0; }
    const Plinth::AsciiString* ParamTypes(int& count) const override
    {
        count = 0;
        return nullptr;
    }
    unsigned int Call(Plinth::Component*, const Params&) override
    {
        return static_cast<unsigned int>(m_game.OnTogglePauseGame());
    }
    const std::string& GetDescription() const override { return m_description; }

private:
    Game& m_game;
    const std::string m_description = "Pause or resumes a game of GraveRunner";
};

unsigned int MountId(const char* name)
{
    return StringHash(name, static_cast<unsigned int>(std::strlen(name)));
}

// A folder of the machine with a name below it. The engine's path joining is for names inside a
// mount and drops a leading slash, which would turn an absolute folder into a relative one.
std::string JoinFolder(const char* folder, const char* name)
{
    std::string joined = folder != nullptr ? folder : "";
    if (!joined.empty() && joined.back() != '/')
        joined += '/';
    return joined + name;
}
} // namespace

Game* Game::GetInstance()
{
    return g_game;
}

Game::Game()
{
    m_services = &m_ownServices;
    if (g_game == nullptr)
        g_game = this;
    // The UI's actor anchors convert through the run's camera.
    if (GameCamera::GetActive() == nullptr)
        GameCamera::SetActive(&m_camera);
    Plinth::AppEvents::GetInstance()->OnIsOrientationSupported.Add(
        Plinth::Delegate<void(Plinth::Orientation, bool&)>(
            this, static_cast<void (Game::*)(Plinth::Orientation, bool&)>(&Game::AllowOrientationChange)));
}

Game::~Game()
{
    ReleaseUserCallbacks();
    if (GameCamera::GetActive() == &m_camera)
        GameCamera::SetActive(nullptr);
    m_database.ReleaseCloudCallback();
    // The bridge outlives the game object; its discovery test reads this game's database.
    if (Singleton<AnalyticsBridge>::Exists())
        Singleton<AnalyticsBridge>::instance->SetFirstTimeTest(nullptr);
    // The managers outlive the game object; they must not keep its services.
    if (Singleton<AerieSettingsManager>::Exists())
    {
        Singleton<AerieSettingsManager>::instance->Release();
        Singleton<AerieSettingsManager>::instance->SetGameServices(nullptr);
    }
    if (Singleton<InventoryItemsManager>::Exists())
        Singleton<InventoryItemsManager>::instance->Release();
    if (Singleton<PowerUpManager>::Exists())
        Singleton<PowerUpManager>::instance->SetGameServices(nullptr);
    Plinth::AppEvents::GetInstance()->OnIsOrientationSupported.Remove(
        Plinth::Delegate<void(Plinth::Orientation, bool&)>(
            this, static_cast<void (Game::*)(Plinth::Orientation, bool&)>(&Game::AllowOrientationChange)));
    if (Singleton<Kelm::LocalSettings>::Exists())
        Singleton<Kelm::LocalSettings>::Create()->m_changed.Remove(
            Plinth::Delegate<void(const std::string&)>(this, &Game::LocalSettingsChanged));
    DeleteConfigurationManager();
    delete m_buttons;
    delete m_batch;
    delete m_input;
    delete m_gameSound;
    delete m_taskManager;
    delete m_level;
    if (g_game == this)
        g_game = nullptr;
}

bool Game::RenderAtHalfFrames(const char*, const char*)
{
    return false;
}

float Game::GetReservedFloat()
{
    return 2.0f;
}

const char* Game::GetOpenFeintProductKey()
{
    return GRAVE_RUNNER_OPENFEINT_PRODUCT_KEY;
}

const char* Game::GetOpenFeintSecret()
{
    return GRAVE_RUNNER_OPENFEINT_SECRET;
}

const char* Game::GetOpenDisplayName()
{
    return "Grave Runner";
}

const char* Game::GetPlayhavenToken()
{
    return GRAVE_RUNNER_PLAYHAVEN_TOKEN;
}

const char* Game::SelfVersion()
{
    // The build's one version, the one --version prints and the shell hands over as the bundle's,
    // so the settings, the services and the command line never disagree.
    return Plinth::Linux::GetBundleVersion();
}

bool Game::AllowOrientationChange(int orientation)
{
    return IsiPadResolution() && orientation > 2;
}

void Game::AllowOrientationChange(Plinth::Orientation orientation, bool& supported)
{
    supported = supported && (orientation == Plinth::Orientation_LandscapeLeft ||
                              orientation == Plinth::Orientation_LandscapeRight);
}

void Game::CreateFileSystems(const char* basePath, const char* savePath, const char* cachePath, const char*)
{
    Trace("CreateFileSystems");
    FileManager* files = FileManager::GetInstance();
    files->ClearSystems();

    const std::string base = basePath != nullptr ? basePath : "";
    // Without its content folder every file below would be reported missing one by one, which
    // hides the one mistake that was made.
    struct stat folder = {};
    if (stat(base.c_str(), &folder) != 0)
        StopStartup("the content folder \"" + base + "\" does not exist");
    else if (!S_ISDIR(folder.st_mode))
        StopStartup("the content folder \"" + base + "\" is not a folder");
    const std::string archivePath = base + "/assets.zip";
    Plinth::FileSystem_Zip* archive = new Plinth::FileSystem_Zip();
    if (!archive->Initialise(archivePath.c_str(), "", c_assetArchivePassword))
        std::fprintf(stderr, "grave-runner: the asset archive %s cannot be opened\n", archivePath.c_str());
    files->AddSystem(archive, MountId("fileZip"), 2);

    Plinth::FileSystem_Direct* baseFiles = new Plinth::FileSystem_Direct();
    baseFiles->Initialise(base.c_str(), true);
    files->AddSystem(baseFiles, MountId("base"), 1);

    Plinth::FileSystem_Direct* save = new Plinth::FileSystem_Direct();
    save->Initialise(savePath != nullptr ? savePath : "", false);
    files->AddSystem(save, MountId("save"), 2);

    const std::string cacheFolder = cachePath != nullptr ? std::string(cachePath) : JoinFolder(savePath, "caches");
    Plinth::FileSystem_Direct* cache = new Plinth::FileSystem_Direct();
    cache->Initialise(cacheFolder.c_str(), false);
    files->AddSystem(cache, FileStringHash("cache"), 1);
}

void Game::InitialiseEngine()
{
    SystemManager::m_instance.Init();
    MatrixManager::m_instance.Init();
    Plinth::DisplayManager* display = Plinth::DisplayManager::GetInstance();
    display->Init(nullptr, "Grave Runner", false);
    m_engineInitialised = true;
    // The display's own programs draw everything; without them every frame would be black.
    StopIfAShaderFailed();
    display->SetClearColour(Colour(0xFF000000u));
    const int sizes[] = {2000, 2000};
    Plinth::Simple2DSystem::GetInstance()->_Init(2, sizes);
    Plinth::TextureManager::GetInstance()->Initialise(102400);
    // The effects and songs are built into the content's "sound" folder.
    Plinth::SoundManagerPAM::GetInstance().Initialise("sound", 524288, 0, 44100);
    Plinth::InputManager* input = Plinth::InputManager::GetInstance();
    input->Init(15);
    // Without the input map no touch, key or pad reaches the game.
    if (!input->LoadConfigFile(c_inputMap))
        StopStartup(std::string("the input map ") + c_inputMap + " cannot be loaded (" +
                    Plinth::File::DescribeLoadFailure(c_inputMap) + ")");
    std::srand(static_cast<unsigned>(std::time(nullptr)));
}

void Game::DestroyEngine()
{
    Plinth::TextureManager::GetInstance()->Destroy();
    Plinth::SoundManagerPAM::GetInstance().Destroy();
    Plinth::Simple2DSystem* sprites = Plinth::Simple2DSystem::GetInstance();
    if (sprites->m_groups != nullptr)
        sprites->_Destroy();
    Plinth::InputManager::GetInstance()->Destroy();
    SystemManager::m_instance.Destroy();
}

void Game::SystemInit(int, const char**)
{
    GameSave_Init(*this);
    Trace("GameInitialise");
    InitialiseEngine();
    Trace("ActorManager::Init");
    ActorManager::Init();
    // Every value read reaches LocalSettingsChanged at once, so stored switches silence the
    // sound before the first frame.
    Trace("LocalSettings");
    Kelm::LocalSettings* local = Singleton<Kelm::LocalSettings>::Create();
    const Plinth::Delegate<void(const std::string&)> listener(this, &Game::LocalSettingsChanged);
    local->m_changed.Remove(listener);
    local->m_changed.Add(listener);
    local->init();
    Trace("AudioSwitches");
    Settings::AUDIO_ENABLED = local->getBool("AUDIO_ENABLED", true);
    Settings::MUSIC_ENABLED = local->getBool("MUSIC_ENABLED", true);
    music_active = Settings::MUSIC_ENABLED;
    Trace("CullMode");
    Plinth::DisplayManager::GetInstance()->SetCullMode(Plinth::DisplayManager::CULL_NONE);
    Trace("LogicalWindowSize");
    const _Vector2<float> size = GetBestFitResolution();
    g_logicalWindowSize.width = size.x;
    g_logicalWindowSize.height = size.y;
    // Before any texture loads: the art stays at full size only where the display draws more than
    // one pixel a unit.
    const int pixelHeight = Plinth::DisplayManager::GetInstance()->GetNativeHeight();
    SetArtDownscale(ArtDownscaleFor(static_cast<float>(pixelHeight) / size.y));
}

void Game::GameInit(int, const char**)
{
    // Before anything can post a discovery: the bits already in the player's attribute are not new,
    // the others are marked there at once and reach the cloud with the next save.
    Singleton<AnalyticsBridge>::Create()->SetFirstTimeTest(
        [this](const char* attribute, uint32_t bits)
        {
            const int32_t held = m_database.getAttr(attribute);
            if ((static_cast<uint32_t>(held) & bits) != 0)
                return false;
            m_database.setAttr(attribute, static_cast<int32_t>(static_cast<uint32_t>(held) | bits));
            return true;
        });

    Trace("TaskManager");
    delete m_taskManager;
    TaskManager::DeclareState<PlayGame>(StatePlayGame);
    // The action flag the menu's construction may have set.
    GetGameScreens().ClearMainMenuAction();
    // The main menu is the screens' state, and only the game that shows the splash goes on to it.
    if (s_splashShown)
        GetGameScreens().DeclareMainMenuState();
    // The older states no flow enters.
    GetGameScreens().DeclareLegacyStates();
    m_taskManager = new TaskManager();
    SetVersion(SelfVersion());
    SetTask(StateIdle);
    // Until now a close of the save machine had nothing to wait for.
    Save::instance.SetDone(true);

    Trace("Camera");
    m_camera.InitOrtho(-1.0f, 1000.0f,
                       Plinth::PlinthRectangleT<float>(0.0f, 0.0f, g_logicalWindowSize.width,
                                                       g_logicalWindowSize.height));

    Trace("ButtonManager");
    delete m_buttons;
    m_buttons = new ButtonManager();
    Trace("Batch");
    delete m_batch;
    m_batch = new Batch();

    Trace("Actor::HeapCreate");
    Actor::HeapCreate(Actor::c_heapSize);
    Spike::HeapCreate();
    ParticleEmitter::HeapCreate();
    Particle::HeapCreate();
    Trace("Weapon::LoadContent");
    if (!Weapon::LoadContent())
    {
        StopStartup("the weapons file xml/weapons.xml cannot be loaded");
        return;
    }

    Trace("AddConfigurationVariables");
    WeaponInfo* shotgun = Weapon::FindWeaponInfo(0);
    AddConfigurationVariables(shotgun != nullptr ? &shotgun->rateOfFire : nullptr);
    Settings::GAME_DT_ADDITIVE = Settings::GAME_DT_INCREMENTS;

    Trace("LoadSettings");
    if (!LoadSettings())
    {
        StopStartup("the tuning file xml/settings.xml cannot be loaded");
        return;
    }

    Trace("StateLoad");
    m_taskManager->StateLoad(*this);
    Trace("SeedRandom");
    MathHelper::mt.init_genrand(static_cast<uint32_t>(m_frameCounter));
    Trace("MagicParticleManager::Init");
    GetMagicParticleManager().Init();
    Trace("CheckAndSetConnectedState");
    CheckAndSetConnectedState();

    LoadContent();
    SetupNetwork();
    ParticleTemplates_Init();

    Trace("TouchInit");
    for (int i = 0; i < TouchSlotCount; ++i)
        m_touches[i].Init(i);

    // The store's data source exists before any screen binds to it.
    Trace("StoreManager");
    Singleton<StoreManager>::Create()->RegisterDataSource();

    Trace("InternalDatabase::LoadGame");
    m_database.SetGameServices(&m_ownServices);
    m_database.Init();
    m_database.LoadGame();
    m_becameActive = false;
}

void Game::StopStartup(const std::string& reason)
{
    m_startupStopReason = reason;
    StartupFailed();
}

void Game::StopIfAShaderFailed()
{
    if (!m_engineInitialised)
        return;
    const std::string& failure = Plinth::GLES2ShaderManager::GetInstance()->GetFirstFailure();
    if (!failure.empty())
        StopStartup("the shader " + failure);
}

void Game::StartupFailed()
{
    Plinth::PlatformLog(("grave-runner: start-up stopped: " + m_startupStopReason).c_str());
    std::exit(EXIT_FAILURE);
}

void Game::LoadContent()
{
    Trace("LoadFonts");
    LoadFonts();

    // The interface's default table until its project file names another; the game's own texts read
    // it through its services.
    Trace("Translations");
    if (m_translations.Load("StringTables/translations.str", Plinth::IFileSystemReference{nullptr, 0}, "en", "en"))
    {
        m_services->SetStringTable(&m_translations);
        Plinth::UserInterfaceManager::GetInstance().SetDefaultStringTable(&m_translations);
        if (Plinth::IDashboardService* dashboard =
                Plinth::ServiceManager::GetInstance()->GetService<Plinth::IDashboardService>("Provider_AerieWebview"))
            dashboard->SetMasterLanguageList(m_translations.GetSupportedLanguages());
    }
    else
        Plinth::PlatformLog("The translations StringTables/translations.str cannot be loaded");

    // The game's own component types, before the interface reads any screen.
    RegisterLatticeComponentBuilders();
    Trace("UserInterfaceManager::Init");
    Plinth::UserInterfaceManager::GetInstance().Init(
        "SkuLayout.xml",
        Plinth::AsciiString(Plinth::Lattice::ChooseStartupSkuName(IsiPadResolution(), g_logicalWindowSize.width)));
    // The screens' shared looks (the stone buttons and panels, the title and body texts) by style
    // name: without them a styled component keeps its type's defaults and its texts no font.
    Plinth::UserInterfaceManager::GetInstance().LoadComponentStyleSet("ui/styles/Game.lss");

    // The other script callbacks of the game drive the screens' actions and come with them.
    Trace("AddUICallback");
    TogglePauseGameCallback* toggle = new TogglePauseGameCallback(*this);
    if (!Plinth::UserInterfaceManager::GetInstance().AddUICallback(toggle))
        delete toggle;
    GetGameScreens().RegisterScriptCallbacks();

    // The editor's sprite pickers list the sheets and frames the cache holds when asked.
    Plinth::UserInterfaceManager::GetInstance().SetCustomDropDownDelegateCallback(
        Plinth::UserInterfaceManager::CustomDropDownDelegate(Singleton<Kelm::SpriteFrameCache>::Create(),
                                                             &Kelm::SpriteFrameCache::GetDropDownSource));

    Trace("ActorContent");
    LoadActorContent();

    AchievementManager::GetInstance()->LoadAchievementInfo(this);

    Trace("MainMenu::LoadContent");
    GetGameScreens().LoadMainMenuContent(*this);
    // The legacy end screen's lines and textures, whether or not the state is ever entered.
    GetGameScreens().LoadLegacyContent();

    Trace("RequestMainMenu");
    SetTask(StateMainMenu);
    m_taskManager->StateLoad(*this);
    GetGameScreens().LoadTitleScreen();

    Trace("Level::LoadContent");
    delete m_level;
    LevelChunk::HeapCreate();
    m_level = new Level();
    m_level->LoadContent();

    Trace("FadeManager::Init");
    m_fade.Init(*this);

    // The older pause menu's textures; the last of the fourteen stays empty.
    Trace("LegacyTextures");
    for (int i = 0; i < LegacyTextureCount - 1; ++i)
    {
        if (FileManager::GetInstance()->FileExists(c_legacyTextureNames[i], 0))
            m_legacyTextures[i] = LoadArtTexture(c_legacyTextureNames[i]);
    }
    // The cross is drawn by the 2D system, which takes its own kind of texture.
    m_pauseCross = LoadTexture2D("textures/btncross.tex");

    Trace("Input");
    delete m_input;
    m_input = new Input();
    Trace("GameSound");
    delete m_gameSound;
    m_gameSound = new GameSound(Plinth::SoundManagerPAM::GetInstance());
    if (s_splashShown)
    {
        Trace("SplashScreens");
        GetGameScreens().CreateSplashScreens();
    }
    GetGameScreens().CreatePauseScreen();

    // The interface's effects have been built by now too.
    StopIfAShaderFailed();
}

bool Game::s_splashShown = false;

void Game::End()
{
    GetGameScreens().DestroySplashScreens();
    GetGameScreens().UnloadMainMenuContent();
    GetGameScreens().UnloadLegacyContent();
    GameSave_CloseSave(*this);
    PauseDeinit();
    Trace("ReleaseTextures");
    for (Plinth::SmartPtr<Plinth::Texture>& texture : m_legacyTextures)
        texture.Clear();
    m_pauseCross.Clear();
    Trace("CallExit");
    if (m_taskManager != nullptr)
        m_taskManager->CallExit(*this);
    m_player = nullptr;
    Trace("ShutdownActors");
    ShutdownActors();
    // The achievements' textures go while the texture manager is still there; the unlocks stay.
    AchievementManager::GetInstance()->UnLoadAchievementTypeLists();
    AchievementManager::GetInstance()->UnLoadAchievementInfo();
    m_services->SetStringTable(nullptr);
    if (Plinth::UserInterfaceManager::GetInstance().GetDefaultStringTable() == &m_translations)
        Plinth::UserInterfaceManager::GetInstance().SetDefaultStringTable(nullptr);
    Plinth::UserInterfaceManager::GetInstance().SetCustomDropDownDelegateCallback({});
    m_translations.Clear();
    Trace("UserInterfaceManager::Destroy");
    if (Plinth::Lattice::IsManagerValid())
        Plinth::UserInterfaceManager::GetInstance().Destroy();
    // The sheets hold their textures, which must go with this game's texture manager: a game made
    // after this one in the same process would otherwise find this one's frames, loaded or not by
    // its own screens.
    Singleton<Kelm::SpriteFrameCache>::Destroy();
    Trace("DeleteObjects");
    delete m_taskManager;
    m_taskManager = nullptr;
    for (int index : {0, 2, 1})
    {
        delete m_fonts[index];
        m_fonts[index] = nullptr;
    }
    delete m_level;
    m_level = nullptr;
    LevelChunk::HeapDestroy();
    delete m_input;
    m_input = nullptr;
    DeleteConfigurationManager();
    delete m_buttons;
    m_buttons = nullptr;
    delete m_batch;
    m_batch = nullptr;
    delete m_gameSound;
    m_gameSound = nullptr;
    Trace("FadeManager::Deinit");
    m_fade.Deinit();
    Trace("GameDestroy");
    DestroyEngine();
    RewardedAdManager::Destroy();
}

void Game::LoadFonts()
{
    Plinth::FontInterface* faces = Plinth::FontInterface::GetInstance();
    if (!faces->IsInitialized() && !faces->Initialize(1.0f, 1.0f, Plinth::TextureAtlasTextureMode_AL88))
        Plinth::PlatformLog((std::string("Fonts: ") + faces->GetLastError()).c_str());
    // The numerals' face draws the game's own texts; the others fill in the scripts it lacks, in
    // this order.
    static const char* const c_trueTypeFaces[] = {
        "fontstruetype/absenderNumerals.ttf", "fontstruetype/Nishiki-teki.ttf",
        "fontstruetype/NotoNaskhArabic-Bold.ttf", "fontstruetype/NotoSansThai-Bold.ttf",
        "fontstruetype/NotoSansCJK-Black.ttc",
    };
    Plinth::FontCacheObjectTTF* first = nullptr;
    for (const char* name : c_trueTypeFaces)
    {
        Plinth::FontCacheObjectTTF* face = faces->LoadFontCacheObject(Plinth::AsciiString(name));
        if (first == nullptr)
            first = face;
        else if (face != nullptr)
            first->AddFallbackFont(face);
    }
    static const char* const c_bitmapFonts[FontCount] = {
        "fonts/chineserocks.fnt", "fonts/chineserocksoutline.fnt", "fonts/verdana.fnt"};
    for (int i = 0; i < FontCount; ++i)
    {
        delete m_fonts[i];
        m_fonts[i] = new Plinth::Font();
        if (!m_fonts[i]->Load(c_bitmapFonts[i]))
        {
            Plinth::PlatformLog((std::string("The font ") + c_bitmapFonts[i] + " cannot be loaded").c_str());
            delete m_fonts[i];
            m_fonts[i] = nullptr;
        }
    }
}

// The tuning registry.

void Game::DeleteConfigurationManager()
{
    delete m_configuration;
    m_configuration = nullptr;
}

void Game::AddConfigurationVariables(float* shotgunRateOfFire)
{
    DeleteConfigurationManager();
    m_configuration = new ConfigurationManager();
    for (const TuningEntry& entry : c_tuningEntries)
    {
        float* target = entry.target;
        if (target == nullptr)
        {
            target = shotgunRateOfFire;
            if (target == nullptr)
                continue;
        }
        m_configuration->Add(new FloatConfiguration(entry.name, target), entry.group, entry.group != 7);
    }
}

bool Game::LoadSettings()
{
    for (int attempt = 0; attempt < c_settingsLoadAttempts; ++attempt)
    {
        Plinth::File file("xml/settings.xml", Plinth::FileOpenMode::Read, 0);
        if (!file.Load())
            continue;
        // The document's name is the one the entries' log lines give.
        TiXmlDocument document("xml/settings.xml");
        if (!LoadFileFromMemory(document, static_cast<const char*>(file.Data()), file.Size()))
            continue;
        ParseSettingsData(&document);
        if (m_configuration != nullptr)
            m_configuration->LogUnloaded("xml/settings.xml");
        ConfigurationManager::StoreDefaults();
        return true;
    }
    Plinth::PlatformLog("The tuning file xml/settings.xml cannot be loaded");
    return false;
}

void Game::ParseSettingsData(const TiXmlNode* node)
{
    if (node == nullptr)
        return;
    const TiXmlElement* element = node->ToElement();
    if (element != nullptr && std::strcmp(element->Value(), "settings_file") == 0)
        ParseAttribs_SettingsFile(element);
    for (const TiXmlNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling())
        ParseSettingsData(child);
}

void Game::ParseAttribs_SettingsFile(const TiXmlElement* element)
{
    if (element == nullptr || m_configuration == nullptr)
        return;
    const TiXmlNode* first = element->FirstChild("setting");
    const TiXmlElement* setting = first != nullptr ? first->ToElement() : nullptr;
    for (; setting != nullptr; setting = setting->NextSiblingElement())
        m_configuration->Init(setting);
}

void Game::StateUpdate()
{
    Trace("TaskManager::Update");
    if (m_taskManager != nullptr)
        m_taskManager->Update(*this);
}

void Game::LocalSettingsChanged(const std::string& name)
{
    const bool on = Singleton<Kelm::LocalSettings>::Create()->getBool(name, false);
    // The settings screen's icons follow the switches.
    static const Plinth::AsciiString s_globals("Globals");
    if (name == "MUSIC_ENABLED")
    {
        Settings::MUSIC_ENABLED = on;
        Plinth::SoundManagerPAM::GetInstance().SetMusicVolume(on ? 1.0f : 0.0f);
        Plinth::Lattice::DataSourceManager::GetInstance().GetSource(s_globals)->GetModifier()["Settings"]["MusicIcon"] =
            on ? "icon_music_on" : "icon_music_off";
    }
    else if (name == "AUDIO_ENABLED")
    {
        Settings::AUDIO_ENABLED = on;
        Plinth::SoundManagerPAM::GetInstance().SetSFXVolume(on ? 1.0f : 0.0f);
        Plinth::Lattice::DataSourceManager::GetInstance().GetSource(s_globals)->GetModifier()["Settings"]["AudioIcon"] =
            on ? "icon_fx_on" : "icon_fx_off";
    }
}

// The frame.

void Game::Update(float dt)
{
    UpdateReal(dt);
    // Even when the frame's update ended early, so a requested scroll is never carried over.
    if (m_level != nullptr)
    {
        Trace("Level::UpdateScroll");
        m_level->UpdateScroll(*this, dt);
    }
}

void Game::UpdateReal(float dt)
{
    if (m_taskManager != nullptr && GetCurrentState() != StatePlayGame)
    {
        Trace("CheckServerConnection");
        CheckServerConnection(dt);
    }
    if (SystemManager::m_instance.GetQuitRequest() == SystemManager::c_quitRequested)
    {
        Trace("SystemManager::QuitGame");
        SystemManager::m_instance.QuitGame();
    }
    if (m_unlockPending)
    {
        Trace("Unlock");
        m_unlockPending = false;
        m_inputLocked = false;
        GetGameScreens().HideLoadingMask();
    }
    AchievementManager::GetInstance()->Update(*this);

    m_fixedStep = Settings::GAME_DT_ADDITIVE + 0.016f;
    m_loadingStep = m_warmedUpLastFrame ? dt : m_fixedStep;
    m_warmedUpLastFrame = false;
    const float step = m_fixedStep;
    // No touch reaches the game beneath the splash.
    const bool splash = GetGameScreens().IsSplashShowing();
    if (!splash && !m_inputLocked)
    {
        Trace("InputManager::Update");
        Plinth::InputManager::GetInstance()->Update(step);
    }
    Trace("Fps::Begin");
    m_fps.Begin();
    ++m_frameCounter;
    if (!splash && m_input != nullptr)
    {
        Trace("Input::Update");
        m_input->Update(*this);
    }
    if (!m_pauseRequested)
    {
        Trace("SoundManager::Update");
        Plinth::SoundManagerPAM::GetInstance().Update(step);
        if (m_gameSound != nullptr)
            m_gameSound->Update();
    }
    Save::instance.Update();
    SendAchievementsOnce();
    Trace("ServiceManager::Update");
    Plinth::ServiceManager::GetInstance()->Update(step);
    if (Plinth::HttpClient* client = m_ownServices.FindHttpClient())
        client->Update();
    Trace("Tutorial::Update");
    GetGameScreens().UpdateTutorial(step);

    // The recharge runs on the measured time: a slow frame must not slow the clock of the uses.
    GameUpdatePowerUps(dt);
    // The screens' flying elements move before the interface lays them out, paused or not.
    GetGameScreens().UpdateActions();
    // The interface's frame: its screens, deferred work and the entity delete queue.
    if (Plinth::UserInterfaceManager* ui = Plinth::UserInterfaceManager::GetCurrent())
    {
        Trace("UserInterfaceManager::Update");
        ui->Update(step);
    }
    Trace("Camera::Update");
    m_camera.Update(step);
    Trace("Touch::Update");
    for (Touch& touch : m_touches)
        touch.Update();
    Trace("FadeManager::Update");
    m_fade.Update(step * 1000.0f);

    if (m_quitRequested)
    {
        if (m_fade.IsRunning())
            return;
        Trace("Quit");
        SetTask(StateMainMenu);
        Plinth::SoundManagerPAM::GetInstance().SongPlay("sound/music_menu");
        StateUpdate();
        if (m_gameSound != nullptr)
            m_gameSound->KillAll();
        PauseDeinit();
        m_pauseRequested = false;
        m_quitRequested = false;
        m_paused = false;
        return;
    }

    const bool pausePressed = m_input != nullptr && m_input->PausedPressed();
    if ((pausePressed || m_pauseRequested) && GetCurrentState() == StatePlayGame && !IsPauseBlocked())
    {
        Trace("TogglePause");
        m_pauseRequested = false;
        m_paused = !m_paused;
        if (m_paused)
            PauseInit();
        else
            PauseDeinit();
        if (m_input != nullptr)
            m_input->Clear();
        for (Touch& touch : m_touches)
            touch.Clear();
    }

    if (m_paused)
    {
        Trace("PausedUpdate");
        PausedUpdate();
    }
    else if (GetEnteredState() == StatePlayGame && GetCurrentState() == StatePlayGame && GetGameScreens().IsLessonShowing())
    {
        // The hero's word covers the run: it stands still until the word has been read, or it
        // would run into the first gap behind the pop-up.
        Trace("LessonHold");
        m_heldByLesson = true;
    }
    else
    {
        if (m_heldByLesson)
        {
            // The tap that moved the pop-up on is no jump or shot of the run.
            m_heldByLesson = false;
            if (m_input != nullptr)
                m_input->Clear();
            for (Touch& touch : m_touches)
                touch.Clear();
        }
        StateUpdate();
        GetGameScreens().UpdateHUD(*this);
    }
    if (splash)
    {
        Trace("SplashScreens::Update");
        if (!GetGameScreens().UpdateSplashScreens(*this))
            return;
    }
    m_database.UpdateEnergy();
    GameUpdateFriendData();
    Trace("MagicParticleManager::Update");
    MagicParticlesUpdate(step);
}

bool Game::IsPauseBlocked()
{
    // A pause while the hero dies would hold the death dialog back behind the pause menu, and a
    // resume would give the dying hero its countdown again.
    const int hero = Hero::GetState();
    if (hero == Player::StateDying || hero == Player::StateDead)
        return true;
    return m_environmentTransition || m_fade.IsRunning() || (m_level != nullptr && m_level->IsShaking());
}

void Game::PrepareWarmUpDrawing()
{
    // The source factors and destination factors the sprites and the effects blend with; each pair
    // leaves the picture as it was under a quad of zero colour and alpha.
    using Display = Plinth::DisplayManager;
    static constexpr Display::PlinthBlendMode c_sources[] = {Display::BLEND_SRC_ALPHA, Display::BLEND_ONE};
    static constexpr Display::PlinthBlendMode c_destinations[] = {Display::BLEND_INV_SRC_ALPHA, Display::BLEND_ONE};
    Plinth::Simple2DSystem* sprites = Plinth::Simple2DSystem::GetInstance();
    m_warmUpSteps.clear();
    m_warmUpNext = 0;
    // One draw a step: with a cold shader cache each builds a variant (tens of milliseconds on a
    // software driver), and the splash's hold runs them a frame at a time.
    const std::vector<Plinth::SmartPtr<Plinth::Texture>>& textures =
        Plinth::TextureManager::GetInstance()->GetLiveTextures();
    // Textures alike in format and sampling share the driver's variants: one of each kind is drawn.
    std::vector<uint32_t> kinds;
    for (const Plinth::SmartPtr<Plinth::Texture>& texture : textures)
    {
        const uint32_t kind = Plinth::DrawStateRecord::TextureKey(texture.GetPtr());
        if (std::find(kinds.begin(), kinds.end(), kind) != kinds.end())
            continue;
        kinds.push_back(kind);
        for (const auto source : c_sources)
        {
            for (const auto destination : c_destinations)
                m_warmUpSteps.push_back([sprites, texture, source, destination]
                                        { sprites->WarmUpDraw(texture.GetPtr(), source, destination); });
        }
        // An opaque sprite (the fade's black among them) is drawn with blending off.
        m_warmUpSteps.push_back([sprites, texture] { sprites->WarmUpOpaqueDraw(texture.GetPtr()); });
        m_warmUpSteps.push_back([this, texture] { WarmUpBatchDrawing(texture.GetPtr()); });
    }
    m_warmUpSteps.push_back([this] { WarmUpBatchDrawing(nullptr); });
    // The glyphs (the fonts' mode) and pictures packed at run time land on atlas pages, whose
    // textures exist only once something is packed: a run's first frame drew the first. A page of
    // an atlas without mip levels samples otherwise than one with them.
    for (const auto mode : {Plinth::TextureAtlasTextureMode_AL88, Plinth::TextureAtlasTextureMode_ABGR8888})
    {
        for (const bool mipLevels : {true, false})
        {
            // The kinds seen so far travel with the steps, so a page alike in kind to an earlier
            // texture is not drawn again.
            m_warmUpSteps.push_back(
                [this, mode, mipLevels, kindsSeen = std::make_shared<std::vector<uint32_t>>(kinds)]
                {
                    Plinth::SmartPtr<Plinth::TextureAtlas> atlas(new Plinth::TextureAtlas(16, 16, 0, mode, false, 1));
                    atlas->SetForceNoMipMaps(!mipLevels);
                    Plinth::CriticalSection lock;
                    Plinth::TextureAtlasPage page(16, 16, lock, mode, atlas.GetPtr());
                    if (!page.CheckOrCreateSource())
                        return;
                    page.BuildPendingTextures();
                    const Plinth::SmartPtr<Plinth::Texture2D> texture = page.GetTexture();
                    const uint32_t kind = Plinth::DrawStateRecord::TextureKey(texture.GetPtr());
                    if (texture && std::find(kindsSeen->begin(), kindsSeen->end(), kind) == kindsSeen->end())
                    {
                        kindsSeen->push_back(kind);
                        WarmUpBatchDrawing(texture.GetPtr());
                    }
                });
        }
    }
    m_warmUpSteps.push_back([] { GetMagicParticleManager().WarmUpDrawing(); });
    // The driver's vertex stage has variants of its own for the moves between the effects' vertex
    // buffer and the sprites' vertex arrays in client memory: a run's frame draws effects, then
    // sprites from one place and another, then effects again, and without this its first two
    // frames built those variants (40 to 80 ms each with a cold shader cache). The moves are what
    // is warmed, so they stay in one step.
    if (!textures.empty())
    {
        const Plinth::SmartPtr<Plinth::Texture> first = textures.front();
        m_warmUpSteps.push_back(
            [sprites, first]
            {
                sprites->WarmUpDraw(first.GetPtr(), c_sources[0], c_destinations[0]);
                sprites->WarmUpDraw(first.GetPtr(), c_sources[0], c_destinations[0]);
                GetMagicParticleManager().WarmUpDrawing();
            });
    }
}

void Game::RunWarmUpSteps(size_t count)
{
    for (; count > 0 && !IsWarmUpDone(); --count)
    {
        const Plinth::DrawStateWarming warming;
        // Moved out first: a step's texture references go with it once it has drawn.
        const std::function<void()> step = std::move(m_warmUpSteps[m_warmUpNext++]);
        step();
    }
    if (IsWarmUpDone())
    {
        m_warmUpSteps.clear();
        m_warmUpSteps.shrink_to_fit();
        m_warmUpNext = 0;
    }
}

void Game::WarmUpBatchDrawing(Plinth::Texture* texture)
{
    // The interface's and the HUD's vertex batches blend their alpha onto the picture's (source
    // alpha, one); the triangle cache and the meshes keep the sprites' blend.
    using Display = Plinth::DisplayManager;
    using Sprites = Plinth::Simple2DSystem;
    Sprites* sprites = Sprites::GetInstance();
    for (const auto layout : {Sprites::WarmUpVertexBatch, Sprites::WarmUpTriangleCache, Sprites::WarmUpMeshStream})
    {
        sprites->WarmUpBatchDraw(texture, layout, true, Display::BLEND_SRC_ALPHA, Display::BLEND_INV_SRC_ALPHA,
                                 Display::BLEND_SRC_ALPHA, Display::BLEND_ONE);
        sprites->WarmUpBatchDraw(texture, layout, true, Display::BLEND_SRC_ALPHA, Display::BLEND_INV_SRC_ALPHA,
                                 Display::BLEND_SRC_ALPHA, Display::BLEND_INV_SRC_ALPHA);
    }
}

void Game::Draw(float)
{
    // The first frame drawn is the loading frame's, after the content was loaded.
    const bool loadingFrame = !m_drawingWarmedUp;
    // All the loading frame draws, the driver has built by the time the player sees a frame.
    std::optional<Plinth::DrawStateWarming> warming;
    if (loadingFrame)
        warming.emplace();
    if (!m_drawingWarmedUp)
    {
        m_drawingWarmedUp = true;
        PrepareWarmUpDrawing();
        // Beneath the splash the steps wait for its cards' holds, so the first card shows as soon
        // as the content has loaded, not once the driver has built every variant (about 1.5 s more
        // at 1024x768 with a cold shader cache). Without a splash they all run now.
        if (!GetGameScreens().IsSplashShowing())
            RunWarmUpSteps(m_warmUpSteps.size());
    }
    else if (!IsWarmUpDone())
    {
        // One step a frame while a card holds (its dots are the loading dots); the rest at once
        // when the splash ends, before the title draws anything. A fade runs none.
        if (!GetGameScreens().IsSplashShowing())
            RunWarmUpSteps(m_warmUpSteps.size());
        else if (GetGameScreens().IsSplashHolding())
        {
            RunWarmUpSteps(1);
            m_warmedUpLastFrame = true;
        }
    }
    else
    {
        // The driver keeps a bounded set of compiled variants and drops the least recently used
        // one when it builds another. The effects' variants go unused until the first effect of a
        // run, often long after loading, and by then the sprites' draws had pushed them out and
        // the first effect's frame paid the build again. Drawn unseen every frame, they are never
        // the ones dropped.
        GetMagicParticleManager().KeepDrawingWarm();
    }
    Trace("SetupCamera");
    m_camera.SetupCamera();

    Plinth::Simple2DSystem* sprites = Plinth::Simple2DSystem::GetInstance();
    Plinth::DisplayManager* display = Plinth::DisplayManager::GetInstance();
    const bool spritesReady = sprites->m_groups != nullptr;
    if (spritesReady)
    {
        Trace("StartFrame");
        sprites->_StartFrame();
        _Matrix44<float>::Mul44(MatrixManager::m_instance.m_viewStack.GetCurrent(),
                                MatrixManager::m_instance.m_projectionStack.GetCurrent(),
                                sprites->m_groups[sprites->m_currentGroup].m_matrix);
        display->SetCullMode(Plinth::DisplayManager::CULL_NONE);
    }

    // While the splash shows, the interface is not drawn, and the first frame after it built the
    // driver's variants for everything the title and the menu draw (a quarter of a second with a
    // cold shader cache). The loading frame draws the interface once, beneath the splash's opaque
    // background.
    if (loadingFrame && GetGameScreens().IsSplashShowing())
    {
        if (Plinth::UserInterfaceManager* ui = Plinth::UserInterfaceManager::GetCurrent())
        {
            const bool depth = display->GetDepthBuffer();
            display->SetDepthBuffer(false);
            for (int layer = 0; layer < c_userInterfaceLayers; ++layer)
                ui->Draw(layer);
            display->SetDepthBuffer(depth);
        }
    }
    // The splash is all there is to see while it shows.
    if (spritesReady && GetGameScreens().DrawSplashScreens(*this))
    {
        Trace("SplashScreens::Draw");
        sprites->_EndFrame(true, Plinth::DepthRange::Full);
        if (m_taskManager != nullptr)
            m_taskManager->SwitchUpdate();
        m_fps.End();
        return;
    }

    Trace("TaskManager::Draw");
    if (m_taskManager != nullptr)
        m_taskManager->Draw(*this);
    if (m_paused)
    {
        Trace("PausedDraw");
        PausedDraw();
    }
    else
    {
        GetGameScreens().DrawHUD(*this);
    }
    Trace("FadeManager::Draw");
    m_fade.Draw(*this);
    // The hero walks through the environment's fade: he is drawn once more, over it.
    if (m_environmentTransition && spritesReady && m_batch != nullptr)
    {
        Hero::Draw();
        m_batch->Draw();
    }
    if (spritesReady)
    {
        Trace("EndFrame");
        sprites->_EndFrame(true, Plinth::DepthRange::Full);
    }

    // The interface and the named particle effects draw over the run, layer by layer, with the
    // depth buffer off: the interface's own depth values only order its layers' batches.
    const bool depth = display->GetDepthBuffer();
    display->SetDepthBuffer(false);
    MagicParticlesDraw(13);
    if (Plinth::UserInterfaceManager* ui = Plinth::UserInterfaceManager::GetCurrent())
    {
        Trace("UserInterfaceManager::Draw");
        for (int layer = 0; layer < c_userInterfaceLayers; ++layer)
        {
            ui->Draw(layer);
            MagicParticlesDraw(layer);
        }
        ui->DrawComponentBounds();
    }
    display->SetDepthBuffer(false);
    // The unlock banners in a 2D pass of their own over everything, only while one is showing.
    AchievementManager* achievements = AchievementManager::GetInstance();
    if (spritesReady && achievements->GetQueuedBannerCount() != 0)
    {
        sprites->_StartFrame();
        _Matrix44<float>::Mul44(MatrixManager::m_instance.m_viewStack.GetCurrent(),
                                MatrixManager::m_instance.m_projectionStack.GetCurrent(),
                                sprites->m_groups[sprites->m_currentGroup].m_matrix);
        display->SetCullMode(Plinth::DisplayManager::CULL_NONE);
        achievements->Draw(*this);
        sprites->_EndFrame(true, Plinth::DepthRange::Full);
    }
    display->SetDepthBuffer(depth);

    Trace("SwitchUpdate");
    if (m_taskManager != nullptr)
        m_taskManager->SwitchUpdate();
    m_fps.End();
}

void Game::SendAchievementsOnce()
{
    // The platform's achievements hear of the unlocks made before its player signed in, once, on the
    // first frame it has one.
    if (m_achievementsSent)
        return;
    auto* login = Plinth::ServiceManager::GetInstance()->GetService<Plinth::ILoginService>("Provider_GameCenter");
    if (login == nullptr || !login->IsLoggedIn(Plinth::ServiceManager::GetDefaultUser()))
        return;
    AchievementManager::GetInstance()->NetworkSendUnlockedAchievements();
    m_achievementsSent = true;
}

void Game::CheckServerConnection(float dt)
{
    if (GetServerTime(false) != 0)
    {
        m_connectionWait = 0.0f;
        // A shown error stays until the player dismisses it.
        if (m_connectionPromptState == PromptConnecting)
        {
            GetGameScreens().HideTutorial();
            m_connectionPromptState = PromptConnected;
            GetGameScreens().InitNewsService();
        }
        return;
    }
    // A long frame (after a suspension, say) starts the wait again.
    m_connectionWait = dt > 1.0f ? 0.0f : m_connectionWait + dt;
    const int32_t wanted = m_connectionWait > 40.0f ? PromptError : PromptConnecting;
    if (m_connectionPromptState != wanted)
    {
        GetGameScreens().ShowTutorialStep(wanted == PromptError ? "ConnectionErrorDesc" : "Connecting");
        m_connectionPromptState = wanted;
    }
}

int64_t Game::GetServerTime(bool requireSynchronised)
{
    // The first time service, whichever provider offers it.
    const Plinth::ITimeService* time =
        Plinth::ServiceManager::GetInstance()->GetService<Plinth::ITimeService>(static_cast<const char*>(nullptr));
    if (time == nullptr)
        return 0;
    if (requireSynchronised && !time->IsReliable())
        return 0;
    return static_cast<int64_t>(time->GetTime());
}

// The application's life cycle.

void Game::Paused()
{
    Trace("Paused");
    // A rewarded advertisement takes the foreground while it plays; the run waits for its answer
    // as it is, not in the pause menu.
    if (m_level != nullptr && m_level->IsReviveAdvertPlaying())
        return;
    Singleton<AnalyticsBridge>::Create()->PostSessionEnd();
    if (m_gameSound != nullptr)
        m_gameSound->Pause();
    Plinth::SoundManagerPAM::GetInstance().BeginInterruption();
    // The application may not come back: a save under way is finished now.
    GameSave_CloseSave(*this);
    // Back from the background, the player finds the run in its pause menu.
    if (GetCurrentState() == StatePlayGame && !m_paused)
        m_pauseRequested = true;
    ScheduleReturnNotifications();
    m_database.SaveGame(false);
}

namespace
{
// The device's notices; a platform of its own, so none in most tests and on a desktop.
Plinth::INotificationService* LocalNotifications()
{
    return Plinth::ServiceManager::GetInstance()->GetService<Plinth::INotificationService>(
        "Provider_LocalNotify");
}
} // namespace

void Game::ScheduleReturnNotifications()
{
    Plinth::INotificationService* notices = LocalNotifications();
    if (notices == nullptr)
        return;
    notices->CancelAllNotifications();
    // In 64 bits and clamped: a tuning of any size gives a delay, never a wrapped one.
    const int64_t full = static_cast<int64_t>(Settings::ENERGY_MAX_PIPS * 1000.0f);
    const int64_t energy = m_database.GetEnergy();
    const double untilFull = static_cast<double>(full - energy) * Settings::ENERGY_RECOVERY_TIME / 1000.0;
    if (untilFull > 60.0 && energy <= 2000 && untilFull < 1.0e9)
        ScheduleLocalNotification("energy", m_ownServices.Translate("NotifyEnergyFull").c_str(),
                                  static_cast<int>(untilFull), "Hooray!");
    ScheduleDailyEventNotifications(*this);
    GameSchedulePowerUpNotifications();
}

void ScheduleDailyEventNotifications(Game&)
{
    // The ladder words its own retention notices from the settings' table; no ladder, no notice.
    if (Singleton<DailyEventManager>::Exists())
        Singleton<DailyEventManager>::instance->ScheduleLocalNotification();
}

void Game::ScheduleLocalNotification(const char* key, const char* text, int delaySeconds,
                                     const char* actionTitle)
{
    ScheduleProviderNotification(key, text != nullptr ? text : "", delaySeconds, actionTitle);
}

void Game::UnPaused()
{
    Trace("UnPaused");
    Singleton<AnalyticsBridge>::Create()->SessionStart();
    Plinth::SoundManagerPAM::GetInstance().EndInterruption();
    if (m_gameSound != nullptr)
        m_gameSound->Unpause();
    CheckAndSetConnectedState();
    GetGameScreens().DisplayClassicOrEventLeaderboard();
    // The providers answer with a synchronisation of the player's account.
    Plinth::Event("syncpoint").Trigger();
    m_becameActive = true;
    ++m_activationCount;
}

// Pause.

void Game::PauseInit()
{
    Trace("PauseInit");
    if (m_buttons != nullptr)
        m_buttons->Clear();
    s_pauseExit = PauseMenuShown;
    m_screenOffset = _Vector2<float>(0.0f, 0.0f);
    GetGameScreens().DisplayPauseScreen();
    if (GetCurrentState() == StatePlayGame)
        GetGameScreens().SetHUDUpdateEnabled(true);
    if (m_gameSound != nullptr)
        m_gameSound->Pause();
}

bool Game::InControlsTutorial() const
{
    return m_level != nullptr && m_level->IsTutorial();
}

void Game::PauseDeinit()
{
    Trace("PauseDeinit");
    if (m_buttons != nullptr)
        m_buttons->Clear();
    // A controls tutorial resumes as it plays: the run's view moved down and the HUD held still.
    if (GetCurrentState() == StatePlayGame && InControlsTutorial())
    {
        GetGameScreens().SetHUDUpdateEnabled(false);
        m_screenOffset = _Vector2<float>(0.0f, 64.0f);
    }
    if (m_gameSound != nullptr)
        m_gameSound->Unpause();
}

void Game::PausedUpdate()
{
    switch (s_pauseExit)
    {
    case PauseMenuShown:
        if (m_buttons != nullptr)
            m_buttons->Update(*this);
        break;
    case PauseExitRun:
        ExitLevel();
        break;
    case PauseStartRestart:
        Trace("RestartFade");
        m_fade.FadeToBlack(32.0f);
        s_pauseExit = PauseWaitForFade;
        m_environmentTransition = false;
        ResetRunBaselines(*this);
        break;
    case PauseWaitForFade:
        if (!m_fade.IsRunning())
            s_pauseExit = PauseRestartNow;
        break;
    case PauseRestartNow:
        // A new run inside the state: neither booked nor banked, since RunComplete and the
        // state's Exit do not run.
        Trace("Restart");
        if (m_gameSound != nullptr)
            m_gameSound->KillAll();
        PauseDeinit();
        m_paused = false;
        m_pauseRequested = false;
        m_environmentTransition = false;
        ActorManager::Clear();
        m_player = nullptr;
        if (m_level != nullptr)
            m_level->Unload();
        Settings::HEART_COUNT = static_cast<float>(static_cast<int>(Settings::NUM_HEARTS));
        if (Actor* hero = ActorManager::Create(1))
        {
            m_player = hero;
            hero->Init(nullptr);
        }
        if (m_level != nullptr)
            m_level->Load(*this, -1);
        if (m_input != nullptr)
            m_input->Clear();
        for (Touch& touch : m_touches)
            touch.Clear();
        ParticleManager::Clear();
        GetGameScreens().ResetHUD();
        if (m_level != nullptr)
            Plinth::SoundManagerPAM::GetInstance().SongPlay(GameSound::GetMusicForLevel(m_level->GetEnvironment()), 0.0f);
        m_fade.FadeToNormal(32.0f);
        break;
    case PauseResumeCountdown:
        ResumeCountdown();
        break;
    default:
        break;
    }
}

void Game::PausedDraw()
{
    if (m_buttons != nullptr)
        m_buttons->Draw(*this);
    // The crosses over the sound buttons of the older pause menu, for a switch that is off.
    if (!m_pauseCross || Plinth::Simple2DSystem::GetInstance()->m_groups == nullptr)
        return;
    const bool tablet = IsiPadResolution();
    const float a = tablet ? 13.0f : 26.0f;
    const float b = tablet ? 18.0f : 36.0f;
    const float c = tablet ? 11.0f : 22.0f;
    const float d = tablet ? 16.0f : 32.0f;
    const float x = g_logicalWindowSize.width / 2.0f;
    const float y = g_logicalWindowSize.height / 2.0f - c;
    const auto cross = [this, d](float at, float height)
    {
        Plinth::Simple2DSystem::GetInstance()->_DrawSprite(m_pauseCross, _Vector2<float>(at, height),
                                                           _Vector2<float>(d, d), 0.0f, 0.0f, 1.0f, 0.0f, 1.0f,
                                                           Colour(0xFFFFFFFFu), nullptr, 0, -1, -1, -1, -1);
    };
    if (!Settings::AUDIO_ENABLED)
        cross(x - a - b, y);
    if (!Settings::MUSIC_ENABLED)
        cross(x - a, y);
}

void Game::ResumeCountdown()
{
    const float total = Settings::RESUME_COUNTDOWN_TIME;
    if (m_resumeTimeLeft == total)
    {
        PlayCountdownCue("show_resume_countdown");
        PlayCountdownCue("countdown_three");
        --m_resumeCueCount;
    }
    if (m_resumeTimeLeft < total - total / 3.0f && m_resumeCueCount == 2)
    {
        PlayCountdownCue("countdown_two");
        --m_resumeCueCount;
    }
    if (m_resumeTimeLeft < total - 2.0f * total / 3.0f && m_resumeCueCount == 1)
    {
        PlayCountdownCue("countdown_one");
        --m_resumeCueCount;
    }
    if (m_resumeTimeLeft > 0.0f)
    {
        m_resumeTimeLeft -= m_fixedStep;
        // A countdown time of 0 has no dial to turn.
        m_resumeDial = total != 0.0f ? static_cast<double>(m_resumeTimeLeft / total * -360.0f) : 0.0;
        static const Plinth::AsciiString s_globals("Globals");
        Plinth::Lattice::DataSourceManager::GetInstance().GetSource(s_globals)->GetModifier()["Timers"]["Resume"] =
            m_resumeDial;
        return;
    }
    PauseDeinit();
    m_paused = false;
    m_pauseRequested = false;
    PlayCountdownCue("fade_in");
    PlayCountdownCue("countdown_go");
}

void Game::PlayCountdownCue(const char* animation)
{
    Trace(animation);
    // The countdown is the in-game screen's; a run shown without it only skips the cues.
    static const char s_inGame[] = ".InGame";
    if (GetGameScreens().HasComponent(s_inGame))
        GetGameScreens().PlayComponentAnimation(s_inGame, animation, false);
}

void Game::ExitLevel()
{
    Trace("ExitLevel");
    m_fade.FadeToBlack(32.0f);
    m_quitRequested = true;
    m_environmentTransition = false;
    if (m_level != nullptr)
        m_level->QuitReset();
    ResetRunBaselines(*this);
    if (m_gameSound != nullptr)
        m_gameSound->KillAll();
}

int Game::ResumeGame()
{
    StartResumeCountdown();
    return 0;
}

int Game::QuitGame()
{
    s_pauseExit = PauseExitRun;
    return 0;
}

void Game::ClosePauseMenu()
{
    GetGameScreens().ClosePauseMenu();
    // The pause screen says so as it closes; without one the menu is no longer ready either.
    m_pauseMenuReady = false;
    m_pauseScreenLayer = 5;
}

void Game::SetPauseScreenLayer(int32_t layer)
{
    m_pauseScreenLayer = layer;
    GetGameScreens().SetPauseScreenLayer(layer);
}

int Game::OnTogglePauseGame()
{
    if (!m_paused)
    {
        m_pauseRequested = true;
    }
    else if (m_pauseMenuReady)
    {
        StartResumeCountdown();
        ClosePauseMenu();
    }
    return 0;
}

// The input lock.

void Game::LockUserInput(uint32_t bits)
{
    m_inputLockMask |= bits;
    // A purchase in the middle of a run pauses it once the tutorial has taught the controls.
    if (GetCurrentState() == StatePlayGame && !InControlsTutorial())
        m_pauseRequested = true;
    m_inputLocked = true;
    GetGameScreens().ShowLoadingMask();
}

void Game::UnlockUserInput(uint32_t bits)
{
    m_inputLockMask &= ~bits;
    if (m_inputLockMask == 0)
        m_unlockPending = true;
}
