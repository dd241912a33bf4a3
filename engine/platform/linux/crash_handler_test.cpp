/*
 * Checks the crash handler from outside, by crashing child processes and reading what they leave
 * on disk. For each signal the parent forks, the child installs the handler and crashes, and the
 * parent then checks the signal that ended it and the single report in its folder. A second test
 * covers folders that must be refused.
 */
#include "engine/platform/linux/crash_handler.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Does not return when the signal ends the process, as it should; a caller that gets control back
// knows the signal was swallowed.
void CrashWith(int signal)
{
    if (signal == SIGSEGV)
    {
        // A real fault, not a raised signal: the handler must let it happen again.
        void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (page != MAP_FAILED)
            *static_cast<volatile int*>(page) = 1;
    }
    if (signal == SIGABRT)
        std::abort();
    raise(signal);
}
} // namespace

// Each crash leaves exactly one whole report, and the process still ends by its signal.
TEST(CrashHandler, EachCrashWritesOneWholeReportAndEndsTheProcessByItsSignal)
{
    const fs::path root = fs::temp_directory_path() / ("crash-handler-" + std::to_string(getpid()));
    const struct
    {
        int signal;
        const char* name;
    } cases[] = {{SIGSEGV, "SIGSEGV"}, {SIGABRT, "SIGABRT"}, {SIGFPE, "SIGFPE"},
                 {SIGBUS, "SIGBUS"},   {SIGILL, "SIGILL"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path folder = root / c.name;
        fs::remove_all(folder);
        // The crash has to happen in a child: it ends the process, and the handlers it installs
        // must not stay in the test runner.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            Plinth::Linux::CrashReportDetails details;
            details.m_folder = (folder / "crashes").string();
            details.m_version = "9.8.7";
            // The line break tries to start a false "user" line; the report must show it as a
            // space.
            details.m_email = "dev@example.com\nuser forged";
            details.m_userName = "tester";
            // _exit skips the exit handlers and stream buffers copied from the parent. The codes
            // tell the failures apart in the message below: 3 is a refused installation, 4 a crash
            // that did not end the child.
            if (!Plinth::Linux::InstallCrashHandler(details))
                _exit(3);
            CrashWith(c.signal);
            _exit(4);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), c.signal);

        std::vector<fs::path> reports;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder / "crashes"))
            reports.push_back(entry.path());
        // One entry in all also proves that no ".partial" file was left beside the report.
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].extension(), ".txt") << reports[0];
        std::ifstream in(reports[0]);
        std::stringstream text;
        text << in.rdbuf();
        const std::string report = text.str();
        // rfind with position 0 can match at the start alone, so this is a prefix test.
        EXPECT_EQ(report.rfind("signal " + std::to_string(c.signal) + " (" + c.name + ")\n", 0), 0u) << report;
        for (const char* line : {"\nversion 9.8.7\n", "\nemail dev@example.com user forged\n", "\nuser tester\n",
                                 "\nbacktrace:\n"})
            EXPECT_NE(report.find(line), std::string::npos) << line << " in\n" << report;
        EXPECT_EQ(report.find("\nuser forged"), std::string::npos) << "a field keeps to its own line";
        const size_t end = report.find("end of report\n");
        ASSERT_NE(end, std::string::npos) << report;
        // "backtrace:\n" is 11 bytes long, so without frames the end line would start exactly 11
        // after it; a larger distance means there is text between them.
        EXPECT_GT(end, report.find("backtrace:\n") + 12) << "at least one frame";
    }
    fs::remove_all(root);
}

// The default details have an empty folder, which is refused before the file system is touched;
// /proc accepts no new folders, not even from root.
TEST(CrashHandler, AFolderThatCannotBeMadeIsRefused)
{
    Plinth::Linux::CrashReportDetails details;
    EXPECT_FALSE(Plinth::Linux::InstallCrashHandler(details));
    details.m_folder = "/proc/no-such-place/crashes";
    EXPECT_FALSE(Plinth::Linux::InstallCrashHandler(details));
}
