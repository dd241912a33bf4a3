// The layout and mesh widgets' costs: ear clipping of star outlines of 16, 64 and 256 corners; one
// frame (update, rebuild and clip) of an 8 x 8 and a 64 x 64 distortion mesh and of a 512-point
// line graph whose triangles were marked dirty; and a steady frame of the layout gallery loaded
// from the built content (update, queueing and draw of every layer), which must not touch the heap.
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
#include "engine/ui/definitions/component_definition_xml.h"
#include "engine/ui/definitions/component_loading.h"
#include "engine/ui/definitions/project_configuration_xml.h"
#include "engine/ui/widgets/builtin_components.h"
#include "engine/ui/widgets/component_distortion_mesh.h"
#include "engine/ui/widgets/component_line_graph.h"
#include "engine/ui/widgets/component_triangle_list.h"

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;

// The context, the window rectangle, the viewport and the fixture screen all take their size from
// this pair, so they change together.
constexpr int c_width = 480;
constexpr int c_height = 320;

// Does nothing when the component has no property of that name and type. T is deduced from the
// argument, so the argument's exact type matters: 512u looks for an unsigned int property, while
// 512 would look for an int and could be silently ignored.
template <typename T>
void Set(Component& component, const char* name, const T& value)
{
    if (UIPropertyMapEntry<T>* entry = component.GetPropertyMap().GetProperty<T>(AsciiString(name)))
        entry->SetValue(value);
}

// The built content, the display, and a running manager: over the project of the content when
// asked, else over one layer holding a fixture screen.
class Stage
{
public:
    explicit Stage(bool project)
    {
        RenderTestContext& context = Testing::SharedContext<c_width, c_height>();
        m_valid = context.IsValid();
        // Leaving here keeps m_content null, which the destructor takes as the sign that neither
        // the mount nor the manager was set up.
        if (!m_valid)
            return;
        m_content = new FileSystem_Direct();
        m_content->Initialise(Testing::BuiltContentFolder().c_str(), true);
        FileManager::GetInstance()->AddSystem(m_content, 0xC9u, 1);
        MatrixManager::m_instance.Init();
        DisplayManager* display = DisplayManager::GetInstance();
        display->Init(nullptr, "", false);
        display->SetWindowSize(0, c_height, 0, c_width);
        // Bound after the display's setup, so the context's own frame buffer is the target
        // whatever that setup left bound.
        glBindFramebuffer(GL_FRAMEBUFFER, context.GetFrameBuffer());
        glViewport(0, 0, c_width, c_height);
        Lattice::InstallWidgets();
        if (project)
        {
            // The installers run before Init, which is given the project by file name and needs
            // its readers in place.
            ComponentDefinitionXml::Install();
            LatticeProjectConfigurationXml::Install();
            UILoading::Install();
            // Zero means success. On failure the stage is invalid but m_content is set, so the
            // destructor still takes the manager and the mount down.
            m_valid = manager.Init("SkuLayout.xml", AsciiString("~base")) == 0;
            return;
        }
        LatticeProjectConfiguration configuration;
        LayerDefinition layer;
        layer.name = AsciiString("main");
        layer.number = 0;
        // The key is built from the layer's own name, so the map entry and the definition cannot
        // disagree.
        configuration.m_layers[LatticeProjectConfiguration::SkuName(layer.name)] = layer;
        manager.Init(configuration, AsciiString("~base"));
        screen =
            manager.CreateComponent<DrawFixture::Screen>(manager.GetRootComponent(), AsciiString("screen"));
        screen->SetViewport(float(c_width), float(c_height));
        // Matches the number given to the one layer above, and is the layer that Frame draws by
        // default.
        screen->SetDrawLayer(0);
    }
    ~Stage()
    {
        if (m_content == nullptr)
            return;
        // The reverse of the setup: components go first, then the entities they queued, and the
        // content mount last, so it is still there for anything the teardown reads.
        manager.Destroy();
        GameCore::Internal::FlushEntityDeleteQueue();
        FileManager::GetInstance()->RemoveSystem(m_content);
    }
    bool IsValid() const { return m_valid; }
    // Draws layers 0 to layers - 1 after the update. With 0 the frame is an update alone, and with
    // 12 it draws layers 0 to 11.
    void Frame(int layers = 1)
    {
        Timing::Update();
        manager.Update(1.0f / 60.0f);
        for (int layer = 0; layer < layers; ++layer)
            manager.Draw(layer);
    }

    // Declared before the manager, so it is constructed first and destroyed after it; swapping the
    // two would let the manager outlive the scope.
    Testing::RenderThreadScope renderThread;
    UserInterfaceManager manager;
    // Stays null when the stage runs over the project or has no valid context.
    DrawFixture::Screen* screen = nullptr;

private:
    bool m_valid = false;
    FileSystem_Direct* m_content = nullptr;
};

void BM_EarClippingOfAStar(benchmark::State& state)
{
    const int corners = static_cast<int>(state.range(0));
    VertBatchBuffer points;
    for (int i = 0; i < corners; ++i)
    {
        // Corners are spaced evenly around the circle, and every other one is pulled in to radius
        // 60. With 16 corners the step is 22.5 degrees: corner 0 lies at (100, 0) and corner 1 at
        // about (55.4, 23.0). The corner count must be even for the alternation to close.
        const double angle = 6.283185307179586 * i / corners;
        const double radius = i % 2 == 0 ? 100.0 : 60.0;
        VertBatchVertex vertex{};
        vertex.x = float(radius * std::cos(angle));
        vertex.y = float(radius * std::sin(angle));
        vertex.a = 255.0f;
        points.push_back(vertex);
    }
    // Both buffers live outside the loop, and clear keeps the capacity, so later rounds can reuse
    // the memory the first one grew.
    std::vector<Lattice::UIDrawQueue::Triangle> triangles;
    std::vector<uint32_t> scratch;
    for (auto _ : state)
    {
        triangles.clear();
        TriangleListUtil::ClipEars(points, triangles, scratch);
        benchmark::DoNotOptimize(triangles.data());
    }
    // A simple outline of n corners cuts into n - 2 triangles, so a complete cut of 16 corners
    // gives 14.
    state.counters["triangles"] = static_cast<double>(triangles.size());
}
BENCHMARK(BM_EarClippingOfAStar)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

void BM_DistortionMeshFrame(benchmark::State& state)
{
    Stage stage(false);
    if (!stage.IsValid())
    {
        // An invalid stage has no screen to build under, so the function must return before
        // touching stage.screen.
        state.SkipWithError("no headless GL context");
        return;
    }
    // Kept unsigned because Set looks the grid properties up by the argument's type.
    const unsigned int grid = static_cast<unsigned int>(state.range(0));
    ComponentDistortionMesh* mesh =
        stage.manager.CreateComponent<ComponentDistortionMesh>(stage.screen, AsciiString("mesh"));
    mesh->SetSize(_Vector2<float>(400.0f, 300.0f));
    Set(*mesh, "gridColumns", grid);
    Set(*mesh, "gridRows", grid);
    // Into the ripple's first second, where it moves vertices.
    for (int i = 0; i < 20; ++i)
        stage.Frame(0);
    // No layer is drawn, so the time covers the update with its rebuild and clipping, and no draw
    // calls.
    for (auto _ : state)
        stage.Frame(0);
    state.counters["triangles"] = static_cast<double>(mesh->GetTriangles().size());
    state.counters["clipped"] = static_cast<double>(mesh->GetClippedTriangles().size());
}
BENCHMARK(BM_DistortionMeshFrame)->Arg(8)->Arg(64)->Unit(benchmark::kMicrosecond);

void BM_LineGraphOf512PointsRebuilt(benchmark::State& state)
{
    Stage stage(false);
    if (!stage.IsValid())
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    ComponentLineGraph* graph =
        stage.manager.CreateComponent<ComponentLineGraph>(stage.screen, AsciiString("graph"));
    graph->SetSize(_Vector2<float>(460.0f, 200.0f));
    Set(*graph, "GraphRangePoints", 512u);
    std::string text;
    // A sine wave kept between 0.1 and 0.9, with a comma after each value, the last included. The
    // text starts "0.500000,0.539933,".
    for (int i = 0; i < 512; ++i)
        text += std::to_string(0.5 + 0.4 * std::sin(i * 0.1)) + ",";
    Set(*graph, "DataPointsCSV", AsciiString(text.c_str(), static_cast<unsigned int>(text.size())));
    // The first build from the text happens in these frames, outside the timing.
    for (int i = 0; i < 4; ++i)
        stage.Frame(0);
    for (auto _ : state)
    {
        // Nothing else in the loop changes the graph, so without this mark a frame would have no
        // reason to rebuild the triangles.
        graph->SetTrianglesDirty();
        stage.Frame(0);
    }
    state.counters["triangles"] = static_cast<double>(graph->GetClippedTriangles().size());
}
BENCHMARK(BM_LineGraphOf512PointsRebuilt)->Unit(benchmark::kMicrosecond);

void BM_SteadyFrameOfTheLayoutGallery(benchmark::State& state)
{
    Stage stage(true);
    if (!stage.IsValid())
    {
        state.SkipWithError("no headless GL context or no built content");
        return;
    }
    UserInterfaceManager& manager = stage.manager;
    manager.BeginLoadScreen(AsciiString("GalleryLayout"), true, false);
    // Looked up with no frame in between, so the load has to be complete when BeginLoadScreen
    // returns.
    if (manager.GetLoadedScreen(AsciiString("GalleryLayout")) == nullptr)
    {
        state.SkipWithError("the layout gallery did not load");
        return;
    }
    // Past one whole ripple, so every buffer has grown to the most it holds.
    for (int i = 0; i < 400; ++i)
        stage.Frame(12);
    uint64_t allocations = 0;
    // The counter is a running total, read after the warm-up so that those 400 frames stay out of
    // the difference.
    const uint64_t callsBefore = GL::GetDrawCallCount();
    for (auto _ : state)
    {
        const uint64_t before = Linux::GetHeapAllocationCount();
        stage.Frame(12);
        allocations += Linux::GetHeapAllocationCount() - before;
    }
    // Waits until GL has carried out the issued commands. Placed after the loop, it adds nothing
    // to the frame time, which therefore measures issuing the work and not necessarily finishing
    // it.
    glFinish();
    const double iterations = static_cast<double>(state.iterations());
    state.counters["draw_calls_per_frame"] =
        static_cast<double>(GL::GetDrawCallCount() - callsBefore) / iterations;
    state.counters["allocations_per_frame"] = static_cast<double>(allocations) / iterations;
}
BENCHMARK(BM_SteadyFrameOfTheLayoutGallery)->Unit(benchmark::kMicrosecond);
} // namespace
