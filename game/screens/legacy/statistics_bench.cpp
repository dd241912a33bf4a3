// A 200-line statistics list: one logic step of its scroll and the walk that picks the lines on
// screen for drawing, against the 1 ms of CPU a frame of the list may take.

#include "game/screens/legacy/statistics.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
void BM_StatisticsListUpdateAndDraw(benchmark::State& state)
{
    std::string file = "<Stats_file><title text=\"Monsters\" r=\"255\" g=\"200\" b=\"60\">";
    for (int i = 0; i < 99; ++i)
        file += "<statName text=\"Monsters killed:\" value=\"monsterStats\"/>";
    file += "</title><title text=\"Awards\" r=\"255\" g=\"230\" b=\"120\"/></Stats_file>";
    StatsFigures figures;
    figures.monsters = 1234567;
    Statistics stats;
    stats.ParseStatsText(file.data(), file.size(), figures, false);
    stats.BuildLines(320.0f);
    // Two headings and 99 pairs: 200 lines.
    if (stats.GetLines().size() != 200u)
        state.SkipWithError("the list is not 200 lines");
    const LegacyScrollInput none;
    size_t drawn = 0;
    for (auto _ : state)
    {
        stats.UpdateScroll(none, 0.016f, 480.0f, 320.0f, false);
        // What Draw walks: every line tested against the window, those inside counted.
        for (const LegacyLine& line : stats.GetLines())
            drawn += line.y >= -160.0f && line.y <= 160.0f + line.height ? 1u : 0u;
        if (stats.GetScroll().finished)
            stats.BuildLines(320.0f);
    }
    benchmark::DoNotOptimize(drawn);
}
BENCHMARK(BM_StatisticsListUpdateAndDraw);
} // namespace
