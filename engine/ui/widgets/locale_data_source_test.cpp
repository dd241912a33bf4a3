#include "engine/ui/widgets/locale_data_source.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/locale_data.h"

#include <gtest/gtest.h>

namespace
{
using namespace Plinth;
using namespace Plinth::Locale;

// Restores the locale code's own default location after each test.
class LocaleDataSourceTest : public ::testing::Test
{
protected:
    void TearDown() override { SetDataLocationProvider(nullptr); }
};

TEST_F(LocaleDataSourceTest, TheFolderAndFileSystemAreMadeOnceAndStartAtTheirDefaults)
{
    AsciiString& directory = LocaleDataSource::GetDirectory();
    IFileSystemReference& files = LocaleDataSource::GetFilesystemRef();
    EXPECT_STREQ(directory._GetPtr(), "locale");
    EXPECT_EQ(files.fileSystem, nullptr);
    EXPECT_EQ(files.mountId, 0u);
    // The same objects every call: a change made through one answer is what the next one holds.
    EXPECT_EQ(&LocaleDataSource::GetDirectory(), &directory);
    EXPECT_EQ(&LocaleDataSource::GetFilesystemRef(), &files);

    SetDataLocationProvider(&LocaleDataSource::GetDataLocation);
    EXPECT_STREQ(GetDataPath("likelySubtags.dat")._GetPtr(), "locale\\likelySubtags.dat");
    directory = AsciiString("elsewhere");
    files.mountId = 9;
    EXPECT_STREQ(GetDataPath("likelySubtags.dat")._GetPtr(), "elsewhere\\likelySubtags.dat");
    EXPECT_EQ(GetDataLocation().fileSystem.mountId, 9u);
    directory = AsciiString("locale");
    files.mountId = 0;
}

// The shipped blobs, built into the content folder, are found where the data source points.
TEST_F(LocaleDataSourceTest, TheShippedBlobsAreFoundThroughTheDataSource)
{
    auto* content = new FileSystem_Direct();
    content->Initialise(PLINTH_CONTENT_DIR, true);
    FileManager::GetInstance()->AddSystem(content, 0x6C6F6361u, 5);
    SetDataLocationProvider(&LocaleDataSource::GetDataLocation);
    LikelyLocaleSubtags likely;
    UN_M49::LookupTable regions;
    IETF::RFC5646::SubTagRegistry registry;
    EXPECT_TRUE(likely.EnsureLoaded());
    EXPECT_TRUE(regions.EnsureLoaded());
    EXPECT_TRUE(registry.EnsureLoaded());
    const char* language = "sr";
    const char* script = nullptr;
    const char* region = nullptr;
    EXPECT_TRUE(likely.GuessLikelyValues(language, script, region));
    EXPECT_STREQ(script, "Cyrl");
    FileManager::GetInstance()->RemoveSystem(content);
}
} // namespace
