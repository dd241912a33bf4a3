#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace Plinth
{
class Texture;

// What the driver builds a variant of its pipeline for, as far as the engine's draws vary it: the
// program, the blend, the depth test, the bound texture's format and sampling, and whether the draw
// goes to a render target. A draw in a combination the driver has not seen compiles at that draw
// (tens of milliseconds on a software driver), so loading draws every combination the game will
// draw once, and this is the record of which it did.
struct DrawStateKey
{
    int32_t m_program = -1;
    uint32_t m_texture = 0;
    uint64_t m_state = 0;
    // The program's vertex arrays: each one's size, stride, offset from the first and whether it is
    // read from a buffer or from client memory. The driver's vertex stage is built per layout.
    uint32_t m_vertices = 0;

    bool operator==(const DrawStateKey& other) const
    {
        return m_program == other.m_program && m_texture == other.m_texture && m_state == other.m_state &&
               m_vertices == other.m_vertices;
    }
};

struct DrawStateKeyHash
{
    size_t operator()(const DrawStateKey& key) const
    {
        return static_cast<size_t>(key.m_state * 0x9E3779B97F4A7C15ull) ^ (static_cast<size_t>(key.m_texture) << 1) ^
               static_cast<size_t>(static_cast<uint32_t>(key.m_program)) ^ (static_cast<size_t>(key.m_vertices) << 17);
    }
};

// The draws' states seen while loading warmed the driver, and those drawn later that loading missed.
// Every draw call reports here. Render thread only.
class DrawStateRecord
{
public:
    static DrawStateRecord& Get();

    // Off unless a developer turns it on: once armed, every draw reads its vertex and sampling state
    // back from GL, which a real driver answers by stalling. Off, a draw reports nothing and the
    // record stays empty; the warm-up's own draws are made either way.
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }

    // While warming, every draw's state joins the warmed set. Once a warm-up has run, a later draw
    // in a state outside it is kept, and logged, the first time it is drawn.
    // Turned on, the end of a warm-up logs how many states it drew, so a check reading the log
    // knows the record was on.
    void SetWarming(bool warming);
    bool IsWarming() const { return m_warming; }
    void NoteDraw();

    // Render targets are drawn to between these.
    void EnterRenderTarget() { ++m_targetDepth; }
    void LeaveRenderTarget() { m_targetDepth -= m_targetDepth > 0 ? 1 : 0; }

    bool WasWarmed(const DrawStateKey& key) const { return m_warmed.count(key) != 0; }
    size_t GetWarmedCount() const { return m_warmed.size(); }
    const std::vector<DrawStateKey>& GetMissed() const { return m_missed; }
    void Clear();

    DrawStateKey Current() const;
    // 0 for no texture; textures with the same key sample alike.
    static uint32_t TextureKey(Texture* texture);
    static std::string Describe(const DrawStateKey& key);

private:
    bool m_enabled = false;
    bool m_warming = false;
    bool m_armed = false;
    int m_targetDepth = 0;
    std::unordered_set<DrawStateKey, DrawStateKeyHash> m_warmed;
    std::unordered_set<DrawStateKey, DrawStateKeyHash> m_missedSet;
    std::vector<DrawStateKey> m_missed;
};

// Warms the record for its scope's life.
class DrawStateWarming
{
public:
    DrawStateWarming() : m_was(DrawStateRecord::Get().IsWarming()) { DrawStateRecord::Get().SetWarming(true); }
    ~DrawStateWarming() { DrawStateRecord::Get().SetWarming(m_was); }
    DrawStateWarming(const DrawStateWarming&) = delete;
    DrawStateWarming& operator=(const DrawStateWarming&) = delete;

private:
    bool m_was;
};
} // namespace Plinth
