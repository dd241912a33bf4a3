// Windows prepared by a loading worker and by the main thread at once share one segmentation read.

#include "engine/core/file_manager.h"
#include "engine/core/file_system_memory.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/widgets/builtin_components.h"
#include "engine/ui/widgets/component_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace Plinth;

// Files, windows and properties are all set up on the main thread before the worker starts, and
// results are examined after it ends, so the InitAsync calls are the part that overlaps.
TEST(WindowThreads, WindowsPreparedOnTheLoadingWorkerAndTheMainThreadReadEachNameOnce)
{
    Lattice::InstallWidgets();
    FileSystem_BasicMemFS* files = new FileSystem_BasicMemFS();
    FileManager::GetInstance()->AddSystem(files, 0xC7u, 2);
    const std::string text = "<segmentationmeta><segmentation><w l=\"0\" t=\"0\" r=\"24\" b=\"24\"/>"
                             "</segmentation></segmentationmeta>";
    const char* const names[2] = {"threads/a.xml", "threads/b.xml"};
    for (const char* name : names)
    {
        void* buffer = files->CreateFile(name, static_cast<int>(text.size()));
        ASSERT_NE(buffer, nullptr);
        std::memcpy(buffer, text.data(), text.size());
    }
    constexpr int c_windows = 16;
    std::vector<ComponentWindow*> windows;
    for (int i = 0; i < c_windows; ++i)
    {
        // Made straight from the type information with no interface manager, so the test has to
        // call InitAsync itself.
        ComponentWindow* window = static_cast<ComponentWindow*>(ComponentWindow::TypeInfo.CreateNew());
        ASSERT_NE(window, nullptr);
        window->GetPropertyMap().GetProperty<AsciiString>(AsciiString("smetafile"))->SetValue(AsciiString(names[i % 2]));
        windows.push_back(window);
    }
    const uint32_t before = ComponentWindowUtil::GetSegmentationFileReads();
    // The worker captures the vector by reference. That works because the vector no longer changes
    // size and the two loops touch different elements: 0, 2, up to 14 here, and 1, 3, up to 15
    // below.
    std::thread worker([&] {
        for (int i = 0; i < c_windows; i += 2)
            windows[size_t(i)]->InitAsync();
    });
    for (int i = 1; i < c_windows; i += 2)
        windows[size_t(i)]->InitAsync();
    // The main thread may finish its half first, so the read count and the windows' segmentations
    // mean nothing until the worker has been joined.
    worker.join();
    // Odd windows read b on the main thread, even ones a on the worker, each name once.
    EXPECT_EQ(ComponentWindowUtil::GetSegmentationFileReads(), before + 2);
    for (ComponentWindow* window : windows)
    {
        EXPECT_EQ(window->GetSegmentation().whole.right, 24);
        GameCore::DestroyEntity(window);
    }
    // Destroyed windows wait in a queue; it is emptied before the file system they read from is
    // removed.
    GameCore::Internal::FlushEntityDeleteQueue();
    FileManager::GetInstance()->RemoveSystem(files);
}
} // namespace
