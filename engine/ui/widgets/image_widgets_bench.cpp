// The image widgets' steady frame and their creation by name. A screen of five hundred textured
// quads and nine-patches, nothing moving: the update, the queueing and the draw submission of every
// layer on the main thread, which must not touch the heap and must take one draw call per run of
// one texture. Then a texture component made by type name, loaded from the interface's cache and
// destroyed, over and over.
#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/timing.h"
#include "engine/platform/linux/heap_counter.h"
#include "engine/render/display_manager_iphone.h"
#include "engine/render/gl_calls.h"
#include "engine/render/matrix_stack.h"
#include "engine/render/render_test_context.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/core/visual_quad_fixture.h"
#include "engine/ui/widgets/builtin_components.h"
#include "engine/ui/widgets/component_texture.h"
#include "engine/ui/widgets/component_window.h"

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

namespace
{
using namespace Plinth;

constexpr int c_width = 480;
constexpr int c_height = 320;
constexpr char c_quadTexture[] = "textures/ui/icons.tex";
constexpr char c_windowTexture[] = "textures/ui/panel.tex";

template <typename T>
void Set(Component& component, const char* name, const T& value)
{
    if (UIPropertyMapEntry<T>* entry = component.GetPropertyMap().GetProperty<T>(AsciiString(name)))
        entry->SetValue(value);
}

// The content pack, the display and a running manager with one layer, for as long as it lives.
class Stage
{
public:
    Stage()
    {
        RenderTestContext& context = Testing::SharedContext<c_width, c_height>();
        m_valid = context.IsValid();
        if (!m_valid)
            return;
        m_content = new FileSystem_Direct();
        m_content->Initialise(Testing::BuiltContentFolder().c_str(), true);
        FileManager::GetInstance()->AddSystem(m_content, 0xC8u, 1);
        MatrixManager::m_instance.Init();
        DisplayManager* display = DisplayManager::GetInstance();
        display->Init(nullptr, "", false);
        display->SetWindowSize(0, c_height, 0, c_width);
        glBindFramebuffer(GL_FRAMEBUFFER, context.GetFrameBuffer());
        glViewport(0, 0, c_width, c_height);
        Lattice::InstallWidgets();
        LatticeProjectConfiguration configuration;
        LayerDefinition layer;
        layer.name = AsciiString("main");
        layer.number = 0;
        configuration.m_layers[LatticeProjectConfiguration::SkuName(layer.name)] = layer;
        manager.Init(configuration, AsciiString("~base"));
        screen = manager.CreateComponent<DrawFixture::Screen>(manager.GetRootComponent(), AsciiString("screen"));
        screen->SetViewport(float(c_width), float(c_height));
        screen->SetDrawLayer(0);
    }
    ~Stage()
    {
        if (!m_valid)
            return;
        manager.Destroy();
        GameCore::Internal::FlushEntityDeleteQueue();
        FileManager::GetInstance()->RemoveSystem(m_content);
    }
    bool IsValid() const { return m_valid; }

    Testing::RenderThreadScope renderThread;
    UserInterfaceManager manager;
    DrawFixture::Screen* screen = nullptr;

private:
    bool m_valid = false;
    FileSystem_Direct* m_content = nullptr;
};

void BM_UpdateAndDrawOfFiveHundredTexturesAndNinePatches(benchmark::State& state)
{
    Stage stage;
    if (!stage.IsValid())
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    UserInterfaceManager& manager = stage.manager;
    // Ten columns: the left five of fifty icon quads, the right five of fifty small panels, none
    // overlapping another, so the two textures make two runs.
    int count = 0;
    for (int column = 0; column < 10; ++column)
    {
        ComponentVisual* panel = manager.CreateComponent<ComponentVisual>(stage.screen, AsciiString("column"));
        panel->SetPosition(_Vector3<float>(float(column) * 48.0f, 0.0f, 0.0f));
        panel->SetSize(_Vector2<float>(48.0f, float(c_height)));
        for (int row = 0; row < 50; ++row, ++count)
        {
            const bool windows = column >= 5;
            Component* made = manager.CreateComponent(panel, AsciiString(windows ? "ComponentWindow" : "ComponentTexture"),
                                                      AsciiString("image"));
            ComponentVisual* image = static_cast<ComponentVisual*>(made);
            Set(*image, "texture", AsciiString(windows ? c_windowTexture : c_quadTexture));
            // One blend mode throughout, and no order among components that never overlap: the
            // packer may then put every component of a texture into one draw call.
            if (windows)
                Set(*image, "opaquemidsection", false);
            Set(*image, "strictSorting", false);
            image->SetPosition(_Vector3<float>(float(row % 5) * 9.5f, float(row / 5) * 30.0f, 0.0f));
            image->SetSize(_Vector2<float>(9.0f, 28.0f));
            image->FinishLoading(true);
        }
    }
    const auto frame = [&manager] {
        Timing::Update();
        manager.Update(0.016f);
        manager.Draw(0);
    };
    // The first frames load the textures, build the geometry and grow every buffer to its size.
    for (int i = 0; i < 4; ++i)
        frame();

    // Counted across the frames alone: the harness allocates now and then between iterations.
    uint64_t allocations = 0;
    const uint64_t callsBefore = GL::GetDrawCallCount();
    for (auto _ : state)
    {
        const uint64_t before = Linux::GetHeapAllocationCount();
        frame();
        allocations += Linux::GetHeapAllocationCount() - before;
    }
    glFinish();
    const double iterations = static_cast<double>(state.iterations());
    state.counters["components"] = count;
    state.counters["batch_layers"] = manager.GetComponentDrawLayer(0)->GetHighestBatchLayer() + 1;
    state.counters["draw_calls_per_frame"] = static_cast<double>(GL::GetDrawCallCount() - callsBefore) / iterations;
    state.counters["allocations_per_frame"] = static_cast<double>(allocations) / iterations;
}
BENCHMARK(BM_UpdateAndDrawOfFiveHundredTexturesAndNinePatches)->Unit(benchmark::kMicrosecond);

void BM_TextureMadeByNameAndDestroyed(benchmark::State& state)
{
    Stage stage;
    if (!stage.IsValid())
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    UserInterfaceManager& manager = stage.manager;
    // One that stays keeps the texture in the interface's cache, as on a screen that shows it.
    ComponentTexture* kept = static_cast<ComponentTexture*>(
        manager.CreateComponent(stage.screen, AsciiString("ComponentTexture"), AsciiString("kept")));
    Set(*kept, "texture", AsciiString(c_quadTexture));
    kept->FinishLoading(true);
    kept->LoadTexture();
    int loaded = 0;
    for (auto _ : state)
    {
        Component* made = manager.CreateComponent(nullptr, AsciiString("ComponentTexture"), AsciiString("made"));
        Set(*made, "texture", AsciiString(c_quadTexture));
        made->FinishLoading(true);
        ComponentTexture* texture = static_cast<ComponentTexture*>(made);
        loaded += texture->LoadTexture() ? 1 : 0;
        GameCore::DestroyEntity(made);
        GameCore::Internal::FlushEntityDeleteQueue();
    }
    state.counters["loaded"] = loaded == int(state.iterations()) ? 1 : 0;
    state.counters["per_second"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TextureMadeByNameAndDestroyed);
} // namespace
