/*
 * OpenFile hands out a Stream with its own copy of the bytes, so later edits to the map do not
 * reach a stream that is already open. The read counter and the failure limit stay in MemoryFiles
 * and are shared by its streams, which must therefore not outlive it. Writing, GetFileData and
 * RemoveDirectory simply report failure.
 */
#pragma once

// Test support: a tiny file system of in-memory files, so file-backed data streams can be driven
// without touching the disk. Each read is counted and can be made to fail after a number of calls.

#include "engine/core/file.h"
#include "engine/core/file_system.h"

#include <map>
#include <string>

namespace StreamTest
{

class MemoryFiles : public Plinth::IFileSystem
{
public:
    std::map<std::string, std::string> files;
    int reads = 0;
    // With 2, reads 0 and 1 may succeed and read 2 fails. The numbering runs across all streams of
    // this object, not per stream.
    int failReadsAfter = -1; // the read with this index (0-based) and later ones fail; -1 never

    bool FileExists(const char* name) override { return files.count(name) != 0; }
    unsigned int FileSize(const char* name) override
    {
        // The all-ones result tells a missing name from an empty file, whose size is 0.
        auto found = files.find(name);
        return found == files.end() ? 0xFFFFFFFFu : static_cast<unsigned int>(found->second.size());
    }
    bool GetFileData(const char*, void**, unsigned int*, bool&) override { return false; }
    Plinth::IFile* OpenFile(const char* name, unsigned int) override
    {
        auto found = files.find(name);
        return found == files.end() ? nullptr : new Stream(this, found->second);
    }
    bool RemoveDirectory(const char*) override { return false; }

private:
    class Stream : public Plinth::IFile
    {
    public:
        Stream(MemoryFiles* owner, const std::string& bytes) : IFile(owner), m_bytes(bytes), m_position(0) {}
        unsigned int Size() override { return static_cast<unsigned int>(m_bytes.size()); }
        bool Close() override { return true; }
        bool Read(void* buffer, unsigned int length) override
        {
            MemoryFiles* files = static_cast<MemoryFiles*>(m_owner);
            // Counted before any check, so failed reads use up an index too.
            const int index = files->reads++;
            if (files->failReadsAfter >= 0 && index >= files->failReadsAfter)
            {
                return false;
            }
            // A read is all or nothing: at position 8 of 10 bytes, a read of 4 fails and the
            // position stays 8. The subtraction cannot wrap because Seek and Read keep the
            // position within the size.
            if (length > m_bytes.size() - m_position)
            {
                return false;
            }
            m_bytes.copy(static_cast<char*>(buffer), length, m_position);
            m_position += length;
            return true;
        }
        bool Write(const void*, unsigned int) override { return false; }
        bool Seek(unsigned int origin, int offset, bool) override
        {
            const long long base = origin == Plinth::Start     ? 0
                                   : origin == Plinth::Current ? static_cast<long long>(m_position)
                                                               : static_cast<long long>(m_bytes.size());
            const long long target = base + offset;
            // Landing exactly on the end is allowed. The signed 64-bit target lets a negative
            // result be caught before the conversion to size_t.
            if (target < 0 || target > static_cast<long long>(m_bytes.size()))
            {
                return false;
            }
            m_position = static_cast<size_t>(target);
            return true;
        }
        unsigned int Tell() override { return static_cast<unsigned int>(m_position); }

    private:
        std::string m_bytes;
        size_t m_position;
    };
};

} // namespace StreamTest
