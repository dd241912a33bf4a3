#pragma once

// Test support for the bundle tests: a mounted temporary folder for bundle files and assets, the
// invoke-later queue the main thread pumps, and small file writers.

#include "engine/bundles/bundle_manager.h"
#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/test_temp_folder.h"
#include "engine/core/thread.h"
#include "engine/render/model_test_bytes.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/game_core_editor.h"
#include "engine/ui/core/ui_deferred_work.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

namespace Plinth
{
namespace Testing
{
class BundleFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GameCore::RegisterEntityTypes();
        Bundle::RegisterBundleEntityTypes();
        Lattice::SetInvokeLaterTarget(&m_work);
        m_files = new FileSystem_Direct();
        m_files->Initialise((m_folder.Path().string() + "/").c_str(), false);
        FileManager::GetInstance()->AddSystem(m_files, 0x626E646Cu, 5);
        // The game object that owns the editor lives above the bundles: the tests stand in for it.
        GameCore::SetEditorLookup([]() { return &Editor(); });
    }
    void TearDown() override
    {
        Manager().Destroy();
        m_work.RunInvokeLater();
        // What was marked for deletion goes now, as the user interface's update would take it.
        GameCore::Internal::FlushEntityDeleteQueue();
        Lattice::SetInvokeLaterTarget(nullptr);
        FileManager::GetInstance()->RemoveSystem(m_files);
        GameCore::SetEditorLookup(nullptr);
    }

    static Bundle::BundleManager& Manager() { return Bundle::BundleManager::GetInstance(); }
    static GameCore::Editor::GameCoreEditor& Editor()
    {
        static GameCore::Editor::GameCoreEditor s_editor;
        return s_editor;
    }

    void Write(const std::string& name, const std::string& content) { WriteFile(m_folder.Path() / name, content); }

    // Lays a compiled fixture (PLINTH_BUNDLE_FIXTURE_DIR: "models/crate.binmodel", "models/doll.skinmodel",
    // "models/doll/nod.animdata") into the mounted folder under the name given.
    void CopyFixture(const std::string& fixture, const std::string& name)
    {
        std::ifstream in(std::string(PLINTH_BUNDLE_FIXTURE_DIR) + fixture, std::ios::binary);
        ASSERT_TRUE(in.good()) << fixture;
        Write(name, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }

    // A small valid animation: the doll's.
    void WriteAnimation(const std::string& name) { CopyFixture("models/doll/nod.animdata", name); }

    void WriteList(const std::string& names)
    {
        Write("bundles/bundlemanager.xml", "<BundleManager>" + names + "</BundleManager>");
    }

    // Runs the main thread's queue until the condition holds, for at most a few seconds.
    template <typename Condition>
    bool PumpUntil(Condition condition)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until)
        {
            m_work.RunInvokeLater();
            if (condition())
                return true;
            PThreadGenericThread::Yield(0, 1000000);
        }
        return condition();
    }

    void Pump() { m_work.RunInvokeLater(); }

    TempFolder m_folder;
    FileSystem_Direct* m_files = nullptr;
    Lattice::UIDeferredWork m_work;
};
} // namespace Testing
} // namespace Plinth
