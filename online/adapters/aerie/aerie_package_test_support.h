#pragma once

// What the client does once a downloaded revision is ready, without the download: an archive of the
// given files joins the client's mounted ones. No verifier, so its files exist and have sizes but
// refuse to be read. Test and benchmark code only.

#include <filesystem>

#include "online/client/client.h"
#include "online/client/ota/ota_test_files.h"
#include "online/client/ota/package_registry.h"
#include "online/client/ota/package_system_manager.h"
#include "online/client/ota/revision_archive.h"

namespace Plinth::Testing
{
inline bool MountTestArchive(Aerie::Client* client, const std::filesystem::path& path,
                             const Aerie::Testing::OtaFiles& files)
{
    if (client == nullptr || !Aerie::Testing::WriteZip(path, files))
        return false;
    Aerie::PackageSystemManager* manager = client->GetPackageSystemManager()->GetManager();
    Aerie::StrongPtr<Aerie::RevisionArchive> archive(new Aerie::RevisionArchive(client, nullptr));
    if (!archive->Open(path.c_str(), "", nullptr))
        return false;
    manager->GetArchiveList()->Add(archive.Get(), 1, 0);
    return true;
}
} // namespace Plinth::Testing
