#include "game/game.h"

#include "engine/core/file.h"
#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/file_system_zip.h"
#include "engine/core/string_hash.h"
#include "engine/audio/sound_manager.h"
#include "engine/platform/input_manager.h"
#include "engine/shell/system_manager.h"
#include "engine/render/display_manager.h"
#include "engine/resources/texture_manager.h"
#include "game/demo_scene.h"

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
    archive->Initialise(Plinth::PathConcatenate(bundle.c_str(), "assets.zip")._GetPtr(), "",
                        c_assetArchivePassword);
    files->AddSystem(archive, MountId("fileZip"), 2);

    Plinth::FileSystem_Direct* base = new Plinth::FileSystem_Direct();
    base->Initialise(bundle.c_str(), true);
    files->AddSystem(base, MountId("base"), 1);

    Plinth::FileSystem_Direct* save = new Plinth::FileSystem_Direct();
    save->Initialise(documentsPath, false);
    files->AddSystem(save, MountId("save"), 2);

    const Plinth::AsciiString cacheFolder = cachePath != nullptr
                                                ? Plinth::AsciiString(cachePath)
                                                : Plinth::PathConcatenate(documentsPath, "caches");
    Plinth::FileSystem_Direct* cache = new Plinth::FileSystem_Direct();
    cache->Initialise(cacheFolder._GetPtr(), false);
    files->AddSystem(cache, MountId("cache"), 1);
}

void Game::SystemInit(int, const char**)
{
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



void Game::GameInit(int, const char**) {}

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
    Plinth::SoundManagerPAM::GetInstance().Destroy();
    Plinth::TextureManager::GetInstance()->Destroy();
    Plinth::InputManager::GetInstance()->Destroy();
    SystemManager::m_instance.Destroy();
}

const char* Game::SelfVersion()
{
    return "2.3.0";
}
