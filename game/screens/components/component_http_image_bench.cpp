// A web image served from its disk cache: the cache file read, the 256 x 256 picture decoded and
// made the component's texture, as a screen that shows a thumbnail it has shown before does. The
// two addresses take turns, so every iteration is a whole load from the cache.
#include "game/screens/components/component_http_image.h"

#include "engine/core/file.h"
#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/timing.h"
#include "engine/platform/linux/frame_capture.h"
#include "engine/render/display_manager_iphone.h"
#include "engine/render/matrix_stack.h"
#include "engine/render/render_test_context.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/lattice_project_configuration.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/widgets/builtin_components.h"
#include "engine/ui/widgets/component_screen_widget.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;

// The edge in pixels of both pictures: one RGBA buffer takes 256 * 256 * 4 = 262144 bytes. The
// benchmark compares the component's width with it after the loop.
constexpr int c_side = 256;

// Holds all that a load needs, from the GL context to two pictures already in the cache. Without a
// valid context the constructor stops at once and the destructor does nothing, so IsValid() has to
// be asked before the manager, the screen or the addresses are used.
class Stage
{
public:
    Stage()
    {
        RenderTestContext& context = Testing::SharedContext<480, 320>();
        m_valid = context.IsValid();
        if (!m_valid)
            return;
        // The shaders the display loads.
        m_content = Testing::MountBuiltContent(0xC9u);
        // mkdtemp replaces the X's in place, so this has to be a writable array, and it holds the
        // folder's real name afterwards.
        char pattern[] = "/tmp/web-image-bench-XXXXXX";
        m_folder = mkdtemp(pattern) != nullptr ? pattern : "";
        m_cache = new FileSystem_Direct();
        m_cache->Initialise(m_folder.c_str(), false);
        // The component reads and writes its cache through this mount, so it has to be in place
        // before the pictures are stored below.
        FileManager::GetInstance()->AddSystem(m_cache, ComponentHTTPImage::CacheMountId(), 1);
        MatrixManager::m_instance.Init();
        DisplayManager::GetInstance()->Init(nullptr, "", false);
        DisplayManager::GetInstance()->SetWindowSize(0, 320, 0, 480);
        Lattice::InstallWidgets();
        manager.SetViewportSize(480.0f, 320.0f);
        manager.Init(LatticeProjectConfiguration(), AsciiString("~base"));
        Component* made = manager.CreateComponent(nullptr, AsciiString("ComponentScreen"), AsciiString("bench"));
        screen = static_cast<ComponentScreenWidget*>(made);
        manager.GetRootComponent()->AddChild(screen, GameCore::HierarchyChangeReason::Detach);
        screen->FinishLoading(true);

        // Two cached pictures of the same size with different pixels.
        std::vector<uint8_t> rgba(size_t(c_side) * c_side * 4);
        for (int picture = 0; picture < 2; ++picture)
        {
            // Each fourth byte is an opaque alpha; the others depend on the picture. Byte 100 is
            // 300 & 0xFF = 44 in picture 0 and 400 & 0xFF = 144 in picture 1.
            for (size_t i = 0; i < rgba.size(); ++i)
                rgba[i] = static_cast<uint8_t>(i % 4 == 3 ? 255 : (i * (3 + picture)) & 0xFF);
            const std::string png = m_folder + "/picture.png";
            Linux::WritePngRGBA(png, rgba.data(), c_side, c_side);
            std::ifstream in(png, std::ios::binary);
            const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // The addresses hold no placeholder, so the file name computed from them here is the
            // one the component looks up later.
            urls[picture] = "http://127.0.0.1:1/thumb" + std::to_string(picture) + ".png";
            ComponentHTTPImage::CacheTextureData(ComponentHTTPImage::CacheFileName(urls[picture]), bytes);
        }
    }
    ~Stage()
    {
        if (!m_valid)
            return;
        // The components go first, and the flush destroys those still queued for deletion, while
        // both mounts exist. The folder is deleted last, and a failure there lands in the error
        // code instead of being thrown out of a destructor.
        manager.Destroy();
        GameCore::Internal::FlushEntityDeleteQueue();
        FileManager::GetInstance()->RemoveSystem(m_cache);
        FileManager::GetInstance()->RemoveSystem(m_content);
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    bool IsValid() const { return m_valid; }

    // Members are built in the order they are declared and destroyed in reverse, so this scope is
    // there before the manager and outlasts it.
    Testing::RenderThreadScope renderThread;
    UserInterfaceManager manager;
    ComponentScreenWidget* screen = nullptr;
    std::string urls[2];

private:
    bool m_valid = false;
    std::string m_folder;
    FileSystem_Direct* m_cache = nullptr;
    FileSystem_Direct* m_content = nullptr;
};

void BM_WebImageFromTheCache256(benchmark::State& state)
{
    Stage stage;
    if (!stage.IsValid())
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    Component* made = stage.manager.CreateComponent(nullptr, AsciiString("ComponentHTTPImage"), AsciiString("image"));
    auto* image = Component::TryCast<ComponentHTTPImage>(made);
    if (image == nullptr)
    {
        state.SkipWithError("no web image component");
        return;
    }
    stage.screen->AddChild(image, GameCore::HierarchyChangeReason::Detach);
    // Loading is finished before an address is set, so each SetValue in the loop changes a
    // component that is already loaded.
    image->FinishLoading(true);
    UIPropertyMapEntry<AsciiString>* url = image->GetPropertyMap().GetProperty<AsciiString>(AsciiString("imageUrl"));
    int turn = 0;
    for (auto _ : state)
    {
        url->SetValue(AsciiString(stage.urls[turn].c_str()));
        turn ^= 1;
        benchmark::DoNotOptimize(image->GetTexturePtr());
    }
    // A load that fails leaves the size alone, so a width of 256 shows that a picture did arrive.
    if (image->GetWidth() != float(c_side))
        state.SkipWithError("the picture did not load from the cache");
    // Reported beside the measured time; nothing here compares the two.
    state.counters["target_ms"] = 3.0;
}
BENCHMARK(BM_WebImageFromTheCache256)->Unit(benchmark::kMillisecond);
} // namespace
