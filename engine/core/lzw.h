#pragma once

namespace Plinth
{

class DataStreamReader;
class DataStreamWriter;

// zlib compression between data streams (the name is historical: the data are RFC 1950 zlib streams,
// written as they are, without a length prefix). Works in fixed 16384-byte chunks so neither side has to
// hold the whole input and output at once beyond what the streams themselves hold.
class LZW
{
public:
    struct CompressionLevel
    {
        // Handed to zlib unchanged: 0 to 9, or -1 for the library's default.
        enum Type : int
        {
            Default = -1,
            None = 0,
            Fastest = 1,
            Best = 9,
        };
    };

    // 0 on success, -1 when reading or writing fails (including a reader already overrun), or zlib's
    // initialisation error (for example -2 for a level outside -1..9).
    static int Deflate(DataStreamReader& in, DataStreamWriter& out, CompressionLevel::Type level);

    // 0 when one complete stream was decoded; -3 when the input ends first, the data are corrupt or the
    // stream asks for a preset dictionary; -4 when zlib runs out of memory; -1 when reading or writing
    // fails; or zlib's initialisation error.
    static int Inflate(DataStreamReader& in, DataStreamWriter& out);

    // Up to `size` bytes from the reader's position (fewer at its end); advances the reader.
    static unsigned int ReadFromStream(void* buffer, unsigned int size, DataStreamReader& in);

    // Appends the bytes, growing the writer by doubling; returns `size`, or 0 when the writer could not
    // take them.
    static unsigned int WriteToStream(const void* data, unsigned int size, DataStreamWriter& out);
};

} // namespace Plinth
