#pragma once

#include "engine/core/maths.h"
#include "engine/platform/particles/particle_kit.h"
#include "engine/platform/particles/ptc_format.h"

#include <memory>
#include <vector>

namespace Plinth::Particles
{
class AtlasLayout;

// One running emitter of the kit: its settings, its random sequence and its live particles. The
// definition is shared with the file it came from (and with duplicates), so closing files never
// invalidates an emitter. Deterministic: the same seed and the same calls give the same particles.
class Emitter
{
public:
    // `images` holds one atlas image id per particle type, each already counted as used.
    Emitter(std::shared_ptr<const Ptc::Emitter> definition, std::vector<int> images);

    // A copy with its own random sequence when random mode is on; the caller counts the image uses.
    std::unique_ptr<Emitter> Duplicate();
    // The same copy made in `spare`, whose storage is reused: a spare of this emitter's definition
    // takes it without allocating.
    void DuplicateInto(Emitter& spare);
    // Storage for a later DuplicateInto, shaped like this emitter; its sequence and the sequences of
    // its duplicates are left as they are.
    std::unique_ptr<Emitter> MakeSpare() const;

    const Ptc::Emitter& Definition() const { return *m_definition; }
    const std::vector<int>& Images() const { return m_images; }
    size_t TypeCount() const { return m_types.size(); }
    size_t LiveCount(size_t type) const { return m_types[type].particles.size(); }

    bool Update(double milliseconds);
    void Restart();
    void Stop();
    bool InInterval() const;

    void SetLoopMode(int mode) { m_loopMode = mode; }
    void SetRandomMode(bool on) { m_randomMode = on; }
    void SetEmitting(bool on) { m_emitting = on; }
    void SetInterrupt(bool on) { m_interrupt = on; }
    bool Interrupt() const { return m_interrupt; }

    void SetPosition(float x, float y, float z);
    void GetPosition(float& x, float& y, float& z) const;
    bool SetDirection(float x, float y, float z, float w);
    void GetDirection(float& x, float& y, float& z, float& w) const;
    void SetScale(float scale) { m_scale = scale; }
    float Scale() const { return m_scale; }
    void SetCountScale(float scale) { m_countScale = scale; }
    float CountScale() const { return m_countScale; }
    void SetOpacity(size_t type, float factor) { m_types[type].opacity = factor; }
    float Opacity(size_t type) const { return m_types[type].opacity; }
    void SetOrientation(size_t type, const MagicOrientationRecord& orientation);

    // The quad of one live particle of `type` in atlas coordinates u0, v0 to u1, v1.
    void BuildQuad(size_t type, size_t index, const float* view, const float uv[4],
                   MagicParticleVertexRecord& out) const;

private:
    struct Particle
    {
        float x, y, z;
        float vx, vy, vz;
        float age, life;      // ms
        float rotation, spin; // degrees, degrees per second
    };
    struct TypeState
    {
        std::vector<Particle> particles; // oldest first
        double pending = 0.0;            // fractional particles owed by the rate
        float opacity = 1.0f;
        int orientation = MagicOrientation_Camera;
        float orientationAngle = 0.0f;
    };

    // Turns a plain copy of this emitter into its next duplicate.
    void FinishDuplicate(Emitter& copy);
    void ReserveParticles();
    void Step(double milliseconds);
    void Spawn(size_t type, double count);
    float Random();
    void Rotate(float& x, float& y, float& z) const;

    std::shared_ptr<const Ptc::Emitter> m_definition;
    std::vector<int> m_images;
    std::vector<TypeState> m_types;
    Math::LinearCongruentialGenerator m_random;
    uint64_t m_seed;
    uint64_t m_duplicates = 0;
    float m_position[3] = {0.0f, 0.0f, 0.0f};
    float m_direction[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_scale = 1.0f;
    float m_countScale = 1.0f;
    int m_loopMode;
    bool m_randomMode = false;
    bool m_emitting = true;
    bool m_interrupt = false;
    bool m_finished = false;
    bool m_emissionOver = false;
    bool m_burstPending = true;
    double m_time = 0.0; // ms into the current pass
};
} // namespace Plinth::Particles
