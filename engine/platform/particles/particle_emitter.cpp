/*
 * Simulates a running emitter's particles and turns them into textured quads. Update cuts the
 * elapsed time into steps; Step spawns what the burst and the rate owe, ages and moves the
 * particles, then advances the clock that decides whether emission loops, holds or ends. BuildQuad
 * only reads that state, so it shows the particles as the last Update left them. Once finished, by
 * Stop or by running dry, an emitter stays so until Restart.
 */
#include "engine/platform/particles/particle_emitter.h"

#include <algorithm>
#include <cmath>

namespace Plinth::Particles
{
namespace
{
constexpr int MaxStepsPerUpdate = 64;
constexpr float DegreesToRadians = 0.017453292f;

// Spreads a small seed over all 64 bits, so neighbouring seeds give unrelated sequences.
uint64_t Mix(uint64_t value)
{
    value += 0x9E3779B97F4A7C15ull;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
    return value ^ (value >> 31);
}

float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

// Blends two packed colours a byte at a time and scales only the top byte, the alpha, by opacity.
// Alpha 200 to 100 at t 0.5 gives 150; opacity 2 makes that 300, which the clamp holds at 255 so
// it can't spill out of its byte.
uint32_t LerpColour(uint32_t a, uint32_t b, float t, float opacity)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        float channel =
            Lerp(static_cast<float>((a >> shift) & 0xFF), static_cast<float>((b >> shift) & 0xFF), t);
        if (shift == 24)
        {
            channel *= opacity;
        }
        const long value = std::lround(std::clamp(channel, 0.0f, 255.0f));
        out |= static_cast<uint32_t>(value) << shift;
    }
    return out;
}

void Normalise3(float* v, const float* fallback)
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(length > 1e-12f) || !std::isfinite(length))
    {
        std::copy(fallback, fallback + 3, v);
        return;
    }
    for (int i = 0; i < 3; ++i)
    {
        v[i] /= length;
    }
}
} // namespace

Emitter::Emitter(std::shared_ptr<const Ptc::Emitter> definition, std::vector<int> images)
    : m_definition(std::move(definition)),
      m_images(std::move(images)), m_random{0, 0x5D588B656C078965ull, 2531011ull},
      m_seed(Mix(m_definition->seed)), m_loopMode(static_cast<int>(m_definition->loopMode))
{
    m_types.resize(m_definition->types.size());
    for (size_t i = 0; i < m_types.size(); ++i)
    {
        // Sized once, so updates never allocate.
        m_types[i].particles.reserve(m_definition->types[i].maxParticles);
    }
    m_random.m_state = m_seed;
}

std::unique_ptr<Emitter> Emitter::Duplicate()
{
    // The copy takes the live particles, the clock and the finished flag too, so a duplicate of a
    // stopped emitter stays stopped until Restart.
    auto copy = std::make_unique<Emitter>(*this);
    FinishDuplicate(*copy);
    return copy;
}

void Emitter::DuplicateInto(Emitter& spare)
{
    spare = *this;
    FinishDuplicate(spare);
}

std::unique_ptr<Emitter> Emitter::MakeSpare() const
{
    auto spare = std::make_unique<Emitter>(*this);
    spare->ReserveParticles();
    return spare;
}

void Emitter::FinishDuplicate(Emitter& copy)
{
    copy.m_duplicates = 0;
    if (m_randomMode)
    {
        // The counter goes up in the source, not the copy, so successive duplicates get different
        // seeds. With random mode off the copy keeps the source's sequence at its present point.
        copy.m_seed = Mix(m_seed ^ Mix(++m_duplicates));
        copy.m_random.m_state = copy.m_seed;
    }
    // Copying a vector need not bring its spare capacity along, so the room is reserved again;
    // otherwise Spawn could allocate.
    copy.ReserveParticles();
}

void Emitter::ReserveParticles()
{
    for (size_t i = 0; i < m_types.size(); ++i)
    {
        m_types[i].particles.reserve(m_definition->types[i].maxParticles);
    }
}

float Emitter::Random()
{
    // The shift leaves 24 bits, as many as a float holds exactly, so the result starts at 0 and
    // never reaches 1.
    return static_cast<float>(m_random.Step() >> 40) * (1.0f / 16777216.0f);
}

void Emitter::Restart()
{
    for (TypeState& type : m_types)
    {
        type.particles.clear();
        type.pending = 0.0;
    }
    m_time = 0.0;
    m_burstPending = true;
    m_emissionOver = false;
    m_finished = false;
    // In random mode the sequence runs on, so a restart plays differently; otherwise it rewinds
    // and the same particles come again.
    if (!m_randomMode)
    {
        m_random.m_state = m_seed;
    }
}

void Emitter::Stop()
{
    for (TypeState& type : m_types)
    {
        type.particles.clear();
        type.pending = 0.0;
    }
    m_finished = true;
}

bool Emitter::InInterval() const
{
    const Ptc::Emitter& d = *m_definition;
    return m_time >= d.intervalBegin && (d.intervalEnd <= 0.0f || m_time < d.intervalEnd);
}

// Live particles hold world positions, so a move affects only the ones spawned afterwards.
void Emitter::SetPosition(float x, float y, float z)
{
    m_position[0] = x;
    m_position[1] = y;
    m_position[2] = z;
}

void Emitter::GetPosition(float& x, float& y, float& z) const
{
    x = m_position[0];
    y = m_position[1];
    z = m_position[2];
}

bool Emitter::SetDirection(float x, float y, float z, float w)
{
    const float length = std::sqrt(x * x + y * y + z * z + w * w);
    // Negated so that a NaN length fails as well; the old direction then stays in force.
    if (!(length > 1e-12f) || !std::isfinite(length))
    {
        return false;
    }
    m_direction[0] = x / length;
    m_direction[1] = y / length;
    m_direction[2] = z / length;
    m_direction[3] = w / length;
    return true;
}

void Emitter::GetDirection(float& x, float& y, float& z, float& w) const
{
    x = m_direction[0];
    y = m_direction[1];
    z = m_direction[2];
    w = m_direction[3];
}

void Emitter::SetOrientation(size_t type, const MagicOrientationRecord& orientation)
{
    m_types[type].orientation = orientation.orientation;
    m_types[type].orientationAngle = orientation.angle;
}

void Emitter::Rotate(float& x, float& y, float& z) const
{
    // v' = v + 2w (q x v) + 2 q x (q x v), q = (qx, qy, qz) the vector part.
    const float qx = m_direction[0], qy = m_direction[1], qz = m_direction[2], qw = m_direction[3];
    // Needs a unit quaternion, which SetDirection ensures. A quarter turn about z, (0, 0, 0.7071,
    // 0.7071), on (1, 0, 0) gives t = (0, 1.4142, 0) and ends at (0, 1, 0).
    const float tx = 2.0f * (qy * z - qz * y);
    const float ty = 2.0f * (qz * x - qx * z);
    const float tz = 2.0f * (qx * y - qy * x);
    const float rx = x + qw * tx + (qy * tz - qz * ty);
    const float ry = y + qw * ty + (qz * tx - qx * tz);
    const float rz = z + qw * tz + (qx * ty - qy * tx);
    x = rx;
    y = ry;
    z = rz;
}

bool Emitter::Update(double milliseconds)
{
    if (m_finished)
    {
        return false;
    }
    if (!std::isfinite(milliseconds) || milliseconds < 0.0)
    {
        milliseconds = 0.0;
    }
    const double updateTime = m_definition->updateTime;
    // With an updateTime of 20, 50 ms makes 3 steps of 16.7 ms. 10000 ms would want 500, so 64
    // longer steps of 156.25 ms cover it and no time is lost. Zero milliseconds gives no steps,
    // and only the finished check below runs.
    const double wanted = std::ceil(milliseconds / updateTime);
    const int steps = static_cast<int>(std::min<double>(wanted, MaxStepsPerUpdate));
    for (int i = 0; i < steps; ++i)
    {
        Step(milliseconds / steps);
    }
    bool live = false;
    for (const TypeState& type : m_types)
    {
        live = live || !type.particles.empty();
    }
    // Particles still in flight keep the emitter going after emission ends. Switching emission off
    // with none alive finishes it too, and switching it on again doesn't undo that.
    if (!live && (m_emissionOver || !m_emitting))
    {
        m_finished = true;
    }
    return !m_finished;
}

void Emitter::Step(double milliseconds)
{
    const Ptc::Emitter& definition = *m_definition;
    const double seconds = milliseconds / 1000.0;
    if (!m_emissionOver && m_emitting)
    {
        for (size_t i = 0; i < m_types.size(); ++i)
        {
            const Ptc::ParticleType& type = definition.types[i];
            if (m_burstPending)
            {
                Spawn(i, std::round(static_cast<double>(type.burst) * m_countScale));
            }
            TypeState& state = m_types[i];
            // The fraction is carried over: 30 a second in 20 ms steps adds 0.6 and spawns none,
            // then 1.2 spawns one and keeps 0.2.
            state.pending += static_cast<double>(type.rate) * m_countScale * seconds;
            const double whole = std::floor(state.pending);
            state.pending -= whole;
            Spawn(i, whole);
        }
    }
    // Cleared even while emission is off, so a burst missed that way isn't made up later.
    m_burstPending = false;

    const float dt = static_cast<float>(seconds);
    const float ms = static_cast<float>(milliseconds);
    for (size_t i = 0; i < m_types.size(); ++i)
    {
        const Ptc::ParticleType& type = definition.types[i];
        const float gx = type.gravityX * m_scale * dt, gy = type.gravityY * m_scale * dt;
        std::vector<Particle>& particles = m_types[i].particles;
        // Survivors are shifted down over the expired ones in one pass, which keeps them oldest
        // first. Particles spawned above are aged and moved by the full step as well.
        size_t kept = 0;
        for (size_t p = 0; p < particles.size(); ++p)
        {
            Particle q = particles[p];
            q.age += ms;
            if (q.age >= q.life)
            {
                continue;
            }
            q.vx += gx;
            q.vy += gy;
            q.x += q.vx * dt;
            q.y += q.vy * dt;
            q.z += q.vz * dt;
            q.rotation = std::fmod(q.rotation + q.spin * dt, 360.0f);
            particles[kept++] = q;
        }
        particles.resize(kept);
    }

    m_time += milliseconds;
    if (m_time >= definition.duration)
    {
        // An interrupt lets the current pass run out and ends emission here, whatever the loop
        // mode.
        if (m_interrupt || m_loopMode == MagicLoop_Once)
        {
            m_emissionOver = true;
            m_time = definition.duration;
        }
        else if (m_loopMode == MagicLoop_Loop)
        {
            // The overshoot carries into the next pass: at 1010 ms of a 1000 ms duration the clock
            // goes to 10, and the burst follows in the next step.
            m_time = std::fmod(m_time, static_cast<double>(definition.duration));
            m_burstPending = true;
        }
        else
        {
            // The clock holds at the end while the rate goes on spawning; the burst isn't
            // repeated.
            m_time = definition.duration;
        }
    }
}

void Emitter::Spawn(size_t typeIndex, double count)
{
    const Ptc::ParticleType& type = m_definition->types[typeIndex];
    std::vector<Particle>& particles = m_types[typeIndex].particles;
    const double room = static_cast<double>(type.maxParticles) - static_cast<double>(particles.size());
    // What finds no room is dropped, not owed: with 95 of 100 alive, a count of 10 spawns 5.
    const size_t n = static_cast<size_t>(std::clamp(count, 0.0, std::max(room, 0.0)));
    for (size_t i = 0; i < n; ++i)
    {
        // The square root spreads particles evenly over the disc; a plain draw would crowd the
        // centre. The draws must keep their order and number, or the same seed would give other
        // particles.
        const float r = type.radius * m_scale * std::sqrt(Random());
        const float around = Random() * 6.2831853f;
        const float angle = (type.angle + type.spread * (Random() - 0.5f)) * DegreesToRadians;
        const float speed = Lerp(type.speedMin, type.speedMax, Random()) * m_scale;
        const float life = Lerp(type.lifeMin, type.lifeMax, Random());
        const float spin = Lerp(type.spinMin, type.spinMax, Random());

        float ox = r * std::cos(around), oy = r * std::sin(around), oz = 0.0f;
        float vx = speed * std::cos(angle), vy = speed * std::sin(angle), vz = 0.0f;
        Rotate(ox, oy, oz);
        Rotate(vx, vy, vz);
        particles.push_back(Particle{m_position[0] + ox, m_position[1] + oy, m_position[2] + oz, vx, vy, vz,
                                     0.0f, life, 0.0f, spin});
    }
}

void Emitter::BuildQuad(size_t typeIndex, size_t index, const float* view, const float uv[4],
                        MagicParticleVertexRecord& out) const
{
    const Ptc::ParticleType& type = m_definition->types[typeIndex];
    const TypeState& state = m_types[typeIndex];
    const Particle& p = state.particles[index];
    const float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
    const float half = Lerp(type.sizeStart, type.sizeEnd, t) * m_scale * 0.5f;

    static const float X[3] = {1.0f, 0.0f, 0.0f};
    static const float Y[3] = {0.0f, 1.0f, 0.0f};
    static const float Z[3] = {0.0f, 0.0f, 1.0f};
    float right[3], up[3];
    switch (state.orientation)
    {
    case MagicOrientation_PlaneXZ:
        std::copy(X, X + 3, right);
        std::copy(Z, Z + 3, up);
        break;
    case MagicOrientation_PlaneXY:
        std::copy(X, X + 3, right);
        std::copy(Y, Y + 3, up);
        break;
    case MagicOrientation_PlaneYZ:
        std::copy(Y, Y + 3, right);
        std::copy(Z, Z + 3, up);
        break;
    default:
        // With row vectors the view's first two columns are the camera's right and up in the world.
        right[0] = view[0];
        right[1] = view[4];
        right[2] = view[8];
        up[0] = view[1];
        up[1] = view[5];
        up[2] = view[9];
        Normalise3(right, X);
        Normalise3(up, Y);
        break;
    }
    const float turn = (p.rotation + state.orientationAngle) * DegreesToRadians;
    const float c = std::cos(turn) * half, s = std::sin(turn) * half;
    float r[3], u[3];
    for (int k = 0; k < 3; ++k)
    {
        r[k] = right[k] * c + up[k] * s;
        u[k] = up[k] * c - right[k] * s;
    }
    // Corners run top left, top right, bottom right, bottom left; us and vs follow the same order,
    // so u0, v0 lands on the top left.
    const float signs[4][2] = {{-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, -1.0f}};
    const float us[4] = {uv[0], uv[2], uv[2], uv[0]};
    const float vs[4] = {uv[1], uv[1], uv[3], uv[3]};
    for (int corner = 0; corner < 4; ++corner)
    {
        MagicVertex& v = out.corners[corner];
        v.x = p.x + signs[corner][0] * r[0] + signs[corner][1] * u[0];
        v.y = p.y + signs[corner][0] * r[1] + signs[corner][1] * u[1];
        v.z = p.z + signs[corner][0] * r[2] + signs[corner][1] * u[2];
        v.u = us[corner];
        v.v = vs[corner];
    }
    out.colour = LerpColour(type.colourStart, type.colourEnd, t, state.opacity);
}
} // namespace Plinth::Particles
