/*
 * Gives access to files through a stream or as one block of memory, and adds helpers for
 * directories and path text. A File goes either to a file system passed in by the caller or to the
 * shared file manager with its mount id. Open, Read, Write and Close work on the stream, while
 * Load and Unload manage the block; both ways share the size field, and destruction releases
 * whatever is held. The path helpers split text into tokens, edit the token list and join it again
 * with forward slashes.
 */
#include "engine/core/file.h"

#include "engine/core/critical_section.h"
#include "engine/core/file_manager.h"
#include "engine/core/file_system.h"

#include <cerrno>
#include <cstring>
#include <ftw.h>
#include <string>
#include <sys/stat.h>

namespace Plinth
{

// Shared by all File objects and read at the time of each Write and Load. A scrambled file loaded
// while this is off keeps its scrambled bytes.
bool File::s_useXMLEncryption = false;

// Scrambles configuration files against casual editing; not a cipher. Persisted files depend on the
// values, so they must never change.
const unsigned char g_fileScrambleTable[255] = {
    0x63, 0xc0, 0xa7, 0xa6, 0x8d, 0xd8, 0xa7, 0x7e, 0x1c, 0xa3, 0xb6, 0x37, 0x27, 0xcb, 0x34, 0x55, 0x48,
    0x26, 0x9f, 0xd0, 0x07, 0xb3, 0xe5, 0x6c, 0x07, 0x54, 0x6a, 0xd7, 0xf3, 0x49, 0xd7, 0x84, 0x26, 0x70,
    0xa8, 0x4a, 0x1c, 0x3f, 0x74, 0xbb, 0x9d, 0x7d, 0xfb, 0x45, 0xa3, 0xc3, 0xf2, 0x0b, 0x10, 0xb6, 0x8d,
    0x81, 0x11, 0x01, 0xd0, 0xca, 0x4f, 0x15, 0x96, 0xd1, 0xdc, 0xa0, 0x5e, 0x29, 0xd8, 0xce, 0xd9, 0xa5,
    0xe7, 0x42, 0x34, 0xb7, 0x53, 0xd3, 0x25, 0x89, 0x00, 0x07, 0xb7, 0xdd, 0x13, 0x50, 0xd6, 0xa5, 0x61,
    0x08, 0x9a, 0x62, 0x99, 0x2e, 0x54, 0x3d, 0x32, 0xde, 0x59, 0xe6, 0x13, 0x92, 0x90, 0x30, 0x03, 0x1b,
    0xbe, 0x69, 0xd7, 0x5d, 0x8c, 0x7a, 0x55, 0xcd, 0x5d, 0xc3, 0xea, 0xac, 0xd2, 0xb4, 0x10, 0x00, 0x1a,
    0x2c, 0x7d, 0x57, 0xfa, 0x92, 0x0c, 0x3b, 0xa0, 0xb4, 0x6c, 0x74, 0x27, 0x62, 0x8b, 0x00, 0xe9, 0xc9,
    0xc0, 0xd3, 0x89, 0x91, 0xbb, 0x4f, 0xbc, 0xb6, 0x2d, 0x82, 0xda, 0x27, 0x36, 0x21, 0x28, 0x21, 0x93,
    0x48, 0xe2, 0x48, 0x84, 0xef, 0x0b, 0x8a, 0x7e, 0x2c, 0xf5, 0xb4, 0x95, 0x2b, 0x8f, 0xd0, 0xa7, 0xed,
    0x72, 0x45, 0x49, 0xc3, 0xaa, 0xae, 0x73, 0x89, 0x44, 0x76, 0xeb, 0xa3, 0x9c, 0x38, 0x72, 0xb9, 0x63,
    0xd8, 0xb0, 0x32, 0x73, 0x60, 0xdf, 0x71, 0x52, 0x9d, 0x3a, 0xd2, 0x88, 0x76, 0x24, 0x63, 0xa1, 0x0f,
    0x19, 0x62, 0x00, 0xa1, 0x55, 0x7b, 0x6a, 0x17, 0x46, 0xbe, 0x4e, 0x69, 0xb2, 0x62, 0xd6, 0xb9, 0xa8,
    0x3c, 0xae, 0x2f, 0x28, 0xfd, 0x97, 0x95, 0x92, 0x2e, 0xaa, 0xb2, 0xcf, 0xed, 0x6d, 0x66, 0x41, 0x65,
    0x97, 0x8a, 0x6b, 0x0e, 0xa3, 0x84, 0x60, 0xaa, 0x17, 0xad, 0xed, 0xfb, 0x91, 0x64, 0x86, 0x44, 0x96,
};

namespace
{
CriticalSection& SharedFileLock()
{
    // Function-local so archive reads during other objects' static initialisation still find it built.
    static CriticalSection lock;
    return lock;
}

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}
} // namespace

// A stream that keeps this refusal makes File::Write report failure for a scrambled file, rather
// than store the plain bytes.
bool IFile::EncryptWrite(const void*, unsigned int)
{
    return false;
}

File::File(const char* name, FileOpenMode::Type mode, unsigned int mountId)
    : m_stream(nullptr), m_mountId(mountId), m_name(name), m_data(nullptr), m_isOpen(false), m_loaded(false),
      m_ownsData(true), m_size(0), m_openMode(mode)
{
}

File::File(const char* name, int mode) : File(name, static_cast<FileOpenMode::Type>(mode), 0u) {}

File::File(const char* name, int mode, unsigned int mountId)
    : File(name, static_cast<FileOpenMode::Type>(mode), mountId)
{
}

// Closing here has no way to report a result. A writer that must know whether the data was
// finished calls Close itself first.
File::~File()
{
    Unload();
}

bool File::Open(IFileSystem* fileSystem)
{
    if (m_isOpen)
        return true;
    const char* name = m_name._GetPtr();
    // Without the Write flag the file must already exist, so a missing one fails here before any
    // stream is requested. With the flag the check is skipped, since the file may be about to be
    // created.
    if (!(m_openMode & FileOpenMode::Write))
    {
        bool exists = fileSystem ? fileSystem->FileExists(name)
                                 : FileManager::GetInstance()->FileExists(name, m_mountId);
        if (!exists)
            return false;
    }
    m_stream = fileSystem ? fileSystem->OpenFile(name, m_openMode)
                          : FileManager::GetInstance()->OpenFile(name, m_openMode, m_mountId);
    if (m_stream)
    {
        m_isOpen = true;
        // This is the size at opening; Write does not update it.
        m_size = m_stream->Size();
    }
    return m_isOpen;
}

// Returns the stream's own verdict, taken before the stream is deleted. Closing a file that is not
// open succeeds, so repeated calls are harmless.
bool File::Close()
{
    bool finished = true;
    if (m_isOpen)
    {
        finished = m_stream->Close();
        delete m_stream;
    }
    m_stream = nullptr;
    m_isOpen = false;
    m_size = 0;
    return finished;
}

// Same teardown as Close, except that the stream is told to abandon its work and no result is
// reported.
void File::Abandon()
{
    if (m_isOpen)
    {
        m_stream->Abandon();
        delete m_stream;
    }
    m_stream = nullptr;
    m_isOpen = false;
    m_size = 0;
}

bool File::Read(void* buffer, unsigned int length)
{
    return m_stream && m_stream->Read(buffer, length);
}

// Matches ".xml" anywhere in the name and by exact case: "a.xml.bak" counts, "A.XML" does not.
// Write and both Load forms ask here, so they agree on which names are scrambled.
bool File::IsScrambled() const
{
    return s_useXMLEncryption && std::strstr(m_name._GetPtr(), ".xml") != nullptr;
}

bool File::Write(const void* data, unsigned int length)
{
    if (!m_stream)
        return false;
    if (IsScrambled())
        return m_stream->EncryptWrite(data, length);
    return m_stream->Write(data, length);
}

bool File::Seek(FileSeekMode origin, int offset)
{
    return m_stream && m_stream->Seek(origin, offset, m_openMode == FileOpenMode::Read);
}

unsigned int File::GetPosition()
{
    return m_stream ? m_stream->Tell() : 0;
}

// With a buffer, m_size goes in as its capacity; with null, both fields start empty for the
// manager to fill. Once loaded, further calls return true and ignore their arguments until Unload.
// The mode becomes Read even if loading fails.
bool File::Load(void* buffer, unsigned int capacity)
{
    if (m_loaded)
        return true;
    m_data = buffer;
    m_size = buffer ? capacity : 0;
    m_openMode = FileOpenMode::Read;
    m_loaded =
        FileManager::GetInstance()->GetFileData(m_name._GetPtr(), &m_data, &m_size, m_mountId, m_ownsData);
    if (!m_loaded)
    {
        // Forgetting the pointer keeps a later Unload from deleting the caller's buffer after a
        // failed load.
        m_data = nullptr;
        m_size = 0;
        return false;
    }
    if (IsScrambled())
    {
        unsigned char* bytes = static_cast<unsigned char*>(m_data);
        // XOR is its own inverse, so a second pass would scramble the data again; the m_loaded
        // check above prevents that. The table repeats after 255 bytes, so byte 255 uses entry 0
        // again.
        for (unsigned int i = 0; i < m_size; ++i)
            bytes[i] ^= g_fileScrambleTable[i % 255];
    }
    return true;
}

// A null file system falls back to the manager and this file's mount id. Otherwise the given file
// system is asked directly and the mount id plays no part.
bool File::Load(IFileSystem* fileSystem)
{
    if (!fileSystem)
        return Load(nullptr, 0);
    if (m_loaded)
        return true;
    m_data = nullptr;
    m_size = 0;
    m_openMode = FileOpenMode::Read;
    m_loaded = fileSystem->GetFileData(m_name._GetPtr(), &m_data, &m_size, m_ownsData);
    if (!m_loaded)
    {
        m_data = nullptr;
        m_size = 0;
        return false;
    }
    if (IsScrambled())
    {
        unsigned char* bytes = static_cast<unsigned char*>(m_data);
        for (unsigned int i = 0; i < m_size; ++i)
            bytes[i] ^= g_fileScrambleTable[i % 255];
    }
    return true;
}

// Owned data must come from new char[], to match the delete[] here; a block that is not owned is
// left to its owner. Clearing the pointer lets Unload run again, as it does from the destructor,
// without a second delete.
void File::Unload()
{
    if (m_ownsData && m_data)
        delete[] static_cast<char*>(m_data);
    m_data = nullptr;
    Close();
    m_loaded = false;
    m_isOpen = false;
    m_size = 0;
}

bool File::Exists(const char* name, unsigned int mountId)
{
    return FileManager::GetInstance()->FileExists(name, mountId);
}

unsigned int File::SizeOfFile(const char* name, unsigned int mountId)
{
    return FileManager::GetInstance()->FileSize(name, mountId);
}

// Meant to be called after a load has failed. It queries the file anew, so the answer describes
// its present state, and the returned literals need no freeing.
const char* File::DescribeLoadFailure(const char* name, unsigned int mountId)
{
    if (name == nullptr || !Exists(name, mountId))
        return "no such file";
    // A missing size answers 0xFFFFFFFF.
    const unsigned int size = SizeOfFile(name, mountId);
    if (size == 0)
        return "the file is empty";
    return "the file cannot be read";
}

// Each call needs a matching UnlockSharedFileAccess, on early returns too, or other threads stay
// blocked.
void File::LockSharedFileAccess()
{
    SharedFileLock().Enter();
}

void File::UnlockSharedFileAccess()
{
    SharedFileLock().Leave();
}

// Judges the text alone, without touching the disk. Any ".." element is refused, even in "a/../b",
// which would resolve inside the mount, while "a/..b" passes because that element has three
// characters. A colon is refused in the first element but accepted later, as in "dir/a:b".
bool IsMountRelativePath(const char* name)
{
    if (!name || !name[0] || IsSeparator(name[0]))
        return false;
    bool firstElement = true;
    const char* element = name;
    for (const char* c = name;; ++c)
    {
        // The terminator ends an element just as a separator does, so a trailing ".." is caught
        // before the name is accepted.
        if (*c == '\0' || IsSeparator(*c))
        {
            const long length = c - element;
            if (length == 2 && element[0] == '.' && element[1] == '.')
                return false;
            if (*c == '\0')
                return true;
            element = c + 1;
            firstElement = false;
        }
        else if (*c == ':' && firstElement)
        {
            // "C:", "file:" and the like name something outside the mount.
            return false;
        }
    }
}

namespace FileFunctions
{
bool CreateDirectory(const char* path)
{
    if (!path || !path[0])
        return false;
    std::string partial;
    partial.reserve(std::strlen(path));
    for (const char* c = path;; ++c)
    {
        // For "a/b/c" this makes "a", "a/b" and "a/b/c" in turn. The tests on partial skip the
        // root of an absolute path and the second of two adjacent separators.
        if ((*c == '\0' || IsSeparator(*c)) && !partial.empty() && !IsSeparator(partial.back()))
        {
            if (mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST)
                return false;
        }
        if (*c == '\0')
            break;
        partial.push_back(IsSeparator(*c) ? '/' : *c);
    }
    struct stat status;
    // EEXIST above may also mean that a plain file has the name, so success depends on the final
    // path being a directory.
    return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

namespace
{
// A non-zero result stops the walk, so one failed removal makes RemoveDirectory return false with
// earlier entries already gone.
int RemoveOne(const char* path, const struct stat*, int, struct FTW*)
{
    return remove(path);
}
} // namespace

bool RemoveDirectory(const char* path)
{
    if (!path || !path[0])
        return false;
    struct stat status;
    if (lstat(path, &status) != 0)
        return false;
    // Depth first and without following links, so a link inside the folder never takes its target along.
    return nftw(path, RemoveOne, 16, FTW_DEPTH | FTW_PHYS) == 0;
}
} // namespace FileFunctions

// At each position the first matching separator in list order wins, so a longer one must be listed
// before its own prefix. Splitting "a//b/" on "/" gives "a", "", "b", "" with keepEmpty and "a",
// "b" without it.
std::vector<AsciiString> Tokenize(const AsciiString& text, const char* const* separators,
                                  unsigned int separatorCount, bool keepEmpty)
{
    std::vector<AsciiString> tokens;
    const char* chars = text._GetPtr();
    const unsigned int length = text.GetLength();
    AsciiString current;
    // Starting as true for empty text makes keepEmpty return one empty token instead of none.
    bool lastWasSeparator = length == 0;
    unsigned int position = 0;
    while (position < length)
    {
        unsigned int matched = 0;
        for (unsigned int s = 0; s < separatorCount && matched == 0; ++s)
        {
            const unsigned long separatorLength = std::strlen(separators[s]);
            if (separatorLength != 0 && separatorLength <= length - position &&
                std::memcmp(chars + position, separators[s], separatorLength) == 0)
                matched = static_cast<unsigned int>(separatorLength);
        }
        if (matched == 0)
        {
            current.Append(chars[position]);
            ++position;
            lastWasSeparator = false;
            continue;
        }
        position += matched;
        lastWasSeparator = true;
        if (current.IsEmpty() && !keepEmpty)
            continue;
        tokens.push_back(current);
        current = AsciiString();
    }
    if (!current.IsEmpty() || (keepEmpty && lastWasSeparator))
        tokens.push_back(current);
    return tokens;
}

AsciiString PathFromTokens(const std::vector<AsciiString>& tokens, unsigned int first, unsigned int count)
{
    AsciiString path;
    // Comparing i - first with count avoids the overflow that first + count could have. A range
    // reaching past the end is cut short, and a start beyond it gives an empty path.
    for (unsigned int i = first; i < tokens.size() && i - first < count; ++i)
    {
        if (i != first)
            path.Append('/');
        path.Append(tokens[i]);
    }
    return path;
}

namespace
{
const char* const s_pathSeparators[] = {"\\", "/"};
}

// Turns "a/./b\\..\\c" into "a/c". Empty tokens are dropped, so the result has no leading,
// trailing or doubled slash, and "a/.." becomes empty.
AsciiString PathNormalize(const AsciiString& path)
{
    std::vector<AsciiString> tokens = Tokenize(path, s_pathSeparators, 2, false);
    std::vector<AsciiString> output;
    for (const AsciiString& token : tokens)
    {
        const bool isDot = token.GetLength() == 1 && token._GetPtr()[0] == '.';
        const bool isDotDot =
            token.GetLength() == 2 && token._GetPtr()[0] == '.' && token._GetPtr()[1] == '.';
        if (isDot)
            continue;
        // A ".." cancels a preceding name but not another "..", so "../../x" stays as it is
        // instead of collapsing to "x".
        if (isDotDot && !output.empty() &&
            !(output.back().GetLength() == 2 && output.back()._GetPtr()[0] == '.' &&
              output.back()._GetPtr()[1] == '.'))
        {
            output.pop_back();
            continue;
        }
        output.push_back(token);
    }
    return PathFromTokens(output, 0, static_cast<unsigned int>(output.size()));
}

// A leading slash in b does not restart the path: "a" and "/b" give "a/b".
AsciiString PathConcatenate(const AsciiString& a, const AsciiString& b)
{
    AsciiString joined(a);
    joined.Append('/');
    joined.Append(b);
    return PathNormalize(joined);
}

// Drops the last token, so "a/b/c" gives "a/b" and a single name gives an empty path. Dot elements
// are not resolved first.
AsciiString PathGetParent(const AsciiString& path)
{
    std::vector<AsciiString> tokens = Tokenize(path, s_pathSeparators, 2, false);
    if (tokens.size() < 2)
        return AsciiString();
    return PathFromTokens(tokens, 0, static_cast<unsigned int>(tokens.size() - 1));
}

// Both starts are offsets into the path: "dir/name.ext" gives nameStart 4 and extensionStart 8,
// which is the dot itself. Without an extension, extensionStart equals the length.
PathElements PathGetElements(const AsciiString& path)
{
    PathElements elements;
    const char* chars = path._GetPtr();
    const int length = static_cast<int>(path.GetLength());
    elements.nameStart = 0;
    elements.extensionStart = length;
    elements.path = path;
    // Scanning from the end finds the last dot of the name, and a separator met first rules out an
    // extension, as in "a.b/c".
    for (int i = length - 1; i >= 0; --i)
    {
        if (IsSeparator(chars[i]))
        {
            elements.nameStart = i + 1;
            return elements;
        }
        if (chars[i] == '.')
        {
            elements.extensionStart = i;
            for (int j = i - 1; j >= 0; --j)
            {
                if (IsSeparator(chars[j]))
                {
                    elements.nameStart = j + 1;
                    break;
                }
            }
            return elements;
        }
    }
    return elements;
}

// Returns the path unchanged, backslashes included.
AsciiString FixPathForLinux(const AsciiString& path)
{
    return path;
}

} // namespace Plinth
