/*
 * Checks that several threads asking one manager for the same component type get the same
 * definition, and that its file is read no more often than a single load needs. A folder that
 * records the names it is asked for sits under the file manager. One load on the main thread sets
 * the expected count, then eight threads are released together and their results are compared
 * after the join.
 */
#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/ui/core/component_definition.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/definitions/component_definition_xml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace Plinth;

// Keeps its list under a lock, since loader threads can reach it at the same time.
class CountingFolder : public FileSystem_Direct
{
public:
    bool FileExists(const char* name) override
    {
        Note(name);
        return FileSystem_Direct::FileExists(name);
    }
    IFile* OpenFile(const char* name, unsigned int mode) override
    {
        Note(name);
        return FileSystem_Direct::OpenFile(name, mode);
    }
    size_t Count(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return static_cast<size_t>(std::count(m_names.begin(), m_names.end(), name));
    }

private:
    void Note(const char* name)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_names.push_back(name);
    }
    std::mutex m_lock;
    std::vector<std::string> m_names;
};

// Screens load on worker threads: every thread asking for a type at once gets the one definition,
// read once, with its base.
TEST(ComponentDefinitionThreads, ConcurrentRequestsShareOneDefinitionReadOnce)
{
    ComponentDefinitionXml::Install();
    std::string folder = __FILE__;
    folder = folder.substr(0, folder.rfind('/') + 1) + "test_data";
    auto* files = new CountingFolder();
    files->Initialise(folder.c_str(), true);
    FileManager::GetInstance()->AddSystem(files, 0x74687264u, 5);
    LatticeProjectConfiguration configuration;
    configuration.m_rootPath = "ui";
    UserInterfaceManager manager;
    manager.Init(configuration, AsciiString("~default"));

    manager.LoadComponentDefinitionXML(AsciiString("Card"));
    // A single read may ask for the file more than once, so the cost of one load is measured here
    // instead of assumed.
    const size_t onePass = files->Count("ui/components/card.xml");
    ASSERT_GT(onePass, 0u);

    std::atomic<bool> go{false};
    std::vector<ComponentDefinition*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
    {
        threads.emplace_back([&, i] {
            // Threads wait here until all eight exist, which makes their requests overlap.
            while (!go.load())
                std::this_thread::yield();
            // Odd indices ask for "Panel" and even ones for "PANEL", so the two spellings must
            // meet in one definition.
            ComponentDefinition* panel = manager.LoadComponentDefinitionXML(AsciiString(i % 2 ? "Panel" : "PANEL"));
            // What a loader reads once it has the definition.
            if (panel->GetParent() == nullptr || !panel->GetHasProperty(AsciiString("alpha")))
                panel = nullptr;
            // Each thread writes its own slot and the vector is not resized, so no lock is needed;
            // the joins come before the reads.
            seen[i] = panel;
        });
    }
    go.store(true);
    for (std::thread& t : threads)
        t.join();
    for (ComponentDefinition* d : seen)
        EXPECT_EQ(d, seen[0]);
    // Eight nulls would pass the equality loop, so the first is checked as well.
    EXPECT_NE(seen[0], nullptr);
    EXPECT_EQ(files->Count("ui/components/panel.xml"), onePass);

    manager.Destroy();
    FileManager::GetInstance()->RemoveSystem(files);
}
} // namespace
