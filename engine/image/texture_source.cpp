/*
 * Passes change notices on to listeners and implements the scoped lock, which keeps source and
 * data paired so that a source is unlocked with the pointer its own lock returned.
 */
#include "engine/image/texture_source.h"

namespace Plinth
{
void TextureSource::NotifyFormatChanged()
{
    m_formatChanged.Dispatch();
}

void TextureSource::NotifyRegionChanged(PlinthRectangleT<int> region)
{
    m_dataChanged.Dispatch(region);
}

void TextureSource::AutoLock::Set(const SmartPtr<TextureSource>& source)
{
    if (source == m_source)
        return;
    SmartPtr<TextureSource> oldSource = m_source;
    const Data* oldData = m_data;
    m_source = source;
    m_data = m_source ? m_source->LockLayers() : nullptr;
    if (oldSource)
        oldSource->UnlockLayers(oldData);
}

const TextureSource::Data* TextureSource::AutoLock::ReleaseControl()
{
    const Data* data = m_data;
    // Clearing both members leaves the destructor nothing to unlock.
    m_data = nullptr;
    m_source.Clear();
    return data;
}
} // namespace Plinth
