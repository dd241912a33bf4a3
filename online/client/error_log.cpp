/*
 * Formats each message into a fixed buffer, then hands it to one shared routine that stamps,
 * appends, trims and saves; the destructor uses the same routine for its closing line.
 */
#include "online/client/error_log.h"

#include <cstdarg>
#include <cstdio>

#include "online/client/client.h"
#include "online/client/core/device_clock.h"

namespace Aerie
{

namespace
{

// Seconds as the file has always held them: "%u" of the wall clock.
std::string Stamped(int64_t time, const char* message)
{
    char prefix[24];
    std::snprintf(prefix, sizeof prefix, "%u: ", static_cast<uint32_t>(time));
    return std::string(prefix) + message;
}

} // namespace

ErrorLog::ErrorLog(Client* client)
    : m_client(client)
    , m_file(client->CreateJsonFile(client->GetStoragePath("ErrorLog.json").c_str()))
    , m_created(GetDeviceTime())
{
    m_file->Load();
}

ErrorLog::~ErrorLog()
{
    // Members are destroyed only after this body, so m_file can still save here; a run that logged
    // nothing adds no closing line.
    if (m_started)
        Append("-- ErrorLog::Destroy --");
}

void ErrorLog::Log(const char* format, ...)
{
    char message[c_messageSize] = {};
    if (format != nullptr)
    {
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(message, sizeof message, format, arguments);
        va_end(arguments);
    }
    Append(message);
}

void ErrorLog::Append(const char* message)
{
    IValue& data = m_file->GetDataObject();
    JsonValue errors;
    IValue* stored = data.GetMember("errors");
    if (stored->IsArray())
        errors.Assign(*stored);
    if (!m_started)
    {
        m_started = true;
        errors.PushBack(Stamped(m_created, "-- ErrorLog::Initialise --").c_str());
    }
    errors.PushBack(Stamped(GetDeviceTime(), message).c_str());
    // The first message of a run adds two entries, so a full log of 30 grows to 32 and loses its
    // two oldest.
    while (errors.Size() > c_maxLines)
        errors.PopFront();
    data.GetMember("errors")->Assign(errors);
    m_file->Save();
}

} // namespace Aerie
