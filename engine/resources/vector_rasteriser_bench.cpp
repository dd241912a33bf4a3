// Rasterising one drawing (shapes, strokes, gradients and transforms) at 512 x 512 and 2048 x 2048.
// When rsvg-convert is on the PATH the same file is converted at the same size beside it, timed as
// a whole program run (start-up included), for a reference.

#include "engine/resources/svg_parser.h"
#include "engine/resources/vector_rasteriser.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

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
        state.SkipWithError("rsvg-convert is not on the PATH");
        return;
    }
    const std::string command = "rsvg-convert -w " + std::to_string(side) + " -h " + std::to_string(side) +
                                " " + DrawingPath() + " -o /dev/null";
    for (auto _ : state)
        benchmark::DoNotOptimize(std::system(command.c_str()));
}
BENCHMARK(BM_RsvgConvert)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace
