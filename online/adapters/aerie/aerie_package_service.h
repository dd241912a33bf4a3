#pragma once

// The client's over-the-air packages as the engine's package service. Once initialised its files are
// mounted ahead of every other mount, so a downloaded file replaces the shipped one of the same name,
// until the service goes. Main thread only.

#include "engine/core/package_service.h"
#include "engine/services/service_interfaces.h"

namespace Aerie
{
class PackageSystemManager;
}

namespace Plinth
{
class FileSystem_PackageService;
class Provider_Aerie;

class AeriePackageService : public IPackageService
{
public:
    explicit AeriePackageService(Provider_Aerie* provider);
    ~AeriePackageService() override;
    AeriePackageService(const AeriePackageService&) = delete;
    AeriePackageService& operator=(const AeriePackageService&) = delete;

    // False without the client's package system; the mount is made only when it succeeds.
    bool Initialise() override;
    const AsciiString& GetProviderName() const override;

    bool MountPackages() override;
    bool FileExists(const char* name) const override;
    unsigned int FileSize(const char* name) const override;
    IPackageFile* OpenFile(const char* name, int mode) const override;

    // The packages themselves are not offered to the game.
    unsigned int GetPackageCount() const override { return 0; }
    IPackage* GetPackage(unsigned int) const override { return nullptr; }
    IPackage* GetPackageAt(int) const override { return nullptr; }

private:
    class Files : public IPackageFileSource
    {
    public:
        explicit Files(const AeriePackageService* service) : m_service(service) {}
        bool FileExists(const char* name) override { return m_service->FileExists(name); }
        unsigned int FileSize(const char* name) override { return m_service->FileSize(name); }
        IPackageFile* OpenFile(const char* name, int mode) override { return m_service->OpenFile(name, mode); }

    private:
        const AeriePackageService* m_service;
    };

    // Null while the client or its package system is missing.
    Aerie::PackageSystemManager* Manager() const;

    Provider_Aerie* m_provider;
    Files m_files;
    // Owned by the file manager while mounted.
    FileSystem_PackageService* m_mount = nullptr;
};
} // namespace Plinth
