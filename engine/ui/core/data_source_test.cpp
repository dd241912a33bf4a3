/*
 * Checks that a data source announces a change once, when the last open modifier handle on it
 * closes, and that writes through handles either land in its JSON document or are ignored. The
 * fixture gives each of its tests a new source with a counting listener attached, so a test writes
 * through handles and then compares the count and the document. The tests outside the fixture
 * cover the shared manager that hands out sources by name, and the built-in filters and sorters.
 */
#include "engine/ui/core/data_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

namespace
{
using namespace Plinth;
using namespace Plinth::Lattice;

struct Announcements
{
    void OnModified(const DataSource& source)
    {
        ++count;
        openDuringCall = source.GetOpenModifierCount();
    }
    int count = 0;
    // Starts at -1, which no count of handles gives, so a later 0 was really read during an
    // announcement.
    int openDuringCall = -1;
};

class DataSourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        source = new DataSource();
        source->GetModifiedEvent().Add(DataSource::ModifiedEvent::DelegateType(&heard, &Announcements::OnModified));
    }

    SmartPtr<DataSource> source;
    Announcements heard;
};

TEST_F(DataSourceTest, NestedHandlesAnnounceOnceWhenTheLastClosesInAnyOrder)
{
    std::array<int, 3> order = {0, 1, 2};
    do
    {
        // Assigned in place: the delegate from SetUp holds this object's address, so only the
        // counters start over.
        heard = Announcements();
        // Optionals let each handle be closed on its own, in the order under test, instead of in
        // reverse order at the end of the scope.
        std::array<std::optional<DataSourceModifier>, 3> handles;
        handles[0].emplace(source->GetModifier());
        handles[1].emplace((*handles[0])["scores"]);
        handles[2].emplace(handles[1]->Append(Json::Value(7)));
        *handles[2] = Json::Value(9);
        for (int i = 0; i < 2; ++i)
        {
            handles[order[i]].reset();
            EXPECT_EQ(heard.count, 0) << "after closing handle " << order[i];
        }
        handles[order[2]].reset();
        // The count of open handles has already dropped to 0 when the listener runs, so a listener
        // sees the source with no write in progress.
        EXPECT_EQ(heard.count, 1);
        EXPECT_EQ(heard.openDuringCall, 0);
    } while (std::next_permutation(order.begin(), order.end()));
    // The order starts sorted, so the loop visits all 3! = 6 permutations. Each pass appends one
    // element to the same source and overwrites its 7 with 9, which leaves six elements.
    EXPECT_EQ(source->GetData()["scores"].size(), 6u);
    EXPECT_EQ(source->GetData()["scores"][0u], Json::Value(9));
}

TEST_F(DataSourceTest, ReplacedDocumentIsPublishedByAnEmptyHandle)
{
    Json::Value document;
    document["name"] = "Ada";
    source->SetData(document);
    EXPECT_EQ(heard.count, 0);
    EXPECT_EQ(source->GetData()["name"].asString(), "Ada");

    // The temporary handle opens and closes within this statement. Closing it announces although
    // nothing was written through it, which is how a document set with SetData gets published.
    source->GetModifier();
    EXPECT_EQ(heard.count, 1);

    // A direct announcement while a handle is open is dropped; the handle announces on closing.
    {
        DataSourceModifier open = source->GetModifier();
        source->TriggerModified();
        EXPECT_EQ(heard.count, 1);
        // A copy counts as an open handle of its own. Resetting the first one therefore announces
        // nothing, and the count goes from 1 to 2 only when the copy leaves the block.
        DataSourceModifier copy = open;
        open.Reset();
        EXPECT_EQ(heard.count, 1);
    }
    EXPECT_EQ(heard.count, 2);
    source->TriggerModified();
    EXPECT_EQ(heard.count, 3);
}

TEST_F(DataSourceTest, WritesOntoAnotherKindAreIgnored)
{
    // Stays open through the whole test, so the temporary handles made below close without
    // announcing.
    DataSourceModifier root = source->GetModifier();
    root["title"] = Json::Value("Run");
    root["list"].Append(Json::Value(1));

    // A string node takes neither members nor elements, an array no members, an object no
    // elements; the library would throw on each.
    EXPECT_FALSE(root["title"]["x"].HasNode());
    root["title"]["x"] = Json::Value(1);
    root["title"][2u] = Json::Value(1);
    root["title"].Append(Json::Value(1));
    root["list"]["x"] = Json::Value(1);
    root[0u] = Json::Value(1);
    root.Append(Json::Value(1));
    // Indexing a string yields a handle with no source at all. Writes through it, or through
    // handles derived from it, go nowhere.
    DataSourceModifier none = root["title"][3u];
    EXPECT_FALSE(none.HasSource());
    none["deeper"] = Json::Value(2);
    none.Append(Json::Value(3));

    EXPECT_EQ(source->GetData()["title"], Json::Value("Run"));
    EXPECT_EQ(source->GetData()["list"].size(), 1u);
    // Still just "title" and "list": none of the ignored writes added a member.
    EXPECT_EQ(source->GetData().size(), 2u);

    // Assignment replaces a node of any kind.
    root["title"] = Json::Value(Json::objectValue);
    root["title"]["x"] = Json::Value(1);
    EXPECT_EQ(source->GetData()["title"]["x"], Json::Value(1));
    // Closes the last handle, so all the writes above come to a single announcement.
    root.Reset();
    EXPECT_EQ(heard.count, 1);
}

TEST_F(DataSourceTest, AppendTurnsNullIntoAnArrayAndIndexGrowsIt)
{
    {
        DataSourceModifier root = source->GetModifier();
        // Append returns a handle on the new element, so the assignment below replaces "a" with
        // "b" and the array keeps one element.
        DataSourceModifier element = root["items"].Append(Json::Value("a"));
        element = Json::Value("b");
        // Index 2 on a null node makes an array of three: slots 0 and 1 are filled with null and
        // slot 2 takes the value.
        root["slots"][2u] = Json::Value(true);
    }
    const Json::Value& data = source->GetData();
    ASSERT_TRUE(data["items"].isArray());
    EXPECT_EQ(data["items"].size(), 1u);
    EXPECT_EQ(data["items"][0u], Json::Value("b"));
    ASSERT_TRUE(data["slots"].isArray());
    EXPECT_EQ(data["slots"].size(), 3u);
    EXPECT_TRUE(data["slots"][0u].isNull());
    EXPECT_EQ(heard.count, 1);
}

TEST(DataSourceManagerTest, NamesKeepTheirCaseAndDestroyLeavesHoldersTheirDocument)
{
    DataSourceManager& manager = DataSourceManager::GetInstance();
    SmartPtr<DataSource> player = manager.GetSource(AsciiString("ManagerTestPlayer"));
    ASSERT_TRUE(player);
    EXPECT_EQ(manager.GetSource(AsciiString("ManagerTestPlayer")).GetPtr(), player.GetPtr());
    EXPECT_NE(manager.GetSource(AsciiString("managertestplayer")).GetPtr(), player.GetPtr());
    player->GetModifier()["name"] = Json::Value("Ada");

    manager.Destroy();
    EXPECT_EQ(manager.GetSourceCount(), 0u);
    SmartPtr<DataSource> fresh = manager.GetSource(AsciiString("ManagerTestPlayer"));
    // Destroy gave up the manager's references only. The old source lives on through the pointer
    // held here, while its name now leads to a new source with a null document.
    EXPECT_NE(fresh.GetPtr(), player.GetPtr());
    EXPECT_TRUE(fresh->GetData().isNull());
    EXPECT_EQ(player->GetData()["name"], Json::Value("Ada"));
    // The manager outlives this test, so the source made after the first Destroy is removed as
    // well.
    manager.Destroy();
}

TEST(DataSourceFilterTest, BuiltInFiltersAndSorters)
{
    SmartPtr<DataSource> source = new DataSource();
    Json::Value element;
    element["score"] = 10;
    const DataSourcePath score(AsciiString(), {"score"});
    const DataSourcePath missing(AsciiString(), {"nothing"});
    struct Case
    {
        const char* name;
        const DataSourcePath* path;
        Json::Value operand;
        bool expected;
    };
    // The element's value stands on the left of the operator: its score of 10 against 11 makes "<"
    // true. A path that finds nothing reads as null, which equals a null operand but not 0.
    const Case cases[] = {
        {"<", &score, Json::Value(11), true},   {"<", &score, Json::Value(10), false},
        {"<=", &score, Json::Value(10), true},  {">", &score, Json::Value(9), true},
        {">=", &score, Json::Value(11), false}, {"==", &score, Json::Value(10), true},
        {"!=", &score, Json::Value(10), false}, {"==", &missing, Json::Value(), true},
        {"==", &missing, Json::Value(0), false},
        // Values of different kinds order by kind and do not throw.
        {"<", &score, Json::Value("10"), true},
    };
    for (const Case& c : cases)
    {
        const DataSource::Filter filter = source->GetFilter(AsciiString(c.name));
        ASSERT_FALSE(filter.IsEmpty()) << c.name;
        EXPECT_EQ(filter(element, *c.path, c.operand), c.expected) << c.name << " " << c.operand.toStyledString();
    }
    // An unknown name gives an empty delegate, which callers have to test for before calling it.
    EXPECT_TRUE(source->GetFilter(AsciiString("~=")).IsEmpty());

    // Sorter names match in any case, unlike the names of sources.
    for (const char* name : {"By JSON Value", "by json value", "BY JSON VALUE"})
    {
        const DataSource::Sorter sorter = source->GetSorter(AsciiString(name));
        ASSERT_FALSE(sorter.IsEmpty()) << name;
        EXPECT_TRUE(sorter(Json::Value(1), Json::Value(2)));
        EXPECT_FALSE(sorter(Json::Value(2), Json::Value(1)));
    }
    EXPECT_TRUE(source->GetSorter(AsciiString("By Name")).IsEmpty());
    // One for each of the six operators in the table above.
    EXPECT_EQ(source->GetAllFilters().size(), 6u);
    EXPECT_EQ(source->GetAllSorters().size(), 1u);
}
} // namespace
