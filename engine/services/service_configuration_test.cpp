#include "engine/services/service_configuration.h"

#include "engine/services/services_test_support.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Plinth;
using namespace Plinth::Testing;

namespace
{
class ServiceConfigurationTest : public ServicesTest
{
protected:
    ServiceConfiguration Make(const ServiceConfiguration::FilterMap& filters)
    {
        return ServiceConfiguration("xml\\Services", &filters);
    }
    ServiceConfiguration::FilterMap IosPhone() const { return {{"platform", "ios"}, {"tablet", "false"}}; }
};

// The names of an element's child elements, with their "id" attribute where they have one.
std::string Children(const TiXmlElement* element)
{
    std::string out;
    if (element == nullptr)
        return "(null)";
    for (const TiXmlElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
    {
        if (!out.empty())
            out += ' ';
        out += child->Value();
        if (const char* id = child->Attribute("id"))
            out += std::string(":") + id;
    }
    return out;
}

TEST_F(ServiceConfigurationTest, FilterBlocksCountWhereEveryNamedFilterMatches)
{
    struct Case
    {
        const char* name;
        const char* block;
        bool kept;
    };
    const Case cases[] = {
        {"one list matches, the other does not", R"(platform="ios,android" tablet="true")", false},
        {"values fold case", R"(platform="IOS")", true},
        {"a filter that is not defined", R"(store="amazon")", true},
        {"no attributes", "", true},
        {"one of several pieces", R"(platform="android, ios,ios")", true},
        {"blanks belong to a piece", R"(platform=" ios")", false},
        {"an empty value does not count", R"(platform="" tablet="false")", true},
    };
    for (const Case& c : cases)
    {
        Write("xml/Services/Provider_F.xml", std::string("<provider><filter ") + c.block +
                                                 R"(><Kept id="x"/></filter><Always/></provider>)");
        ServiceConfiguration configuration = Make(IosPhone());
        EXPECT_EQ(Children(configuration.GetProviderConfig("Provider_F")),
                  c.kept ? "Always Kept:x" : "Always")
            << c.name;
    }
}

TEST_F(ServiceConfigurationTest, WithoutFiltersEveryBlockIsDroppedAndNestedBlocksUnwrap)
{
    Write("xml/Services/Provider_F.xml", R"(<provider><filter><A/></filter><B/>
        <filter platform="ios"><C/><filter tablet="false"><D/></filter><filter tablet="true"><E/></filter></filter>
      </provider>)");
    ServiceConfiguration none = Make({});
    EXPECT_EQ(Children(none.GetProviderConfig("Provider_F")), "B");
    ServiceConfiguration phone = Make(IosPhone());
    EXPECT_EQ(Children(phone.GetProviderConfig("Provider_F")), "B A C D");
}

TEST_F(ServiceConfigurationTest, TheManagerFileDefinesFiltersAndSettingsOutsideBlocksWin)
{
    Write("xml/Services/ServiceManager.xml", R"(<serviceManager>
        <filterDefine name="tablet" value="true"/>
        <filterDefine name="incomplete"/>
        <filter tablet="true"><filterDefine name="platform" value="android"/><remoteConfig value="inside.example"/>
          <localUserStorePath value="Inside"/></filter>
        <remoteConfig value="outside.example"/>
        <useLocalKeyStoreOnly value="TRUE"/>
      </serviceManager>)");
    Write(
        "xml/Services/Provider_F.xml",
        R"(<provider><filter tablet="true"><Tablet/></filter><filter platform="ios"><Ios/></filter></provider>)");
    ServiceConfiguration configuration = Make(IosPhone());
    EXPECT_EQ(configuration.GetRemoteConfigAddress(), "outside.example.");
    // Only the exact text "true" sets the flag.
    EXPECT_FALSE(configuration.GetUseLocalKeyStoreOnly());
    EXPECT_EQ(configuration.GetLocalUserStorePath(), "Inside");
    // The manager file's filterDefine replaced the game's tablet filter; the one inside a block did nothing.
    EXPECT_EQ(Children(configuration.GetProviderConfig("Provider_F")), "Tablet Ios");
    EXPECT_EQ(configuration.GetFilters().size(), 2u);
}

TEST_F(ServiceConfigurationTest, AMissingOrBrokenManagerFileLeavesTheDefaults)
{
    for (const char* text : {"", "<serviceManager><remoteConfig value=\"x\"", "<other/>"})
    {
        if (text[0] != '\0')
            Write("xml/Services/ServiceManager.xml", text);
        ServiceConfiguration configuration = Make(IosPhone());
        EXPECT_EQ(configuration.GetRemoteConfigAddress(), "") << text;
        EXPECT_FALSE(configuration.GetUseLocalKeyStoreOnly()) << text;
        EXPECT_EQ(configuration.GetLocalUserStorePath(), "LocalUsers") << text;
        EXPECT_EQ(configuration.GetManagerConfig(), nullptr) << text;
    }
}

TEST_F(ServiceConfigurationTest, IncludesReadFromTheirFolderAndSkipWhatTheyCannotUse)
{
    Write("xml/Services/Provider_I.xml", R"(<provider>
        <include file="sub\part.xml"/>
        <include file="Provider_I.xml"/>
        <include file="missing.xml"/>
        <include file="broken.xml"/>
        <include/>
        <Own/>
      </provider>)");
    Write("xml/Services/sub/part.xml", R"(<part><Part id="sub"/><include file="near.xml"/></part>)");
    Write("xml/Services/sub/near.xml", R"(<part><Near id="sub"/></part>)");
    Write("xml/Services/near.xml", R"(<part><Near id="top"/></part>)");
    Write("xml/Services/broken.xml", R"(<part><Broken)");
    ServiceConfiguration configuration = Make(IosPhone());
    // The bare name inside sub/part.xml reads sub/near.xml while that file is merged; the copy of that
    // include, met again in the provider element, reads near.xml beside the provider file. (The
    // attribute-less include, repeating the first child's name, merged into it.)
    EXPECT_EQ(Children(configuration.GetProviderConfig("Provider_I")),
              "include include include include Own Part:sub include Near:sub Near:top");
}

TEST_F(ServiceConfigurationTest, IncludesThatLeaveTheFolderAreRefused)
{
    Write("xml/Services/Provider_I.xml", R"(<provider>
        <include file="../outside.xml"/>
        <include file="sub/../../outside.xml"/>
        <include file="/xml/Services/inside.xml"/>
        <include file="\xml\Services\inside.xml"/>
        <include file="file:inside.xml"/>
        <include file="inside.xml"/>
      </provider>)");
    Write("xml/outside.xml", R"(<part><Outside/></part>)");
    Write("xml/Services/inside.xml", R"(<part><Inside/></part>)");
    ServiceConfiguration configuration = Make(IosPhone());
    const TiXmlElement* provider = configuration.GetProviderConfig("Provider_I");
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(provider->FirstChildElement("Outside"), nullptr);
    ASSERT_NE(provider->FirstChildElement("Inside"), nullptr);
    EXPECT_EQ(provider->FirstChildElement("Inside")->NextSiblingElement("Inside"), nullptr);
    // A provider's name is a file name in the folder, never a path.
    Write("xml/Provider_Up.xml", "<provider><Up/></provider>");
    for (const char* name : {"../Provider_Up", "..\\Provider_Up", "/xml/Provider_Up", ""})
        EXPECT_EQ(configuration.GetProviderConfig(name), nullptr) << name;
}

// A file that includes itself below the top file brings its include into the includer, where the
// chain no longer holds it: the loads are bounded and the document counts as not loaded.
TEST_F(ServiceConfigurationTest, ACycleBelowTheTopFileEnds)
{
    Write("xml/Services/Provider_C.xml", R"(<provider><include file="b.xml"/></provider>)");
    Write("xml/Services/b.xml", R"(<part><B/><include file="b.xml"/></part>)");
    Write("xml/Services/Provider_Pair.xml", R"(<provider><include file="x.xml"/></provider>)");
    Write("xml/Services/x.xml", R"(<part><include file="y.xml"/></part>)");
    Write("xml/Services/y.xml", R"(<part><include file="x.xml"/><Y/></part>)");
    ServiceConfiguration configuration = Make(IosPhone());
    EXPECT_EQ(configuration.GetProviderConfig("Provider_C"), nullptr);
    EXPECT_EQ(configuration.GetProviderConfig("Provider_Pair"), nullptr);
}

TEST_F(ServiceConfigurationTest, RepeatedServiceElementsMergeIntoTheFirstUnlessTheyHaveAttributes)
{
    Write("xml/Services/Provider_M.xml", R"(<provider>
        <ILeaderboardService id="1"><A/></ILeaderboardService>
        <ILeaderboardService><B/></ILeaderboardService>
        <IOther><X/></IOther>
        <IOther><Y/></IOther>
        <ILeaderboardService><C/></ILeaderboardService>
      </provider>)");
    Write("xml/Services/Provider_N.xml", R"(<provider>
        <ILeaderboardService id="1"><A/></ILeaderboardService>
        <ILeaderboardService id="2"><B/></ILeaderboardService>
        <ILeaderboardService><C/></ILeaderboardService>
      </provider>)");
    ServiceConfiguration configuration = Make(IosPhone());
    EXPECT_EQ(Children(configuration.GetProviderConfig("Provider_M")), "ILeaderboardService:1 IOther IOther");
    EXPECT_EQ(Children(configuration.GetServiceConfig("Provider_M", "ILeaderboardService")), "A B C");
    EXPECT_EQ(Children(configuration.GetServiceConfig("Provider_M", "IOther")), "X");
    EXPECT_EQ(Children(configuration.GetProviderConfig("Provider_N")),
              "ILeaderboardService:1 ILeaderboardService:2");
    EXPECT_EQ(Children(configuration.GetServiceConfig("Provider_N", "ILeaderboardService")), "A");
}

// Counts how often the configuration asks the file layer for a file.
class CountingFolder : public FileSystem_Direct
{
public:
    bool GetFileData(const char* name, void** data, unsigned int* size, bool& owns) override
    {
        ++reads;
        return FileSystem_Direct::GetFileData(name, data, size, owns);
    }
    IFile* OpenFile(const char* name, unsigned int mode) override
    {
        ++reads;
        return FileSystem_Direct::OpenFile(name, mode);
    }
    int reads = 0;
};

TEST_F(ServiceConfigurationTest, AMissingProviderFileIsLookedForOnEveryRequest)
{
    FileManager::GetInstance()->ClearSystems();
    auto* folder = new CountingFolder();
    folder->Initialise(m_content.Path().c_str(), true);
    FileManager::GetInstance()->AddSystem(folder, StringHash("bundle", 6), 5);
    ServiceConfiguration configuration = Make(IosPhone());
    int before = folder->reads;
    EXPECT_EQ(configuration.GetProviderConfig("Provider_Missing"), nullptr);
    EXPECT_EQ(configuration.GetServiceConfig("Provider_Missing", "IVersionService"), nullptr);
    EXPECT_EQ(configuration.GetProviderConfig("Provider_Missing"), nullptr);
    const int missingReads = folder->reads - before;
    EXPECT_GE(missingReads, 3);

    Write("xml/Services/Provider_Here.xml", "<provider><IVersionService/></provider>");
    EXPECT_NE(configuration.GetProviderConfig("Provider_Here"), nullptr);
    before = folder->reads;
    EXPECT_NE(configuration.GetServiceConfig("Provider_Here", "IVersionService"), nullptr);
    EXPECT_EQ(folder->reads, before);
    configuration.ForgetProviderConfig("Provider_Here");
    EXPECT_NE(configuration.GetProviderConfig("Provider_Here"), nullptr);
    EXPECT_GT(folder->reads, before);
}

TEST_F(ServiceConfigurationTest, AServiceSwitchesOffOnlyWithEnabledFalseInAnyCase)
{
    struct Case
    {
        const char* element;
        bool enabled;
    };
    const Case cases[] = {
        {R"(<ILeaderboardService enabled="FALSE"/>)", false},
        {R"(<ILeaderboardService enabled="false"/>)", false},
        {R"(<ILeaderboardService enabled="no"/>)", true},
        {R"(<ILeaderboardService/>)", true},
        {"", true},
    };
    for (const Case& c : cases)
    {
        Manager().Reset();
        Write("xml/Services/Provider_S.xml", std::string("<provider>") + c.element + "</provider>");
        Start(IosPhone());
        RecordingLeaderboardService service("Provider_S");
        EXPECT_EQ(service.Initialise(), c.enabled) << c.element;
    }
}

TEST(ServiceConfigurationText, ExplodeAndTestFilter)
{
    std::vector<std::string> pieces;
    ServiceConfiguration::Explode("/a//b c/", '/', pieces);
    EXPECT_EQ(pieces, (std::vector<std::string>{"a", "b c"}));
    std::set<std::string> unique;
    ServiceConfiguration::Explode("x,y,x,,", ',', unique);
    EXPECT_EQ(unique, (std::set<std::string>{"x", "y"}));
    EXPECT_TRUE(ServiceConfiguration::TestFilter("IOS,tablet", "android,Ios"));
    EXPECT_FALSE(ServiceConfiguration::TestFilter("ios", "android"));
    EXPECT_FALSE(ServiceConfiguration::TestFilter("", "ios"));
}
} // namespace
