#include "engine/audio/mixer_registry.h"

#include "engine/audio/audio_mixer_base.h"

namespace Plinth
{
namespace Audio
{
namespace Tracking
{
namespace
{
class Guard
{
public:
    explicit Guard(CriticalSection& lock) : m_lock(lock) { m_lock.Enter(); }
    ~Guard() { m_lock.Leave(); }

private:
    CriticalSection& m_lock;
};

void CopyVolatile(Record& record, const VoiceVolatileInfo& state)
{
    record.parent = state.mixer.GetPtr();
    record.volume = state.volume;
    record.pitch = state.pitch;
}
} // namespace

MixerRegistry& MixerRegistry::GetInstance()
{
    static MixerRegistry* s_instance = new MixerRegistry;
    return *s_instance;
}

void MixerRegistry::ReportNewVoice(const Voice* voice, const VoiceStaticInfo& info, const VoiceVolatileInfo& state)
{
    Guard guard(m_lock);
    Record& record = m_records[voice];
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
    Guard guard(m_lock);
    Record& record = m_records[voice];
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
    Guard guard(m_lock);
    auto found = m_records.find(voice);
    if (found == m_records.end())
        return;
    CopyVolatile(found->second, state);
    Send("stateChange", found->second);
}

void MixerRegistry::ReportRemoveVoice(const Voice* voice)
{
    Guard guard(m_lock);
    auto found = m_records.find(voice);
    if (found == m_records.end())
        return;
    const Record record = found->second;
    m_records.erase(found);
    Send("removed", record);
}

void MixerRegistry::SetViewerSink(IMixerViewerSink* sink)
{
    Guard guard(m_lock);
    m_sink = sink;
}

bool MixerRegistry::FindRecord(const Voice* voice, Record& out)
{
    Guard guard(m_lock);
    auto found = m_records.find(voice);
    if (found == m_records.end())
        return false;
    out = found->second;
    return true;
}

size_t MixerRegistry::GetRecordCount()
{
    Guard guard(m_lock);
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
