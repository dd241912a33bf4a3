#pragma once

#include "engine/core/ascii_string.h"

#include <vector>

namespace Plinth
{
class IFileSystem;

namespace FileOpenMode
{
// Bit set handed to IFileSystem::OpenFile. Callers use 0, 1, 3, 5 and 7.
enum Type : unsigned int
{
    Read = 0,
    Write = 1,
    Truncate = 2,
    // Alone: a folder file system updates the real file in place (truncating it) and a memory file system
    // creates a missing file. No meaning of its own next to Write.
    Create = 4,
    Modify = 8,
};

// A mode with any of these bits writes through a temporary file on folder file systems.
constexpr unsigned int WritingMask = Write | Truncate | Modify;
} // namespace FileOpenMode

// The stdio origin numbers, so folder file systems hand them straight to fseek.
enum FileSeekMode : unsigned int
{
    Start = 0,
    Current = 1,
    End = 2,
};

// An open stream, created by IFileSystem::OpenFile and deleted by whoever holds it.
class IFile
{
public:
    explicit IFile(IFileSystem* owner) : m_owner(owner) {}
    virtual ~IFile() {}

    IFile(const IFile&) = delete;
    IFile& operator=(const IFile&) = delete;

    virtual unsigned int Size() = 0;
    // False when the stream could not be finished: for a written folder file, the new content did not
    // replace the target (the target keeps its previous content).
    virtual bool Close() = 0;
    // Ends a stream whose writer gave up: a written folder file leaves its target as it was. File systems
    // that write in place have no earlier content to keep, so for them this is Close.
    virtual void Abandon() { Close(); }
    virtual bool Read(void* buffer, unsigned int length) = 0;
    virtual bool EncryptWrite(const void* data, unsigned int length);
    virtual bool Write(const void* data, unsigned int length) = 0;
    // Origins are FileSeekMode values; End counts from the end as stdio does (End, -10 is ten bytes before
    // the end) on every file system.
    virtual bool Seek(unsigned int origin, int offset, bool readOnly) = 0;
    virtual unsigned int Tell() = 0;

    IFileSystem* GetOwner() const { return m_owner; }

protected:
    IFileSystem* m_owner;
};

// A named file, restricted to one mount or searching them all (mount id 0). Opens as a stream or loads
// whole into memory.
class File
{
public:
    File(const char* name, FileOpenMode::Type mode, unsigned int mountId);
    File(const char* name, int mode);
    File(const char* name, int mode, unsigned int mountId);
    ~File();

    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool Open(IFileSystem* fileSystem = nullptr);
    // False when the stream could not be finished (see IFile::Close); the file is closed either way.
    bool Close();
    // Closes without replacing the target (see IFile::Abandon).
    void Abandon();
    bool Read(void* buffer, unsigned int length);
    bool Write(const void* data, unsigned int length);
    bool Seek(FileSeekMode origin, int offset);
    unsigned int GetPosition();
    unsigned int Size() const { return m_size; }
    bool IsOpen() const { return m_isOpen; }
    bool CanWrite() const { return (m_openMode & (FileOpenMode::Write | FileOpenMode::Modify)) != 0; }

    bool Load(void* buffer = nullptr, unsigned int capacity = 0);
    bool Load(IFileSystem* fileSystem);
    void* Data() const { return m_data; }
    void Unload();
    const AsciiString& FileName() const { return m_name; }

    static bool Exists(const char* name, unsigned int mountId = 0);
    static unsigned int SizeOfFile(const char* name, unsigned int mountId = 0);
    // For the log line of a file that would not load: "no such file", "the file is empty" or "the
    // file cannot be read", whichever the mounts answer now.
    static const char* DescribeLoadFailure(const char* name, unsigned int mountId = 0);
    static void LockSharedFileAccess();
    static void UnlockSharedFileAccess();

    static bool s_useXMLEncryption;

private:
    bool IsScrambled() const;

    IFile* m_stream;
    unsigned int m_mountId;
    AsciiString m_name;
    void* m_data;
    bool m_isOpen;
    bool m_loaded;
    bool m_ownsData;
    unsigned int m_size;
    unsigned int m_openMode;
};

// The engine's 255-byte scramble table: byte i of a scrambled file is XORed with entry i mod 255.
extern const unsigned char g_fileScrambleTable[255];

// Whether a mount-relative name stays inside its mount: not empty, not absolute (no leading separator,
// no drive or scheme prefix) and without a ".." element. Every file system refuses other names, since
// names arrive from data files and the network.
bool IsMountRelativePath(const char* name);

// Platform directory operations.
namespace FileFunctions
{
// Creates the folder and every missing parent.
bool CreateDirectory(const char* path);
// Removes the item at the path with everything in it.
bool RemoveDirectory(const char* path);
} // namespace FileFunctions

struct PathElements
{
    int nameStart;
    int extensionStart;
    AsciiString path;
};

std::vector<AsciiString> Tokenize(const AsciiString& text, const char* const* separators,
                                  unsigned int separatorCount, bool keepEmpty);
AsciiString PathFromTokens(const std::vector<AsciiString>& tokens, unsigned int first, unsigned int count);
AsciiString PathNormalize(const AsciiString& path);
AsciiString PathConcatenate(const AsciiString& a, const AsciiString& b);
AsciiString PathGetParent(const AsciiString& path);
PathElements PathGetElements(const AsciiString& path);
AsciiString FixPathForLinux(const AsciiString& path);

} // namespace Plinth
