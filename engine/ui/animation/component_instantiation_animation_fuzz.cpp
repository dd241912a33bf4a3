// Reads arbitrary bytes as a component definition holding animations, as the screen and style
// readers hand their "animation" and "skuAnims" elements over, then copies each animation, gives
// it to a component and plays it for a few frames.

#include "engine/core/binary_xml.h"
#include "engine/ui/animation/component_instantiation_animation.h"
#include "engine/ui/animation/ui_component_animation.h"
#include "engine/ui/core/component.h"
#include "engine/ui/core/component_definition.h"
#include "engine/ui/core/entity_system.h"

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <strings.h>

namespace
{
using namespace Plinth;

// Every value type has a property, named by the first letters of its type, so every reader path
// runs; the seeds' own names resolve too.
ComponentDefinition& Definition()
{
    // Built on first use and kept for the whole process, so every input is read against the same
    // property table and the cost is paid once.
    static ComponentDefinition* s_definition = []
    {
        ComponentDefinition* definition = new ComponentDefinition();
        definition->AddPropertyDefinition(new PropertyDefinition<bool>(AsciiString("b")));
        definition->AddPropertyDefinition(new PropertyDefinition<AsciiString>(AsciiString("s")));
        definition->AddPropertyDefinition(new PropertyDefinition<_Vector3<float>>(AsciiString("v")));
        definition->AddPropertyDefinition(new PropertyDefinition<_Vector2<float>>(AsciiString("w")));
        definition->AddPropertyDefinition(new PropertyDefinition<float>(AsciiString("f")));
        definition->AddPropertyDefinition(new PropertyDefinition<ComponentRotation>(AsciiString("r")));
        definition->AddPropertyDefinition(new PropertyDefinition<int>(AsciiString("i")));
        definition->AddPropertyDefinition(new PropertyDefinition<Colour>(AsciiString("c")));
        definition->AddPropertyDefinition(new PropertyDefinition<_Vector4<float>>(AsciiString("k")));
        definition->AddPropertyDefinition(new PropertyDefinition<unsigned int>(AsciiString("u")));
        definition->AddPropertyDefinition(new PropertyDefinition<float>(AsciiString("alpha")));
        definition->AddPropertyDefinition(new PropertyDefinition<float>(AsciiString("x")));
        definition->AddPropertyDefinition(new PropertyDefinition<AsciiString>(AsciiString("text")));
        definition->AddPropertyDefinition(new PropertyDefinition<_Vector3<float>>(AsciiString("position")));
        definition->AddPropertyDefinition(new PropertyDefinition<_Vector3<float>>(AsciiString("scale")));
        definition->AddPropertyDefinition(new PropertyDefinition<int>(AsciiString("count")));
        return definition;
    }();
    return *s_definition;
}

// Compares without regard to case, so "Animation" and "SKUANIMS" are accepted as well.
bool Is(const TiXmlElement& element, const char* name)
{
    return strcasecmp(element.Value(), name) == 0;
}

void Play(const ComponentInstantiationAnimation& loaded)
{
    // Everything below uses the copy, so the copy constructor is put to work on each animation and
    // the play depends on what it carried over.
    ComponentInstantiationAnimation copy(loaded);
    Component* component = GameCore::CreateEntity<Component>();
    component->GetPropertyMap().SetProperty<float>(UIPropertyMap::Name("f"), 1.0f);
    component->GetPropertyMap().SetProperty<Colour>(UIPropertyMap::Name("c"), Colour(0xFF00FF00u));
    component->GetPropertyMap().SetProperty<int>(UIPropertyMap::Name("i"), 3);
    component->GetPropertyMap().SetProperty<AsciiString>(UIPropertyMap::Name("s"), AsciiString("text"));
    copy.GiveToComponent(component);
    // Has to follow GiveToComponent, which makes the animation that this name finds.
    component->PlayAnimation(copy.name.GetValue(), false);
    // Four steps of 0.3 add up to 1.2 seconds, so a longer animation is still unfinished when the
    // jump to the end comes.
    for (int frame = 0; frame < 4; ++frame)
        component->UpdateAnimations(0.3f);
    component->AnimationJumpToEnd(copy.name.GetValue(), false, true);
    (void)component->GetAnimationDebugStr(copy.name.GetValue());
    // Each call creates its own entity, which would pile up over many inputs if it were not
    // destroyed here.
    GameCore::DestroyEntity(component);
}

void Read(const TiXmlElement& element, const char* name)
{
    // A missing attribute arrives as null. Both null and empty names are skipped, because the name
    // is what Play uses to find the animation.
    if (name == nullptr || *name == 0)
        return;
    ComponentInstantiationAnimation animation(&Definition());
    // The name comes from the caller because its source differs: an animation carries its own,
    // while a sku takes that of the skuAnims around it.
    animation.name = name;
    animation.LoadFromXml(element);
    Play(animation);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A static initialiser runs once per process, though this function is called for each input;
    // the factory is thus installed before the first Play.
    static const bool s_installed = (UIComponentAnimation::InstallFactory(), true);
    (void)s_installed;
    TiXmlDocument document;
    ParseXmlText(document, reinterpret_cast<const char*>(data), size);
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr)
        return 0;
    for (const TiXmlElement* e = root; e; e = e->NextSiblingElement())
    {
        // An animation or skuAnims at the top level stands for itself; any other element is a
        // container whose children are searched.
        const TiXmlElement* children = Is(*e, "animation") || Is(*e, "skuAnims") ? e : e->FirstChildElement();
        for (const TiXmlElement* child = children; child; child = child->NextSiblingElement())
        {
            if (Is(*child, "animation"))
            {
                Read(*child, child->Attribute("name"));
            }
            else if (Is(*child, "skuAnims"))
            {
                for (const TiXmlElement* sku = child->FirstChildElement(); sku; sku = sku->NextSiblingElement())
                {
                    // A sku with a reference attribute is passed over; the others are read under
                    // the parent's name.
                    if (Is(*sku, "sku") && sku->Attribute("reference") == nullptr)
                        Read(*sku, child->Attribute("name"));
                }
            }
            // When the walk began at the top-level element itself, its siblings belong to the
            // outer loop; going on would play them again each time.
            if (children == e)
                break;
        }
    }
    return 0;
}
