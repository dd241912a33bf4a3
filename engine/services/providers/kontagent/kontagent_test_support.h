#pragma once

// The Kontagent tests' fixture: a fresh service manager over temporary content and documents
// folders (the documents mounted as "save" and made the storage mount), a server clock the test
// sets, and a documents folder that can refuse to write or to remove a folder.

#include "engine/core/file_system_direct.h"
#include "engine/core/string_hash.h"
#include "engine/services/services_test_support.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace Plinth
{
namespace KontagentTesting
{
class TestClock : public ITimeService
{
public:
    const AsciiString& GetProviderName() const override { return m_name; }
    uint64_t GetTime() const override { return m_time; }
    bool IsReliable() const override { return m_reliable; }

    uint64_t m_time = 1700000000;
    bool m_reliable = true;

private:
    AsciiString m_name{"Clock"};
};

class FaultyDocuments : public FileSystem_Direct
{
public:
    bool failWrites = false;
    bool failRemove = false;

    IFile* OpenFile(const char* name, unsigned int mode) override
    {
        if (failWrites && (mode & FileOpenMode::WritingMask) != 0)
            return nullptr;
        return FileSystem_Direct::OpenFile(name, mode);
    }
    bool RemoveDirectory(const char* name) override
    {
        return !failRemove && FileSystem_Direct::RemoveDirectory(name);
    }
};

inline std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

class KontagentTest : public Testing::ServicesTest
{
protected:
    void SetUp() override
    {
        Testing::ServicesTest::SetUp();
        // The documents again, through a folder the test can make fail, in place of the plain one.
        FileManager::GetInstance()->ClearSystems();
        auto* content = new FileSystem_Direct();
        content->Initialise(m_content.Path().c_str(), true);
        FileManager::GetInstance()->AddSystem(content, StringHash("bundle", 6), 5);
        m_save = new FaultyDocuments();
        m_save->Initialise(m_documents.Path().c_str(), false);
        FileManager::GetInstance()->AddSystem(m_save, StringHash("save", 4), 2);
        Manager().SetStorageMount(StringHash("save", 4));
    }

    // A server clock, as the online provider would offer one; registered by InitialiseProviders.
    void AddClock()
    {
        auto* provider = new Testing::RecordingProvider(&Backend(), "Clock");
        m_clock = provider->Offer(new TestClock());
        Manager().AddProvider(provider);
    }

    std::filesystem::path Documents() const { return m_documents.Path(); }
    std::string Document(const std::string& name) const { return ReadBytes(m_documents.Path() / name); }
    bool HasDocument(const std::string& name) const
    {
        return std::filesystem::exists(m_documents.Path() / name);
    }

    FaultyDocuments* m_save = nullptr;
    TestClock* m_clock = nullptr;
};
} // namespace KontagentTesting
} // namespace Plinth
