// Rasterising one drawing (shapes, strokes, gradients and transforms) at 512 x 512 and 2048 x 2048.
// When rsvg-convert is on the PATH the same file is converted at the same size beside it, timed as
// a whole program run (start-up included), for a reference.

#include "engine/resources/svg_parser.h"
#include "engine/resources/vector_rasteriser.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include <sys/wait.h>

namespace
{
std::string DrawingPath()
{
    std::string folder = __FILE__;
    folder.resize(folder.rfind('/'));
    return folder + "/testdata/svg/gradients.svg";
}

Plinth::SmartPtr<Plinth::AGGImageSource> LoadDrawing()
{
    std::ifstream in(DrawingPath(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    TiXmlDocument xml;
    xml.Parse(text.str().c_str());
    Plinth::SmartPtr<Plinth::AGGImageSource> source(new Plinth::AGGImageSource());
    if (xml.RootElement() != nullptr)
        source->Init(Plinth::ParseSVG(xml.RootElement()), true);
    return source;
}

void BM_Rasterise(benchmark::State& state)
{
    const unsigned side = unsigned(state.range(0));
    Plinth::SmartPtr<Plinth::AGGImageSource> source = LoadDrawing();
    for (auto _ : state)
    {
        const Plinth::TextureSource::Data* data =
            source->Rasterize(Plinth::VectorImageSource::View::Neutral(side, side));
        benchmark::DoNotOptimize(data);
        source->DoneWithImage(data);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * side * side);
}
BENCHMARK(BM_Rasterise)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);

void BM_RsvgConvert(benchmark::State& state)
{
    const unsigned side = unsigned(state.range(0));
    if (std::system("command -v rsvg-convert > /dev/null 2>&1") != 0)
    {
        state.SkipWithError("rsvg-convert is not installed; no reference run");
        return;
    }
    // A real file, so a run that refuses the drawing or writes nothing is seen rather than timed.
    char folder[] = "/tmp/vector_rasteriser_bench_XXXXXX";
    if (mkdtemp(folder) == nullptr)
    {
        state.SkipWithError("no temporary folder for rsvg-convert's output");
        return;
    }
    const std::string output = std::string(folder) + "/out.png";
    const std::string command = "rsvg-convert -w " + std::to_string(side) + " -h " + std::to_string(side) +
                                " '" + DrawingPath() + "' -o '" + output + "' 2>/dev/null";
    for (auto _ : state)
    {
        const int status = std::system(command.c_str());
        state.PauseTiming();
        std::error_code error;
        const auto size = std::filesystem::file_size(output, error);
        const bool succeeded =
            status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && !error && size > 0;
        std::filesystem::remove(output, error);
        state.ResumeTiming();
        if (!succeeded)
        {
            state.SkipWithError("rsvg-convert failed or wrote an empty file");
            break;
        }
    }
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}
BENCHMARK(BM_RsvgConvert)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace
