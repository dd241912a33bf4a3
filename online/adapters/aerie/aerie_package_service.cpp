/*
 * Puts the client's mounted packages behind the engine's file system. Initialise registers a file
 * system built on m_files with the FileManager; its lookups come back through m_files to
 * FileExists, FileSize and OpenFile here, and each of these asks for the client's package manager
 * anew. No manager pointer is kept, so a missing client gives a plain miss instead of a stale
 * pointer.
 */
#include "online/adapters/aerie/aerie_package_service.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_package.h"
#include "engine/core/string_hash.h"
#include "online/adapters/aerie/provider_aerie.h"
#include "online/client/client.h"
#include "online/client/ota/package_registry.h"
#include "online/client/ota/package_system_manager.h"

#include <cstring>

namespace Plinth
{
namespace
{
constexpr const char* c_mountName = "AeriePackageServiceFileSystem";
constexpr int c_mountPriority = 1001;

// The file manager finds a mount by this hash. The test hashes the same literal on its own, so a
// new name has to change in both places.
unsigned int MountId()
{
    return StringHash(c_mountName, static_cast<int>(std::strlen(c_mountName)));
}

// A file of a mounted package, read through the client's file; holds the client's reference.
class AeriePackageFile : public IPackageFile
{
public:
    explicit AeriePackageFile(Aerie::IPlatformFile* file) : m_file(file) {}
    unsigned int Size() override { return m_file->Length(); }
    void Close() override { m_file->Close(); }
    unsigned int Read(unsigned int length, void* buffer, unsigned int capacity) override
    {
        return m_file->Read(length, buffer, capacity);
    }
    bool Seek(int origin, int64_t offset) override
    {
        // Both number the origins 0 current, 1 start, 2 end.
        if (origin < Aerie::FILESEEK_CURRENT || origin > Aerie::FILESEEK_END)
            return false;
        // The client takes the offset before the origin, the reverse of this interface, and a
        // negative result counts as failure.
        return m_file->Seek(offset, origin) >= 0;
    }
    unsigned int Position() override { return static_cast<unsigned int>(m_file->Tell()); }
    void Release() override { delete this; }

private:
    // Private, so code holding this type ends it through Release, which also drops the client's
    // reference; Close alone leaves both in place.
    ~AeriePackageFile() override { m_file->Release(); }
    Aerie::IPlatformFile* m_file;
};
} // namespace

AeriePackageService::AeriePackageService(Provider_Aerie* provider) : m_provider(provider), m_files(this) {}

AeriePackageService::~AeriePackageService()
{
    // The mount reads through m_files, a member of this object, so it has to leave the file
    // manager before the members are destroyed.
    if (m_mount != nullptr)
        FileManager::GetInstance()->RemoveSystem(m_mount);
}

const AsciiString& AeriePackageService::GetProviderName() const
{
    return AerieProviderName();
}

Aerie::PackageSystemManager* AeriePackageService::Manager() const
{
    Aerie::Client* client = m_provider->GetClient();
    Aerie::PackageSystem* system = client != nullptr ? client->GetPackageSystemManager() : nullptr;
    return system != nullptr ? system->GetManager() : nullptr;
}

bool AeriePackageService::Initialise()
{
    if (!IPackageService::Initialise() || Manager() == nullptr)
        return false;
    // A repeated call keeps the first mount, so the same id is not added twice.
    if (m_mount == nullptr)
    {
        m_mount = new FileSystem_PackageService(&m_files);
        FileManager::GetInstance()->AddSystem(m_mount, MountId(), c_mountPriority);
    }
    return true;
}

bool AeriePackageService::MountPackages()
{
    Aerie::PackageSystemManager* manager = Manager();
    return manager != nullptr && manager->MountPackages();
}

bool AeriePackageService::FileExists(const char* name) const
{
    Aerie::PackageSystemManager* manager = Manager();
    return manager != nullptr && manager->FileExists(name);
}

unsigned int AeriePackageService::FileSize(const char* name) const
{
    Aerie::PackageSystemManager* manager = Manager();
    // Without a manager the size is 0, which an empty file could report too; FileExists tells the
    // two apart.
    return manager != nullptr ? manager->FileSize(name) : 0;
}

IPackageFile* AeriePackageService::OpenFile(const char* name, int mode) const
{
    Aerie::PackageSystemManager* manager = Manager();
    Aerie::IPlatformFile* file = manager != nullptr ? manager->OpenFile(name, mode) : nullptr;
    return file != nullptr ? new AeriePackageFile(file) : nullptr;
}
} // namespace Plinth
