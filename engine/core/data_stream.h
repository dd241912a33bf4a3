#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace Plinth
{

class AsciiString;
class Boolean;
class File;

namespace Endian
{

// Byte-order marker of a stream or binary file. `Little` means the data is in this machine's own order
// (every target is little-endian) and values are taken as stored; any other marker reverses the bytes of
// every typed value, so `Big` is the only other value worth passing.
enum Endianness : unsigned int
{
    Little = 0x04030201u,
    Big = 0x01020304u,
};

} // namespace Endian

namespace DataStreamDetail
{

// The value kinds that travel as plain typed values: integers of 1, 2, 4 and 8 bytes and 4-byte floats.
// bool is left out on purpose: streams carry truth values as 32-bit `Boolean` words.
template <typename T>
concept StreamValue = (std::is_integral_v<T> && !std::is_same_v<T, bool> &&
                       (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8)) ||
                      std::is_same_v<T, float>;

template <typename T>
inline T ReverseBytes(T value)
{
    if constexpr (sizeof(T) == 1)
    {
        return value;
    }
    else
    {
        using Word = std::conditional_t<sizeof(T) == 2, std::uint16_t,
                                        std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>;
        Word word;
        std::memcpy(&word, &value, sizeof(T));
        if constexpr (sizeof(T) == 2)
        {
            word = __builtin_bswap16(word);
        }
        else if constexpr (sizeof(T) == 4)
        {
            word = __builtin_bswap32(word);
        }
        else
        {
            word = __builtin_bswap64(word);
        }
        std::memcpy(&value, &word, sizeof(T));
        return value;
    }
}

} // namespace DataStreamDetail

// Binary reader over a memory block (borrowed) or an open File (not owned, read from its current
// position). Reads never fail loudly: a read that finds fewer bytes than it needs moves the cursor to the
// end, yields zeros and raises the overrun flag, which stays raised; callers test it after a group of
// reads.
class DataStreamReader
{
public:
    DataStreamReader(const void* data, unsigned int size, unsigned int endianness)
        : m_begin(static_cast<const unsigned char*>(data)), m_position(0), m_size(data ? size : 0),
          m_endianness(endianness), m_overrun(false), m_file(nullptr)
    {
    }

    // The file must be open; the stream's size is the file's size now.
    DataStreamReader(File& file, unsigned int endianness);

    // Copies `length` bytes unchanged. When fewer remain, the cursor moves to the end, the overrun flag is
    // set, `buffer` is left untouched and false is returned.
    bool ReadBytes(void* buffer, unsigned int length)
    {
        if (length > m_size - m_position)
        {
            _Overrun();
            return false;
        }
        if (length == 0)
        {
            return true;
        }
        if (m_begin)
        {
            std::memcpy(buffer, m_begin + m_position, length);
            m_position += length;
            return true;
        }
        return _ReadFromFile(buffer, length);
    }

    // Typed read: the value in the stream's byte order, or 0 on overrun.
    template <DataStreamDetail::StreamValue T>
    void ReadValue(T& value)
    {
        if (!ReadBytes(&value, sizeof(T)))
        {
            value = 0;
            return;
        }
        if (m_endianness != Endian::Little)
        {
            value = DataStreamDetail::ReverseBytes(value);
        }
    }

    // Start of the memory block, or null when the stream reads a file.
    const unsigned char* GetBegin() const { return m_begin; }
    // Next byte of the memory block, or null when the stream reads a file.
    const unsigned char* GetCursor() const { return m_begin ? m_begin + m_position : nullptr; }
    // Bytes consumed so far.
    unsigned int GetPosition() const { return m_position; }
    unsigned int GetSize() const { return m_size; }
    unsigned int GetRemaining() const { return m_size - m_position; }
    bool IsAtEnd() const { return m_position == m_size; }
    bool HasOverrun() const { return m_overrun; }
    unsigned int GetEndianness() const { return m_endianness; }
    void SetEndianness(unsigned int endianness) { m_endianness = endianness; }
    File* GetFile() const { return m_file; }

private:
    friend void Read(DataStreamReader& reader, std::string& value);
    friend void Read(DataStreamReader& reader, AsciiString& value);

    void _Overrun()
    {
        m_position = m_size;
        m_overrun = true;
    }
    bool _ReadFromFile(void* buffer, unsigned int length);

    const unsigned char* m_begin;
    unsigned int m_position;
    unsigned int m_size;
    unsigned int m_endianness;
    bool m_overrun;
    File* m_file;
};

// Growable binary writer that owns its buffer. Growth doubles the capacity until the value fits, so a
// writer that starts with a sensible Reserve rarely reallocates; one that starts without capacity still
// grows. A buffer that cannot grow (allocation failure, or past 4 GiB) raises the failed flag and the
// write is dropped.
class DataStreamWriter
{
public:
    explicit DataStreamWriter(unsigned int endianness)
        : m_begin(nullptr), m_cursor(nullptr), m_capacity(0), m_endianness(endianness), m_failed(false)
    {
    }
    DataStreamWriter(const DataStreamWriter& other);
    DataStreamWriter(DataStreamWriter&& other) noexcept;
    DataStreamWriter& operator=(const DataStreamWriter& other);
    DataStreamWriter& operator=(DataStreamWriter&& other) noexcept;
    ~DataStreamWriter() { delete[] m_begin; }

    // Without a buffer, allocates `additional` bytes; with one, grows the capacity by `additional`
    // keeping the written bytes. 0 changes nothing. False (and the failed flag) when the memory cannot
    // be had.
    bool Reserve(unsigned int additional);

    // Appends `length` bytes unchanged.
    bool WriteBytes(const void* data, unsigned int length)
    {
        if (length == 0)
        {
            return true;
        }
        if (length > m_capacity - GetSize() && !_Grow(length))
        {
            return false;
        }
        std::memcpy(m_cursor, data, length);
        m_cursor += length;
        return true;
    }

    template <DataStreamDetail::StreamValue T>
    bool WriteValue(T value)
    {
        if (m_endianness != Endian::Little)
        {
            value = DataStreamDetail::ReverseBytes(value);
        }
        return WriteBytes(&value, sizeof(T));
    }

    // The written bytes are [GetData(), GetData() + GetSize()).
    const unsigned char* GetData() const { return m_begin; }
    unsigned int GetSize() const { return static_cast<unsigned int>(m_cursor - m_begin); }
    unsigned int GetCapacity() const { return m_capacity; }
    unsigned int GetFreeSpace() const { return m_capacity - GetSize(); }
    unsigned int GetEndianness() const { return m_endianness; }
    bool HasFailed() const { return m_failed; }

    // Hands the buffer (allocated with array new) to the caller, who frees it with array delete; the
    // writer is left empty without a buffer.
    unsigned char* TakeData();

private:
    bool _Grow(unsigned int needed);

    unsigned char* m_begin;
    unsigned char* m_cursor;
    unsigned int m_capacity;
    unsigned int m_endianness;
    bool m_failed;
};

// Typed values in the stream's byte order.
template <DataStreamDetail::StreamValue T>
inline void Read(DataStreamReader& reader, T& value)
{
    reader.ReadValue(value);
}

template <DataStreamDetail::StreamValue T>
inline bool Write(DataStreamWriter& writer, T value)
{
    return writer.WriteValue(value);
}

// An unsigned 32-bit length, then that many bytes (no terminator in the stream). A length larger than
// what remains empties the string and overruns the stream.
void Read(DataStreamReader& reader, std::string& value);
void Read(DataStreamReader& reader, AsciiString& value);
bool Write(DataStreamWriter& writer, const std::string& value);
bool Write(DataStreamWriter& writer, const AsciiString& value);

// One 32-bit word, kept as stored (0 on overrun).
void Read(DataStreamReader& reader, Boolean& value);
bool Write(DataStreamWriter& writer, const Boolean& value);

// An unsigned 32-bit count, then that many values. When the data runs out, the values read completely
// before that remain.
void Read(DataStreamReader& reader, std::vector<unsigned short>& values);
bool Write(DataStreamWriter& writer, const std::vector<unsigned short>& values);

template <typename T>
inline DataStreamReader& operator>>(DataStreamReader& reader, T& value)
{
    Read(reader, value);
    return reader;
}

} // namespace Plinth
