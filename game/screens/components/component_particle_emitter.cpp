/*
 * Ties one named particle emitter to a UI component and sends each emitter call through a
 * replaceable sink, whose built-in form passes it on to the particle manager singleton. Loading
 * gives the component its unique emitter name, and the first enabled update sets m_started; before
 * that StartEmitter does nothing. From then on PostUpdate pushes position, scale and opacity while
 * the component is shown, and OnPropertyChanged turns property edits into start, stop, looping and
 * layer calls. The emitter name is the key all of these share.
 */
#include "game/screens/components/component_particle_emitter.h"

#include "engine/ui/core/entity_system.h"
#include "game/core/singleton.h"
#include "game/run/actors/magic_particle_manager.h"

#include <algorithm>
#include <cmath>

using namespace Plinth;

namespace
{
// Not owned. Whoever installs a sink must keep it alive until it is replaced, because component
// destructors call through it too.
ParticleEmitterSink* g_sink = nullptr;

MagicParticleManager& Particles()
{
    return *Singleton<MagicParticleManager>::Create();
}

const AsciiString& LayerName()
{
    static const AsciiString s_name("layer");
    return s_name;
}
const AsciiString& LayerOffsetName()
{
    static const AsciiString s_name("layerOffset");
    return s_name;
}

// Gives the fallback when the component has no int property of that name, so a missing layer can
// be told from a set one. The const_cast only serves to reach the property map, which is read and
// not changed here.
int OwnProperty(const Component& component, const AsciiString& name, int otherwise)
{
    const UIPropertyMapEntry<int>* entry =
        const_cast<Component&>(component).GetPropertyMap().GetProperty<int>(name);
    return entry != nullptr ? entry->GetValue() : otherwise;
}
} // namespace

// --- The particle kit's side --------------------------------------------------------------------

void ParticleEmitterSink::Add(const AsciiString& name, const AsciiString& templateName, int layer,
                              const _Vector3<float>& position, const _Vector2<float>& direction, float scale)
{
    Particles().Add(name, templateName, layer, position, direction, scale);
}
void ParticleEmitterSink::StartEmitter(const AsciiString& name)
{
    Particles().StartEmitter(name);
}
void ParticleEmitterSink::StopEmitter(const AsciiString& name)
{
    Particles().StopEmitter(name);
}
void ParticleEmitterSink::SoftStopEmitter(const AsciiString& name)
{
    Particles().SoftStopEmitter(name);
}
void ParticleEmitterSink::ForceLooping(const AsciiString& name, bool loop)
{
    Particles().ForceLooping(name, loop);
}
bool ParticleEmitterSink::IsEmitterRunning(const AsciiString& name, bool includeSoftStop)
{
    return Particles().IsEmitterRunning(name, includeSoftStop);
}
void ParticleEmitterSink::SetPositionEmitter(const AsciiString& name, const _Vector3<float>& position)
{
    Particles().SetPositionEmitter(name, position);
}
void ParticleEmitterSink::SetScaleEmitter(const AsciiString& name, float scale)
{
    Particles().SetScaleEmitter(name, scale);
}
void ParticleEmitterSink::SetOpacityEmitter(const AsciiString& name, float opacity)
{
    Particles().SetOpacityEmitter(name, opacity);
}
void ParticleEmitterSink::SetLayerEmitter(const AsciiString& name, int layer)
{
    Particles().SetLayerEmitter(name, layer);
}

// Looks at g_sink on every call, so a newly installed sink also takes over for components that
// already exist.
ParticleEmitterSink& ParticleEmitterSink::Get()
{
    static ParticleEmitterSink s_particles;
    return g_sink != nullptr ? *g_sink : s_particles;
}

void ParticleEmitterSink::Set(ParticleEmitterSink* sink)
{
    g_sink = sink;
}

// --- The component ------------------------------------------------------------------------------

UIComponentTypeInfo ComponentParticleEmitter::TypeInfo(
    "ComponentParticleEmitter", GenerateCustomTypeId(), 1, &ComponentParticleEmitter::GetContracts,
    &ComponentVisual::TypeInfo, new GameCore::Entities::EntityBuilder<ComponentParticleEmitter>("ComponentParticleEmitter"));

void ComponentParticleEmitter::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    ComponentVisual::GetContracts(sets);
}

ComponentParticleEmitter::ComponentParticleEmitter()
{
    using Name = UIPropertyMapEntryGeneric::Name;
    m_particleEmitterName.Init(this, Name("particleEmitterName"), AsciiString());
    m_particleForceLooping.Init(this, Name("particleForceLooping"), false);
    // Until this handler runs m_emitterName is empty, and property changes made before then reach
    // no emitter.
    GetOnFinishedLoadingEvent().AddDelegate(
        ComponentEvent::DelegateType(this, &ComponentParticleEmitter::FinishedLoadingHandler));
}

ComponentParticleEmitter::~ComponentParticleEmitter()
{
    // Without a name no emitter was ever added, so there is nothing to stop.
    if (!m_emitterName.IsEmpty())
        ParticleEmitterSink::Get().StopEmitter(m_emitterName);
}

void ComponentParticleEmitter::FinishedLoadingHandler(Component*, bool&)
{
    m_emitterName = GetUniqueName(GetPathFromRoot());
}

void ComponentParticleEmitter::EnabledFirstUpdate()
{
    ComponentVisual::EnabledFirstUpdate();
    // Set before the start below, since StartEmitter returns at once while it is false. It is
    // never cleared, so later shows can start the emitter directly.
    m_started = true;
    if (IsShown())
        StartEmitter();
}

void ComponentParticleEmitter::StartEmitter()
{
    if (!m_started)
        return;
    ParticleEmitterSink& sink = ParticleEmitterSink::Get();
    // True counts an emitter that is still fading out, which is then restarted under its name
    // instead of being added twice. This path sends no template or direction; those travel only
    // with Add.
    if (sink.IsEmitterRunning(m_emitterName, true))
    {
        sink.StartEmitter(m_emitterName);
        return;
    }
    if (!IsLoaded() || m_emitterName.IsEmpty())
        return;
    // The rotation is summed up the tree: the first update comes before the frame has placed the
    // component, and the frame refreshes position and scale from then on.
    float rotation = 0.0f;
    for (const Component* c = this; c != nullptr; c = c->GetParent())
    {
        // Ancestors that are not visual have no rotation to add, but the walk continues through
        // them.
        if (const ComponentVisual* visual = TryCast<ComponentVisual>(const_cast<Component*>(c)))
            rotation += visual->GetRotation().z;
    }
    // Degrees to radians, half a turn away from the component's rotation: rotation 0 becomes 180
    // degrees and points to (-1, 0), rotation 90 becomes 270 degrees and points to (0, -1).
    const float angle = (rotation + 180.0f) * 3.14159265f / 180.0f;
    const _Vector2<float> direction(std::cos(angle), std::sin(angle));
    sink.Add(m_emitterName, m_particleEmitterName.GetValue(), GetParticleDrawLayer(),
             GetAbsolutePosition(), direction, GetWorldScale().x);
    // A false flag sends nothing here, while a later change of the property forwards both values.
    if (m_particleForceLooping.GetValue())
        sink.ForceLooping(m_emitterName, true);
}

// Takes the layer of the nearest component, this one first, whose layer is 0 or more, and adds
// only this component's own layerOffset. With layer -1 here, 3 on the parent and an offset of 2
// the result is 5. If no layer up to the root qualifies, the root's value counts, or -1 if it has
// none.
int ComponentParticleEmitter::GetParticleDrawLayer() const
{
    const int offset = OwnProperty(*this, LayerOffsetName(), 0);
    const Component* component = this;
    while (component != nullptr)
    {
        const int layer = OwnProperty(*component, LayerName(), -1);
        if (layer >= 0 || component->GetParent() == nullptr)
            return offset + layer;
        component = component->GetParent();
    }
    return offset;
}

void ComponentParticleEmitter::PostUpdate()
{
    ComponentVisual::PostUpdate();
    // Nothing is pushed while hidden, so a fading emitter gets no further position, scale or
    // opacity from here.
    if (!IsShown() || m_emitterName.IsEmpty())
        return;
    ParticleEmitterSink& sink = ParticleEmitterSink::Get();
    sink.SetPositionEmitter(m_emitterName, GetAbsoluteTransform().TransformPoint(_Vector3<float>(0.0f, 0.0f, 0.0f)));
    // The sink takes a single scale, so x stands for all axes. It is kept above zero: an x scale
    // of 0 or less is sent as 0.000001.
    sink.SetScaleEmitter(m_emitterName, std::max(GetWorldScale().x, 0.000001f));
    sink.SetOpacityEmitter(m_emitterName, GetAbsoluteColour().AsVector4().w / 255.0f);
}

void ComponentParticleEmitter::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    ComponentVisual::OnPropertyChanged(entry);
    // A change made before the emitter has a name is not lost, because Add reads the current
    // property values when the emitter starts.
    if (entry == nullptr || m_emitterName.IsEmpty())
        return;
    ParticleEmitterSink& sink = ParticleEmitterSink::Get();
    UIPropertyMap& map = GetPropertyMap();
    // Either property may be absent. Its null pointer then matches nothing below, as entry is not
    // null here.
    const UIPropertyMapEntryGeneric* layer = map.GetProperty<int>(LayerName());
    const UIPropertyMapEntryGeneric* layerOffset = map.GetProperty<int>(LayerOffsetName());
    if (entry == GetVisibleEntry())
    {
        if (IsShown())
            StartEmitter();
        else
            sink.SoftStopEmitter(m_emitterName);
    }
    else if (entry == m_particleForceLooping.GetEntry())
        sink.ForceLooping(m_emitterName, m_particleForceLooping.GetValue());
    else if (entry == GetEnabledEntry())
    {
        // Enabling starts the emitter only if the component is visible and leaves a running one
        // alone. False makes an emitter that is still fading count as stopped, so it is started
        // again.
        if (!IsEnabled())
            sink.StopEmitter(m_emitterName);
        else if (IsVisible() && !sink.IsEmitterRunning(m_emitterName, false))
            StartEmitter();
    }
    else if (entry == layer || entry == layerOffset)
        sink.SetLayerEmitter(m_emitterName, GetParticleDrawLayer());
    else if (entry == m_particleEmitterName.GetEntry())
    {
        // A soft stop would not do: StartEmitter would still find the old emitter, restart it and
        // never hand the new template to Add.
        sink.StopEmitter(m_emitterName);
        if (IsShown())
            StartEmitter();
    }
}
