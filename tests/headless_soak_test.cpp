// A long headless run of the program stays the size it had after warming up: every presented frame
// reaches the driver, so its queue of unfinished frames cannot pile up.

#include "tests/run_program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(HeadlessSoak, ThreeThousandFramesPeakWhereThreeHundredDo)
{
    char folderTemplate[] = "/tmp/grave_runner_soak_XXXXXX";
    const char* made = mkdtemp(folderTemplate);
    ASSERT_NE(made, nullptr);
    const std::string folder = made;
    // Under the address sanitizer freed blocks wait in a quarantine of up to 256 MB before they are
    // reused, which would grow the peak however steady the program is; keep it small for the runs.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string options = std::string(sanitizer != nullptr ? sanitizer : "") +
                                ":quarantine_size_mb=1:thread_local_quarantine_size_kb=64";
    setenv("ASAN_OPTIONS", options.c_str(), 1);
    long peak[2] = {0, 0};
    const char* const frames[2] = {"300", "3000"};
    for (int run = 0; run < 2; ++run)
    {
        ASSERT_EQ(RunProgram({GRAVE_RUNNER_PROGRAM, "--headless", "--frames", frames[run], "--frame-interval",
                              "0.016666", "--documents", folder + "/documents", "--caches", folder + "/caches"},
                             &peak[run]),
                  0)
            << frames[run] << " frames";
    }
    EXPECT_EQ(std::system(("rm -rf " + folder).c_str()), 0);
    // Unflushed frames grew this program by about 180 KB a frame, half a gigabyte over the run.
    EXPECT_LT(peak[1] - peak[0], 32 * 1024) << "peak " << peak[0] << " KB after 300 frames, " << peak[1]
                                            << " KB after 3000";
}
