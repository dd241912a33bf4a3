/*
 * Caches effects in a list and finds them by walking it and comparing name hashes. Load asks the
 * cache first unless a reload is forced, then hands over to LoadAnimInternal, which appends an
 * effect only after it has loaded, so a name that failed is tried again on the next request.
 */
#include "engine/render/effect_manager.h"

#include "engine/core/string_hash.h"

namespace Plinth
{
EffectManager EffectManager::m_instance;

EffectManager::~EffectManager()
{
    ReleaseAll();
}

SmartPtr<Effect> EffectManager::Load(const AsciiString& name, bool forceReload,
                                     const std::vector<VertexElement>* vertexElements,
                                     const DefineList* defines)
{
    if (!forceReload)
    {
        SmartPtr<Effect> cached = Find(StringHash(name._GetPtr(), static_cast<int>(name.GetLength())));
        if (cached)
            return cached;
    }
    return LoadAnimInternal(name, vertexElements, defines);
}

SmartPtr<Effect> EffectManager::Find(uint32_t hash) const
{
    for (const SmartPtr<Effect>& effect : m_effects)
    {
        if (effect && effect->GetNameHash() == hash)
            return effect;
    }
    return SmartPtr<Effect>();
}

SmartPtr<Effect> EffectManager::LoadAnimInternal(const AsciiString& name,
                                                 const std::vector<VertexElement>* vertexElements,
                                                 const DefineList* defines)
{
    // Must be the same hash over the same bytes as in Load, or Find would miss the effect.
    const uint32_t hash = StringHash(name._GetPtr(), static_cast<int>(name.GetLength()));
    SmartPtr<Effect> effect(new Effect());
    effect->SetNameHash(hash);
    if (!effect->Load(name, vertexElements, defines))
        return SmartPtr<Effect>();
    effect->SetNameHash(hash);
    m_effects.push_back(effect);
    return effect;
}

void EffectManager::ReleaseAll()
{
    // Drops the cache's references only; an effect someone still holds lives on.
    for (SmartPtr<Effect>& effect : m_effects)
        effect.Clear();
    m_effects.clear();
}
} // namespace Plinth
