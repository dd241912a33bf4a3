// The over-the-air packages as a file system, against the loopback online service: a package the
// client has mounted answers ahead of the shipped content, and only while the provider lives.

#include "online/adapters/aerie/aerie_package_service.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/file_manager.h"
#include "engine/core/string_hash.h"
#include "online/adapters/aerie/aerie_package_test_support.h"
#include "online/adapters/aerie/aerie_services_test_support.h"

namespace Plinth
{
namespace Testing
{
namespace
{
unsigned int PackageMount()
{
    const char* name = "AeriePackageServiceFileSystem";
    return StringHash(name, static_cast<int>(std::strlen(name)));
}

class AeriePackageTest : public AerieServicesTest
{
protected:
    std::string ServiceElements() const override { return "<IPackageService/>"; }
};

TEST_F(AeriePackageTest, APackagesFileIsFoundAboveTheShippedOneUntilTheProviderGoes)
{
    Write("levels/one.txt", "shipped");
    ASSERT_TRUE(MountTestArchive(m_provider->GetClient(), m_peerFolder.Path() / "levels.zip",
                                 {{"levels/one.txt", "downloaded"}, {"levels/two.txt", "new"}}));
    FileManager* files = FileManager::GetInstance();
    ASSERT_NE(files->FindSystem(PackageMount()), nullptr);
    IPackageService* service = Manager().GetService<IPackageService>(Provider_Aerie::GetStaticProviderName());
    ASSERT_NE(service, nullptr);

    struct Case
    {
        const char* m_name;
        bool m_exists;
        unsigned int m_size;
    };
    // Through every mount, the package's file answers first; the shipped one is found below it.
    for (const Case& c : {Case{"levels/one.txt", true, 10}, Case{"levels/two.txt", true, 3},
                          Case{"levels/three.txt", false, 0xFFFFFFFFu}})
    {
        SCOPED_TRACE(c.m_name);
        EXPECT_EQ(files->FileExists(c.m_name, 0), c.m_exists);
        EXPECT_EQ(files->FileSize(c.m_name, 0), c.m_size);
        EXPECT_EQ(files->FileExists(c.m_name, PackageMount()), c.m_exists);
    }
    EXPECT_TRUE(service->FileExists("levels/one.txt"));
    // Names that would leave the mount never reach the client.
    EXPECT_FALSE(files->FileExists("../levels/one.txt", PackageMount()));

    Manager().RemoveProvider(Provider_Aerie::GetStaticProviderName());
    EXPECT_EQ(files->FindSystem(PackageMount()), nullptr);
    EXPECT_EQ(files->FileSize("levels/one.txt", 0), 7u);
    EXPECT_FALSE(files->FileExists("levels/two.txt", 0));
}
} // namespace
} // namespace Testing
} // namespace Plinth
