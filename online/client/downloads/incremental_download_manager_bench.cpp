// A 524288-byte chunk answer checked (CRC-32) and written to its chunk file, beside zlib's crc32 of
// the same bytes and the same write alone; and the manager's Update while a transfer waits out a
// retry hold-off, which must not allocate.

#include <string>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include "online/client/client.h"
#include "online/client/core/testing/allocation_counter.h"
#include "online/client/core/device_clock.h"
#include "online/client/downloads/incremental_download_manager.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/scripted_client.h"

namespace
{

using Aerie::StrongPtr;

constexpr const char* c_url = "http://cdn.test/big.zip";
constexpr const char* c_destination = "save/ota/big.zip";

// The product alone repeats every 256 bytes; the shift adds one more for each 512, so the blocks
// differ. Byte 0 is 0, while byte 512 is 67072 + 1, which is 1 after the cast.
std::string ChunkBytes()
{
    std::string bytes(Aerie::c_chunkLength, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 131 + (i >> 9));
    return bytes;
}

// The transfer is built by hand and never given to StartDownload, so the timed part is OnResponse
// and what it calls, without queueing or a size request.
void BM_ChunkAnswerCheckedAndWritten(benchmark::State& state)
{
    StrongPtr<Aerie::Testing::ScriptedPlatform> platform(new Aerie::Testing::ScriptedPlatform());
    StrongPtr<Aerie::Client> client = Aerie::Testing::MakeScriptedClient(platform.Get(), "bench");
    const std::string bytes = ChunkBytes();
    // Two chunks long, so that its size agrees with the total of 1048576 in the Content-Range
    // header below; another total would be refused as a changed file.
    StrongPtr<Aerie::IncrementalDownloadRequest> parent(
        new Aerie::IncrementalDownloadRequest(client.Get(), c_url, 2 * Aerie::c_chunkLength, {}, c_destination, {}, {}));
    StrongPtr<Aerie::ChunkDownloadRequest> chunk(new Aerie::ChunkDownloadRequest(
        client.Get(), parent.Get(), 0, false, c_url, c_destination, 0, Aerie::c_chunkLength - 1));
    // The parent was given no CRCs, so the chunk gets its own here. Without one the check that is
    // to be measured would not take place.
    chunk->SetExpectedCrc(static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()))));
    StrongPtr<Aerie::Testing::ScriptedRequest> answer(new Aerie::Testing::ScriptedRequest(c_url, 0));
    const std::map<std::string, std::string> headers = {{"Content-Range", "bytes 0-524287/1048576"}};
    for (auto _ : state)
    {
        // Handing over a fresh body is kept out of the measured time, since it copies half a
        // megabyte.
        state.PauseTiming();
        answer->Answer(206, bytes, headers);
        state.ResumeTiming();
        chunk->OnResponse(answer.Get());
    }
    // An answer that was refused early would look like a fast one; comparing the file shows that
    // the bytes really went through.
    if (platform->Files()[chunk->GetFilePath()] != bytes)
        state.SkipWithError("the chunk was not written");
}
BENCHMARK(BM_ChunkAnswerCheckedAndWritten)->Unit(benchmark::kMicrosecond);

void BM_Crc32AndWriteAlone(benchmark::State& state)
{
    StrongPtr<Aerie::Testing::ScriptedPlatform> platform(new Aerie::Testing::ScriptedPlatform());
    const std::string bytes = ChunkBytes();
    std::string copy;
    for (auto _ : state)
    {
        state.PauseTiming();
        copy = bytes; // the answer's bytes, as the request hands them over
        state.ResumeTiming();
        // The CRC is not used afterwards, and this keeps the compiler from dropping the work as
        // dead.
        benchmark::DoNotOptimize(
            crc32(0, reinterpret_cast<const Bytef*>(copy.data()), static_cast<uInt>(copy.size())));
        Aerie::IPlatformFile* file = platform->OpenFile("save/ota/big.zip_c0", Aerie::FILEMODE_WRITE_FROM_START);
        file->Write(static_cast<uint32_t>(copy.size()), copy.data());
        file->Close();
        file->Release();
    }
}
BENCHMARK(BM_Crc32AndWriteAlone)->Unit(benchmark::kMicrosecond);

// Nothing moves this time forward, so a hold-off once begun cannot run out, however many passes
// the benchmark makes.
int64_t g_now = 1700000000;
int64_t Clock(void*)
{
    return g_now;
}

void BM_UpdateDuringAHoldOff(benchmark::State& state)
{
    Aerie::SetDeviceClock(&Clock, nullptr);
    StrongPtr<Aerie::Testing::ScriptedPlatform> platform(new Aerie::Testing::ScriptedPlatform());
    StrongPtr<Aerie::Client> client = Aerie::Testing::MakeScriptedClient(platform.Get(), "bench");
    Aerie::IncrementalDownloadManager& manager = *client->GetIncrementalDownloadManager();
    manager.StartDownload(c_url, 0, {}, c_destination, true, {}, {});
    // The size, then a 503 for the first chunk: a 30-second hold-off follows.
    for (int frame = 0; frame < 4; ++frame)
    {
        client->Update();
        for (Aerie::Testing::ScriptedRequest* request : platform->Requests())
        {
            // Requests() also returns those not sent yet and those answered in an earlier frame;
            // both are passed over.
            if (!request->WasSent() || request->GetStatus() != Aerie::WEBREQUESTSTATUS_SENT)
                continue;
            if (request->GetMode() == Aerie::WEBREQUESTMODE_HEAD)
                request->Answer(200, "", {{"Content-Length", "1048576"}});
            else
                request->Answer(503, "");
        }
    }
    for (auto _ : state)
    {
        // Counted right around Update, so that allocations of the benchmark loop itself stay out
        // of the comparison.
        const long long before = Aerie::Testing::AllocationCount();
        manager.Update();
        if (Aerie::Testing::AllocationCount() != before)
            state.SkipWithError("Update allocated while the transfer waited");
    }
    // The clock is shared by the whole process, so it is put back for whatever runs next.
    Aerie::SetDeviceClock(nullptr, nullptr);
}
BENCHMARK(BM_UpdateDuringAHoldOff);

} // namespace
