#pragma once

// Test support: the game network's sandbox started afresh over private folders and the content
// pack's copy, with the clock held and the run's answers set in-process.

#include "engine/core/test_temp_folder.h"
#include "engine/platform/kits/gamekit/gamekit_sandbox.h"
#include "engine/platform/kits/sandbox/main_queue.h"
#include "engine/platform/kits/sandbox/sandbox_answers.h"
#include "engine/platform/kits/sandbox/sandbox_folders.h"

#include <filesystem>
#include <string>

namespace Plinth
{
namespace Testing
{
class GameKitSandboxFixture
{
public:
    static constexpr int64_t c_now = 1767000000;

    explicit GameKitSandboxFixture(const std::string& contentFile)
    {
        Kits::SandboxAnswers::Get().Clear();
        Kits::SetSandboxFolders((m_folder.Path() / "documents").string(), (m_folder.Path() / "caches").string());
        std::filesystem::create_directories(m_folder.Path() / "documents");
        std::filesystem::create_directories(m_folder.Path() / "caches");
        Kits::GameKit::Sandbox::Get().Reset();
        Kits::MainQueue::Get().Clear();
        Kits::GameKit::Sandbox::Get().SetContentFile(contentFile);
        Kits::GameKit::Sandbox::Get().SetNowForTesting(c_now);
    }
    ~GameKitSandboxFixture()
    {
        Kits::GameKit::Sandbox::Get().Reset();
        Kits::GameKit::Sandbox::Get().SetContentFile("");
        Kits::GameKit::Sandbox::Get().SetNowForTesting(0);
        Kits::MainQueue::Get().Clear();
        Kits::SandboxAnswers::Get().Clear();
        Kits::SetSandboxFolders("", "");
    }
    GameKitSandboxFixture(const GameKitSandboxFixture&) = delete;
    GameKitSandboxFixture& operator=(const GameKitSandboxFixture&) = delete;

    std::filesystem::path StateFile() const { return m_folder.Path() / "documents" / "sandbox" / "gamekit.json"; }
    std::filesystem::path CachesFolder() const { return m_folder.Path() / "caches" / "sandbox"; }
    const std::filesystem::path& Root() const { return m_folder.Path(); }

    // Lets the worker and the main queue run everything they were handed.
    static void Settle() { Kits::GameKit::Sandbox::Get().Settle(); }

private:
    TempFolder m_folder;
};
} // namespace Testing
} // namespace Plinth
