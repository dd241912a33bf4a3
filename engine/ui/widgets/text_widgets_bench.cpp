// The text widgets' costs on the main thread. A screen of a hundred texts loaded and built at once
// or baked on four workers (the main thread's share is what "loadTextAsync" is for); a steady frame
// of two hundred texts, fifty of them cached in render targets, which must not touch the heap; and
// a burst of ten changes to one text, which must cost one rebuild.
#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/timing.h"
#include "engine/core/work_group.h"
#include "engine/platform/linux/heap_counter.h"
#include "engine/render/display_manager_iphone.h"
#include "engine/render/gl_calls.h"
#include "engine/render/matrix_stack.h"
#include "engine/render/render_test_context.h"
#include "engine/resources/font_interface.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/core/visual_quad_fixture.h"
#include "engine/ui/widgets/builtin_components.h"
#include "engine/ui/widgets/component_text.h"

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace Plinth;

constexpr int c_width = 480;
constexpr int c_height = 320;
constexpr char c_font[] = "dejavu/DejaVuSans.ttf";

template <typename T>
void Set(Component& component, const char* name, const T& value)
{
    if (UIPropertyMapEntry<T>* entry = component.GetPropertyMap().GetProperty<T>(AsciiString(name)))
        entry->SetValue(value);
}

double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The content pack, the system fonts, the display and a running manager with one layer.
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
        FileManager::GetInstance()->AddSystem(m_content, 0xC9u, 1);
        m_fonts = new FileSystem_Direct();
        m_fonts->Initialise("/usr/share/fonts/truetype/", true);
        FileManager::GetInstance()->AddSystem(m_fonts, 0xCAu, 2);
        if (!FontInterface::GetInstance()->IsInitialized())
            FontInterface::GetInstance()->Initialize(1.0f, 1.0f, TextureAtlasTextureMode_AL88);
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
        configuration.m_defaultFont = AsciiString(c_font);
        manager.Init(configuration, AsciiString("~base"));
        manager.SetTextRenderTargetsEnabled(true);
        screen = manager.CreateComponent<DrawFixture::Screen>(manager.GetRootComponent(), AsciiString("screen"));
        screen->SetViewport(float(c_width), float(c_height));
        screen->SetDrawLayer(0);
        while (WorkGroup::GetInstance()->GetNumberOfWorkerThreads() < 4)
            WorkGroup::GetInstance()->AllocateThread(-1);
    }
    ~Stage()
    {
        if (!m_valid)
            return;
        manager.Destroy();
        GameCore::Internal::FlushEntityDeleteQueue();
        FileManager::GetInstance()->RemoveSystem(m_fonts);
        FileManager::GetInstance()->RemoveSystem(m_content);
    }
    bool IsValid() const { return m_valid; }

    ComponentText* MakeText(Component* parent, const std::string& words, float x, float y, bool async, bool cached)
    {
        Component* made = manager.CreateComponent(nullptr, AsciiString("ComponentText"), AsciiString("text"));
        ComponentText* text = static_cast<ComponentText*>(made);
        text->SetPosition(_Vector3<float>(x, y, 0.0f));
        text->SetSize(_Vector2<float>(92.0f, 14.0f));
        Set(*text, "text", AsciiString(words.c_str()));
        Set(*text, "fontSize", 11.0f);
        Set(*text, "strokeSize", 0.0f);
        Set(*text, "softShadowSize", 0.0f);
        Set(*text, "strictSorting", false);
        Set(*text, "loadTextAsync", async);
        Set(*text, "useRenderTarget", cached);
        parent->AddChild(text, GameCore::HierarchyChangeReason::Detach);
        text->FinishLoading(true);
        return text;
    }
    void Frame()
    {
        Timing::Update();
        manager.Update(0.016f);
        manager.Draw(0);
    }

    Testing::RenderThreadScope renderThread;
    UserInterfaceManager manager;
    DrawFixture::Screen* screen = nullptr;

private:
    bool m_valid = false;
    FileSystem_Direct* m_content = nullptr;
    FileSystem_Direct* m_fonts = nullptr;
};

// A hundred texts of their own words, built in the first frames; with the argument 1 they bake on
// four workers and the main thread only lays them out and installs them. The main thread's time
// is counted across the creation and the updates, paced as frames are, until every text is ready.
void BM_LoadingAHundredTexts(benchmark::State& state)
{
    Stage stage;
    if (!stage.IsValid())
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    const bool async = state.range(0) == 1;
    double mainThread = 0.0;
    int round = 0;
    for (auto _ : state)
    {
        ComponentVisual* panel =
            stage.manager.CreateComponent<ComponentVisual>(stage.screen, AsciiString("panel"));
        panel->SetSize(_Vector2<float>(float(c_width), float(c_height)));
        std::vector<ComponentText*> texts;
        const double start = ThreadSeconds();
        for (int i = 0; i < 100; ++i)
            texts.push_back(stage.MakeText(panel, "Score " + std::to_string(round * 100 + i) + " of many graves",
                                           float(i % 5) * 96.0f, float(i / 5) * 16.0f, async, false));
        bool ready = false;
        while (!ready)
        {
            // Updates only: what loading costs, not what drawing the texts meanwhile does.
            Timing::Update();
            stage.manager.Update(0.016f);
            ready = true;
            for (ComponentText* text : texts)
                ready = ready && text->GetTextBoxState() == ComponentText::Ready;
            // Paced as a 60 Hz game is: the workers bake between its frames.
            if (!ready)
                std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
        mainThread += ThreadSeconds() - start;
        GameCore::DestroyEntity(panel);
        GameCore::Internal::FlushEntityDeleteQueue();
        ++round;
    }
    state.counters["main_thread_ms"] = 1000.0 * mainThread / double(state.iterations());
}
BENCHMARK(BM_LoadingAHundredTexts)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Two hundred texts standing still, fifty of them cached: the update, the queueing and the draw
// submission of the frame.
void BM_SteadyFrameOfTwoHundredTexts(benchmark::State& state)
{
    Stage stage;
    if (!stage.IsValid())
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    std::vector<ComponentText*> texts;
    for (int i = 0; i < 200; ++i)
        texts.push_back(stage.MakeText(stage.screen, "Label " + std::to_string(i), float(i % 5) * 96.0f, float(i / 5) * 8.0f, false,
                       state.range(0) == 1 && i % 4 == 0));
    // The first frames build the boxes, make and fill the targets and grow every buffer.
    for (int i = 0; i < 4; ++i)
        stage.Frame();
    uint64_t allocations = 0;
    double update = 0.0;
    double draw = 0.0;
    uint32_t redrawsBefore = 0;
    for (ComponentText* text : texts)
        redrawsBefore += text->GetRenderTargetDrawCount();
    const uint64_t callsBefore = GL::GetDrawCallCount();
    for (auto _ : state)
    {
        const uint64_t before = Linux::GetHeapAllocationCount();
        const double start = ThreadSeconds();
        Timing::Update();
        stage.manager.Update(0.016f);
        const double updated = ThreadSeconds();
        stage.manager.Draw(0);
        draw += ThreadSeconds() - updated;
        update += updated - start;
        allocations += Linux::GetHeapAllocationCount() - before;
    }
    glFinish();
    uint32_t redraws = 0;
    for (ComponentText* text : texts)
        redraws += text->GetRenderTargetDrawCount();
    const double iterations = double(state.iterations());
    state.counters["update_ms"] = 1000.0 * update / iterations;
    state.counters["draw_ms"] = 1000.0 * draw / iterations;
    state.counters["target_redraws"] = double(redraws - redrawsBefore);
    state.counters["draw_calls_per_frame"] = double(GL::GetDrawCallCount() - callsBefore) / iterations;
    state.counters["allocations_per_frame"] = double(allocations) / iterations;
}
BENCHMARK(BM_SteadyFrameOfTwoHundredTexts)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// Ten changes to one text in a frame: flags only, and one rebuild in the post-update.
void BM_BurstOfTenChanges(benchmark::State& state)
{
    Stage stage;
    if (!stage.IsValid())
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    ComponentText* text = stage.MakeText(stage.screen, "Burst", 10.0f, 10.0f, false, false);
    stage.Frame();
    const uint32_t before = text->GetBuildCount();
    int round = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < 10; ++i)
        {
            Set(*text, "fontSize", 10.0f + float((round + i) % 7));
            Set(*text, "text", AsciiString(std::to_string(round * 10 + i).c_str()));
        }
        stage.Frame();
        ++round;
    }
    state.counters["rebuilds_per_burst"] = double(text->GetBuildCount() - before) / double(state.iterations());
}
BENCHMARK(BM_BurstOfTenChanges)->Unit(benchmark::kMicrosecond);
} // namespace
