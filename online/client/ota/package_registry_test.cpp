/*
 * Checks how package definitions and whole configurations are read, refused and reported, and how
 * URLs and asset digests come out. The fixture sets up a scripted client, records its library
 * events as text and counts registry notifications, so a test can apply a JSON document and then
 * look at the registry, the events and the counter. Small helpers build the JSON from valid parts,
 * which lets a case differ from a good document in one place. State carries over between documents
 * applied within one test, and several expectations depend on that.
 */
#include "online/client/ota/package_registry.h"

#include "online/client/client.h"
#include "online/client/crypto/digest.h"
#include "online/client/json/json_value.h"
#include "online/client/ota/ota_test_files.h"
#include "online/client/scripted_client.h"
#include "online/client/state/error.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using Aerie::StrongPtr;
using Aerie::Testing::ScriptedPlatform;

// Both have 40 hex digits, so they pass IsRevisionHash and can be told apart in results.
const std::string c_hash1 = "0123456789abcdef0123456789abcdef01234567";
const std::string c_hash2 = "89abcdef0123456789abcdef0123456789abcdef";

// Supplies the valid string members, so that the caller's fields decide the outcome. They must be
// given without the enclosing braces.
std::string Package(const std::string& fields)
{
    return R"({"referenceId":"ref","otaPackageName":"Levels","otaPackageType":"required",)" + fields + "}";
}

// The extra text goes inside the array, after revision 2, and so has to start with a comma.
// Members of the package itself are appended to the returned string instead.
std::string Revisions(const std::string& extra = "")
{
    return R"("currentRevision":2,"allRevisions":[{"revisionNumber":1,"hash":")" + c_hash1 +
           R"("},{"revisionNumber":2,"hash":")" + c_hash2 + R"("})" + extra + "]";
}

class Counter : public Aerie::IPackageRegistryListener
{
public:
    void PackagesChanged(Aerie::PackageRegistry*) override { ++m_count; }
    int m_count = 0;
};

// Each test gets its own client and therefore starts with a registry that no other test has
// filled.
class PackageRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_platform = new ScriptedPlatform();
        m_client = Aerie::Testing::MakeScriptedClient(m_platform.Get(), "runner");
        // Each event becomes one line, the name, a blank and the JSON of its data, so that a test
        // can compare it as a whole.
        m_client->SetLibraryEventHandler([this](const char* name, Aerie::IValue& meta) {
            Aerie::IString* text = meta.ToString();
            m_events.push_back(std::string(name) + " " + text->GetString());
            // ToString hands over a reference, so the string is released once its text has been
            // copied.
            text->Release();
        });
        m_counter = new Counter();
        // Added before any document is applied, so the count covers the first one too.
        Registry().AddListener(m_counter.Get());
    }

    Aerie::PackageRegistry& Registry() { return *m_client->GetPackageSystemManager()->GetPackageRegistry(); }

    // A failed ASSERT leaves only this helper, not the test that called it; the text is printed to
    // show which document did not parse.
    void Apply(const std::string& text)
    {
        Aerie::JsonValue data;
        ASSERT_TRUE(data.Parse(text.c_str())) << text;
        Registry().ApplyConfig(data);
    }

    // An "OtaPackages" document: the uri, a blob and the items.
    static std::string Document(const std::string& items, const std::string& blob = "AAAAAAAAAAAAAAAAAAAAAAAAAAA=")
    {
        // The default blob has 28 characters, one of them padding, which makes 7 * 3 - 1 = 20
        // bytes: exactly one digest, so the blob is accepted. The items are given without their
        // braces, and empty text means no packages.
        return R"({"config":{"uri":"http://cdn.test/ota/"},"hashblob":")" + blob + R"(","items":{)" + items + "}}";
    }

    // Members are destroyed in reverse order, so the fixture lets go of the client before the
    // platform it was made with.
    StrongPtr<ScriptedPlatform> m_platform;
    StrongPtr<Aerie::Client> m_client;
    StrongPtr<Counter> m_counter;
    std::vector<std::string> m_events;
};

// Calls ReadDefinition directly, without the registry, so the exact error text can be compared and
// no event is involved.
TEST_F(PackageRegistryTest, DefinitionsAreReadOrRefused)
{
    struct Case
    {
        const char* m_name;
        std::string m_id;
        std::string m_value;
        const char* m_error; // empty: read
    };
    // The cases follow the order of the checks only in part, and each bad value passes the checks
    // before the one it aims at. The ids at the end come with a valid definition, so only the id
    // can be the reason for a refusal.
    const Case cases[] = {
        {"good", "levels", Package(Revisions()), ""},
        {"not an object", "levels", "[]", "packageId is NULL or value is not an object"},
        {"no referenceId", "levels", R"({"otaPackageName":"x","otaPackageType":"required"})",
         "package 'levels' - referenceId is not a string"},
        {"no name", "levels", R"({"referenceId":"r","otaPackageType":"required"})",
         "package 'levels' - otaPackageName is not a string"},
        {"no type", "levels", R"({"referenceId":"r","otaPackageName":"x"})",
         "package 'levels' - otaPackageType is not a string"},
        {"no current", "levels", Package(R"("allRevisions":[])"), "package 'levels' - currentRevision is not a number"},
        {"revision not an object", "levels", Package(R"("currentRevision":1,"allRevisions":[5])"),
         "package 'levels' - revision in allRevisions is not an object"},
        {"negative number", "levels", Package(R"("currentRevision":1,"allRevisions":[{"revisionNumber":-1}])"),
         "package 'levels' - revisionNumber is not a UInt"},
        {"current not listed", "levels", Package(R"("currentRevision":3,"allRevisions":[{"revisionNumber":1}])"),
         "package 'levels' - latest revision (3) is not in list of all revisions (size=1)"},
        {"min above current", "levels", Package(Revisions() + R"(,"minRevision":3)"),
         "package 'levels' - minRevision is above currentRevision"},
        {"min equal to current", "levels", Package(Revisions() + R"(,"minRevision":2)"), ""},
        {"id with a slash", "../levels", Package(Revisions()), "package '../levels' - packageId is not a valid name"},
        {"id with a dot first", ".levels", Package(Revisions()), "package '.levels' - packageId is not a valid name"},
        {"id with a blank", "my levels", Package(Revisions()), "package 'my levels' - packageId is not a valid name"},
        {"id with dots inside", "levels.v2-a_b", Package(Revisions()), ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        Aerie::JsonValue value;
        ASSERT_TRUE(value.Parse(c.m_value.c_str()));
        // A new package for each case, because revisions stay in a package between reads: a reused
        // one could already hold the revision that a case expects to be missing.
        StrongPtr<Aerie::Package> package(new Aerie::Package(m_client.Get(), m_client->GetPackageSystemManager()));
        Aerie::Error* error = package->ReadDefinition(c.m_id.c_str(), &value);
        if (c.m_error[0] == '\0')
        {
            EXPECT_EQ(error, nullptr) << (error != nullptr ? error->GetMessage() : "");
        }
        else
        {
            ASSERT_NE(error, nullptr);
            // The code is the same for every refusal here, so the message is what tells them
            // apart.
            EXPECT_EQ(error->GetCode(), 2001);
            EXPECT_STREQ(error->GetMessage(), c.m_error);
        }
        // The caller owns the returned error and has to release it.
        if (error != nullptr)
            error->Release();
    }
}

TEST_F(PackageRegistryTest, PackageFieldsAndRevisions)
{
    // One document covers several rules: "levels" lists revision 1 twice and gives revision 3 a
    // hash that is a path, "music" repeats the reference id and spells its type with a capital,
    // and "skipped" is null.
    Apply(Document(R"("levels":)" + Package(Revisions(R"(,{"revisionNumber":1,"hash":"ffffffffffffffffffffffffffffffffffffffff"},{"revisionNumber":3,"hash":"../../x"})") +
                                            R"(,"otaPackageMetaData":{"size":5})") +
                   R"(,"music":{"referenceId":"ref","otaPackageName":"Music","otaPackageType":"Required",)" +
                   Revisions() + R"(},"skipped":null)"));
    // The null item is passed over without an error, which leaves two of the three.
    ASSERT_EQ(Registry().GetPackageCount(), 2u);
    // One notification for the document, not one for each package.
    EXPECT_EQ(m_counter->m_count, 1);
    // FindPackage has already added a reference; Adopt takes it over without adding another, so it
    // is released with the pointer.
    StrongPtr<Aerie::Package> levels = StrongPtr<Aerie::Package>::Adopt(Registry().FindPackage("levels"));
    StrongPtr<Aerie::Package> music = StrongPtr<Aerie::Package>::Adopt(Registry().FindPackage("music"));
    ASSERT_TRUE(levels && music);
    EXPECT_EQ(levels->GetType(), 0);
    EXPECT_EQ(music->GetType(), 1) << "the type is compared byte for byte";
    EXPECT_EQ((*levels->GetMetaData())["size"].AsInt(), 5);
    StrongPtr<Aerie::PackageRevision> first = StrongPtr<Aerie::PackageRevision>::Adopt(levels->GetRevision(1));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetHash(), c_hash1) << "a repeated revision keeps its first hash";
    StrongPtr<Aerie::PackageRevision> third = StrongPtr<Aerie::PackageRevision>::Adopt(levels->GetRevision(3));
    // A bad hash costs the revision its hash, not its place in the list.
    ASSERT_TRUE(third);
    EXPECT_STREQ(third->GetHash(), "") << "a hash that is not 40 hex digits counts as missing";
    // The first package with a referenceId keeps it.
    StrongPtr<Aerie::Package> byReference = StrongPtr<Aerie::Package>::Adopt(Registry().FindPackageByReferenceId("ref"));
    EXPECT_EQ(byReference.Get(), levels.Get());
    EXPECT_EQ(Registry().FindPackageByReferenceId("none"), nullptr);
    // The count is 2, so index 2 is the first one out of range.
    EXPECT_EQ(Registry().GetPackageAt(2), nullptr);

    // Read again, the same objects are kept and re-read.
    Apply(Document(R"("levels":)" + Package(Revisions())));
    // This document no longer mentions "music", yet the count stays at 2: applying a configuration
    // adds and re-reads packages but does not remove those left out.
    StrongPtr<Aerie::Package> again = StrongPtr<Aerie::Package>::Adopt(Registry().FindPackage("levels"));
    EXPECT_EQ(again.Get(), levels.Get());
    EXPECT_EQ(Registry().GetPackageCount(), 2u);
}

TEST_F(PackageRegistryTest, AFailingPackageEmptiesTheRegistryAndIsReported)
{
    // A good document first, so that there is something to lose when the next one fails.
    Apply(Document(R"("levels":)" + Package(Revisions())));
    ASSERT_EQ(Registry().GetPackageCount(), 1u);
    // "levels" is valid again and only "music" lacks its name, yet both are gone afterwards.
    Apply(Document(R"("levels":)" + Package(Revisions()) + R"(,"music":{"referenceId":"m"})"));
    EXPECT_EQ(Registry().GetPackageCount(), 0u);
    EXPECT_EQ(m_counter->m_count, 2) << "listeners are told after a failed item too";
    // Reading stops at the failing item, and it is reported once.
    ASSERT_EQ(m_events.size(), 1u);
    EXPECT_EQ(m_events[0], "aerie.ota.error {\"errorcode\":2001,\"errormsg\":\"package 'music' - otaPackageName is not "
                           "a string\"}");
}

// The cases share one registry and their order matters: the first one trusts two digests, the next
// four fail and must leave those 2, and the last one replaces them with 1.
TEST_F(PackageRegistryTest, ConfigurationAndTrustedDigests)
{
    struct Case
    {
        const char* m_name;
        std::string m_document;
        const char* m_error;
        uint32_t m_trusted;
    };
    // Two digests, the second all 0x01.
    const std::string forty = Aerie::Testing::Base64(std::string(20, '\0') + std::string(20, '\x01'));
    // One byte more than two digests: 41 % 20 is 1, so the blob decodes but is refused.
    const std::string fortyOne = Aerie::Testing::Base64(std::string(41, '\x01'));
    const Case cases[] = {
        {"two digests", Document("", forty), "", 2},
        {"41 bytes", Document("", fortyOne), "invalid hashblob", 2},
        {"no config", R"({"hashblob":""})", "no config object in otaPackages static data", 2},
        {"empty uri", R"({"config":{"uri":""},"hashblob":""})", "no CDN uri in config object", 2},
        {"no blob", R"({"config":{"uri":"http://cdn.test/"}})", "no hashblob in otaPackages static data", 2},
        {"one digest", Document("", "AAAAAAAAAAAAAAAAAAAAAAAAAAA="), "", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        // Without this, the events of earlier cases would spoil the counts below.
        m_events.clear();
        Apply(c.m_document);
        EXPECT_EQ(Registry().GetTrustedHashCount(), c.m_trusted) << "an invalid blob keeps the digests trusted before";
        if (c.m_error[0] == '\0')
            EXPECT_TRUE(m_events.empty());
        else
        {
            ASSERT_EQ(m_events.size(), 1u);
            // Looks for part of the text only, since the event also holds the name and the code,
            // and the hashblob message quotes the blob.
            EXPECT_NE(m_events[0].find(c.m_error), std::string::npos) << m_events[0];
        }
    }
    const uint8_t zeros[20] = {};
    // This digest was trusted after the first case, so finding it gone shows that a new blob
    // replaces the old set and does not add to it.
    uint8_t ones[20];
    std::fill(std::begin(ones), std::end(ones), 1);
    EXPECT_TRUE(Registry().IsTrustedHash(zeros));
    EXPECT_FALSE(Registry().IsTrustedHash(ones)) << "the last blob held one digest";
    EXPECT_FALSE(Registry().IsTrustedHash(nullptr));
}

TEST_F(PackageRegistryTest, UrlsAndFileChecks)
{
    Apply(Document(R"("levels":)" + Package(Revisions())));
    // A null starting hash leaves out both the hash and its dash.
    EXPECT_EQ(Registry().BuildUpdateDefinitionUrl("levels", nullptr, c_hash2.c_str()),
              "http://cdn.test/ota/levels/udef/" + c_hash2 + ".json");
    EXPECT_EQ(Registry().BuildUpdateDefinitionUrl("levels", c_hash1.c_str(), c_hash2.c_str()),
              "http://cdn.test/ota/levels/udef/" + c_hash1 + "-" + c_hash2 + ".json");
    EXPECT_EQ(Registry().BuildDefinitionUrl("levels", c_hash1.c_str()),
              "http://cdn.test/ota/levels/def/" + c_hash1 + ".json");
    EXPECT_EQ(Registry().BuildAssetUrl("levels", "a.zip"), "http://cdn.test/ota/levels/a.zip");

    StrongPtr<Aerie::Package> levels = StrongPtr<Aerie::Package>::Adopt(Registry().FindPackage("levels"));
    StrongPtr<Aerie::PackageRevision> revision = StrongPtr<Aerie::PackageRevision>::Adopt(levels->GetRevision(1));
    const std::string bytes = "level data";
    // Computes the digest here from its definition, the lower-case path of 15 characters followed
    // by the content, so VerifyFile is not tested against itself.
    Aerie::Sha1 sha1;
    sha1.Init();
    sha1.Update("data/level1.bin", 15);
    sha1.Update(bytes.data(), static_cast<uint32_t>(bytes.size()));
    uint8_t digest[20];
    sha1.Final(digest);
    char hex[41];
    for (int i = 0; i < 20; ++i)
        std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    // Listed in mixed case on purpose, so even the lower-case request below matches only because
    // case is ignored.
    revision->AssetHashes().push_back({"Data/Level1.bin", hex});
    EXPECT_TRUE(revision->VerifyFile("data/level1.bin", bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_TRUE(revision->VerifyFile("DATA/LEVEL1.BIN", bytes.data(), static_cast<uint32_t>(bytes.size())));
    // Same length and path, with only the last letter's case changed: case is ignored in the path
    // but not in the content.
    EXPECT_FALSE(revision->VerifyFile("data/level1.bin", "level datA", 10));
    // The bytes are right but the path is not listed, which is refused just like wrong content.
    EXPECT_FALSE(revision->VerifyFile("data/level2.bin", bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_FALSE(revision->VerifyFile(nullptr, bytes.data(), static_cast<uint32_t>(bytes.size())));
}

} // namespace
