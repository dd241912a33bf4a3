/*
 * Keeps named booleans and integers in memory and mirrors them to an XML file. Loaded values pass
 * through the same setters that callers use, so listeners hear them too, and a loading flag holds
 * back the save that each setter otherwise ends with. Without the flag, the first value read would
 * overwrite the file with a partly filled set.
 */
#include "game/core/local_settings.h"

#include "engine/core/binary_xml.h"
#include "engine/core/file.h"

#include <tinyxml.h>

#include <cstdio>
#include <strings.h>

namespace Kelm
{
// Nothing is cleared first: names the file lacks keep their present values.
void LocalSettings::load()
{
    m_loading = true;
    Plinth::File file(c_fileName, Plinth::FileOpenMode::Read);
    if (file.Load() && file.Data() != nullptr)
    {
        // A document nested too deep for the parser is no settings file either.
        TiXmlDocument document;
        if (ParseXmlText(document, static_cast<const char*>(file.Data()), file.Size()))
            read(document);
    }
    m_loading = false;
}

void LocalSettings::read(const TiXmlDocument& document)
{
    const TiXmlElement* root = document.FirstChildElement("settings");
    if (root == nullptr)
        return;
    // The earlier flag is restored at the end, so a call from inside load does not switch saving
    // back on before load is done.
    const bool wasLoading = m_loading;
    m_loading = true;
    for (const TiXmlElement* element = root->FirstChildElement(); element != nullptr;
         element = element->NextSiblingElement())
    {
        // Files the game writes always carry a name; a damaged one without it names nothing.
        const char* name = element->Attribute("name");
        if (name == nullptr)
            continue;
        const char* value = element->Attribute("val");
        if (element->ValueStr() == "bool")
            setBool(name, value != nullptr && strcasecmp(value, "true") == 0);
        else if (element->ValueStr() == "int")
        {
            int number = 0;
            // A missing or unreadable number is stored as 0 rather than skipped, so a later getInt
            // returns 0 and not its default. Leading digits are enough: "12abc" gives 12.
            if (value != nullptr && std::sscanf(value, "%d", &number) != 1)
                number = 0;
            setInt(name, number);
        }
    }
    m_loading = wasLoading;
}

bool LocalSettings::save() const
{
    TiXmlDocument document;
    TiXmlElement* root = new TiXmlElement("settings");
    // The parent takes ownership of a linked child, so nothing here is deleted by hand.
    document.LinkEndChild(root);
    for (const auto& [name, value] : m_bools)
    {
        TiXmlElement* element = new TiXmlElement("bool");
        element->SetAttribute("name", name.c_str());
        element->SetAttribute("val", value ? "true" : "false");
        root->LinkEndChild(element);
    }
    for (const auto& [name, value] : m_ints)
    {
        // Room for the longest value, "-2147483648", which takes 11 characters and the terminator.
        char text[16];
        std::snprintf(text, sizeof(text), "%d", value);
        TiXmlElement* element = new TiXmlElement("int");
        element->SetAttribute("name", name.c_str());
        element->SetAttribute("val", text);
        root->LinkEndChild(element);
    }
    TiXmlPrinter printer;
    document.Accept(&printer);
    Plinth::File file(c_fileName, Plinth::FileOpenMode::Write | Plinth::FileOpenMode::Truncate | Plinth::FileOpenMode::Create);
    if (!file.Open())
        return false;
    const bool written = file.Write(printer.CStr(), static_cast<unsigned int>(printer.Size()));
    // Close comes first in the expression so that it runs even after a failed write.
    return file.Close() && written;
}

bool LocalSettings::getBool(const std::string& name, bool def)
{
    // An existing value wins over the default. A default stored here goes into the file with the
    // next save.
    return m_bools.try_emplace(name, def).first->second;
}

int LocalSettings::getInt(const std::string& name, int def)
{
    return m_ints.try_emplace(name, def).first->second;
}

void LocalSettings::setBool(const std::string& name, bool value)
{
    // Stored before the event, so a listener that asks for the name gets the new value.
    m_bools[name] = value;
    m_changed.Dispatch(name);
    if (!m_loading)
        save();
}

void LocalSettings::setInt(const std::string& name, int value)
{
    m_ints[name] = value;
    m_changed.Dispatch(name);
    if (!m_loading)
        save();
}
} // namespace Kelm
