/*
 * Holds the out-of-line half of the binary streams: file-backed reads, the writer's buffer
 * ownership and growth, and the encodings of strings, Booleans and short vectors. Reads pass
 * through ReadBytes, which turns to _ReadFromFile when there is no memory block, and running short
 * raises the reader's lasting overrun flag. Writes pass through WriteBytes, which calls _Grow and
 * then Reserve when the free space is too small. Strings and vectors start with a 32-bit count,
 * which their readers compare with the remaining bytes before sizing anything.
 */
#include "engine/core/data_stream.h"

#include "engine/core/ascii_string.h"
#include "engine/core/boolean.h"
#include "engine/core/file.h"

#include <new>
#include <utility>

namespace Plinth
{

DataStreamReader::DataStreamReader(File& file, unsigned int endianness)
    : m_begin(nullptr), m_position(0), m_size(file.Size()), m_endianness(endianness), m_overrun(false),
      m_file(&file)
{
}

bool DataStreamReader::_ReadFromFile(void* buffer, unsigned int length)
{
    // The size was taken when the reader was made; a file that has since shrunk or fails to read is
    // treated like the end of the data, so callers see one failure signal.
    if (!m_file || !m_file->Read(buffer, length))
    {
        _Overrun();
        return false;
    }
    m_position += length;
    return true;
}

DataStreamWriter::DataStreamWriter(const DataStreamWriter& other)
    : m_begin(nullptr), m_cursor(nullptr), m_capacity(0), m_endianness(other.m_endianness),
      m_failed(other.m_failed)
{
    // The copy gets the source's full capacity, not just its written size, so WriteBytes below has
    // no need to grow. If Reserve fails, the copy stays without a buffer and has m_failed set.
    if (other.m_capacity > 0 && Reserve(other.m_capacity))
    {
        WriteBytes(other.m_begin, other.GetSize());
    }
}

DataStreamWriter::DataStreamWriter(DataStreamWriter&& other) noexcept
    : m_begin(std::exchange(other.m_begin, nullptr)), m_cursor(std::exchange(other.m_cursor, nullptr)),
      m_capacity(std::exchange(other.m_capacity, 0u)), m_endianness(other.m_endianness),
      m_failed(other.m_failed)
{
}

DataStreamWriter& DataStreamWriter::operator=(const DataStreamWriter& other)
{
    if (this != &other)
    {
        // The copy is complete before the old buffer is released by the move. If its allocation
        // fails, this writer ends up empty with the failed flag set.
        DataStreamWriter copy(other);
        *this = std::move(copy);
    }
    return *this;
}

DataStreamWriter& DataStreamWriter::operator=(DataStreamWriter&& other) noexcept
{
    if (this != &other)
    {
        delete[] m_begin;
        m_begin = std::exchange(other.m_begin, nullptr);
        m_cursor = std::exchange(other.m_cursor, nullptr);
        m_capacity = std::exchange(other.m_capacity, 0u);
        m_endianness = other.m_endianness;
        m_failed = other.m_failed;
    }
    return *this;
}

bool DataStreamWriter::Reserve(unsigned int additional)
{
    if (additional == 0)
    {
        return true;
    }
    // Added in 64 bits so that a sum past 32 bits is seen here instead of wrapping to a small
    // capacity.
    const unsigned long long capacity = static_cast<unsigned long long>(m_capacity) + additional;
    if (capacity > 0xFFFFFFFFull)
    {
        m_failed = true;
        return false;
    }
    unsigned char* buffer = new (std::nothrow) unsigned char[capacity];
    if (!buffer)
    {
        m_failed = true;
        return false;
    }
    // GetSize is the distance between m_cursor and m_begin, so it has to be taken before either
    // pointer moves to the new buffer.
    const unsigned int written = GetSize();
    if (written > 0)
    {
        std::memcpy(buffer, m_begin, written);
    }
    delete[] m_begin;
    m_begin = buffer;
    m_cursor = buffer + written;
    m_capacity = static_cast<unsigned int>(capacity);
    return true;
}

// Called by WriteBytes when `needed` exceeds the free space. With capacity 4, 4 bytes written and
// 8 needed, the loop tries 4, 8 and 16, where 12 bytes are free.
bool DataStreamWriter::_Grow(unsigned int needed)
{
    const unsigned long long written = GetSize();
    // Doubling from 0 would never get anywhere; a writer without capacity starts from a small block.
    unsigned long long capacity = m_capacity > 0 ? m_capacity : 16;
    while (capacity - written < needed)
    {
        capacity *= 2;
    }
    if (capacity > 0xFFFFFFFFull)
    {
        // The last doubling overshot 32 bits; the exact fit may still be representable.
        capacity = written + needed;
        if (capacity > 0xFFFFFFFFull)
        {
            m_failed = true;
            return false;
        }
    }
    // Reserve takes an increment, not a target: going from 4 to 16 passes 12.
    return Reserve(static_cast<unsigned int>(capacity - m_capacity));
}

unsigned char* DataStreamWriter::TakeData()
{
    // Byte order and the failed flag stay as they were. With capacity back at 0, the next write
    // allocates afresh through _Grow.
    unsigned char* data = m_begin;
    m_begin = nullptr;
    m_cursor = nullptr;
    m_capacity = 0;
    return data;
}

void Read(DataStreamReader& reader, std::string& value)
{
    unsigned int length = 0;
    reader.ReadValue(length);
    // Checked before sizing the string: a damaged length must not turn into a huge allocation.
    if (length > reader.GetRemaining())
    {
        value.clear();
        reader._Overrun();
        return;
    }
    value.resize(length);
    if (!reader.ReadBytes(value.data(), length))
    {
        // Reached when a file-backed read fails after the length check passed; the bytes that
        // resize filled in must not pass for data.
        value.clear();
    }
}

void Read(DataStreamReader& reader, AsciiString& value)
{
    unsigned int length = 0;
    reader.ReadValue(length);
    if (length > reader.GetRemaining())
    {
        value.Set("");
        reader._Overrun();
        return;
    }
    value.Resize(length);
    if (!reader.ReadBytes(value._GetWritablePtr(), length))
    {
        value.Set("");
    }
}

void Read(DataStreamReader& reader, Boolean& value)
{
    unsigned int word = 0;
    reader.ReadValue(word);
    value.SetWord(word);
}

bool Write(DataStreamWriter& writer, const std::string& value)
{
    if (value.size() > 0xFFFFFFFFu)
    {
        return false;
    }
    const unsigned int length = static_cast<unsigned int>(value.size());
    // The length goes first; if the bytes then fail to fit, the length word is already in the
    // buffer although the result is false.
    return writer.WriteValue(length) && writer.WriteBytes(value.data(), length);
}

bool Write(DataStreamWriter& writer, const AsciiString& value)
{
    const unsigned int length = value.GetLength();
    return writer.WriteValue(length) && writer.WriteBytes(value._GetPtr(), length);
}

bool Write(DataStreamWriter& writer, const Boolean& value)
{
    return writer.WriteValue(value.GetWord());
}

void Read(DataStreamReader& reader, std::vector<unsigned short>& values)
{
    unsigned int count = 0;
    reader.ReadValue(count);
    values.clear();
    // Reserve only what the remaining bytes can hold, so a damaged count cannot force an allocation.
    const unsigned int available = reader.GetRemaining() / sizeof(unsigned short);
    values.reserve(count < available ? count : available);
    for (unsigned int i = 0; i < count; ++i)
    {
        unsigned short element = 0;
        reader.ReadValue(element);
        // Tested before push_back because an overrun read yields 0, which would otherwise be
        // stored as a real element. It also ends the loop early when the count is larger than the
        // data.
        if (reader.HasOverrun())
        {
            break;
        }
        values.push_back(element);
    }
}

bool Write(DataStreamWriter& writer, const std::vector<unsigned short>& values)
{
    if (values.size() > 0xFFFFFFFFu)
    {
        return false;
    }
    bool ok = writer.WriteValue(static_cast<unsigned int>(values.size()));
    for (unsigned short element : values)
    {
        // After the first failure the remaining elements are skipped, so no later element lands
        // behind a gap.
        ok = ok && writer.WriteValue(element);
    }
    return ok;
}

} // namespace Plinth
