/*
 * Keeps a table of the attached voices and mixers, keyed by voice address, and passes each change
 * on to the viewer's sink if one is installed. A report changes the table and sends its message
 * under one hold of the lock, so messages arrive in the order of the changes. The private helpers
 * take no lock themselves and rely on the caller's. Map nodes of removed voices are kept for later
 * ones.
 */
#include "engine/audio/mixer_registry.h"

#include "engine/audio/audio_mixer_base.h"
#include "engine/core/critical_section.h"

namespace Plinth
{
namespace Audio
{
namespace Tracking
{
namespace
{
// Serves both kinds of report, a mixer's state being passed as its base; isOutput is therefore not
// copied here.
void CopyVolatile(Record& record, const VoiceVolatileInfo& state)
{
    record.parent = state.mixer.GetPtr();
    record.volume = state.volume;
    record.pitch = state.pitch;
}
} // namespace

// Never deleted, so voices destroyed during program exit can still report.
MixerRegistry& MixerRegistry::GetInstance()
{
    static MixerRegistry* s_instance = new MixerRegistry;
    return *s_instance;
}

// The record may still hold an earlier voice's values, so callers reset it before filling it in.
Record& MixerRegistry::RecordFor(const Voice* voice)
{
    auto found = m_records.find(voice);
    if (found != m_records.end())
        return found->second;
    if (m_spare.empty())
        return m_records[voice];
    // A voice attaches on the mixer thread: a node a removed voice left behind keeps it off the heap.
    std::map<const Voice*, Record>::node_type node = std::move(m_spare.back());
    m_spare.pop_back();
    // A key can be changed only while its node is outside the map.
    node.key() = voice;
    return m_records.insert(std::move(node)).position->second;
}

void MixerRegistry::ReportNewVoice(const Voice* voice, const VoiceStaticInfo& info, const VoiceVolatileInfo& state)
{
    ScopedLock guard(m_lock);
    Record& record = RecordFor(voice);
    record = Record();
    record.voice = voice;
    record.name = info.name;
    record.attachTime = info.attachTime;
    record.loopFrame = info.loopFrame;
    record.streamed = info.streamed;
    CopyVolatile(record, state);
    Send("newVoice", record);
}

void MixerRegistry::ReportNewMixerVoice(const Voice* voice, const MixerStaticInfo& info, const MixerVolatileInfo& state)
{
    ScopedLock guard(m_lock);
    Record& record = RecordFor(voice);
    // Without the reset, a reused node could carry over flags such as isMixer.
    record = Record();
    record.voice = voice;
    record.name = info.name;
    record.attachTime = info.attachTime;
    record.loopFrame = info.loopFrame;
    record.streamed = info.streamed;
    record.isMixer = true;
    record.isOutput = state.isOutput;
    record.mixerPtr = info.mixer;
    CopyVolatile(record, state);
    Send("newMixer", record);
}

void MixerRegistry::ReportState(const Voice* voice, const VoiceVolatileInfo& state)
{
    ScopedLock guard(m_lock);
    auto found = m_records.find(voice);
    // A voice that is not in the table is ignored, not added.
    if (found == m_records.end())
        return;
    CopyVolatile(found->second, state);
    Send("stateChange", found->second);
}

void MixerRegistry::ReportRemoveVoice(const Voice* voice)
{
    ScopedLock guard(m_lock);
    auto found = m_records.find(voice);
    if (found == m_records.end())
        return;
    // Extracting takes the record out of the table but leaves it readable for the message.
    std::map<const Voice*, Record>::node_type node = m_records.extract(found);
    Send("removed", node.mapped());
    // Staying within the reserved capacity means this never reallocates; a surplus node is freed
    // on return.
    if (m_spare.size() < m_spare.capacity())
        m_spare.push_back(std::move(node));
}

MixerRegistry::MixerRegistry()
{
    // The most voices that come and go in a game's steady state; more than that are let go.
    m_spare.reserve(c_spareRecords);
}

// Sending holds the same lock, so once this returns no call into the previous sink is still
// running. Voices already in the table are not announced to the new one.
void MixerRegistry::SetViewerSink(IMixerViewerSink* sink)
{
    ScopedLock guard(m_lock);
    m_sink = sink;
}

// Copies the record under the lock; out is left untouched when the voice is not found.
bool MixerRegistry::FindRecord(const Voice* voice, Record& out)
{
    ScopedLock guard(m_lock);
    auto found = m_records.find(voice);
    if (found == m_records.end())
        return false;
    out = found->second;
    return true;
}

size_t MixerRegistry::GetRecordCount()
{
    ScopedLock guard(m_lock);
    return m_records.size();
}

void MixerRegistry::Send(const char* message, const Record& record)
{
    if (m_sink != nullptr)
        m_sink->Send(message, record);
}
} // namespace Tracking
} // namespace Audio
} // namespace Plinth
