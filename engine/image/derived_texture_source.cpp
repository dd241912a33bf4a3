/*
 * Supplies data derived from a base texture source, either the base's own data passed through or
 * data this object owns. PassThrough and Own record which it was, and DestroyData uses that record
 * to unlock the data at its source or delete it. The base is followed for as long as it is held.
 */
#include "engine/image/derived_texture_source.h"

namespace Plinth
{
DerivedTextureSource::DerivedTextureSource(const SmartPtr<TextureSource>& base, const char* kind,
                                           bool wholeImage)
    : m_base(base), m_kind(kind), m_wholeImage(wholeImage)
{
    if (m_base)
        _FollowBase(m_base.GetPtr(), m_wholeImage);
}

DerivedTextureSource::~DerivedTextureSource()
{
    if (m_base)
        _StopFollowingBase(m_base.GetPtr());
    delete m_owned;
    m_owned = nullptr;
}

void DerivedTextureSource::ReplaceBase(const SmartPtr<TextureSource>& base)
{
    if (m_base)
        _StopFollowingBase(m_base.GetPtr());
    m_base = base;
    if (m_base)
        _FollowBase(m_base.GetPtr(), m_wholeImage);
}

const TextureSource::Data* DerivedTextureSource::PassThrough(const Data* baseData)
{
    // Remembers the source that lent the data, so DestroyData unlocks it there even after
    // ReplaceBase.
    if (baseData != nullptr)
        m_passedThroughFrom = m_base;
    return baseData;
}

const TextureSource::Data* DerivedTextureSource::Own(Data* data)
{
    m_owned = data;
    return data;
}

void DerivedTextureSource::DestroyData(const Data* data)
{
    if (data != nullptr && data == m_owned)
    {
        delete m_owned;
        m_owned = nullptr;
        return;
    }
    // The local reference keeps the source alive through the unlock, after the member is cleared.
    SmartPtr<TextureSource> owner = m_passedThroughFrom;
    m_passedThroughFrom.Clear();
    if (owner)
        owner->UnlockLayers(data);
}

const char* DerivedTextureSource::Debug_ToString()
{
    // Kept in a member so the returned pointer outlives the call; the next call overwrites it.
    m_debugText = m_kind;
    m_debugText += "(";
    m_debugText += m_base ? m_base->Debug_ToString() : "";
    m_debugText += ")";
    return m_debugText.c_str();
}

const char* DerivedTextureSource::Debug_GetDisplayName()
{
    return m_base ? m_base->Debug_GetDisplayName() : Debug_ToString();
}
} // namespace Plinth
