#include "online/client/ota/update_definition.h"

#include "online/client/state/error.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

TEST(UpdateDefinitionTest, DefinitionsReadOrAreRefused)
{
    struct Case
    {
        const char* m_name;
        std::string m_text;
        const char* m_error; // empty: read
        size_t m_sources;
        size_t m_removed;
    };
    const Case cases[] = {
        {"archive", R"({"source":[{"file":"1234.zip","size":1048577,"crc":[1,2,3]}]})", "", 1, 0},
        {"patches and removals",
         R"({"source":[{"file":"p/a.zip","size":5},{"file":"b.zip","size":6}],"remove":["levels/old.bin",7]})", "", 2, 1},
        {"elements without a file or a size are skipped",
         R"({"source":[{"file":"a.zip"},{"size":5},{"file":"b.zip","size":-1},{"file":"c.zip","size":1}]})", "", 1, 0},
        {"not JSON", "{", "failed to parse update definition data into JSON", 0, 0},
        {"no source", R"({"remove":[]})", "failed to parse JSON for update definition", 0, 0},
        {"an element not an object", R"({"source":[5]})", "failed to parse JSON for update definition", 0, 0},
        {"a parent part", R"({"source":[{"file":"../x","size":1}]})", "outside its package", 0, 0},
        {"a parent part inside", R"({"source":[{"file":"a/../../x","size":1}]})", "outside its package", 0, 0},
        {"a leading slash", R"({"source":[{"file":"/etc/x","size":1}]})", "outside its package", 0, 0},
        {"a backslash", R"({"source":[{"file":"a\\x","size":1}]})", "outside its package", 0, 0},
        {"a NUL", R"({"source":[{"file":"a\u0000.zip","size":1}]})", "outside its package", 0, 0},
        {"a scheme", R"({"source":[{"file":"http://elsewhere/x","size":1}]})", "outside its package", 0, 0},
        {"a drive-like scheme", R"({"source":[{"file":"c:x","size":1}]})", "outside its package", 0, 0},
        {"an empty name", R"({"source":[{"file":"","size":1}]})", "outside its package", 0, 0},
        {"dots that are not a parent", R"({"source":[{"file":"a..b/...zip","size":1}]})", "", 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        std::vector<Aerie::UpdateSource> sources = {{"kept", 1, false, {}}};
        std::vector<std::string> removed = {"kept"};
        Aerie::Error* error =
            Aerie::ReadUpdateDefinition(c.m_text.c_str(), static_cast<uint32_t>(c.m_text.size()), sources, removed);
        if (c.m_error[0] == '\0')
        {
            ASSERT_EQ(error, nullptr) << error->GetMessage();
            EXPECT_EQ(sources.size(), c.m_sources);
            EXPECT_EQ(removed.size(), c.m_removed);
            continue;
        }
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->GetCode(), 2009);
        EXPECT_NE(std::string(error->GetMessage()).find(c.m_error), std::string::npos) << error->GetMessage();
        error->Release();
        // A refused definition changes nothing.
        EXPECT_EQ(sources.size(), 1u);
        EXPECT_EQ(removed.size(), 1u);
    }
}

TEST(UpdateDefinitionTest, SourcesKeepTheirSizesAndCrcsInOrder)
{
    const std::string text =
        R"({"source":[{"file":"a.zip","size":1048577,"crc":[4294967295,0,"x",7]},{"file":"b.zip","size":3}],)"
        R"("remove":["x/y.bin"]})";
    std::vector<Aerie::UpdateSource> sources;
    std::vector<std::string> removed;
    ASSERT_EQ(Aerie::ReadUpdateDefinition(text.c_str(), static_cast<uint32_t>(text.size()), sources, removed), nullptr);
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0].m_file, "a.zip");
    EXPECT_EQ(sources[0].m_size, 1048577u);
    EXPECT_EQ(sources[0].m_crcs, (std::vector<uint32_t>{4294967295u, 0u, 7u}));
    EXPECT_FALSE(sources[0].m_done);
    EXPECT_EQ(sources[1].m_file, "b.zip");
    EXPECT_TRUE(sources[1].m_crcs.empty());
    EXPECT_EQ(removed, (std::vector<std::string>{"x/y.bin"}));
}

} // namespace
