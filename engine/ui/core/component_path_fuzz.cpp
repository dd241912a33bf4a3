// Runs arbitrary bytes as a component path from every component of a small fixed scene, as scripts
// and data bindings do with texts written by screen authors.

#include "engine/ui/core/component.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/ui_scene.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
using namespace Plinth;

// Answers any numeric key with its child at that index.
class KeyedComponent : public Component
{
public:
    static UIComponentTypeInfo TypeInfo;
    Component* GetComponentByKey(const AsciiString& key) override
    {
        int index = std::atoi(key._GetPtr());
        for (Component* c = GetFirstChild(); c; c = c->GetNextSibling(), --index)
        {
            if (index == 0)
                return c;
        }
        return nullptr;
    }
};
UIComponentTypeInfo
    KeyedComponent::TypeInfo("FuzzKeyedComponent", GenerateCustomTypeId(), 1, nullptr, &Component::TypeInfo,
                             new GameCore::Entities::EntityBuilder<KeyedComponent>("FuzzKeyedComponent"));

template <typename T = Component>
Component* Add(const char* id, Component* parent)
{
    Component* c = GameCore::CreateEntity<T>();
    c->SetId(AsciiString(id));
    if (parent)
        parent->AddChild(c, GameCore::HierarchyChangeReason::Insert);
    return c;
}

Component* BuildScene()
{
    Component* root = Add("$ROOT_Screen$", nullptr);
    Lattice::SetSceneRoot(root);
    Component* menu = Add<ComponentScreen>("Menu", root);
    Component* pages = Add<KeyedComponent>("Pages", menu);
    Add("Title", Add("Page", pages));
    Add("Title", Add("Page", pages));
    Add("Label", Add("Button", Add("Panel", menu)));
    Add("Panel", Add<ComponentScreen>("Other", root));
    return root;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Component* const s_root = BuildScene();
    const char* path = reinterpret_cast<const char*>(data);
    for (Component* c = s_root; c; c = c->GetIterateNext(s_root))
    {
        Component* found = Component::ComponentSearchByPath(c, path, static_cast<unsigned int>(size));
        // Whatever a path finds is a live member of the scene.
        if (found && found != s_root && !found->IsAncestor(s_root))
            std::abort();
    }
    return 0;
}
