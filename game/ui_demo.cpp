#include "game/ui_demo.h"

#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/component_visual.h"
#include "engine/ui/core/data_source.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/ui_callback.h"
#include "engine/ui/core/ui_vertex_buffer_handler.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/render/vertex_batch_layer.h"

#include <json/value.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace
{
using namespace Plinth;

// A flat quad in its absolute colour, clipped to its outline. Its vertices are rebuilt only when
// the outline or the colour changed, so a still quad costs its draw call alone.
class DemoQuad : public ComponentVisual
{
public:
    static inline UIComponentTypeInfo TypeInfo{"DemoQuad", GenerateCustomTypeId(), 1, &ComponentVisual::GetContracts,
                                               &ComponentVisual::TypeInfo,
                                               new GameCore::Entities::EntityBuilder<DemoQuad>("DemoQuad")};

    DemoQuad() { SetNeedsClipHull(true); }

    void PrepareToDraw() override
    {
        const Colour colour = GetAbsoluteColour();
        if (GetClippingChangeTag() != m_builtClippingTag || colour.PlatformColour() != m_builtColour)
            m_vertices.SetDirty();
        if (!m_vertices.IsDirty())
            return;
        m_vertices.UpdateFromHull(GetConvexHull(), colour);
        m_builtClippingTag = GetClippingChangeTag();
        m_builtColour = colour.PlatformColour();
    }
    void Draw(VertBatchLayer* layer) override
    {
        const VertBatchBuffer& vertices = m_vertices.GetVertices();
        // A fully transparent quad only lays out or holds its children.
        if (vertices.size() >= 3 && (m_builtColour >> 24) != 0)
            layer->AddTriFan(vertices.data(), static_cast<int>(vertices.size()), nullptr, nullptr, nullptr,
                             VERTBATCH_BLEND_ALPHA, 0);
    }

private:
    UIVertexBufferHandler m_vertices;
    int32_t m_builtClippingTag = 0;
    uint32_t m_builtColour = 0;
};

// "DemoLog(string text)": prints its argument on the program's output.
class DemoLogCallback : public UICallback
{
public:
    AsciiString GetName() const override { return AsciiString("DemoLog"); }
    unsigned int NumParams() const override { return 1u | (1u << 16); }
    const AsciiString* ParamTypes(int& count) const override
    {
        static const AsciiString s_types[] = {AsciiString(PARAM_TYPE_STRING)};
        count = 1;
        return s_types;
    }
    unsigned int Call(Component*, const Params& params) override
    {
        std::printf("DemoLog: %s\n", params.empty() ? "" : params[0].GetValue()._GetPtr());
        std::fflush(stdout);
        return 0;
    }
    const std::string& GetDescription() const override { return m_description; }

private:
    const std::string m_description = "@Function: DemoLog(string text)@Description:  Prints the text on the "
                                      "program's output.";
};

float g_clock = 0.0f;
} // namespace

namespace UiDemo
{
void RegisterComponents()
{
    CriticalSection& lock = GameCore::Internal::GetCriticalSection();
    lock.Enter();
    DemoQuad::TypeInfo.GetBuilder()->Register();
    lock.Leave();
}

void Start()
{
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    if (manager == nullptr)
        return;
    DemoLogCallback* log = new DemoLogCallback();
    if (!manager->AddUICallback(log))
        delete log;
    g_clock = 0.0f;
    Update(0.0f);
    manager->LoadComponentStyleSet("ui/styles/Demo.lss");
    manager->BeginLoadScreen(AsciiString("DemoMenu"), true, true);
}

void Update(float dt)
{
    // The title's amber warms and cools over four seconds, counted from the frame the menu shows,
    // so that every run shows the same frames whenever its load finished.
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    ComponentScreen* menu = manager != nullptr ? manager->GetLoadedScreen(AsciiString("DemoMenu")) : nullptr;
    if (menu != nullptr && menu->IsEnabled())
        g_clock = std::fmod(g_clock + dt, 4.0f);
    const float wave = 0.5f + 0.5f * std::sin(g_clock * 1.5707964f);
    char text[48];
    std::snprintf(text, sizeof(text), "%d,%d,%d,255", 200 + static_cast<int>(wave * 50.0f),
                  120 + static_cast<int>(wave * 60.0f), 40 + static_cast<int>(wave * 30.0f));
    // The screen rebinds only when the colour really moved.
    static std::string s_published;
    if (s_published == text)
        return;
    s_published = text;
    SmartPtr<Lattice::DataSource>& source = Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("DemoMenu"));
    Json::Value data(Json::objectValue);
    data["accent"] = text;
    source->SetData(data);
    source->TriggerModified();
}
} // namespace UiDemo
