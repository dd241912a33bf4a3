/*
 * Compresses and expands zlib streams between a DataStreamReader and a DataStreamWriter. Both
 * directions use the same two loops: the outer one fills an input chunk from the reader, the inner
 * one has zlib turn it into output chunks until no full chunk comes out. A failure leaves both
 * loops, and the zlib state is released before the code is returned. Chunks written up to then
 * stay in the writer, so its content is complete only when the result is 0.
 */
#include "engine/core/lzw.h"

#include "engine/core/data_stream.h"

#include <memory>
#include <new>
#include <zlib.h>

namespace Plinth
{

namespace
{

const unsigned int c_chunkSize = 16384;

// Both chunk buffers in one block: the input chunk first, then the output chunk.
std::unique_ptr<unsigned char[]> AllocateChunks()
{
    return std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[2 * c_chunkSize]);
}

// WriteToStream returns 0 for a failed write and for an empty chunk alike, so comparing sizes
// would miss a failure when size is 0; HasFailed settles that case.
bool WriteChunk(const unsigned char* data, unsigned int size, DataStreamWriter& out)
{
    return LZW::WriteToStream(data, size, out) == size && !out.HasFailed();
}

} // namespace

// The request is cut to what remains, so reaching the end is no overrun. A result of 0 can mean
// the end or a failed read; the loops below ask HasOverrun to tell them apart.
unsigned int LZW::ReadFromStream(void* buffer, unsigned int size, DataStreamReader& in)
{
    const unsigned int remaining = in.GetRemaining();
    const unsigned int count = size < remaining ? size : remaining;
    return in.ReadBytes(buffer, count) ? count : 0;
}

unsigned int LZW::WriteToStream(const void* data, unsigned int size, DataStreamWriter& out)
{
    return out.WriteBytes(data, size) ? size : 0;
}

int LZW::Deflate(DataStreamReader& in, DataStreamWriter& out, CompressionLevel::Type level)
{
    std::unique_ptr<unsigned char[]> chunks = AllocateChunks();
    if (!chunks)
    {
        return Z_MEM_ERROR;
    }
    unsigned char* input = chunks.get();
    unsigned char* output = chunks.get() + c_chunkSize;

    z_stream stream = {};
    const int init = deflateInit(&stream, level);
    if (init != Z_OK)
    {
        return init;
    }

    int result = 0;
    bool finished = false;
    while (!finished && result == 0)
    {
        const unsigned int read = ReadFromStream(input, c_chunkSize, in);
        if (in.HasOverrun())
        {
            result = -1;
            break;
        }
        // Asked after the read, so the last data go in together with Z_FINISH: 20000 bytes are
        // passed as 16384 and then 3616 with the flag. An empty input takes one round without
        // bytes and still yields a valid stream.
        finished = in.IsAtEnd();
        stream.next_in = input;
        stream.avail_in = read;
        const int flush = finished ? Z_FINISH : Z_NO_FLUSH;
        do
        {
            stream.next_out = output;
            stream.avail_out = c_chunkSize;
            // Z_BUF_ERROR is no failure here: after output that exactly filled the chunk, the next
            // call may have nothing left to produce.
            if (deflate(&stream, flush) == Z_STREAM_ERROR)
            {
                result = -1;
                break;
            }
            const unsigned int produced = c_chunkSize - stream.avail_out;
            if (!WriteChunk(output, produced, out))
            {
                result = -1;
                break;
            }
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return result;
}

int LZW::Inflate(DataStreamReader& in, DataStreamWriter& out)
{
    std::unique_ptr<unsigned char[]> chunks = AllocateChunks();
    if (!chunks)
    {
        return Z_MEM_ERROR;
    }
    unsigned char* input = chunks.get();
    unsigned char* output = chunks.get() + c_chunkSize;

    z_stream stream = {};
    const int init = inflateInit(&stream);
    if (init != Z_OK)
    {
        return init;
    }

    int result = 0;
    bool ended = false;
    while (!ended && result == 0)
    {
        const unsigned int read = ReadFromStream(input, c_chunkSize, in);
        if (in.HasOverrun())
        {
            result = -1;
            break;
        }
        if (read == 0)
        {
            // The input is exhausted but the stream has not ended: truncated.
            result = Z_DATA_ERROR;
            break;
        }
        stream.next_in = input;
        stream.avail_in = read;
        do
        {
            stream.next_out = output;
            stream.avail_out = c_chunkSize;
            const int status = inflate(&stream, Z_NO_FLUSH);
            if (status == Z_NEED_DICT || status == Z_DATA_ERROR || status == Z_STREAM_ERROR)
            {
                result = Z_DATA_ERROR;
                break;
            }
            if (status == Z_MEM_ERROR)
            {
                result = Z_MEM_ERROR;
                break;
            }
            const unsigned int produced = c_chunkSize - stream.avail_out;
            if (!WriteChunk(output, produced, out))
            {
                result = -1;
                break;
            }
            // Tested after the write, because the call that reports the end can also have produced
            // the last bytes.
            if (status == Z_STREAM_END)
            {
                ended = true;
                break;
            }
        } while (stream.avail_out == 0);
    }
    inflateEnd(&stream);
    return result;
}

} // namespace Plinth
