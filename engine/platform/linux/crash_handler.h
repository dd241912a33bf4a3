#pragma once

#include <string>

namespace Plinth
{
namespace Linux
{
// What a crash report says beside the crash itself.
struct CrashReportDetails
{
    std::string m_folder;  // the reports' folder, made when the handler is installed
    std::string m_version; // the build's version
    std::string m_email;   // the developer's e-mail and user name, when known
    std::string m_userName;
    std::string m_userId;
};

// The stand-in for the phone's crash-report client: on SIGSEGV, SIGBUS, SIGILL, SIGFPE or SIGABRT it
// writes one report into the folder (the signal, the faulting address, the details above and a
// backtrace) with async-signal-safe calls only, then lets the signal take the process down as it
// would have. A report is written under a temporary name and renamed when complete, so the folder
// only ever holds whole reports; a crash inside the handler writes no second one. False when the
// folder cannot be made. Installing again replaces the details.
bool InstallCrashHandler(const CrashReportDetails& details);
} // namespace Linux
} // namespace Plinth
