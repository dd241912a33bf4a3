/*
 * Reads an animation from XML into typed keyframe tracks and timed command lists, and later fills
 * a component's playable animation from them. Loading takes the attributes first, then hands each
 * child element to the keyframe or the event reader. The XML does not name value types: they come
 * from the component definition, which must therefore be set before loading. One switch turns a
 * type id into a C++ type, both when a track is created and when it is cast back to be given to a
 * component. An instance owns its tracks through raw pointers, so copying clones them and clearing
 * deletes them.
 */
#include "engine/ui/animation/component_instantiation_animation.h"

#include "engine/ui/core/component.h"
#include "engine/ui/core/component_definition.h"
#include "engine/ui/core/lattice_util.h"

#include <tinyxml.h>

#include <cstring>

namespace Plinth
{
namespace Lattice
{
namespace UIValueKeyFrameUtil
{
// Built on the first call and returned by reference, so it can be used from another file's static
// initialisation.
const AsciiString& GhostValueStr()
{
    static const AsciiString s_ghost("~~GHOST~~");
    return s_ghost;
}
} // namespace UIValueKeyFrameUtil
} // namespace Lattice

namespace
{
// Tag names are compared with case, unlike property names.
bool Is(const TiXmlElement& element, const char* name)
{
    return std::strcmp(element.Value(), name) == 0;
}

// Null for an absent or empty attribute.
const char* NonEmpty(const TiXmlElement& element, const char* name)
{
    const char* text = element.Attribute(name);
    return text != nullptr && *text != 0 ? text : nullptr;
}

// Milliseconds from "timeMillis", else seconds from "time", else 0. Both are held within the
// unsigned range: a negative count of milliseconds is 0 rather than a wrapped huge time. Read as
// unsigned, "-1" would put the keyframe some 49 days into the animation, so a slip of sign in a
// screen's source would leave everything after it unreached; at 0 the keyframe still plays.
uint32_t ReadTime(const TiXmlElement& element)
{
    if (const char* millis = NonEmpty(element, "timeMillis"))
    {
        const char* p = millis;
        // Leading white space is skipped only to find the sign: " -250" gives 0. The number itself
        // is read from the untouched text.
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')
            ++p;
        if (*p == '-')
            return 0;
        return Deserialize<unsigned int>(millis);
    }
    if (const char* seconds = NonEmpty(element, "time"))
        return LatticeUtil::SecondsToMillis(Deserialize<float>(seconds));
    return 0;
}

UIAnimationLerp::UIAnimationLerp ReadInterpolation(const TiXmlElement& element)
{
    // Only an absent attribute means linear; an empty one still goes to Deserialize.
    const char* text = element.Attribute("interpolation");
    if (text == nullptr)
        return UIAnimationLerp::Linear;
    return Deserialize<UIAnimationLerp::UIAnimationLerp>(text);
}

AsciiString AttributeText(const TiXmlElement& element, const char* name)
{
    // A string is never built from null: an absent attribute reads as empty text.
    const char* text = element.Attribute(name);
    return AsciiString(text ? text : "");
}

template <typename T>
void AddKeyframeValue(ComponentInstantiationAnimation& animation, const AsciiString& property, uint32_t time,
                      const AsciiString& value, UIAnimationLerp::UIAnimationLerp easing)
{
    // Keyframes are appended in document order, with no sorting and no check for equal times: keys
    // written at 500 and then 0 stay that way round.
    animation.GetOrCreateTrack<T>(property)->keyframes.push_back(
        ComponentInstantiationAnimation::Keyframe<T>::Deserialize(time, value, easing));
}

template <typename T>
void SetGhost(ComponentInstantiationAnimation& animation, const AsciiString& property,
              UIAnimationLerp::UIAnimationLerp easing)
{
    // A ghost keyframe adds no key; it only sets an easing on the track, which is created if the
    // property has none yet.
    animation.GetOrCreateTrack<T>(property)->SetGhostInterpolation(easing);
}

// Calls f.template operator()<T>() for the value type of the id; false for any other id.
template <typename F>
bool ForType(int type, F&& f)
{
    // Loading and giving both pass through here, and the callers ignore the result. A value type
    // without a case is skipped silently in both directions, so a new type needs its line here.
    switch (type)
    {
    case UIPropertyType::UIPT_bool: f.template operator()<bool>(); return true;
    case UIPropertyType::UIPT_string: f.template operator()<AsciiString>(); return true;
    case UIPropertyType::UIPT_vector3: f.template operator()<_Vector3<float>>(); return true;
    case UIPropertyType::UIPT_vector2: f.template operator()<_Vector2<float>>(); return true;
    case UIPropertyType::UIPT_float: f.template operator()<float>(); return true;
    case UIPropertyType::UIPT_rotation: f.template operator()<ComponentRotation>(); return true;
    case UIPropertyType::UIPT_int: f.template operator()<int>(); return true;
    case UIPropertyType::UIPT_colour: f.template operator()<Colour>(); return true;
    case UIPropertyType::UIPT_Vector4: f.template operator()<_Vector4<float>>(); return true;
    case UIPropertyType::UIPT_uint: f.template operator()<unsigned int>(); return true;
    default: return false;
    }
}
} // namespace

// The definition may be null. Every property then counts as having an invalid type, and its
// keyframes are skipped on loading.
ComponentInstantiationAnimation::ComponentInstantiationAnimation(ComponentDefinition* componentDefinition)
    : definition(componentDefinition)
{
}

ComponentInstantiationAnimation::ComponentInstantiationAnimation(const ComponentInstantiationAnimation& other)
{
    Set(other);
}

ComponentInstantiationAnimation& ComponentInstantiationAnimation::operator=(const ComponentInstantiationAnimation& other)
{
    if (this != &other)
        Set(other);
    return *this;
}

ComponentInstantiationAnimation::~ComponentInstantiationAnimation()
{
    ClearTracks();
}

// Deletes the tracks and then empties the map, so no deleted pointer stays behind for the
// destructor or a later Set.
void ComponentInstantiationAnimation::ClearTracks()
{
    for (auto& pair : tracks)
        delete pair.second;
    tracks.clear();
}

void ComponentInstantiationAnimation::Set(const ComponentInstantiationAnimation& source)
{
    // Without this check, clearing would delete the very tracks that are about to be copied.
    if (this == &source)
        return;
    ClearTracks();
    loop = source.loop;
    name = source.name;
    sku = source.sku;
    nextAnimation = source.nextAnimation;
    for (const auto& pair : source.tracks)
    {
        if (pair.second == nullptr)
            continue;
        KeyframeTrackGeneric*& slot = tracks[pair.first];
        delete slot;
        // Each instance deletes its own tracks, so a copied pointer would be deleted twice; the
        // clone keeps the two independent.
        slot = pair.second->Clone();
    }
    keyframeEvents = source.keyframeEvents;
    definition = source.definition;
    hasGhostFrame = source.hasGhostFrame;
}

// An absent attribute leaves its field as it was, and keyframes and events are added to those
// already present, so a second load extends the first. The name is not read here.
void ComponentInstantiationAnimation::LoadFromXml(const TiXmlElement& element)
{
    if (const char* text = element.Attribute("loop"))
    {
        if (std::strcmp(text, "forever") == 0)
        {
            // -1 stands for endless looping; only the exact word "forever" gives it from text.
            loop = -1;
        }
        else
        {
            // The leading integer, held within the int range; none reads as 0.
            const char* p = text;
            int value = 0;
            loop = UIPropertySerializationUtil::ScanInt(p, value) ? value : 0;
        }
    }
    if (const char* next = NonEmpty(element, "nextAnimation"))
        nextAnimation = next;
    // Kept as a number: GiveToComponent treats only 1 as true, so any other value counts as no
    // ghost frame.
    if (const char* ghost = element.Attribute("hasGhostFrame"))
        hasGhostFrame = Deserialize<bool>(ghost) ? 1 : 0;

    for (const TiXmlElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement())
    {
        if (Is(*child, "keyframe"))
            LoadKeyframe(*child);
        else if (Is(*child, "keyframeEvent"))
            LoadKeyframeEvent(*child);
    }
}

void ComponentInstantiationAnimation::LoadKeyframe(const TiXmlElement& element)
{
    // One time serves all the values inside the element, which may belong to different properties
    // and types. Ghost keyframes do not use it.
    const uint32_t time = ReadTime(element);
    for (const TiXmlElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement())
    {
        const bool isValue = Is(*child, "keyframeValue");
        if (!isValue && !Is(*child, "ghostKeyframe"))
            continue;
        const AsciiString property = AttributeText(*child, "property");
        // The definition and its bases say the type, names compared without case.
        const int type = definition ? definition->GetPropertyType(property) : UIPropertyType::UIPT_Invalid;
        const UIAnimationLerp::UIAnimationLerp easing = ReadInterpolation(*child);
        if (isValue)
        {
            const AsciiString value = AttributeText(*child, "value");
            // For a property the definition does not know, ForType calls nothing: the value is
            // dropped and no track is created.
            ForType(type, [&]<typename T>() { AddKeyframeValue<T>(*this, property, time, value, easing); });
        }
        else
        {
            ForType(type, [&]<typename T>() { SetGhost<T>(*this, property, easing); });
        }
    }
}

void ComponentInstantiationAnimation::LoadKeyframeEvent(const TiXmlElement& element)
{
    const uint32_t time = ReadTime(element);
    KeyframeEvent* event = nullptr;
    // Events at the same time share one entry: two elements at 500 ms end up as one event with the
    // commands of both, in document order.
    for (KeyframeEvent& existing : keyframeEvents)
    {
        if (existing.time.GetTimeMillis() == time)
        {
            event = &existing;
            break;
        }
    }
    if (event == nullptr)
    {
        keyframeEvents.emplace_back(time);
        // Taken after the insertion, since adding an element may move the others.
        event = &keyframeEvents.back();
    }
    if (const char* type = NonEmpty(element, "type"))
    {
        // Short form for a single command: type "sound" with param "click" becomes PlaySound with
        // the parameter "click". Any other type is used as the command name itself. An empty param
        // adds no parameter.
        const char* commandName = std::strcmp(type, "sound") == 0 ? "PlaySound" : type;
        UIEventCommand::Params params;
        if (const char* param = NonEmpty(element, "param"))
            params.emplace_back(param);
        event->commands.emplace_back(AsciiString(commandName), params);
    }
    // Nested commands follow the short form's command, so both may be used in one element.
    for (const TiXmlElement* command = element.FirstChildElement(); command; command = command->NextSiblingElement())
    {
        if (!Is(*command, "command"))
            continue;
        UIEventCommand::Params params;
        for (const TiXmlElement* parameter = command->FirstChildElement(); parameter;
             parameter = parameter->NextSiblingElement())
        {
            // A parameter without a value is kept as an empty string, so the ones after it hold
            // their positions.
            if (Is(*parameter, "parameter"))
                params.emplace_back(AttributeText(*parameter, "value"));
        }
        event->commands.emplace_back(AttributeText(*command, "name"), params);
    }
}

// Adds an animation under this name to the component and fills it, leaving this object's own
// fields alone. If the component already has one of that name, AddAnimation resets it, so the
// result is replaced rather than merged.
void ComponentInstantiationAnimation::GiveToComponent(Component* component) const
{
    if (component == nullptr)
        return;
    UIComponentAnimation* animation =
        UIComponentAnimation::FromAnimation(component->AddAnimation(name, loop, nextAnimation.GetValue()));
    // Null when no animation factory is installed; the component then simply goes without.
    if (animation == nullptr)
        return;
    animation->GetData().SetHasGhostFrame(hasGhostFrame == 1);
    for (const auto& pair : tracks)
    {
        KeyframeTrackGeneric* track = pair.second;
        if (track == nullptr)
            continue;
        // The static cast is right only as long as propertyType matches the type the track was
        // created with, because that id alone picks T.
        ForType(track->propertyType,
                [&]<typename T>() { GiveTrackToComponent<T>(*animation, *static_cast<KeyframeTrack<T>*>(track)); });
    }
    // Times are stored in milliseconds but handed over in seconds: 1250 becomes 1.25.
    for (const KeyframeEvent& event : keyframeEvents)
        animation->GetData().AddKeyframeEvent(static_cast<float>(event.time.GetTimeMillis()) * 0.001f, event.commands);
}
} // namespace Plinth
