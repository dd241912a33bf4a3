/*
 * Checks the project configuration reader with small XML texts, a missing file, a copied
 * configuration and the project's own layout file. Most expectations sit in one table, whose rows
 * pair a document with the result code and an optional look at the configuration it filled. The
 * helpers turn engine strings into standard ones so that values are compared by content and
 * printed on failure. Each test starts from a new configuration, so the defaults show through
 * wherever a document sets nothing.
 */
#include "engine/ui/definitions/project_configuration_xml.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;

// Passes no error string, so only the result code is seen by the tests.
int Load(const std::string& xml, LatticeProjectConfiguration& configuration)
{
    return LatticeProjectConfigurationXml::LoadFromMemory(xml.data(), xml.size(), configuration);
}

std::string Str(const AsciiString& text)
{
    return text._GetPtr();
}

// Names come out in the container's own order and as the definitions spell them, not from the
// keys, so a test can check both place and spelling.
std::vector<std::string> SkuNames(const LatticeProjectConfiguration& c)
{
    std::vector<std::string> names;
    for (const auto& entry : c.m_skuDefinitions)
        names.push_back(Str(entry.second->GetName()));
    return names;
}

TEST(ProjectConfiguration, SmallDocumentsGiveTheirResults)
{
    using Check = std::function<void(const LatticeProjectConfiguration&)>;
    struct Case
    {
        const char* name;
        const char* xml;
        int result;
        // Left null where the result code is all that the row checks.
        Check check;
    };
    // Each document is kept as small as its rule allows. The root is called lattice in one row and
    // r in the others, which works because the root's name is not checked.
    const Case cases[] = {
        {"empty root keeps every default", "<lattice/>", 0,
         [](const LatticeProjectConfiguration& c)
         {
             EXPECT_EQ(Str(c.m_rootPath), "UI");
             EXPECT_EQ(Str(c.m_primarySkuName), "~base");
             EXPECT_EQ(c.m_workspaceWidth, 480);
             EXPECT_EQ(c.m_workspaceHeight, 320);
             EXPECT_EQ(Str(c.m_defaultLanguageSuffix), "English");
             EXPECT_EQ(Str(c.m_defaultDeviceLanguage), "en");
             EXPECT_EQ(Str(c.m_stringTableRoot), "stringtables");
             EXPECT_EQ(c.m_defaultLayer, -1);
             // No section of the reader sets this one, so it shows the configuration's own
             // default.
             EXPECT_EQ(c.m_asyncScreenLoading, 1);
             EXPECT_EQ(c.m_heatMapsEnabled, 0);
         }},
        {"empty primarySku", "<r><skulayout><primarySku/></skulayout></r>", 2, nullptr},
        {"projectinfo without children", "<r><projectinfo/></r>", -1, nullptr},
        {"projectinfo without rootPath", "<r><projectinfo><name>N</name></projectinfo></r>", -1, nullptr},
        {"zero and empty workspace sizes keep the defaults",
         "<r><projectinfo><name>N</name><rootPath>p</rootPath><workspaceWidth>0</workspaceWidth>"
         "<workspaceHeight/></projectinfo></r>",
         0,
         [](const LatticeProjectConfiguration& c)
         {
             EXPECT_EQ(Str(c.m_projectName), "N");
             EXPECT_EQ(Str(c.m_rootPath), "p");
             // Width "0" is not above zero and the empty height reads as 0, so neither replaces
             // its default.
             EXPECT_EQ(c.m_workspaceWidth, 480);
             EXPECT_EQ(c.m_workspaceHeight, 320);
         }},
        {"a SKU without viewportHeight stops the read",
         "<r><skulayout><skuDefinition><name>~a</name><viewportWidth>1</viewportWidth></skuDefinition>"
         "</skulayout><projectinfo><name>N</name><rootPath>p</rootPath></projectinfo></r>",
         -1,
         [](const LatticeProjectConfiguration& c)
         {
             // The second size is missing, so no definition is stored. The projectinfo section is
             // valid but comes after the failure, which is why the root path is still the default
             // "UI".
             EXPECT_TRUE(c.m_skuDefinitions.empty());
             EXPECT_EQ(Str(c.m_rootPath), "UI");
         }},
        {"a blank SKU name",
         "<r><skulayout><skuDefinition><name> \n</name><viewportWidth>1</viewportWidth>"
         "<viewportHeight>1</viewportHeight></skuDefinition></skulayout></r>",
         -1, nullptr},
        {"SKU names differing in case replace each other",
         "<r><skulayout>"
         "<skuDefinition><name>~Tab</name><viewportWidth>1</viewportWidth><viewportHeight>2</viewportHeight>"
         "</skuDefinition>"
         "<skuDefinition><name>~b</name><viewportWidth>5</viewportWidth><viewportHeight>6</viewportHeight>"
         "</skuDefinition>"
         "<skuDefinition><name>~TAB</name><fallback>~b</fallback><viewportWidth>3</viewportWidth>"
         "<viewportHeight>4</viewportHeight></skuDefinition></skulayout></r>",
         0,
         [](const LatticeProjectConfiguration& c)
         {
             // "~TAB" takes the first place, which "~Tab" held, and "~b" stays second. Appending
             // the replacement instead would give the reverse order.
             EXPECT_EQ(SkuNames(c), (std::vector<std::string>{"~TAB", "~b"}));
             const SkuDefinition* tab = c.m_skuDefinitions.begin()->second;
             EXPECT_EQ(Str(tab->GetFallbackName()), "~b");
             // The sizes are 3 and 4 from the later definition, not 1 and 2 from the earlier one.
             EXPECT_EQ(tab->GetViewportWidth(), 3);
             EXPECT_EQ(tab->GetViewportHeight(), 4);
             // This SKU names no fallback, so the reader supplied "~default".
             EXPECT_EQ(Str((c.m_skuDefinitions.begin() + 1)->second->GetFallbackName()), "~default");
             // Reading alone assigns no sorted index.
             EXPECT_EQ(tab->GetSortedIndex(), -1);
         }},
        {"duplicate layers keep the first place and the last values",
         "<r><LAYERS><layer><name>Top</name><number>3</number></layer><layer><name>x</name><number>4</number>"
         "</layer><layer><name>top</name><number>5</number></layer></LAYERS></r>",
         0,
         [](const LatticeProjectConfiguration& c)
         {
             // Three layers are given, but "Top" and "top" share an entry. It keeps the first
             // place and takes number 5 and the spelling "top" from the last one. The section's
             // upper-case tag also shows that tag names ignore case.
             ASSERT_EQ(c.m_layers.size(), 2u);
             EXPECT_EQ(c.m_layers.begin()->second.number, 5);
             EXPECT_EQ(Str(c.m_layers.begin()->second.name), "top");
         }},
        {"layer flags: empty is set, other text is not",
         "<r><layers><layer><name>a</name><number>2</number><default/><rendertarget>yes</rendertarget>"
         "<depthTest>TRUE</depthTest></layer><layer><name>b</name><number>3</number><default>no</default></"
         "layer>"
         "<layer><name>c</name><number/></layer></layers></r>",
         0,
         [](const LatticeProjectConfiguration& c)
         {
             // In layer a the empty default element is set, "yes" is not, and "TRUE" is.
             const LayerDefinition& a = c.m_layers.begin()->second;
             EXPECT_EQ(a.isDefault, 1);
             EXPECT_EQ(a.renderTarget, 0);
             EXPECT_EQ(a.depthTest, 1);
             EXPECT_EQ((c.m_layers.begin() + 1)->second.isDefault, 0);
             // The empty number element of layer c reads as 0.
             EXPECT_EQ((c.m_layers.begin() + 2)->second.number, 0);
             // Only layer a is a default, so its number 2 is stored, although its position in the
             // map is 0.
             EXPECT_EQ(c.m_defaultLayer, 2);
         }},
        {"a layer without name", "<r><layers><layer><number>1</number></layer></layers></r>", -1, nullptr},
        {"colours, fonts, tables, languages and overrides",
         "<r><colourmappings><mapping name=\"red\" value=\"255,0,0,255\"/><mapping name=\"\" value=\"1\"/>"
         "</colourmappings><fonts><font path=\"a.fnt\"/><font/><font path=\"b.fnt\" "
         "default=\"TRUE\"/></fonts>"
         "<stringtables><stringtable default=\"true\">Main</stringtable><stringtable/><rootpath>st</rootpath>"
         "</stringtables><languagemappings><mapping><deviceLanguage>fr</deviceLanguage>"
         "<languageSuffix>French</languageSuffix><default/></mapping><mapping><deviceLanguage>de</"
         "deviceLanguage>"
         "</mapping></languagemappings><propertyOverrides><propertyOverride component=\"ComponentText\" "
         "name=\"fontSize\" value=\"12\"/><propertyOverride component=\"X\" name=\"y\"/></propertyOverrides>"
         "<heatmaps/></r>",
         0,
         [](const LatticeProjectConfiguration& c)
         {
             // The mapping with the empty name is dropped before its value is read.
             ASSERT_EQ(c.m_colourMappings.size(), 1u);
             EXPECT_EQ(c.m_colourMappings.begin()->second.PlatformColour(), 0xFFFF0000u);
             // The font element without a path adds nothing, which leaves two of three. The
             // default mark is written in upper case and still counts.
             EXPECT_EQ(c.m_fonts.size(), 2u);
             EXPECT_EQ(Str(c.m_defaultFont), "b.fnt");
             // The empty table element is not stored and does not disturb the default chosen
             // before it.
             EXPECT_EQ(c.m_stringTables.size(), 1u);
             EXPECT_EQ(Str(c.m_defaultStringTable), "Main");
             EXPECT_EQ(Str(c.m_stringTableRoot), "st");
             // The "de" mapping has no suffix and is dropped. The "fr" mapping is kept, but its
             // empty default element does not count, so the device language stays "en".
             ASSERT_EQ(c.m_languageMappings.size(), 1u);
             EXPECT_EQ(Str(c.m_defaultDeviceLanguage), "en");
             // The second override has no value, so only the first is kept.
             ASSERT_EQ(c.m_propertyOverrides.size(), 1u);
             EXPECT_EQ(Str(c.m_propertyOverrides[0].propertyName.GetValue()), "fontSize");
             // An empty heatmaps element is enough to enable them.
             EXPECT_EQ(c.m_heatMapsEnabled, 1);
         }},
        {"not XML", "<r><unclosed></r>", -1, nullptr},
    };
    for (const Case& c : cases)
    {
        // Adds the row's name to a failure message, since all rows share the same expectation
        // lines.
        SCOPED_TRACE(c.name);
        LatticeProjectConfiguration configuration;
        EXPECT_EQ(Load(c.xml, configuration), c.result);
        // An empty function must not be called, so rows without a check stop at the result code.
        if (c.check)
            c.check(configuration);
    }
}

TEST(ProjectConfiguration, AMissingFileGivesOne)
{
    LatticeProjectConfiguration configuration;
    // The value 1 keeps a missing file apart from one that is present but refused, which gives -1.
    EXPECT_EQ(LatticeProjectConfigurationXml::LoadFromFile("no/such/SkuLayout.xml", configuration), 1);
}

TEST(ProjectConfiguration, CopiesOwnTheirSkusWithFallbacksUnresolved)
{
    LatticeProjectConfiguration source;
    ASSERT_EQ(Load("<r><skulayout><skuDefinition><name>~a</name><viewportWidth>1</viewportWidth>"
                   "<viewportHeight>2</viewportHeight></skuDefinition></skulayout></r>",
                   source),
              0);
    // Gives the source a resolved fallback first; without it, the null expected in the copy would
    // prove nothing.
    source.m_skuDefinitions.begin()->second->SetFallback(&SkuDefinition::None);
    LatticeProjectConfiguration copy;
    copy.Set(source);
    ASSERT_EQ(copy.m_skuDefinitions.size(), 1u);
    // The pointers must differ: each configuration holds its own definition object, while the
    // fallback link is not carried over.
    EXPECT_NE(copy.m_skuDefinitions.begin()->second, source.m_skuDefinitions.begin()->second);
    EXPECT_EQ(copy.m_skuDefinitions.begin()->second->GetFallback(), nullptr);
    // Setting a second time must replace the definitions, not add to them.
    copy.Set(source);
    EXPECT_EQ(copy.m_skuDefinitions.size(), 1u);
}

TEST(ProjectConfiguration, TheShippedProjectLoads)
{
    std::string path = __FILE__;
    // The root of the source tree is found by cutting this file's compiled-in path at its own
    // directory. The test therefore needs the source tree at run time, and moving this file means
    // changing the text searched for.
    path = path.substr(0, path.rfind("engine/ui/definitions/")) + "content/ui/SkuLayout.xml";
    std::ifstream in(path, std::ios::binary);
    // Stops here with the path in the message, so a file that cannot be opened is not mistaken for
    // a parse failure.
    ASSERT_TRUE(in) << path;
    std::stringstream text;
    text << in.rdbuf();
    LatticeProjectConfiguration c;
    ASSERT_EQ(Load(text.str(), c), 0);
    EXPECT_EQ(Str(c.m_projectName), "Grave Runner");
    EXPECT_EQ(Str(c.m_rootPath), "ui");
    EXPECT_EQ(c.m_workspaceWidth, 480);
    EXPECT_EQ(c.m_workspaceHeight, 320);
    EXPECT_EQ(SkuNames(c), (std::vector<std::string>{"~base", "~iPhone5", "~iPad"}));
    EXPECT_EQ(Str(c.m_primarySkuName), "~base");
    // The twelve layers the game draws, then the render-target layer the image gallery shows.
    EXPECT_EQ(c.m_layers.size(), 13u);
    int number = 0;
    for (const auto& layer : c.m_layers)
    {
        // Numbers must run from 0 without gaps in the map's order, so a layer's position equals
        // its number.
        EXPECT_EQ(layer.second.number, number++);
        // Only layer 12, the last of the thirteen, may be a render target.
        EXPECT_EQ(layer.second.renderTarget, layer.second.number == 12 ? 1 : 0) << layer.second.number;
    }
    EXPECT_FALSE(c.m_fonts.empty());
    EXPECT_FALSE(c.m_defaultFont.IsEmpty());
    EXPECT_EQ(c.m_heatMapsEnabled, 0);
}
} // namespace
