#pragma once

// Test support for the local provider: a fresh service manager over temporary content and
// documents folders with the provider registered the way the game registers it, and a folder file
// system that fails where it is told to.

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/string_hash.h"
#include "engine/services/services_test_support.h"
#include "online/adapters/local/provider_local.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace Plinth
{
namespace Testing
{
inline unsigned int SaveMount()
{
    return StringHash("save", 4);
}

inline std::string ReadWhole(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A folder that refuses to open files for writing, fails the Nth write of a stream, or has the
// final rename fail (its temporary file is gone when the stream commits).
class FaultyFolder : public FileSystem_Direct
{
public:
    bool failOpen = false;
    int failWrite = 0;
    bool failRename = false;

    IFile* OpenFile(const char* name, unsigned int mode) override
    {
        if ((mode & FileOpenMode::WritingMask) == 0)
            return FileSystem_Direct::OpenFile(name, mode);
        if (failOpen)
            return nullptr;
        IFile* inner = FileSystem_Direct::OpenFile(name, mode);
        if (inner == nullptr)
            return nullptr;
        char path[PathCapacity];
        TranslateFileName(name, path, PathCapacity);
        return new Stream(this, inner, std::string(path) + "tmp");
    }

private:
    class Stream : public IFile
    {
    public:
        Stream(FaultyFolder* owner, IFile* inner, std::string temporary)
            : IFile(owner), m_folder(owner), m_inner(inner), m_temporary(std::move(temporary))
        {
        }
        ~Stream() override { Close(); }
        unsigned int Size() override { return m_inner != nullptr ? m_inner->Size() : 0; }
        bool Close() override
        {
            if (m_inner == nullptr)
                return m_closed;
            // The temporary file taken away: the stream's rename then fails for real.
            if (m_failed || m_folder->failRename)
                std::remove(m_temporary.c_str());
            m_closed = m_inner->Close() && !m_failed;
            delete m_inner;
            m_inner = nullptr;
            return m_closed;
        }
        bool Read(void* buffer, unsigned int length) override { return m_inner->Read(buffer, length); }
        bool Write(const void* data, unsigned int length) override
        {
            if (++m_writes == m_folder->failWrite)
            {
                m_failed = true;
                return false;
            }
            return m_inner->Write(data, length);
        }
        bool Seek(unsigned int origin, int offset, bool readOnly) override
        {
            return m_inner->Seek(origin, offset, readOnly);
        }
        unsigned int Tell() override { return m_inner->Tell(); }

    private:
        FaultyFolder* m_folder;
        IFile* m_inner;
        std::string m_temporary;
        int m_writes = 0;
        bool m_failed = false;
        bool m_closed = false;
    };
};

class LocalProviderTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        Provider_Local::SetRunProfile("");
        Write("xml/player_profile.json",
              R"({"attributes": {"characterIndex": 2, "name": "Rufus"}, "balances": {"coins": 5, "gems": 3},
                  "inventory": {"magnet": 1}, "highestUnlockedLevel": 0})");
        Write("xml/online_settings.json", R"({"scores": {"coin": 100}})");
    }

    // The framework as the game starts it, with the provider registered where the game registers
    // its providers.
    void StartProvider()
    {
        Start();
        Manager().SetStorageMount(SaveMount());
        ServiceProviders::RegisterProvider_Local();
        Manager().InitialiseProviders();
    }
    void Restart()
    {
        Manager().Reset();
        StartProvider();
    }

    // Puts a folder that fails as told in place of the documents mount.
    FaultyFolder& UseFaultyFolder()
    {
        FileManager* files = FileManager::GetInstance();
        files->RemoveSystem(files->FindSystem(SaveMount()));
        auto* folder = new FaultyFolder();
        folder->Initialise(m_documents.Path().c_str(), false);
        files->AddSystem(folder, SaveMount(), 2);
        return *folder;
    }

    std::filesystem::path StorePath() const { return m_documents.Path() / LocalStore::c_fileName; }
    std::filesystem::path BadPath() const { return m_documents.Path() / LocalStore::c_badFileName; }

    static User* Player() { return ServiceManager::GetDefaultUser(); }
    ICloudService* Cloud() { return Manager().GetService<ICloudService>(static_cast<const char*>(nullptr)); }
    IBankService* Bank() { return Manager().GetService<IBankService>(static_cast<const char*>(nullptr)); }
    IInventoryService* Inventory()
    {
        return Manager().GetService<IInventoryService>(static_cast<const char*>(nullptr));
    }
    ICloudObject* Save() { return Cloud()->GetUserObject(Player(), "save"); }
    static double Member(ICloudObject* object, const char* name)
    {
        const SmartConstValue member = object->GetValue()[name];
        return member.IsNumber() ? member.GetPtr()->AsDouble(0.0) : -1.0;
    }
};
} // namespace Testing
} // namespace Plinth
