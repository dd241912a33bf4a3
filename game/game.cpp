#include "game/game.h"

#include "engine/core/file.h"
#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/file_system_zip.h"
#include "engine/core/string_hash.h"
#include "engine/core/string_table.h"
#include "engine/audio/sound_manager.h"
#include "engine/platform/input_manager.h"
#include "engine/shell/system_manager.h"
#include "engine/render/display_manager.h"
#include "engine/resources/texture_manager.h"
#include "game/demo_scene.h"
#include "game/game_interfaces.h"

#include <cstdio>
#include <string>

namespace
{
// Set by the build from the same setting the content build packs assets.zip with.
#ifndef PLINTH_ASSET_ARCHIVE_PASSWORD
#error "PLINTH_ASSET_ARCHIVE_PASSWORD must be defined by the build"
#endif
const char c_assetArchivePassword[] = PLINTH_ASSET_ARCHIVE_PASSWORD;

DemoScene& Scene()
{
    static DemoScene s_scene;
    return s_scene;
}

// A file beside a folder of the machine. The engine's path joining is for names inside a mount and
// drops a leading slash, which would turn an absolute folder into a relative one.
std::string JoinFolder(const std::string& folder, const char* name)
{
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

Plinth::StringTable& GameTexts()
{
    static Plinth::StringTable s_texts;
    return s_texts;
}

bool PlayTouchSound(Plinth::InputEvent*)
{
    Plinth::SoundManagerPAM::GetInstance().SFXPlay("tap", 0, nullptr, 0, 0.0f);
    // The touch goes on to whatever else listens for it.
    return false;
}

unsigned int MountId(const char* name)
{
    return StringHash(name, static_cast<unsigned int>(std::char_traits<char>::length(name)));
}
} // namespace

Game::Game() = default;
Game::~Game() = default;

void Game::CreateFileSystems(const char* bundlePath, const char* documentsPath, const char* cachePath,
                             const char*)
{
    FileManager* files = FileManager::GetInstance();
    files->ClearSystems();

    const std::string bundle = bundlePath != nullptr ? bundlePath : "";
    Plinth::FileSystem_Zip* archive = new Plinth::FileSystem_Zip();
    const std::string archivePath = JoinFolder(bundle, "assets.zip");
    if (!archive->Initialise(archivePath.c_str(), "", c_assetArchivePassword))
        std::fprintf(stderr, "grave-runner: the asset archive %s cannot be opened\n", archivePath.c_str());
    files->AddSystem(archive, MountId("fileZip"), 2);

    Plinth::FileSystem_Direct* base = new Plinth::FileSystem_Direct();
    base->Initialise(bundle.c_str(), true);
    files->AddSystem(base, MountId("base"), 1);

    Plinth::FileSystem_Direct* save = new Plinth::FileSystem_Direct();
    save->Initialise(documentsPath, false);
    files->AddSystem(save, MountId("save"), 2);

    const std::string cacheFolder =
        cachePath != nullptr ? std::string(cachePath) : JoinFolder(documentsPath != nullptr ? documentsPath : "", "caches");
    Plinth::FileSystem_Direct* cache = new Plinth::FileSystem_Direct();
    cache->Initialise(cacheFolder.c_str(), false);
    files->AddSystem(cache, MountId("cache"), 1);
}

void Game::SystemInit(int, const char**)
{
    RegisterGameInterfaces();
    SystemManager::m_instance.Init();
    Plinth::DisplayManager* display = Plinth::DisplayManager::GetInstance();
    display->Init(nullptr, "Grave Runner", false);
    display->SetClearColour(Colour(0xFF000000u));
    Plinth::TextureManager::GetInstance()->Initialise(102400);

    // Touches reach the game only once the input manager has made its touch device.
    Plinth::InputManager* input = Plinth::InputManager::GetInstance();
    input->Init(0);
    input->LoadConfigFile("xml/Input.txt");

    Scene().Init();

    // The menu song loops from start-up, and every touch plays a blip over it.
    Plinth::SoundManagerPAM& sound = Plinth::SoundManagerPAM::GetInstance();
    if (sound.Initialise("sound", 0, 0, 44100))
        sound.SongPlay("sound/music_menu");
    input->RegisterInputCallback(MountId("OneTouchPressed"),
                                 Plinth::InputActionMapper::Callback(&PlayTouchSound));
}



void Game::GameInit(int, const char**)
{
    // The game's texts come from the asset archive, in the language the device asks for as the
    // locale data matches it ("fr-CA" reads the French table), English when none matches.
    if (GameTexts().Load("Strings/game_header.str", Plinth::IFileSystemReference{nullptr, 0}, nullptr, "en"))
    {
        const Plinth::StringTable::LanguageInfo* language = GameTexts().GetCurrentLanguage();
        std::fprintf(stderr, "grave-runner: game texts in %s\n", language != nullptr ? language->tag : "none");
    }
    else
    {
        std::fprintf(stderr, "grave-runner: the game texts Strings/game_header.str are missing\n");
    }
}

void Game::Update(float dt)
{
    Plinth::InputManager::GetInstance()->Update(dt);
    Scene().Update(dt);
}

void Game::Draw(float)
{
    Scene().Draw();
}

void Game::End()
{
    Scene().Destroy();
    GameTexts().Clear();
    Plinth::SoundManagerPAM::GetInstance().Destroy();
    Plinth::TextureManager::GetInstance()->Destroy();
    Plinth::InputManager::GetInstance()->Destroy();
    SystemManager::m_instance.Destroy();
}

const char* Game::SelfVersion()
{
    return "2.3.0";
}
