// The reference the decoder benchmark is measured against: libvorbisfile's own ov_read loop over the
// same track, from memory, in the same 4096-byte reads. libvorbis exports the same symbols as the
// integer decoder the engine uses, so this is a program of its own and links nothing of the engine.

#include "engine/audio/decoder_bench_track.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// The read cursor of one decoding pass. It only points at the track's bytes, so the vector has to
// outlive the decoder that reads through it.
struct Memory
{
    const std::vector<unsigned char>* bytes;
    size_t position;
};

// Counts like fread: the result is whole items, not bytes, and a tail shorter than one item stays
// unread. With 10 bytes left, size 4 and count 5, left is 2, so 8 bytes are copied and 2 is
// returned.
size_t ReadMemory(void* dst, size_t size, size_t count, void* source)
{
    Memory& memory = *static_cast<Memory*>(source);
    if (size == 0)
        return 0;
    const size_t left = (memory.bytes->size() - memory.position) / size;
    const size_t taken = std::min(count, left);
    std::memcpy(dst, memory.bytes->data() + memory.position, taken * size);
    memory.position += taken * size;
    return taken;
}

int SeekMemory(void* source, ogg_int64_t offset, int whence)
{
    Memory& memory = *static_cast<Memory*>(source);
    const ogg_int64_t base = whence == SEEK_SET   ? 0
                             : whence == SEEK_CUR ? static_cast<ogg_int64_t>(memory.position)
                                                  : static_cast<ogg_int64_t>(memory.bytes->size());
    const ogg_int64_t target = base + offset;
    // A target equal to the size is valid, since libvorbisfile seeks to the end to learn the
    // length. A refused seek leaves the position as it was.
    if (target < 0 || target > static_cast<ogg_int64_t>(memory.bytes->size()))
        return -1;
    memory.position = static_cast<size_t>(target);
    return 0;
}

long TellMemory(void* source)
{
    return static_cast<long>(static_cast<Memory*>(source)->position);
}

void BM_VorbisfileReadLoop(benchmark::State& state)
{
    const std::vector<unsigned char> bytes = DecoderBench::TrackBytes();
    if (bytes.empty())
    {
        state.SkipWithError("the synthesiser wrote no track");
        return;
    }
    // There is no close callback because the bytes belong to this function; ov_clear then frees
    // the decoder's state alone.
    const ov_callbacks callbacks = {&ReadMemory, &SeekMemory, nullptr, &TellMemory};
    char buffer[4096];
    long decoded = 0;
    for (auto _ : state)
    {
        Memory memory{&bytes, 0};
        OggVorbis_File file;
        if (ov_open_callbacks(&memory, &file, nullptr, 0, callbacks) != 0)
        {
            state.SkipWithError("libvorbisfile did not open the track");
            return;
        }
        int section = 0;
        // Starts again in each pass, so that it ends as the size of one pass, which the byte rate
        // multiplies by the iterations.
        decoded = 0;
        // Asks for little-endian, 16-bit, signed samples. A call may return less than a full
        // buffer, so the returned sizes are summed.
        for (long got; (got = ov_read(&file, buffer, sizeof(buffer), 0, 2, 1, &section)) > 0;)
            decoded += got;
        benchmark::DoNotOptimize(buffer[0]);
        ov_clear(&file);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * decoded);
    state.counters["track_bytes"] = static_cast<double>(bytes.size());
    state.counters["pcm_bytes"] = static_cast<double>(decoded);
    DecoderBench::ReportRealTime(state, DecoderBench::c_trackSeconds);
}
BENCHMARK(BM_VorbisfileReadLoop)->Unit(benchmark::kMillisecond);
} // namespace
