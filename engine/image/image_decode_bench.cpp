// Decoding a 1024 x 1024 PNG into texture data, next to libpng decoding the same file alone.
// The FreeImage rows carry the libpng time of the same run and the ratio between them.

#include "engine/image/image_file.h"
#include "engine/image/texture_converter.h"
#include "engine/image/texture_test_source.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace Plinth;
using CD = TextureInfo::ChannelDescription;

namespace
{
constexpr unsigned c_size = 1024;

// Gradients with a little noise: compresses about as well as drawn art, unlike a flat colour.
const std::vector<uint8_t>& TestPng()
{
    static const std::vector<uint8_t> s_png = []
    {
        std::vector<uint8_t> rgba(size_t(c_size) * c_size * 4);
        uint32_t noise = 12345;
        for (unsigned y = 0; y < c_size; ++y)
            for (unsigned x = 0; x < c_size; ++x)
            {
                noise = noise * 1664525u + 1013904223u;
                uint8_t* p = &rgba[(size_t(y) * c_size + x) * 4];
                p[0] = uint8_t(x / 4 + (noise >> 29));
                p[1] = uint8_t(y / 4);
                p[2] = uint8_t((x + y) / 8);
                p[3] = uint8_t(((x / 64 + y / 64) & 1) ? 255 : 128 + (noise >> 30));
            }
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = c_size;
        image.height = c_size;
        image.format = PNG_FORMAT_RGBA;
        png_alloc_size_t size = 0;
        png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
        std::vector<uint8_t> png(size);
        png_image_write_to_memory(&image, png.data(), &size, 0, rgba.data(), 0, nullptr);
        png.resize(size);
        return png;
    }();
    return s_png;
}

struct PngInput
{
    const uint8_t* m_bytes;
    size_t m_length;
    size_t m_position;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
    if (length > input->m_length - input->m_position)
        png_error(png, "truncated");
    std::memcpy(out, input->m_bytes + input->m_position, length);
    input->m_position += length;
}

// libpng's own fastest path: the rows as stored (R, G, B, A), no transformations.
bool DecodeWithLibpng(const std::vector<uint8_t>& file, std::vector<uint8_t>& out)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    PngInput input{file.data(), file.size(), 0};
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &input, ReadFromMemory);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    out.resize(rowBytes * height);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = out.data() + y * rowBytes;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return width == c_size && rowBytes == c_size * 4;
}

// The machines are shared and noisy, so every FreeImage iteration is followed by a libpng decode
// of the same file, timed apart from the benchmark's own clock, and the ratio compares the two.
class LibpngBeside
{
public:
    explicit LibpngBeside(benchmark::State& state) : m_state(state) {}
    LibpngBeside(const LibpngBeside&) = delete;
    LibpngBeside& operator=(const LibpngBeside&) = delete;

    ~LibpngBeside()
    {
        const double iterations = double(std::max<benchmark::IterationCount>(m_state.iterations(), 1));
        const double libpngMs = std::chrono::duration<double, std::milli>(m_libpng).count() / iterations;
        const double freeImageMs =
            std::chrono::duration<double, std::milli>(m_freeImage).count() / iterations;
        m_state.counters["libpng_ms"] = libpngMs;
        m_state.counters["ratio"] = libpngMs > 0 ? freeImageMs / libpngMs : 0;
        m_state.SetBytesProcessed(int64_t(m_state.iterations()) * c_size * c_size * 4);
    }

    void StartFreeImage() { m_start = std::chrono::steady_clock::now(); }
    void StopFreeImage() { m_freeImage += std::chrono::steady_clock::now() - m_start; }

    void DecodeOnce()
    {
        m_state.PauseTiming();
        const auto start = std::chrono::steady_clock::now();
        DecodeWithLibpng(TestPng(), m_out);
        m_libpng += std::chrono::steady_clock::now() - start;
        m_state.ResumeTiming();
    }

private:
    benchmark::State& m_state;
    std::vector<uint8_t> m_out;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::duration m_libpng{};
    std::chrono::steady_clock::duration m_freeImage{};
};

void BM_LibpngDecode(benchmark::State& state)
{
    const std::vector<uint8_t>& png = TestPng();
    std::vector<uint8_t> out;
    for (auto _ : state)
    {
        if (!DecodeWithLibpng(png, out))
            state.SkipWithError("libpng could not decode the file");
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["file_bytes"] = double(png.size());
    state.SetBytesProcessed(int64_t(state.iterations()) * c_size * c_size * 4);
}
BENCHMARK(BM_LibpngDecode)->Unit(benchmark::kMillisecond);

// The reader's own result: B, G, R, A bytes, first row the top one, ready to be converted or
// uploaded where the device takes that order.
void BM_FreeImageRead(benchmark::State& state)
{
    const std::vector<uint8_t>& png = TestPng();
    LibpngBeside libpng(state);
    for (auto _ : state)
    {
        libpng.StartFreeImage();
        TextureSource::Data* data = TextureFileFormat::FreeImageLib::Read(png.data(), uint32_t(png.size()));
        uint32_t size = 0;
        if (data == nullptr || data->GetLayer(0, 0, size) == nullptr)
            state.SkipWithError("the reader declined the file");
        benchmark::DoNotOptimize(size);
        delete data;
        libpng.StopFreeImage();
        libpng.DecodeOnce();
    }
}
BENCHMARK(BM_FreeImageRead)->Unit(benchmark::kMillisecond);

// On to GL's R, G, B, A byte order, the order libpng produces above.
void BM_FreeImageReadToRGBA(benchmark::State& state)
{
    const std::vector<uint8_t>& png = TestPng();
    const TextureInfo::PixelFormat rgba8 =
        MakeRawFormat({{CD::CT_R, 8}, {CD::CT_G, 8}, {CD::CT_B, 8}, {CD::CT_A, 8}});
    LibpngBeside libpng(state);
    for (auto _ : state)
    {
        libpng.StartFreeImage();
        TextureSource::Data* data = TextureFileFormat::FreeImageLib::Read(png.data(), uint32_t(png.size()));
        TextureSource::Data* converted = data ? TextureConverter::TryConvert(data, rgba8) : nullptr;
        uint32_t size = 0;
        if (converted == nullptr || converted->GetLayer(0, 0, size) == nullptr)
            state.SkipWithError("the file was not read or converted");
        benchmark::DoNotOptimize(size);
        if (converted)
            TextureConverter::TryConvertCleanup(converted);
        delete data;
        libpng.StopFreeImage();
        libpng.DecodeOnce();
    }
}
BENCHMARK(BM_FreeImageReadToRGBA)->Unit(benchmark::kMillisecond);
} // namespace
