/*
 * Holds a string of the screen file as inline text, heap text or a reference into a string table,
 * and converts it to and from the stream. Clear brings it back to the empty state, and the setters
 * and the reader go through it first, so the forms do not mix. A reference carries no text of its
 * own; c_str gives text for it only once a resolved entry is attached.
 */
#include "engine/ui/definitions/serialized_packet_string.h"

#include "engine/core/data_stream.h"
#include "engine/ui/definitions/serialized_packet_array.h"

#include <cstring>
#include <new>
#include <utility>

namespace Plinth
{
namespace Lattice
{
namespace Serialization
{
namespace
{
// Rounds up to a multiple of four: 5 becomes 8 and 8 stays 8. Near the top of the range the sum
// wraps, so 0xFFFFFFFD gives 0, which Set detects by comparing the result with its input.
unsigned int RoundUpToWord(unsigned int bytes)
{
    return (bytes + 3u) & ~3u;
}
} // namespace

SerializedPacketString& SerializedPacketString::operator=(SerializedPacketString&& other) noexcept
{
    if (this == &other)
        return *this;
    // Frees the heap buffer held so far before its pointer is overwritten below.
    Clear();
    m_storedLength = std::exchange(other.m_storedLength, 0u);
    std::memcpy(m_inline, other.m_inline, sizeof(m_inline));
    // Ownership moves with the pointer; leaving it in the other string would make both delete the
    // same buffer.
    m_heap = std::exchange(other.m_heap, nullptr);
    m_tableType = std::exchange(other.m_tableType, static_cast<unsigned int>(StringTableId::None));
    m_tableIndex = std::exchange(other.m_tableIndex, 0u);
    m_resolved = std::exchange(other.m_resolved, nullptr);
    return *this;
}

SerializedPacketString& SerializedPacketString::operator=(const char* text)
{
    if (text == nullptr)
        Clear();
    else
        Set(text, static_cast<unsigned int>(std::strlen(text)));
    return *this;
}

// Returns a zeroed buffer for the caller to fill, or null if the allocation fails. The string must
// have been cleared before, because m_heap is overwritten without being freed.
char* SerializedPacketString::AllocateBuffer(unsigned int storedLength)
{
    m_storedLength = storedLength;
    if (storedLength < c_inlineCapacity)
    {
        std::memset(m_inline, 0, sizeof(m_inline));
        return m_inline;
    }
    // The additional zero byte terminates text that fills the whole stored length, as a count from
    // a file may not include a terminator.
    m_heap = new (std::nothrow) char[static_cast<size_t>(storedLength) + 1]();
    // With a length left in place, c_str would find no heap buffer and hand out the inline one
    // instead.
    if (m_heap == nullptr)
        m_storedLength = 0;
    return m_heap;
}

// The text must not point into this string's own buffer, which is cleared before the copy. A
// length of 0xFFFFFFFF is refused because adding the terminator would wrap to 0. Only heap text is
// rounded to words: a length of 21 needs 22 bytes and is stored as 22 inline or 24 on the heap.
void SerializedPacketString::Set(const char* text, unsigned int length)
{
    Clear();
    if (length == 0 || text == nullptr || length == 0xFFFFFFFFu)
        return;
    const unsigned int withTerminator = length + 1;
    const unsigned int stored = withTerminator < c_inlineCapacity ? withTerminator : RoundUpToWord(withTerminator);
    if (stored < withTerminator)
        return; // the rounding wrapped
    char* buffer = AllocateBuffer(stored);
    if (buffer != nullptr)
        std::memcpy(buffer, text, length);
}

void SerializedPacketString::Set(const SerializedPacketString& other)
{
    if (this == &other)
        return;
    // Copies the table and index but not the resolved entry, so the copy has no text until it is
    // resolved itself.
    if (other.IsReference())
    {
        Clear();
        m_tableType = other.m_tableType;
        m_tableIndex = other.m_tableIndex;
        return;
    }
    const char* text = other.c_str();
    if (text == nullptr)
    {
        Clear();
        return;
    }
    // Copied through a temporary: the text may be the resolved entry of a string this one replaces.
    const AsciiString copy(text);
    Set(copy._GetPtr(), copy.GetLength());
}

void SerializedPacketString::SetReference(unsigned int tableType, unsigned int index)
{
    Clear();
    m_tableType = tableType;
    m_tableIndex = index;
}

void SerializedPacketString::Clear()
{
    delete[] m_heap;
    m_heap = nullptr;
    m_storedLength = 0;
    std::memset(m_inline, 0, sizeof(m_inline));
    m_tableType = StringTableId::None;
    m_tableIndex = 0;
    // Dropped without a delete, because the string does not own the entry it was resolved to.
    m_resolved = nullptr;
}

// The resolved entry comes first, so a resolved reference reads like ordinary text. A string that
// holds nothing gives null, not an empty string, and callers have to allow for that.
const char* SerializedPacketString::c_str() const
{
    if (m_resolved != nullptr)
        return m_resolved->c_str();
    if (m_heap != nullptr)
        return m_heap;
    return m_storedLength > 0 ? m_inline : nullptr;
}

// Counts up to the first zero byte, so it is smaller than the stored length, which also includes
// terminator and padding, for text stored through Set.
unsigned int SerializedPacketString::Length() const
{
    const char* text = c_str();
    return text == nullptr ? 0u : static_cast<unsigned int>(std::strlen(text));
}

// Tables are recognised by address, not by content, so anything other than the six shared
// instances gives None.
unsigned int SerializedPacketString::GetStringTableId(const Internal::IDStringTable& table)
{
    using namespace Internal;
    if (&table == &IDStringTableDefault::GetInstance())
        return StringTableId::Default;
    if (&table == &PropertyNameTable::GetInstance())
        return StringTableId::PropertyName;
    if (&table == &ComponentTypeNameTable::GetInstance())
        return StringTableId::ComponentTypeName;
    if (&table == &EventCommandNameTable::GetInstance())
        return StringTableId::EventCommand;
    if (&table == &ComponentIdTable::GetInstance())
        return StringTableId::ComponentId;
    if (&table == &AnimationNameTable::GetInstance())
        return StringTableId::AnimationName;
    return StringTableId::None;
}

// The first word is either the reference marker or the number of bytes that follow. A reference of
// kind 2 takes four words in all, kind 1 takes three, and any other kind stops after two and
// leaves the string empty.
void ReadInternal(DataStreamReader& stream, SerializedPacketString& string)
{
    string.Clear();
    unsigned int word = 0;
    stream.ReadValue(word);
    if (word == SerializedPacketString::c_referenceMarker)
    {
        unsigned int kind = 0;
        stream.ReadValue(kind);
        if (kind == 2)
        {
            unsigned int type = 0;
            unsigned int index = 0;
            stream.ReadValue(type);
            stream.ReadValue(index);
            string.m_tableType = type;
            string.m_tableIndex = index;
        }
        else if (kind == 1)
        {
            // An index without a table: never resolved, so it carries no text.
            unsigned int index = 0;
            stream.ReadValue(index);
            string.m_tableIndex = index;
        }
        return;
    }
    if (word == 0)
        return;
    // The count is checked before anything is allocated for it.
    if (word > stream.GetRemaining())
    {
        // The function returns nothing, so a count such as 100 with 12 bytes left is reported
        // through the stream.
        ForceOverrun(stream);
        return;
    }
    char* buffer = string.AllocateBuffer(word);
    // A failed read leaves an empty string, not a partly filled one.
    if (buffer == nullptr || !stream.ReadBytes(buffer, word))
        string.Clear();
}

void Read(DataStreamReader& stream, SerializedPacketString& string)
{
    ReadInternal(stream, string);
}

bool Write(DataStreamWriter& writer, const SerializedPacketString& string)
{
    // Tested before the text, so a resolved reference is written as its table and index and not as
    // the text it stands for.
    if (string.IsReference())
    {
        return writer.WriteValue(SerializedPacketString::c_referenceMarker) && writer.WriteValue(2u) &&
               writer.WriteValue(string.GetTableType()) && writer.WriteValue(string.GetTableIndex());
    }
    if (string.GetResolvedEntry() == nullptr)
    {
        const unsigned int stored = string.GetStoredLength();
        if (!writer.WriteValue(stored))
            return false;
        if (stored == 0)
            return true;
        // The held buffer is zeroed past the text, so its padding goes out as zeros.
        return writer.WriteBytes(string.c_str(), stored);
    }
    const unsigned int length = string.Length();
    if (length == 0)
        return writer.WriteValue(0u);
    // Rounding length + 1 leaves between one and four zeros, so s_zeros is long enough: a length
    // of 7 is stored as 8 with one zero, a length of 4 as 8 with four.
    const unsigned int stored = RoundUpToWord(length + 1);
    static const char s_zeros[4] = {0, 0, 0, 0};
    return writer.WriteValue(stored) && writer.WriteBytes(string.c_str(), length) &&
           writer.WriteBytes(s_zeros, stored - length);
}
} // namespace Serialization
} // namespace Lattice
} // namespace Plinth
