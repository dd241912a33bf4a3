#pragma once

// For the economy's benchmarks: the service manager over the local provider, its content and
// documents folders made fresh in the temporary folder and removed afterwards. The benchmark writes
// its content files into ContentFolder() before calling Start().

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/string_hash.h"
#include "engine/platform/key_store.h"
#include "engine/services/service_manager.h"
#include "online/adapters/local/provider_local.h"

#include <filesystem>
#include <string>
#include <unistd.h>

namespace EconomyBench
{
// A documents folder that refuses writes, so a benchmark's numbers hold no disk work.
class RefusingFolder : public Plinth::FileSystem_Direct
{
public:
    Plinth::IFile* OpenFile(const char* name, unsigned int mode) override
    {
        if ((mode & Plinth::FileOpenMode::WritingMask) != 0)
            return nullptr;
        return FileSystem_Direct::OpenFile(name, mode);
    }
};

enum class Documents
{
    Writable,
    RefuseWrites,
};

class LocalServices
{
public:
    // The folder is named after the benchmark and the process, so parallel runs keep apart.
    LocalServices(const char* name, const char* contentSubfolder, Documents documents)
        : m_folder(std::filesystem::temp_directory_path() / (std::string(name) + "_" + std::to_string(getpid()))),
          m_documents(documents)
    {
        std::filesystem::create_directories(m_folder / "content" / contentSubfolder);
        std::filesystem::create_directories(m_folder / "documents");
    }
    ~LocalServices()
    {
        if (m_started)
        {
            Plinth::ServiceManager::GetInstance()->Reset();
            FileManager::GetInstance()->ClearSystems();
            Plinth::KeyStoreHost::SetDocumentsFolder(nullptr);
        }
        std::filesystem::remove_all(m_folder);
    }
    LocalServices(const LocalServices&) = delete;
    LocalServices& operator=(const LocalServices&) = delete;

    std::filesystem::path ContentFolder() const { return m_folder / "content"; }

    void Start()
    {
        m_started = true;
        Plinth::KeyStoreHost::SetDocumentsFolder((m_folder / "documents").c_str());
        Plinth::KeyStoreHost::SetCloudSwitchPresent(false);
        FileManager* files = FileManager::GetInstance();
        files->ClearSystems();
        auto* content = new Plinth::FileSystem_Direct();
        content->Initialise((m_folder / "content").c_str(), true);
        files->AddSystem(content, StringHash("bundle", 6), 5);
        Plinth::FileSystem_Direct* documents = m_documents == Documents::RefuseWrites
                                                   ? new RefusingFolder()
                                                   : new Plinth::FileSystem_Direct();
        documents->Initialise((m_folder / "documents").c_str(), false);
        files->AddSystem(documents, StringHash("save", 4), 2);
        const Plinth::ServiceManager::FilterMap filters;
        Plinth::ServiceManager* manager = Plinth::ServiceManager::GetInstance();
        manager->Initialise("xml/Services/", "1.0", &filters);
        manager->SetStorageMount(StringHash("save", 4));
        Plinth::ServiceProviders::RegisterProvider_Local();
        manager->InitialiseProviders();
    }

private:
    std::filesystem::path m_folder;
    Documents m_documents;
    bool m_started = false;
};
} // namespace EconomyBench
