#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/smart_ptr.h"
#include "engine/render/effect.h"

#include <cstdint>
#include <list>
#include <vector>

namespace Plinth
{
class DefineList;
class VertexElement;

// The engine-wide cache of loaded effects, in load order. Render thread only.
class EffectManager
{
public:
    // Built by a static initialiser; its destructor releases every effect at exit.
    static EffectManager m_instance;

    EffectManager() = default;
    ~EffectManager();
    EffectManager(const EffectManager&) = delete;
    EffectManager& operator=(const EffectManager&) = delete;

    // The cached effect of that name's hash unless forceReload; otherwise a new one, appended to the
    // cache (a forced reload adds a second effect of the name, and Find keeps answering the first).
    // Null when the effect does not load. vertexElements is carried and not used; defines may be null.
    SmartPtr<Effect> Load(const AsciiString& name, bool forceReload,
                          const std::vector<VertexElement>* vertexElements, const DefineList* defines);
    // The first loaded effect whose name hash (StringHash) equals hash, or null.
    SmartPtr<Effect> Find(uint32_t hash) const;
    // Makes, loads and caches a new effect without looking at the cache.
    SmartPtr<Effect> LoadAnimInternal(const AsciiString& name,
                                      const std::vector<VertexElement>* vertexElements,
                                      const DefineList* defines);
    void ReleaseAll();

    const std::list<SmartPtr<Effect>>& GetEffects() const { return m_effects; }

private:
    std::list<SmartPtr<Effect>> m_effects;
};
} // namespace Plinth
