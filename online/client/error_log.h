#pragma once

// The client's persistent error log: the last 30 time-stamped lines in "ErrorLog.json", so that a
// support upload can show what went wrong in this run and the ones before it. A run that logs
// anything is framed by an opening line stamped with the log's creation time and a closing line
// written when the client goes.

#include <cstdint>

#include "online/client/core/ref_counted.h"
#include "online/client/files/json_file.h"

namespace Aerie
{

class Client;

class ErrorLog
{
public:
    static constexpr uint32_t c_maxLines = 30;
    // The longest message part of a line; longer ones are cut.
    static constexpr uint32_t c_messageSize = 1024;

    // Opens and loads the file; a missing or unreadable one starts an empty log.
    explicit ErrorLog(Client* client);
    ~ErrorLog();
    ErrorLog(const ErrorLog&) = delete;
    ErrorLog& operator=(const ErrorLog&) = delete;

    // Appends one line and saves at once. Failures are not reported: the log never logs about
    // itself.
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    void Append(const char* message);

    Client* m_client;
    StrongPtr<EncryptedJsonFile> m_file;
    bool m_started = false;
    int64_t m_created = 0;
};

} // namespace Aerie
