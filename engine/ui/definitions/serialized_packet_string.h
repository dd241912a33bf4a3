#pragma once

#include "engine/core/ascii_string.h"
#include "engine/ui/core/id_string.h"

namespace Plinth
{
class DataStreamReader;
class DataStreamWriter;

namespace Lattice
{
namespace Serialization
{
// Which of a screen file's name lists a packet string refers to. The numbers are stored in files.
namespace StringTableId
{
enum Type : unsigned int
{
    None = 0,
    Default = 1,
    PropertyName = 2,
    ComponentTypeName = 3,
    EventCommand = 4,
    ComponentId = 5,
    AnimationName = 6,
};
} // namespace StringTableId

// The string of every screen-file packet: inline text, or a reference (table type and index) into one
// of the file's name lists, which the resolving reader points at the interned id it names.
class SerializedPacketString
{
public:
    // The first word of a reference on disk: "TAB" and a zero byte read as a big-endian word.
    static constexpr unsigned int c_referenceMarker = 0x54414200u;

    SerializedPacketString() = default;
    SerializedPacketString(const SerializedPacketString& other) { Set(other); }
    SerializedPacketString(SerializedPacketString&& other) noexcept { *this = static_cast<SerializedPacketString&&>(other); }
    explicit SerializedPacketString(const AsciiString& text) { Set(text._GetPtr(), text.GetLength()); }
    ~SerializedPacketString() { Clear(); }

    SerializedPacketString& operator=(const SerializedPacketString& other)
    {
        if (this != &other)
            Set(other);
        return *this;
    }
    SerializedPacketString& operator=(SerializedPacketString&& other) noexcept;
    SerializedPacketString& operator=(const char* text);

    // Holds a copy of `length` bytes and a terminator; 0 leaves the string empty.
    void Set(const char* text, unsigned int length);
    // Text is copied; a reference copies only its table type and index, so the copy has no text.
    void Set(const SerializedPacketString& other);
    void SetReference(unsigned int tableType, unsigned int index);
    // Points the string at an interned id (not owned); the id must outlive the string.
    void SetResolvedEntry(const Internal::IDStringAbstract* entry) { m_resolved = entry; }
    void Clear();

    // The resolved entry's text, else the held buffer; null when there is neither.
    const char* c_str() const;
    unsigned int Length() const;
    bool IsReference() const { return m_tableType != StringTableId::None; }
    unsigned int GetTableType() const { return m_tableType; }
    unsigned int GetTableIndex() const { return m_tableIndex; }
    const Internal::IDStringAbstract* GetResolvedEntry() const { return m_resolved; }
    // The byte count of the held buffer as stored (padding included).
    unsigned int GetStoredLength() const { return m_storedLength; }
    bool IsInline() const { return m_heap == nullptr && m_storedLength > 0; }

    // The table type of an interning table, by identity; None for any other table.
    static unsigned int GetStringTableId(const Internal::IDStringTable& table);

private:
    friend void ReadInternal(DataStreamReader& stream, SerializedPacketString& string);

    // Text shorter than this, terminator included, lives inside the object.
    static constexpr unsigned int c_inlineCapacity = 8;

    // A buffer of `storedLength` bytes plus one zero byte, so unterminated file text still ends.
    char* AllocateBuffer(unsigned int storedLength);

    unsigned int m_storedLength = 0;
    char m_inline[c_inlineCapacity] = {};
    char* m_heap = nullptr;
    unsigned int m_tableType = StringTableId::None;
    unsigned int m_tableIndex = 0;
    const Internal::IDStringAbstract* m_resolved = nullptr;
};

// Reads one packet string without resolving references (a reference keeps no text).
void ReadInternal(DataStreamReader& stream, SerializedPacketString& string);
void Read(DataStreamReader& stream, SerializedPacketString& string);
bool Write(DataStreamWriter& writer, const SerializedPacketString& string);
} // namespace Serialization
} // namespace Lattice
} // namespace Plinth
