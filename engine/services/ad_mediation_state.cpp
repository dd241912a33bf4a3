/*
 * Keeps the facts that ad rules measure, asks the mediation services whether an event may go
 * ahead, and stores the facts in a small big-endian file. Rules are looked up by event name; an
 * event without a rule passes at once, while one with a rule is stamped and handed to the service
 * aggregate together with the state itself. Consultations and shows raise a changed flag, which
 * only a completed save lowers. A MediationCondition is a named function with an optional fixed
 * parameter count that is checked before the call.
 */
#include "engine/services/ad_mediation_state.h"

#include "engine/core/data_stream.h"
#include "engine/core/file.h"
#include "engine/core/file_manager.h"
#include "engine/services/service_aggregates.h"
#include "engine/services/service_manager.h"

#include <memory>

namespace Plinth
{
namespace
{
// Null, [] and {} all count as no rule. Any other value does not: a plain string such as "text" is
// still passed to the services.
bool IsEmptyRule(const SmartConstValue& rule)
{
    if (rule.IsNull())
        return true;
    return (rule.IsArray() || rule.IsObject()) && rule.GetMemberCount() <= 0;
}
} // namespace

// The order of the fields is the file format, so Read must mirror it. They take 8 + 8 + 4 = 20
// bytes, and the magic in front brings the file to 24.
void Write(DataStreamWriter& writer, const AdMediationStateData& data)
{
    writer.WriteValue(data.lastMediationTime);
    writer.WriteValue(data.lastShownTime);
    writer.WriteValue(data.shownCount);
}

void Read(DataStreamReader& reader, AdMediationStateData& data)
{
    reader.ReadValue(data.lastMediationTime);
    reader.ReadValue(data.lastShownTime);
    reader.ReadValue(data.shownCount);
}

void ApplyReliableTime(uint64_t& time)
{
    const ITimeService* clock =
        ServiceManager::GetInstance()->GetService<ITimeService>(static_cast<const char*>(nullptr));
    if (clock != nullptr && clock->IsReliable())
        time = clock->GetTime();
}

bool AdMediationState::Mediate(const AsciiString& eventName)
{
    auto found = m_rules.find(eventName);
    if (found == m_rules.end() || IsEmptyRule(found->second))
        return true;
    IAdMediationServiceAggregate* mediation =
        ServiceManager::GetInstance()->GetServiceAggregate<IAdMediationService>();
    // A rule that nobody can judge refuses, whereas an event without a rule was let through above.
    if (mediation == nullptr)
        return false;
    // Stamped before the question is asked, so whoever evaluates the rule through this state
    // already sees the new time. The flag is raised even when the answer is no or the clock is
    // unreliable.
    ApplyReliableTime(m_data.lastMediationTime);
    m_changed = true;
    return mediation->GetMediationResult(found->second, this);
}

void AdMediationState::SetMediationConditions(const SmartConstValue& conditions)
{
    if (!conditions.IsObject())
        return;
    const int count = conditions.GetMemberCount();
    for (int i = 0; i < count; ++i)
    {
        const unsigned index = static_cast<unsigned>(i);
        // Rules merge by name: {"show":[]} replaces "show" and leaves an earlier "prepare" in
        // place.
        m_rules[AsciiString(conditions.GetMemberName(index).AsString(""))] = conditions.GetMemberAt(index);
    }
}

SmartConstValue AdMediationState::GetRule(const AsciiString& eventName) const
{
    auto found = m_rules.find(eventName);
    return found != m_rules.end() ? found->second : SmartConstValue();
}

void AdMediationState::WasShown(AdSpace*)
{
    ApplyReliableTime(m_data.lastShownTime);
    // The count rises even when an unreliable clock left the time as it was.
    ++m_data.shownCount;
    m_changed = true;
}

bool AdMediationState::SaveState(const std::string& fileName)
{
    if (fileName.empty())
        return false;
    DataStreamWriter writer(Endian::Big);
    writer.WriteValue(c_magic);
    Write(writer, m_data);
    // Checked before the file is opened, so a change to the fields that forgets c_fileSize cannot
    // touch a stored state.
    if (writer.GetSize() != c_fileSize)
        return false;
    const unsigned int mount = ServiceManager::GetInstance()->GetStorageMount();
    std::unique_ptr<IFile> file(FileManager::GetInstance()->OpenFile(
        fileName.c_str(), FileOpenMode::Write | FileOpenMode::Truncate | FileOpenMode::Create, mount));
    if (!file)
        return false;
    // The file is replaced only by a whole state: a short one would read back as a forgotten show.
    if (!file->Write(writer.GetData(), c_fileSize))
    {
        file->Abandon();
        return false;
    }
    if (!file->Close())
        return false;
    // The flag falls only after Close has succeeded; each earlier exit leaves it up, so the caller
    // can try again.
    m_changed = false;
    return true;
}

void AdMediationState::LoadState(const std::string& fileName)
{
    if (fileName.empty())
        return;
    const unsigned int mount = ServiceManager::GetInstance()->GetStorageMount();
    std::unique_ptr<IFile> file(
        FileManager::GetInstance()->OpenFile(fileName.c_str(), FileOpenMode::Read, mount));
    if (!file)
        return;
    // Never more than a state's bytes, whatever lies in the save folder under this name.
    unsigned char bytes[c_fileSize] = {};
    const unsigned int size = file->Size();
    // The reader gets the real length, not 24. A 12-byte file therefore yields the magic and the
    // mediation time, and the later fields read as 0.
    const unsigned int length = size < c_fileSize ? size : c_fileSize;
    const bool read = length == 0 || file->Read(bytes, length);
    file->Close();
    if (!read)
        return;
    DataStreamReader reader(bytes, length, Endian::Big);
    int32_t magic = 0;
    reader.ReadValue(magic);
    // Files shorter than the magic end here too, with m_data untouched.
    if (magic != c_magic)
        return;
    Read(reader, m_data);
}

bool MediationCondition::Run(const SmartConstValue& parameters, AdMediationState* state)
{
    // An expected count of 0 accepts any number of parameters. Both sides are widened to 64 bits
    // so that the signed and unsigned counts compare by value.
    if (m_expectedParameterCount != 0 &&
        static_cast<int64_t>(m_expectedParameterCount) != static_cast<int64_t>(parameters.GetMemberCount()))
        return false;
    if (m_function.IsEmpty())
        return false;
    return m_function(this, parameters, state);
}

void MediationCondition::SetAllValues(const SmartConstValue& values)
{
    // Null keeps the values set earlier; anything else is copied, so the condition does not share
    // the caller's tree.
    if (!values.IsNull())
        m_values = values.CreateCopy();
}
} // namespace Plinth
