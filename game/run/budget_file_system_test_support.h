#pragma once

// For the game's tests: a file system whose one file keeps what is written up to a byte budget,
// then refuses every write, so a record's writer can be stopped at each of its writes.

#include "engine/core/file.h"
#include "engine/core/file_system.h"

#include <string>

namespace GameTest
{
// A file system whose one file accepts a number of bytes, then refuses every write.
class BudgetFileSystem : public Plinth::IFileSystem
{
public:
    explicit BudgetFileSystem(unsigned budget = 1u << 20) : m_budget(budget) {}
    std::string written;

    bool FileExists(const char*) override { return false; }
    unsigned int FileSize(const char*) override { return 0xFFFFFFFFu; }
    bool GetFileData(const char*, void**, unsigned int*, bool&) override { return false; }
    Plinth::IFile* OpenFile(const char*, unsigned int) override { return new Stream(*this); }
    bool RemoveDirectory(const char*) override { return false; }

private:
    class Stream : public Plinth::IFile
    {
    public:
        explicit Stream(BudgetFileSystem& owner) : Plinth::IFile(&owner), m_fs(owner) {}
        unsigned int Size() override { return static_cast<unsigned>(m_fs.written.size()); }
        bool Close() override { return true; }
        bool Read(void*, unsigned int) override { return false; }
        bool Write(const void* data, unsigned int length) override
        {
            if (m_fs.written.size() + length > m_fs.m_budget)
                return false;
            m_fs.written.append(static_cast<const char*>(data), length);
            return true;
        }
        bool Seek(unsigned int, int, bool) override { return false; }
        unsigned int Tell() override { return static_cast<unsigned>(m_fs.written.size()); }

    private:
        BudgetFileSystem& m_fs;
    };
    unsigned m_budget;
};
} // namespace GameTest
