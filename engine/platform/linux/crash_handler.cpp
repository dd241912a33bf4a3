/*
 * Turns a fatal signal into a small text report and then lets the signal end the process. The work
 * is split in two: InstallCrashHandler does what may allocate or fail, leaving the folder and the
 * header text in static buffers, and OnCrash later reads those buffers, builds its strings on the
 * stack and writes with plain system calls. Installation therefore has to finish before a crash
 * can be reported.
 */
#include "engine/platform/linux/crash_handler.h"

#include "engine/platform/linux/folders.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace Plinth
{
namespace Linux
{
namespace
{
constexpr int c_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr size_t c_pathSize = 4096;
constexpr size_t c_headerSize = 4096;
constexpr int c_maxFrames = 64;

// Everything the handler needs is laid out here beforehand: it may not allocate.
char g_folder[c_pathSize];
char g_header[c_headerSize];
size_t g_headerLength = 0;
// Set by the first crash and never cleared, so a second thread or a nested signal skips the report
// and goes on to the default action.
std::atomic<bool> g_crashing{false};
// OnCrash keeps two 4096-byte paths, a 256-byte line and 64 frame pointers on its stack, about 9
// KB, which leaves plenty of this for the unwinder.
alignas(16) char g_alternateStack[64 * 1024];

// Appends to a fixed buffer; the text is cut at the buffer's end.
struct Text
{
    char* m_data;
    size_t m_size;
    size_t m_length = 0;

    // Stopping at m_length + 1 keeps one byte for the terminator, so the buffer is a valid string
    // after every call; m_size must be at least 1.
    void Add(const char* text)
    {
        while (*text != '\0' && m_length + 1 < m_size)
            m_data[m_length++] = *text++;
        m_data[m_length] = '\0';
    }
    // A field on one line: control characters become spaces, so no field can fake another line.
    void AddField(const char* text)
    {
        while (*text != '\0' && m_length + 1 < m_size)
        {
            const char c = *text++;
            m_data[m_length++] = (unsigned char)c < 0x20 ? ' ' : c;
        }
        m_data[m_length] = '\0';
    }
    // Digits come out lowest first and are then reversed: 26 in base 16 gives 'a', then '1', and
    // is added as "1a". The do loop runs once even for zero, which gives "0". Bases up to 36 have
    // digits.
    void AddNumber(unsigned long long value, unsigned base = 10)
    {
        char digits[32];
        int count = 0;
        do
        {
            const unsigned digit = unsigned(value % base);
            digits[count++] = char(digit < 10 ? '0' + digit : 'a' + digit - 10);
            value /= base;
        } while (value != 0 && count < int(sizeof(digits)));
        char reversed[33];
        for (int i = 0; i < count; ++i)
            reversed[i] = digits[count - 1 - i];
        reversed[count] = '\0';
        Add(reversed);
    }
};

const char* SignalName(int signal)
{
    switch (signal)
    {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

// write may take less than it was given, so the rest is sent again from where it stopped; an error
// or a zero result gives up instead of looping for ever inside a crash.
void WriteAll(int fd, const char* data, size_t length)
{
    while (length > 0)
    {
        const ssize_t written = write(fd, data, length);
        if (written <= 0)
            return;
        data += written;
        length -= size_t(written);
    }
}

void OnCrash(int signal, siginfo_t* info, void*)
{
    // exchange returns the old value, so exactly one caller sees false and writes the report.
    if (!g_crashing.exchange(true))
    {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        char finalPath[c_pathSize];
        char partialPath[c_pathSize];
        Text name{finalPath, sizeof(finalPath)};
        name.Add(g_folder);
        name.Add("crash-");
        name.AddNumber((unsigned long long)now.tv_sec);
        name.Add("-");
        name.AddNumber((unsigned long long)getpid());
        name.Add(".txt");
        Text partial{partialPath, sizeof(partialPath)};
        partial.Add(finalPath);
        partial.Add(".partial");

        // Mode 0600 keeps the report to its owner, since the header carries an e-mail and user
        // names.
        const int fd = open(partialPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0)
        {
            char line[256];
            Text crash{line, sizeof(line)};
            crash.Add("signal ");
            crash.AddNumber((unsigned long long)signal);
            crash.Add(" (");
            crash.Add(SignalName(signal));
            crash.Add(")\naddress 0x");
            crash.AddNumber((unsigned long long)(uintptr_t)(info != nullptr ? info->si_addr : nullptr), 16);
            crash.Add("\n");
            WriteAll(fd, line, crash.m_length);
            WriteAll(fd, g_header, g_headerLength);
            WriteAll(fd, "backtrace:\n", 11);
            void* frames[c_maxFrames];
            const int count = backtrace(frames, c_maxFrames);
            // Writes the symbol lines straight to the descriptor; backtrace_symbols would return
            // them in allocated memory, which a crashed heap may not give.
            backtrace_symbols_fd(frames, count, fd);
            WriteAll(fd, "end of report\n", 14);
            close(fd);
            rename(partialPath, finalPath);
        }
    }
    // The default action now: a fault returns to the faulting instruction and meets it, a raised
    // signal is delivered once this handler returns.
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}
} // namespace

bool InstallCrashHandler(const CrashReportDetails& details)
{
    std::string folder = details.m_folder;
    // The 64 spare bytes hold what is added to the folder: a slash, "crash-", two numbers of up to
    // 20 digits with a dash between, ".txt", ".partial" and the terminator, 61 bytes at most. The
    // paths built in OnCrash are therefore never cut.
    if (folder.empty() || folder.size() + 64 >= c_pathSize)
        return false;
    if (folder.back() != '/')
        folder += '/';
    if (!EnsureFolder(folder))
        return false;
    std::memcpy(g_folder, folder.c_str(), folder.size() + 1);

    Text header{g_header, sizeof(g_header)};
    header.Add("version ");
    header.AddField(details.m_version.c_str());
    header.Add("\nemail ");
    header.AddField(details.m_email.c_str());
    header.Add("\nuser ");
    header.AddField(details.m_userName.c_str());
    header.Add("\nuser id ");
    header.AddField(details.m_userId.c_str());
    header.Add("\n");
    // The length excludes the terminator, so WriteAll sends text alone. Details too long for the
    // buffer are cut at 4095 bytes.
    g_headerLength = header.m_length;

    // The first backtrace loads the unwinder, which allocates: better here than in the handler.
    void* frames[4];
    backtrace(frames, 4);

    // A crash from a stack overflow has no stack left to run the handler on.
    stack_t alternate = {};
    alternate.ss_sp = g_alternateStack;
    alternate.ss_size = sizeof(g_alternateStack);
    // An alternate stack belongs to the thread that sets it, so the installing thread is the one
    // that gets this one.
    sigaltstack(&alternate, nullptr);

    struct sigaction action = {};
    action.sa_sigaction = &OnCrash;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // With an empty mask a different crash signal can interrupt the handler; it enters OnCrash
    // again, finds g_crashing set and takes the default action.
    sigemptyset(&action.sa_mask);
    for (int signal : c_signals)
    {
        if (sigaction(signal, &action, nullptr) != 0)
            return false;
    }
    return true;
}
} // namespace Linux
} // namespace Plinth
