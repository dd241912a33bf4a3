#include "game/ui_demo.h"

#include "engine/core/registered_var.h"
#include "engine/core/string_hash.h"
#include "engine/core/string_table.h"
#include "engine/platform/device_properties.h"
#include "engine/resources/font_interface.h"
#include "engine/platform/input_manager.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/data_source.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/ui_callback.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/widgets/component_marquee.h"
#include "engine/ui/widgets/component_swipie.h"
#include "engine/ui/widgets/component_triangle_list.h"

#include <json/value.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
using namespace Plinth;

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

// The variable the controls page's third check box starts from: on.
class DemoCheckedVar : public IRegisteredVarNode
{
public:
    int GetType() const override { return TypeBool; }
    int GetS32() const override { return 1; }
    unsigned GetU32() const override { return 1u; }
    float GetFloat() const override { return 1.0f; }
    AsciiString GetString() const override { return AsciiString("true"); }
    bool GetBool() const override { return true; }
};

// The layout page's polygon: an amber L over its 72 x 84 rectangle, corners clockwise on screen.
class DemoLShape : public ComponentPolygon
{
public:
    static UIComponentTypeInfo TypeInfo;

    void AddPolygonPoints(VertBatchBuffer& points) override
    {
        static const float s_corners[6][2] = {{0, 0}, {28, 0}, {28, 56}, {72, 56}, {72, 84}, {0, 84}};
        for (const auto& corner : s_corners)
        {
            VertBatchVertex vertex{};
            vertex.x = corner[0];
            vertex.y = corner[1];
            vertex.r = 232.0f;
            vertex.g = 150.0f;
            vertex.b = 48.0f;
            vertex.a = 255.0f;
            vertex.nz = 1.0f;
            points.push_back(vertex);
        }
    }
};

UIComponentTypeInfo DemoLShape::TypeInfo("DemoLShape", GenerateCustomTypeId(), 1, &ComponentPolygon::GetContracts,
                                         &ComponentPolygon::TypeInfo,
                                         new GameCore::Entities::EntityBuilder<DemoLShape>("DemoLShape"));

// The layout page's graph: the last 64 values of a wave of the host's frame number, so that every
// run shows the same line in the same frame, whenever the page's load finished. Published every
// frame, so it is written in place: the text goes into one of two buffers the document points to
// rather than copies (a reader holding last frame's value still has last frame's text), and the
// document's member is made once.
void PublishGraph(int frame)
{
    constexpr int c_points = 64;
    // Each value is at most a sign, a digit, a point, three decimals and a comma.
    static char s_texts[2][c_points * 8];
    static int s_next = 0;
    char* const text = s_texts[s_next];
    s_next = 1 - s_next;
    size_t length = 0;
    for (int i = 0; i < c_points; ++i)
    {
        const float t = float(frame - c_points + 1 + i);
        const int written = std::snprintf(text + length, sizeof(s_texts[0]) - length, "%s%.3f", i == 0 ? "" : ",",
                                          0.5f + 0.3f * std::sin(t * 0.11f) + 0.12f * std::sin(t * 0.37f));
        if (written < 0 || size_t(written) >= sizeof(s_texts[0]) - length)
            break;
        length += size_t(written);
    }
    static const AsciiString s_source("GalleryLayout");
    SmartPtr<Lattice::DataSource>& source = Lattice::DataSourceManager::GetInstance().GetSource(s_source);
    // The handle announces the change as it closes.
    source->GetModifier()["graph"] = Json::Value(Json::StaticString(text));
}

// The scrolling gallery's items: 24 of three kinds with scores in no order, and the credits' lines.
void PublishGalleryItems()
{
    static const char* const s_kinds[] = {"gem", "coin", "key"};
    Json::Value data(Json::objectValue);
    Json::Value& items = data["items"];
    for (int i = 0; i < 24; ++i)
    {
        Json::Value item(Json::objectValue);
        item["name"] = "Item " + std::to_string(i + 1);
        item["score"] = (i * 37 + 11) % 100;
        item["kind"] = s_kinds[i % 3];
        items.append(item);
    }
    static const char* const s_lines[] = {"Grave Runner", "Design", "Engineering", "Art", "Sound", "Thanks"};
    Json::Value& credits = data["credits"];
    for (const char* line : s_lines)
    {
        Json::Value entry(Json::objectValue);
        entry["line"] = line;
        credits.append(entry);
    }
    SmartPtr<Lattice::DataSource>& source =
        Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("GalleryItems"));
    source->SetData(data);
    source->TriggerModified();
}

// The widget gallery's pages: the screen each page's lazy loader brings in, and its title's key.
void PublishGalleryPages()
{
    static const char* const s_pages[][2] = {{"GalleryImages", "GALLERY_IMAGES"},
                                             {"GalleryText", "GALLERY_TEXT"},
                                             {"GalleryControls", "GALLERY_CONTROLS"},
                                             {"GalleryScrolling", "GALLERY_SCROLLING"},
                                             {"GalleryLayout", "GALLERY_LAYOUT"}};
    Json::Value data(Json::objectValue);
    Json::Value& pages = data["pages"];
    for (const auto& page : s_pages)
    {
        Json::Value entry(Json::objectValue);
        entry["screen"] = page[0];
        entry["title"] = page[1];
        pages.append(entry);
    }
    SmartPtr<Lattice::DataSource>& source =
        Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("GalleryPages"));
    source->SetData(data);
    source->TriggerModified();
}

// The text page's marquee in the widget gallery starts scrolling on the first frame its page is the
// gallery's current one, which the touches decide, rather than from whenever the worker finished
// building the page beside the one shown: until then each update puts its content back at the
// start. A page loaded anew (it is dropped once out of view) waits for its own first showing.
void HoldGalleryMarquee(Component* pages, int currentPage)
{
    constexpr int c_textPage = 1;
    static const AsciiString s_marquee("marquee");
    static const AsciiString s_reset("resetMarqueeContent");
    static const Component* s_started = nullptr;
    ComponentSwipie* swipie = Component::TryCast<ComponentSwipie>(pages);
    ComponentSwipiePage* page = swipie != nullptr ? swipie->GetPageAtReadOnly(c_textPage) : nullptr;
    Component* marquee = page != nullptr ? Component::ComponentSearchByIdRecursive(page, s_marquee) : nullptr;
    if (Component::TryCast<ComponentMarquee>(marquee) == nullptr || marquee == s_started)
        return;
    if (currentPage == c_textPage)
    {
        s_started = marquee;
        return;
    }
    if (UIPropertyMapEntry<bool>* reset = marquee->GetPropertyMap().GetProperty<bool>(s_reset))
        reset->SetValue(true);
}

float g_clock = 0.0f;
float g_secondClock = 0.0f;
// The host's frame number of the running update: the first update is frame 0.
int g_frame = -1;

// What reaches the game's own action mappers: the interface keeps the touches its buttons take
// from them, so only touches elsewhere are told here.
bool TellPressed(InputEvent*)
{
    std::printf("DemoTouch: the game saw a press in frame %d\n", g_frame);
    std::fflush(stdout);
    return false;
}
bool TellMoved(InputEvent*)
{
    std::printf("DemoTouch: the game saw a move in frame %d\n", g_frame);
    std::fflush(stdout);
    return false;
}

// The interface's tables keep the language they were read in; the demonstration reads the
// language files of a newly chosen language itself, so that its language button shows the change.
void OnLanguageChanged(DeviceProperties::DevicePropertyName, const std::string&, const std::string& language)
{
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    if (manager == nullptr)
        return;
    const LatticeProjectConfiguration& configuration = manager->GetConfiguration();
    AsciiString suffix;
    for (const auto& mapping : configuration.m_languageMappings)
        if (mapping.first.Equals(AsciiString(language.c_str())))
            suffix = mapping.second;
    if (suffix.IsEmpty())
        return;
    for (const AsciiString& name : configuration.m_stringTables)
    {
        StringTable* table = manager->GetStringTable(name);
        if (table == nullptr)
            continue;
        const std::string path = std::string(configuration.m_stringTableRoot._GetPtr()) + "/" + name._GetPtr() + "_" +
                                 suffix._GetPtr() + ".str";
        table->LoadLanguage(path.c_str());
    }
    manager->DisplayLanguageChanged();
}

void Listen(const char* action, bool (*callback)(InputEvent*))
{
    InputManager::GetInstance()->RegisterInputCallback(StringHash(action, static_cast<unsigned int>(std::strlen(action))),
                                                       InputActionMapper::Callback(callback));
}
} // namespace

namespace UiDemo
{
void Start()
{
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    if (manager == nullptr)
        return;
    DemoLogCallback* log = new DemoLogCallback();
    if (!manager->AddUICallback(log))
        delete log;
    DemoLShape::TypeInfo.GetBuilder()->Register();
    RegisteredVarManager::GetInstance()->RegisterVar(AsciiString("demo.controlsChecked"),
                                                     SmartPtr<IRegisteredVarNode>(new DemoCheckedVar()));
    Listen("OneTouchPressed", &TellPressed);
    Listen("OneTouchMove", &TellMoved);
    FontInterface* fonts = FontInterface::GetInstance();
    if (!fonts->IsInitialized())
        fonts->Initialize(1.0f, 1.0f, TextureAtlasTextureMode_AL88);
    // Texts may cache themselves in render targets where their screens ask; none is forced to.
    manager->SetTextRenderTargetsEnabled(true);
    DeviceProperties::Init();
    if (DeviceProperties::m_instance != nullptr)
        DeviceProperties::m_instance->AddOnChangeListener(DeviceProperties::LANGUAGE,
                                                          DeviceProperties::ChangeDelegate(&OnLanguageChanged));
    // The numbers the text gallery shows: a whole number past 32 bits and a decimal one.
    SmartPtr<Lattice::DataSource>& numbers =
        Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("GalleryText"));
    Json::Value data(Json::objectValue);
    data["score"] = "3000000000";
    data["distance"] = "1234.5";
    numbers->SetData(data);
    numbers->TriggerModified();
    PublishGalleryItems();
    PublishGalleryPages();
    g_clock = 0.0f;
    g_secondClock = 0.0f;
    Update(0.0f);
    manager->LoadComponentStyleSet("ui/styles/Demo.lss");
    manager->BeginLoadScreen(AsciiString("DemoMenu"), true, true);
}

void Update(float dt)
{
    ++g_frame;
    // The title's amber warms and cools over four seconds, counted from the frame the menu shows,
    // so that every run shows the same frames whenever its load finished.
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    ComponentScreen* menu = manager != nullptr ? manager->GetLoadedScreen(AsciiString("DemoMenu")) : nullptr;
    ComponentScreen* layouts = manager != nullptr ? manager->GetLoadedScreen(AsciiString("GalleryLayout")) : nullptr;
    // The layout page shows in the widget gallery too, through its lazy loader, as its last page.
    ComponentScreen* gallery = manager != nullptr ? manager->GetLoadedScreen(AsciiString("WidgetGallery")) : nullptr;
    bool galleryLayouts = false;
    if (gallery != nullptr && gallery->IsEnabled())
    {
        static const AsciiString s_pages("gallery");
        static const AsciiString s_currentPage("currentPage");
        Component* pages = gallery->GetComponent(s_pages);
        const UIPropertyMapEntry<int>* current =
            pages != nullptr ? pages->GetPropertyMap().GetProperty<int>(s_currentPage) : nullptr;
        galleryLayouts = current != nullptr && current->GetValue() >= 3;
        if (current != nullptr)
            HoldGalleryMarquee(pages, current->GetValue());
    }
    if ((layouts != nullptr && layouts->IsEnabled()) || galleryLayouts)
        PublishGraph(g_frame);
    if (menu != nullptr && menu->IsEnabled())
        g_clock = std::fmod(g_clock + dt, 4.0f);
    // The second screen's phase steps 0, 1, 2 a second apart, counted while that screen shows.
    ComponentScreen* second = manager != nullptr ? manager->GetLoadedScreen(AsciiString("DemoSecond")) : nullptr;
    if (second != nullptr && second->IsEnabled())
        g_secondClock += dt;
    const int phase = static_cast<int>(g_secondClock) % 3;
    const float wave = 0.5f + 0.5f * std::sin(g_clock * 1.5707964f);
    char text[48];
    std::snprintf(text, sizeof(text), "%d,%d,%d,255", 200 + static_cast<int>(wave * 50.0f),
                  120 + static_cast<int>(wave * 60.0f), 40 + static_cast<int>(wave * 30.0f));
    // The screens rebind only when a value really moved.
    static std::string s_published;
    static int s_publishedPhase = -1;
    if (s_published == text && s_publishedPhase == phase)
        return;
    s_published = text;
    s_publishedPhase = phase;
    SmartPtr<Lattice::DataSource>& source = Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("DemoMenu"));
    Json::Value data(Json::objectValue);
    data["accent"] = text;
    data["phase"] = phase;
    source->SetData(data);
    source->TriggerModified();
}
} // namespace UiDemo
