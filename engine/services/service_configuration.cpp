/*
 * Loads the service framework's XML files from one folder and answers lookups into them. The
 * constructor gathers the filters, reads the manager file through them and then starts the remote
 * configuration, whose address comes from that file. A provider's file goes through includes,
 * filters and merging, in that order, on its first successful request, and the finished document
 * is cached by name. Lookups return pointers into documents this object owns, so a provider's
 * pointers last until it is forgotten or the object is destroyed.
 */
#include "engine/services/service_configuration.h"

#include "engine/core/binary_xml.h"
#include "engine/core/file.h"
#include "engine/core/os_string.h"
#include "engine/platform/platform_log.h"

#include <tinyxml.h>

#include <cstring>

namespace Plinth
{
namespace
{
void Log(const std::string& line)
{
    PlatformLog(line.c_str());
}

std::string LowerAscii(const char* text)
{
    std::string out = text != nullptr ? text : "";
    for (char& c : out)
    {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

const char* ValueOf(const TiXmlElement* element)
{
    const char* value = element != nullptr ? element->Attribute("value") : nullptr;
    return value != nullptr ? value : "";
}

// Roughly the memory a copy of the node takes: its texts and a little for each node and attribute.
size_t CopyWeight(const TiXmlNode* node)
{
    // An element a with the attribute b="cd" weighs 32 + 1 for itself and 32 + 1 + 2 for the
    // attribute, 68 in total.
    size_t weight = 32 + std::strlen(node->Value());
    if (const TiXmlElement* element = node->ToElement())
    {
        for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute != nullptr;
             attribute = attribute->Next())
            weight += 32 + std::strlen(attribute->Name()) + std::strlen(attribute->Value());
    }
    for (const TiXmlNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling())
        weight += CopyWeight(child);
    return weight;
}

// An include names a file inside the configuration folder: no climbing out, no absolute path, no
// drive or scheme prefix.
bool IsInsideFolder(const std::string& file, const std::vector<std::string>& pieces)
{
    // The leading slash is tested on the whole text because Explode drops empty pieces and would
    // hide it; the colon covers a drive letter as well as a scheme.
    if (file.empty() || file[0] == '/' || file.find(':') != std::string::npos)
        return false;
    for (const std::string& piece : pieces)
    {
        if (piece == "..")
            return false;
    }
    return true;
}
} // namespace

ServiceConfiguration::ServiceConfiguration(const char* folder, const FilterMap* filters)
    : m_folder(folder != nullptr ? folder : ""), m_managerDocument(new TiXmlDocument())
{
    for (char& c : m_folder)
    {
        if (c == '\\')
            c = '/';
    }
    if (m_folder.empty() || m_folder.back() != '/')
        m_folder += '/';
    if (filters != nullptr)
    {
        for (const auto& entry : *filters)
            SetFilter(entry.first._GetPtr(), entry.second._GetPtr());
    }
    const std::string managerPath = m_folder + "ServiceManager.xml";
    if (LoadDocument(managerPath, *m_managerDocument))
    {
        // A filterDefine in the file replaces a caller's filter of the same name, so it must be
        // read before the blocks are tested. The settings come last so that values inside kept
        // filter blocks count.
        LoadFilters();
        if (TiXmlElement* manager = m_managerDocument->FirstChildElement("serviceManager"))
        {
            ApplyFilters(manager);
            ReadManagerSettings(manager);
        }
    }
    else
    {
        m_managerDocument->Clear();
    }
    // Needs the address read above to find the cache; without a manager file it runs with an empty
    // address.
    StartRemoteConfig();
}

ServiceConfiguration::~ServiceConfiguration()
{
    StopRemoteConfig();
    for (auto& entry : m_providerDocuments)
        delete entry.second;
    delete m_managerDocument;
}

bool ServiceConfiguration::LoadDocument(const std::string& path, TiXmlDocument& document)
{
    File file(path.c_str(), FileOpenMode::Read, 0);
    if (!file.Load())
        return false;
    std::string error;
    const bool parsed = file.Size() > 0 && LoadFileFromMemory(document, static_cast<const char*>(file.Data()),
                                                              file.Size(), error);
    file.Unload();
    if (!parsed)
    {
        Log("Service configuration: " + path + " does not parse" + (error.empty() ? "" : " (" + error + ")") +
            "; treated as missing");
        document.Clear();
    }
    return parsed;
}

void ServiceConfiguration::SetFilter(const char* name, const char* value)
{
    if (name == nullptr || value == nullptr)
        return;
    m_filters[AsciiString(name)] = AsciiString(value);
}

void ServiceConfiguration::LoadFilters()
{
    const TiXmlElement* root = m_managerDocument->RootElement();
    if (root == nullptr)
        return;
    for (const TiXmlElement* define = root->FirstChildElement("filterDefine"); define != nullptr;
         define = define->NextSiblingElement("filterDefine"))
        SetFilter(define->Attribute("name"), define->Attribute("value"));
}

void ServiceConfiguration::ReadManagerSettings(const TiXmlElement* manager)
{
    if (const TiXmlElement* remote = manager->FirstChildElement("remoteConfig"))
    {
        m_remoteConfigAddress = ValueOf(remote);
        // The address is kept with a closing dot: cfg becomes "cfg.", while an empty value stays
        // empty and later means no fetch and no cache.
        if (!m_remoteConfigAddress.empty() && m_remoteConfigAddress.back() != '.')
            m_remoteConfigAddress += '.';
    }
    if (const TiXmlElement* localOnly = manager->FirstChildElement("useLocalKeyStoreOnly"))
        m_useLocalKeyStoreOnly = std::strcmp(ValueOf(localOnly), "true") == 0;
    if (const TiXmlElement* path = manager->FirstChildElement("localUserStorePath"))
        m_localUserStorePath = ValueOf(path);
}

const TiXmlElement* ServiceConfiguration::GetManagerConfig() const
{
    return m_managerDocument->FirstChildElement("serviceManager");
}

void ServiceConfiguration::Explode(const std::string& text, char separator, std::vector<std::string>& result)
{
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            result.push_back(text.substr(start, end - start));
        // After the last piece end equals the text's length, so start passes it and the loop ends;
        // "a,,b" gives a and b.
        start = end + 1;
    }
}

void ServiceConfiguration::Explode(const std::string& text, char separator, std::set<std::string>& result)
{
    std::vector<std::string> pieces;
    Explode(text, separator, pieces);
    result.insert(pieces.begin(), pieces.end());
}

// Both sides are comma lists and one shared piece is enough: "ios,beta" matches "Android,IOS". A
// null or empty side has no pieces and matches nothing.
bool ServiceConfiguration::TestFilter(const char* defined, const char* wanted)
{
    std::set<std::string> definedPieces;
    std::set<std::string> wantedPieces;
    Explode(LowerAscii(defined), ',', definedPieces);
    Explode(LowerAscii(wanted), ',', wantedPieces);
    for (const std::string& piece : definedPieces)
    {
        if (wantedPieces.count(piece) != 0)
            return true;
    }
    return false;
}

// Replaces the filter blocks directly under the element by their child elements, or removes them
// whole. The attributes of a block are joined by "and": with platform=ios and tablet=false, a
// block asking for platform "ios,android" and tablet "true" goes, because the second test fails.
// Kept children move to the end of the element, so a, filter(b), c becomes a, c, b.
void ServiceConfiguration::ApplyFilters(TiXmlElement* element) const
{
    // Unwrapping lifts nested blocks up one level at a time; the nesting of the file bounds it.
    for (;;)
    {
        // Blocks are sorted into lists first, because RemoveChild deletes the node the search
        // would continue from.
        std::vector<TiXmlElement*> drop;
        std::vector<TiXmlElement*> unwrap;
        for (TiXmlElement* block = element->FirstChildElement("filter"); block != nullptr;
             block = block->NextSiblingElement("filter"))
        {
            // With no filter defined, each block is removed, even one without attributes.
            if (m_filters.empty())
            {
                drop.push_back(block);
                continue;
            }
            bool excluded = false;
            for (const TiXmlAttribute* attribute = block->FirstAttribute(); attribute != nullptr && !excluded;
                 attribute = attribute->Next())
            {
                auto filter = m_filters.find(AsciiString(attribute->Name()));
                // An attribute naming no known filter, or with either side empty, sets no
                // condition.
                if (filter == m_filters.end() || filter->second.IsEmpty() || attribute->Value()[0] == '\0')
                    continue;
                excluded = !TestFilter(filter->second._GetPtr(), attribute->Value());
            }
            (excluded ? drop : unwrap).push_back(block);
        }
        for (TiXmlElement* block : drop)
            element->RemoveChild(block);
        for (TiXmlElement* block : unwrap)
        {
            for (const TiXmlElement* child = block->FirstChildElement(); child != nullptr;
                 child = child->NextSiblingElement())
                element->InsertEndChild(*child);
            element->RemoveChild(block);
        }
        if (element->FirstChildElement("filter") == nullptr)
            return;
    }
}

bool ServiceConfiguration::CopyChildren(const TiXmlElement* from, TiXmlElement* to, IncludeWork& work)
{
    for (const TiXmlElement* child = from->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
    {
        // Added before the copy, so an oversized child is refused before it is duplicated. The sum
        // covers the whole provider, and content lifted through several includes counts again at
        // each level.
        work.copiedBytes += CopyWeight(child);
        if (work.copiedBytes > c_maxCopiedBytes)
            return false;
        to->InsertEndChild(*child);
    }
    return true;
}

// Appends the child elements of an included file's root to the element that holds the include,
// after resolving that file in its own document. Nesting counts element depth and include depth
// together, as both recurse here. Passing a limit sets exhausted, which unwinds the levels above;
// the tree is then half built and the caller must discard it.
void ServiceConfiguration::ApplyIncludes(TiXmlElement* element, const std::string& folder, IncludeWork& work)
{
    if (++work.nesting > c_maxIncludeNesting)
        work.exhausted = true;
    // Copied children land behind the include, so this loop reaches them too, include elements
    // among them. When a.xml includes itself, the inner include is skipped, but its copy is met
    // again out here, until the 257th load sets exhausted.
    for (TiXmlElement* child = element->FirstChildElement(); child != nullptr && !work.exhausted;
         child = child->NextSiblingElement())
    {
        if (std::strcmp(child->Value(), "include") != 0)
        {
            ApplyIncludes(child, folder, work);
            continue;
        }
        const char* fileAttribute = child->Attribute("file");
        if (fileAttribute == nullptr)
            continue;
        std::string file = fileAttribute;
        for (char& c : file)
        {
            if (c == '\\')
                c = '/';
        }
        std::vector<std::string> pieces;
        Explode(file, '/', pieces);
        if (pieces.empty())
            continue;
        if (!IsInsideFolder(file, pieces))
        {
            Log("Service configuration: include \"" + std::string(fileAttribute) +
                "\" leaves the configuration folder; skipped");
            continue;
        }
        // Paths are relative to the including file: from xml/Services/, "sub/c.xml" loads
        // xml/Services/sub/c.xml, whose own includes start at xml/Services/sub/.
        std::string includeFolder = folder;
        for (size_t i = 0; i + 1 < pieces.size(); ++i)
            includeFolder += pieces[i] + "/";
        const std::string path = includeFolder + pieces.back();
        // The set holds the files on the current include chain; each path is erased after its file
        // is resolved, so two places may include the same file.
        if (work.visited.count(path) != 0)
            continue;
        if (++work.loads > c_maxIncludeLoads)
        {
            work.exhausted = true;
            break;
        }
        TiXmlDocument included;
        if (!LoadDocument(path, included) || included.RootElement() == nullptr)
            continue;
        work.visited.insert(path);
        ApplyIncludes(included.RootElement(), includeFolder, work);
        work.visited.erase(path);
        if (work.exhausted || !CopyChildren(included.RootElement(), element, work))
        {
            work.exhausted = true;
            break;
        }
    }
    // The loop is left with break, not return, so that this runs on every way out.
    --work.nesting;
}

// Folds later elements named like the first child into one. A namesake without attributes gives
// its child elements to the nearest base before it and is removed; one with attributes becomes the
// new base. So s(id=1), s(x), s(id=2), s(y) becomes s(id=1, x), s(id=2, y).
void ServiceConfiguration::MergeServiceElements(TiXmlElement* provider)
{
    TiXmlElement* base = provider->FirstChildElement();
    if (base == nullptr)
        return;
    const std::string name = base->Value();
    TiXmlElement* sibling = base->NextSiblingElement(name.c_str());
    while (sibling != nullptr)
    {
        TiXmlElement* next = sibling->NextSiblingElement(name.c_str());
        if (sibling->FirstAttribute() != nullptr)
        {
            base = sibling;
        }
        else
        {
            for (const TiXmlElement* child = sibling->FirstChildElement(); child != nullptr;
                 child = child->NextSiblingElement())
                base->InsertEndChild(*child);
            provider->RemoveChild(sibling);
        }
        sibling = next;
    }
}

// Failures are not cached, so a missing or rejected file is read again on the next request.
const TiXmlElement* ServiceConfiguration::GetProviderConfig(const char* providerName)
{
    if (providerName == nullptr)
        return nullptr;
    auto found = m_providerDocuments.find(providerName);
    if (found != m_providerDocuments.end())
        return found->second->FirstChildElement("provider");
    // The name becomes a file name in the configuration folder and nothing else.
    if (providerName[0] == '\0' || std::strpbrk(providerName, "/\\:") != nullptr ||
        std::strstr(providerName, "..") != nullptr)
        return nullptr;

    const std::string path = m_folder + providerName + ".xml";
    TiXmlDocument* document = new TiXmlDocument();
    TiXmlElement* provider = nullptr;
    if (LoadDocument(path, *document))
        provider = document->FirstChildElement("provider");
    if (provider == nullptr)
    {
        delete document;
        return nullptr;
    }
    IncludeWork work;
    work.visited.insert(path);
    ApplyIncludes(provider, m_folder, work);
    if (work.exhausted)
    {
        Log("Service configuration: " + path +
            " includes too many files (a cycle, or too much content); treated as not loaded");
        delete document;
        return nullptr;
    }
    // Filters run after includes so that blocks brought in by included files are judged too;
    // merging runs last because unwrapping can add more elements of the same name.
    ApplyFilters(provider);
    MergeServiceElements(provider);
    m_providerDocuments[providerName] = document;
    return provider;
}

const TiXmlElement* ServiceConfiguration::GetServiceConfig(const char* providerName, const char* serviceName)
{
    const TiXmlElement* provider = GetProviderConfig(providerName);
    if (provider == nullptr || serviceName == nullptr)
        return nullptr;
    return provider->FirstChildElement(serviceName);
}

void ServiceConfiguration::ForgetProviderConfig(const char* providerName)
{
    if (providerName == nullptr)
        return;
    auto found = m_providerDocuments.find(providerName);
    if (found == m_providerDocuments.end())
        return;
    // Pointers returned earlier for this provider dangle from here on.
    delete found->second;
    m_providerDocuments.erase(found);
}
} // namespace Plinth
