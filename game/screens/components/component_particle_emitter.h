#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/vector.h"
#include "engine/ui/core/component_visual.h"

// What the emitter component asks of the particle kit, by the emitter's name. The game's answers
// are the run's particle manager's (created on first use); tests install a recording one.
class ParticleEmitterSink
{
public:
    virtual ~ParticleEmitterSink() = default;
    virtual void Add(const Plinth::AsciiString& name, const Plinth::AsciiString& templateName, int layer,
                     const _Vector3<float>& position, const _Vector2<float>& direction, float scale);
    virtual void StartEmitter(const Plinth::AsciiString& name);
    virtual void StopEmitter(const Plinth::AsciiString& name);
    virtual void SoftStopEmitter(const Plinth::AsciiString& name);
    virtual void ForceLooping(const Plinth::AsciiString& name, bool loop);
    virtual bool IsEmitterRunning(const Plinth::AsciiString& name, bool includeSoftStop);
    virtual void SetPositionEmitter(const Plinth::AsciiString& name, const _Vector3<float>& position);
    virtual void SetScaleEmitter(const Plinth::AsciiString& name, float scale);
    virtual void SetOpacityEmitter(const Plinth::AsciiString& name, float opacity);
    virtual void SetLayerEmitter(const Plinth::AsciiString& name, int layer);

    // The sink every emitter component uses; null puts the particle manager's back.
    static ParticleEmitterSink& Get();
    static void Set(ParticleEmitterSink* sink);
};

// Places a particle effect at a component: started at the component's first enabled update when
// it is visible, following its screen position, scale and opacity every frame, drawn with the
// component's UI layer, soft-stopped when it hides, cut off when it is disabled or destroyed.
class ComponentParticleEmitter : public Plinth::ComponentVisual
{
public:
    static Plinth::UIComponentTypeInfo TypeInfo;
    static void GetContracts(Plinth::UIComponentTypeInfo::EntityContractSets& sets);

    ComponentParticleEmitter();
    ~ComponentParticleEmitter() override;

    void OnPropertyChanged(const Plinth::UIPropertyMapEntryGeneric* entry) override;
    void PostUpdate() override;
    void EnabledFirstUpdate() override;

    void StartEmitter();
    int GetParticleDrawLayer() const;
    const Plinth::AsciiString& GetEmitterName() const { return m_emitterName; }

private:
    void FinishedLoadingHandler(Plinth::Component* sender, bool& handled);
    bool IsShown() const { return IsVisible() && IsEnabled(); }

    Plinth::UIProperty<Plinth::AsciiString> m_particleEmitterName;
    Plinth::UIProperty<bool> m_particleForceLooping;
    Plinth::AsciiString m_emitterName;
    bool m_started = false;
};
