#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/critical_section.h"
#include "engine/core/smart_ptr.h"

#include <map>
#include <vector>

namespace Plinth
{
namespace Audio
{
class AudioMixerBase;
class Voice;

namespace Tracking
{
struct Ramp
{
    int kind = 0;
    float current = 0.0f;
    float target = 0.0f;
    float rate = 0.0f;
};

struct VoiceVolatileInfo
{
    SmartPtr<AudioMixerBase> mixer;
    Ramp volume;
    Ramp pitch;
};

struct MixerVolatileInfo : VoiceVolatileInfo
{
    bool isOutput = false;
};

struct VoiceStaticInfo
{
    AsciiString name;
    unsigned attachTime = 0;
    unsigned loopFrame = 0xFFFFFFFFu;
    bool streamed = false;
};

struct MixerStaticInfo : VoiceStaticInfo
{
    // Identity only: the output mixer reports itself while it is being built.
    AudioMixerBase* mixer = nullptr;
};

// What the registry keeps of a voice and hands to a viewer. Mixers are named by address only, so
// the registry never keeps one alive.
struct Record
{
    const Voice* voice = nullptr;
    AsciiString name;
    unsigned attachTime = 0;
    unsigned loopFrame = 0xFFFFFFFFu;
    bool streamed = false;
    bool isMixer = false;
    bool isOutput = false;
    const AudioMixerBase* mixerPtr = nullptr;
    const AudioMixerBase* parent = nullptr;
    Ramp volume;
    Ramp pitch;
};

// Where the registry's messages go: a remote viewer's connection. Called under the registry's
// lock, in the order of the reports.
class IMixerViewerSink
{
public:
    virtual ~IMixerViewerSink() = default;
    virtual void Send(const char* message, const Record& record) = 0;
};

// The voices and mixers alive in the mixer graph, for a developer's viewer.
class MixerRegistry
{
public:
    static MixerRegistry& GetInstance();

    void ReportNewVoice(const Voice* voice, const VoiceStaticInfo& info, const VoiceVolatileInfo& state);
    void ReportNewMixerVoice(const Voice* voice, const MixerStaticInfo& info, const MixerVolatileInfo& state);
    void ReportState(const Voice* voice, const VoiceVolatileInfo& state);
    void ReportRemoveVoice(const Voice* voice);

    // No viewer by default; the sink must outlive its installation.
    void SetViewerSink(IMixerViewerSink* sink);
    bool FindRecord(const Voice* voice, Record& out);
    size_t GetRecordCount();

private:
    static constexpr size_t c_spareRecords = 64;

    MixerRegistry();
    Record& RecordFor(const Voice* voice);
    void Send(const char* message, const Record& record);

    CriticalSection m_lock;
    std::map<const Voice*, Record> m_records;
    // Nodes of removed records, reused for the next voices to attach.
    std::vector<std::map<const Voice*, Record>::node_type> m_spare;
    IMixerViewerSink* m_sink = nullptr;
};
} // namespace Tracking
} // namespace Audio
} // namespace Plinth
