// A page array's document comes from game data and its filter and sort settings from screen files:
// random JSON documents (also non-JSON bytes, read as no document) with random filter keys,
// operators, values, sorters and sort keys. The pages must match the filtered indices, every index
// must lie inside the array and appear once, and every page's element must be readable.
//
// Input: one flag byte (bit 0 sorts descending, bit 1 names the built-in sorter), then the
// document, filter key, operator, filter value and sort key, separated by 0x01 bytes.

#include "engine/core/timing.h"
#include "engine/ui/core/lattice_project_configuration.h"
#include "engine/ui/widgets/builtin_components.h"
#include "engine/ui/widgets/component_screen_widget.h"
#include "engine/ui/widgets/page_array_test_support.h"

#include <json/reader.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;

struct World
{
    UserInterfaceManager manager;
    SmartPtr<Lattice::DataSource> source{new Lattice::DataSource()};
    PageArrayTest::PlainPageArray* array = nullptr;

    World()
    {
        Lattice::InstallWidgets();
        PageArrayTest::RegisterTypes();
        manager.SetViewportSize(400.0f, 200.0f);
        manager.Init(LatticeProjectConfiguration(), AsciiString("~base"));
        Component* made = manager.CreateComponent(nullptr, AsciiString("ComponentScreen"), AsciiString("fuzz"));
        auto* screen = static_cast<ComponentScreenWidget*>(made);
        screen->SetWorkspaceSize(_Vector2<float>(400.0f, 200.0f));
        manager.GetRootComponent()->AddChild(screen, GameCore::HierarchyChangeReason::Detach);
        screen->FinishLoading(true);
        screen->SetEnabled(true);
        PageArrayTest::Publish(manager, screen, "Doc", source);
        made = manager.CreateComponent(screen, AsciiString("PageArrayTestPlain"), AsciiString("array"));
        array = Component::TryCast<PageArrayTest::PlainPageArray>(made);
        array->labelBinding = AsciiString("@(^).w");
        Set("pageDataSourcePath", "@(Doc).items");
    }

    void Set(const char* name, const std::string& value)
    {
        array->GetPropertyMap().GetProperty<AsciiString>(AsciiString(name))->SetValue(
            AsciiString(value.data(), static_cast<unsigned int>(value.size())));
    }

    void Frame()
    {
        Timing::Update();
        manager.Update(1.0f / 60.0f);
    }
};

std::vector<std::string> Split(const uint8_t* data, size_t size)
{
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0x01 && parts.size() < 5)
            parts.emplace_back();
        else if (data[i] != 0)
            parts.back().push_back(static_cast<char>(data[i]));
    }
    parts.resize(5);
    return parts;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World* s_world = new World();
    if (size == 0)
        return 0;
    World& world = *s_world;
    const uint8_t flags = data[0];
    const std::vector<std::string> parts = Split(data + 1, size - 1);

    Json::Value document;
    {
        Json::CharReaderBuilder builder;
        builder["stackLimit"] = 64;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        try
        {
            reader->parse(parts[0].data(), parts[0].data() + parts[0].size(), &document, nullptr);
        }
        catch (...)
        {
            document = Json::Value();
        }
    }
    // A bare array is served as the items; anything else as the whole document.
    Json::Value root(Json::objectValue);
    if (document.isArray())
        root["items"] = document;
    else
        root = document;
    world.source->SetData(root);
    world.source->TriggerModified();
    world.Set("pageDataSourceFilterKey", parts[1]);
    world.Set("pageDataSourceFilterOperator", parts[2]);
    world.Set("pageDataSourceFilterValue", parts[3]);
    world.Set("pageDataSourceSorter", (flags & 2) ? std::string("By JSON Value") : parts[2]);
    world.Set("pageDataSourceSortKey", parts[4]);
    world.array->GetPropertyMap().GetProperty<bool>(AsciiString("pageDataSourceSortDescending"))->SetValue((flags & 1) != 0);
    world.Frame();
    world.Frame();

    const std::vector<uint32_t>& indices = world.array->GetFilteredIndices();
    const Json::Value& served = world.source->GetData();
    const Json::Value& items = served.isObject() ? served["items"] : Json::Value::nullSingleton();
    const size_t count = items.isArray() ? items.size() : 0u;
    std::vector<bool> seen(count, false);
    for (uint32_t index : indices)
    {
        if (index >= count || seen[index])
            std::abort();
        seen[index] = true;
    }
    if (world.array->GetNumPages() != static_cast<int>(indices.size()))
        std::abort();
    for (int i = 0; i < world.array->GetNumPages(); ++i)
    {
        const Lattice::IDataSourceReference* reference =
            world.array->GetGenericPage(i)->GetDataSource(AsciiString("^"));
        if (reference == nullptr || &reference->GetData() != &items[static_cast<Json::ArrayIndex>(indices[i])] ||
            &reference->GetData() == &Json::Value::nullSingleton())
            std::abort();
    }
    return 0;
}
