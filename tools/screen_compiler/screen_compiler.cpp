/*
 * Turns a screen's XML into the bytes of a screen file, and mounts the UI project that the XML is
 * checked against. Compile first walks the parsed XML with Checker, then lets the engine's reader
 * build a definition tree from the same XML, and hands that tree to Write, where PacketBuilder
 * fills one ScreenFileFixture that is serialised at the end. The steps share the current
 * UserInterfaceManager, which supplies types and SKUs, so a project must be mounted and a manager
 * initialised before Compile is called. The first failing step writes `message` and ends the run.
 */
#include "tools/screen_compiler/screen_compiler.h"

#include "engine/core/binary_xml.h"
#include "engine/core/file.h"
#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/file_system_memory.h"
#include "engine/ui/core/component_definition.h"
#include "engine/ui/core/lattice_project_configuration.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/definitions/component_instantiation_definition.h"
#include "engine/ui/definitions/screen_file_test_writer.h"

#include <tinyxml.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <strings.h>
#include <vector>

namespace ScreenCompiler
{
namespace
{
using namespace Plinth;
using namespace Plinth::Lattice::Serialization;
using namespace Plinth::Lattice::Serialization::Testing;

// Ignores case, so "skuAnims" and "SkuAnims" take the same branch in Checker.
bool Is(const TiXmlElement* element, const char* name)
{
    return element->Value() != nullptr && strcasecmp(element->Value(), name) == 0;
}

std::string At(const TiXmlElement* element) { return "line " + std::to_string(element->Row()) + ": "; }

// The checks the engine's reader leaves out: everything it would pass over silently.
class Checker
{
public:
    // Checks one component element and recurses into nested components, each against its own type.
    // Stops at the first failure, with `message` set. The recursion is as deep as the XML, which
    // Compile has already limited through XmlNestingWithin.
    bool Definition(const TiXmlElement* element, bool isRoot, std::string& message)
    {
        const char* type = element->Attribute("type");
        // An absent or empty type falls back to the screen type, which the next test permits only
        // for the root and for nested "screen" elements; a plain component must name its type.
        AsciiString typeName(type && type[0] ? type : "ComponentScreen");
        if (!isRoot && (type == nullptr || type[0] == 0) && strcmp(element->Value(), "screen") != 0)
            return Fail(element, "a component without a type", message);
        ComponentDefinition* definition = UserInterfaceManager::GetCurrent()->LoadComponentDefinitionXML(typeName);
        // The load hands back a definition object even for a type such as "Gadget" that the
        // project lacks, so the test is whether the definition's file exists, not whether the
        // pointer is null. It is skipped when the type was not written out.
        if (type && type[0] && !File::Exists(definition->GetXmlPath()._GetPtr(), 0))
            return Fail(element, std::string("the project defines no type \"") + type + "\"", message);
        for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
        {
            bool ok = true;
            if (Is(child, "component") || Is(child, "screen"))
                ok = Definition(child, false, message);
            else if (Is(child, "property"))
                ok = Property(definition, child, message);
            else if (Is(child, "states"))
            {
                // A state has no type of its own: its properties are looked up in the definition
                // of the component that holds it. Both loops test `ok` before going on, so a
                // failure is not overwritten by a later element's message.
                for (const TiXmlElement* state = child->FirstChildElement(); ok && state; state = state->NextSiblingElement())
                {
                    if (!Is(state, "state"))
                        ok = Fail(state, std::string("unknown element \"") + state->Value() + "\"", message);
                    for (const TiXmlElement* p = state->FirstChildElement(); ok && p; p = p->NextSiblingElement())
                        ok = Is(p, "property") ? Property(definition, p, message)
                                               : Fail(p, std::string("unknown element \"") + p->Value() + "\"", message);
                }
            }
            else if (Is(child, "skuAnims"))
            {
                // Here the SKU stands in the attribute "name", while a property's values carry it
                // in "sku". That is why Sku takes the text from its caller instead of reading the
                // element itself.
                for (const TiXmlElement* sku = child->FirstChildElement(); ok && sku; sku = sku->NextSiblingElement())
                    ok = Sku(sku, sku->Attribute("name"), message);
            }
            else if (!Is(child, "animation") && !Is(child, "event") && !Is(child, "workspace") &&
                     !Is(child, "DataSourceBindings"))
                ok = Fail(child, std::string("unknown element \"") + child->Value() + "\"", message);
            if (!ok)
                return false;
        }
        return true;
    }

private:
    // Returns false so that a caller can write the message and give its own result in one
    // expression.
    static bool Fail(const TiXmlElement* element, const std::string& what, std::string& message)
    {
        message = At(element) + what;
        return false;
    }
    // A missing name fails like an unknown one and shows as empty quotes in the message.
    static bool Sku(const TiXmlElement* element, const char* name, std::string& message)
    {
        if (name == nullptr || !UserInterfaceManager::GetCurrent()->SkuExists(AsciiString(name)))
            return Fail(element, std::string("the project defines no SKU \"") + (name ? name : "") + "\"", message);
        return true;
    }
    static bool Property(ComponentDefinition* definition, const TiXmlElement* element, std::string& message)
    {
        const char* name = element->Attribute("name");
        // The id is accepted in any case without asking the type, because it is a field of the
        // definition and not a declared property. A missing name falls through to the next test
        // and fails there.
        if (name && strcasecmp(name, "id") == 0)
            return true;
        if (name == nullptr || definition->GetPropertyType(AsciiString(name)) == UIPropertyType::UIPT_Invalid)
            return Fail(element, std::string("the type declares no property \"") + (name ? name : "") + "\"", message);
        // The children are the values for single SKUs, each of which must name a known one. A
        // property written as `<property name="layer" value="1"/>` has no children and passes
        // straight through.
        for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
        {
            if (!Sku(child, child->Attribute("sku"), message))
                return false;
        }
        return true;
    }
};

// Name lists the file's packets refer into, by index in order of first use.
template <typename K>
class IndexList
{
public:
    // Returns the key's position in `list`, appending `text` the first time the key is seen. With
    // an empty list, the keys A, B, A give 0, 1, 0. A list must be filled through one IndexList
    // alone, since the map knows nothing of entries appended elsewhere.
    unsigned int Of(const K& key, const char* text, SerializedPacketArray<SerializedPacketString>& list)
    {
        auto it = m_indices.find(key);
        if (it != m_indices.end())
            return it->second;
        // Read before the append, so it is the position the new entry is about to take.
        const unsigned int index = list.GetCount();
        list.Append() = Text(text);
        m_indices.emplace(key, index);
        return index;
    }

private:
    std::map<K, unsigned int> m_indices;
};

// Copies a definition tree into the packets of one file. The index lists live as long as the
// builder and must match the name lists of its fixture, so each file needs a fresh builder and a
// fixture that outlives it.
class PacketBuilder
{
public:
    explicit PacketBuilder(ScreenFileFixture& file) : m_file(file) {}

    // Appends the node's packet before those of its children, so a parent's index is always lower
    // than its child's. For Menu(A B(C D)) the packets are Menu 0, A 1, B 2, C 3 and D 4, with the
    // parents -1, 0, 0, 2 and 2.
    void Tree(const ComponentInstantiationDefinition& d, int parent)
    {
        const int index = static_cast<int>(m_file.components.size());
        m_file.components.emplace_back();
        // This reference is good only until the recursion at the end appends more packets, which
        // can move the existing ones. Everything written through it must therefore come before
        // that loop; the children are given `index`, not the packet.
        SerializedPacketComponent& packet = m_file.components.back();
        packet.m_header.m_isTemplateChild = d.m_isTemplateChild != 0;
        packet.m_body.m_parentIndex = parent;
        packet.m_body.m_templateIndex =
            m_templates.Of(d.m_typeName.c_str(), d.m_typeName.c_str(), m_file.nameLists[NameListTemplates]);
        packet.m_body.m_id = Text(d.m_id.c_str());
        packet.m_body.m_style = Text(d.m_style.c_str());
        Properties(d.m_properties, packet.m_body.m_properties);
        Animations(d, packet.m_body.m_animations);
        for (const auto& event : d.m_events)
        {
            SerializedPacketEvent& out = packet.m_body.m_events.Append();
            out.m_name = Text(event.first.c_str());
            Commands(event.second, out);
        }
        for (const auto& state : d.m_states)
        {
            SerializedPacketComponentState& out = packet.m_body.m_states.Append();
            // The name is taken from the state's own record, not from the key it is stored under.
            out.m_name = Text(state.second.name.c_str());
            out.m_locationX = state.second.location[0];
            out.m_locationY = state.second.location[1];
            Properties(state.second.properties, out.m_properties);
        }
        // The binding object is optional; without one the packet's list stays empty.
        if (d.m_dataSourceBinding.GetPtr())
        {
            for (const auto& binding : d.m_dataSourceBinding->GetBindings())
            {
                SerializedPacketDataSourceBinding& out = packet.m_body.m_dataSourceBindings.Append();
                out.m_propertyName = Text(binding.first._GetPtr());
                out.m_path = Text(Serialize(binding.second)._GetPtr());
            }
        }
        // Must stay the last step, since it may invalidate `packet`.
        for (const ComponentInstantiationDefinition* c = d.GetFirstChild(); c; c = c->GetNextSibling())
            Tree(*c, index);
    }

private:
    // SKUs are told apart by the address of their definition, and the name is only the text that
    // goes into the file's list.
    unsigned int SkuIndex(const SkuDefinition* sku)
    {
        return m_skus.Of(sku, sku->GetName()._GetPtr(), m_file.nameLists[NameListSkus]);
    }

    // Writes one property as one entry holding a value for each SKU it was loaded with. P is the
    // type stored in the file and V the type the engine holds.
    template <typename P, typename V>
    void Entry(const Lattice::LoadedPropertyGeneric& property, SerializedPacketPropertyMap<P>& map)
    {
        // The cast is unchecked: V must be the type the property was loaded with, which the switch
        // in Properties ensures.
        const auto& typed = static_cast<const Lattice::LoadedProperty<V>&>(property);
        // Added before the values are visited, so a property with no values still gets its entry.
        auto& pair = AddEntry(map, Text(property.GetName().c_str()));
        for (const auto& value : typed.GetValues())
            AddSkuValue(pair, SkuIndex(value.first), ToFile<P>(value.second));
    }

    // The branch is chosen at compile time from V, and the others are discarded, so a float never
    // has to offer the string's or the colour's members. A type without a branch is returned as it
    // is and must convert to P.
    template <typename P, typename V>
    static P ToFile(const V& value)
    {
        if constexpr (std::is_same_v<V, bool>)
            return Boolean(value);
        else if constexpr (std::is_same_v<V, AsciiString>)
            return Text(value._GetPtr());
        else if constexpr (std::is_same_v<V, ComponentRotation>)
            return _Vector3<float>(value.x, value.y, value.z);
        else if constexpr (std::is_same_v<V, Colour>)
        {
            // The top byte moves from first to last, and the parts stay in the range 0 to 255. For
            // example 0x80FF4000 becomes (255, 64, 0, 128).
            const uint32_t argb = value.PlatformColour();
            return _Vector4<float>(static_cast<float>((argb >> 16) & 0xFF), static_cast<float>((argb >> 8) & 0xFF),
                                   static_cast<float>(argb & 0xFF), static_cast<float>(argb >> 24));
        }
        else
            return value;
    }

    void Properties(const Lattice::LoadedPropertyMap& map, SerializedPacketPropertyMapContainer& out)
    {
        // Set even when the map is empty, so each container written through here carries the same
        // marker.
        out.m_marker = c_propertyContainerFull;
        for (auto it = map.Begin(); it != map.End(); ++it)
        {
            const Lattice::LoadedPropertyGeneric& p = *it->second;
            // The case label vouches for the cast in Entry, so the label and the second template
            // argument must change together. Rotations share a file type with three-part vectors,
            // and colours with four-part ones, but each goes to its own list, which is what keeps
            // them apart in the file.
            switch (p.GetType())
            {
            case UIPropertyType::UIPT_bool: Entry<Boolean, bool>(p, out.m_bools); break;
            case UIPropertyType::UIPT_string: Entry<SerializedPacketString, AsciiString>(p, out.m_strings); break;
            case UIPropertyType::UIPT_vector3: Entry<_Vector3<float>, _Vector3<float>>(p, out.m_vector3s); break;
            case UIPropertyType::UIPT_vector2: Entry<_Vector2<float>, _Vector2<float>>(p, out.m_vector2s); break;
            case UIPropertyType::UIPT_float: Entry<float, float>(p, out.m_floats); break;
            case UIPropertyType::UIPT_rotation: Entry<_Vector3<float>, ComponentRotation>(p, out.m_rotations); break;
            case UIPropertyType::UIPT_int: Entry<int, int>(p, out.m_ints); break;
            case UIPropertyType::UIPT_colour: Entry<_Vector4<float>, Colour>(p, out.m_colours); break;
            case UIPropertyType::UIPT_Vector4: Entry<_Vector4<float>, _Vector4<float>>(p, out.m_vector4s); break;
            case UIPropertyType::UIPT_uint: Entry<unsigned int, unsigned int>(p, out.m_uints); break;
            default: break;
            }
        }
    }

    // Copies one animation track, with the same unchecked cast as Entry: the caller picks V from
    // the track's `propertyType`.
    template <typename P, typename V>
    static void Track(ComponentInstantiationAnimation::KeyframeTrackGeneric* generic,
                      SerializedPacketArray<SerializedPacketAnimationTrack<P>>& tracks)
    {
        auto* track = static_cast<ComponentInstantiationAnimation::KeyframeTrack<V>*>(generic);
        SerializedPacketAnimationTrack<P>& out = tracks.Append();
        out.m_propertyName = Text(track->propertyName.c_str());
        // Going through int first turns a negative enumerator into its two's complement pattern,
        // so -1 would be stored as 4294967295.
        out.m_ghostInterpolation = static_cast<unsigned int>(static_cast<int>(track->GetGhostInterpolation()));
        for (const auto& keyframe : track->keyframes)
        {
            SerializedPacketAnimationKeyframe<P>& k = out.m_keyframes.Append();
            k.m_time = keyframe.time.GetTimeMillis();
            k.m_interpolation = static_cast<unsigned int>(static_cast<int>(keyframe.GetInterpolation()));
            k.m_ghost = keyframe.IsGhost();
            // Written for ghost keyframes as well; the flag above is what tells them apart.
            k.m_value = ToFile<P>(keyframe.value);
        }
    }

    // Regroups the animations as the file wants them: one entry for each animation name, and
    // within it one record for each SKU.
    void Animations(const ComponentInstantiationDefinition& d, SerializedPacketAnimationMap& out)
    {
        for (const auto& entry : d.m_animations)
        {
            SerializedPacketSkuAnimationMap& map = out.m_body.m_entries.Append();
            map.m_name = Text(entry.first.c_str());
            for (const auto& sku : entry.second)
            {
                const ComponentInstantiationAnimation& animation = sku.second;
                const SkuDefinition* definition =
                    UserInterfaceManager::GetCurrent()->TryGetSkuDefinition(sku.first.GetValue());
                // Without a definition there is no name to put in the SKU list, so no index can be
                // given and the record is left out. The entry for the animation's name has already
                // been appended and stays.
                if (definition == nullptr)
                    continue;
                SerializedPacketAnimation& record = map.m_animations.Append();
                record.m_skuIndex = SkuIndex(definition);
                record.m_loop = animation.loop;
                record.m_nextAnimation = Text(animation.nextAnimation.c_str());
                record.m_hasGhostFrame = static_cast<unsigned int>(animation.hasGhostFrame);
                for (const auto& track : animation.tracks)
                {
                    // As in Properties, each label must agree with the value type given to Track.
                    switch (track.second->propertyType)
                    {
                    case UIPropertyType::UIPT_bool: Track<Boolean, bool>(track.second, record.m_boolTracks); break;
                    case UIPropertyType::UIPT_string:
                        Track<SerializedPacketString, AsciiString>(track.second, record.m_stringTracks);
                        break;
                    case UIPropertyType::UIPT_vector3:
                        Track<_Vector3<float>, _Vector3<float>>(track.second, record.m_vector3Tracks);
                        break;
                    case UIPropertyType::UIPT_vector2:
                        Track<_Vector2<float>, _Vector2<float>>(track.second, record.m_vector2Tracks);
                        break;
                    case UIPropertyType::UIPT_float: Track<float, float>(track.second, record.m_floatTracks); break;
                    case UIPropertyType::UIPT_rotation:
                        Track<_Vector3<float>, ComponentRotation>(track.second, record.m_rotationTracks);
                        break;
                    case UIPropertyType::UIPT_int: Track<int, int>(track.second, record.m_intTracks); break;
                    case UIPropertyType::UIPT_colour:
                        Track<_Vector4<float>, Colour>(track.second, record.m_colourTracks);
                        break;
                    case UIPropertyType::UIPT_Vector4:
                        Track<_Vector4<float>, _Vector4<float>>(track.second, record.m_vector4Tracks);
                        break;
                    case UIPropertyType::UIPT_uint:
                        Track<unsigned int, unsigned int>(track.second, record.m_uintTracks);
                        break;
                    default: break;
                    }
                }
                // Events within an animation are stored as a track of their own, whose keyframe
                // values are whole event packets. Commands fills just the command list, so the
                // name in such a packet keeps its initial value.
                for (const auto& event : animation.keyframeEvents)
                {
                    SerializedPacketAnimationKeyframe<SerializedPacketEvent>& k = record.m_eventTrack.m_keyframes.Append();
                    k.m_time = event.time.GetTimeMillis();
                    Commands(event.commands, k.m_value);
                }
            }
        }
    }

    // Shared by component events and keyframe events. Commands and parameters keep their order,
    // and an empty parameter is still appended, so those after it keep their positions.
    static void Commands(const std::vector<UIEventCommand>& commands, SerializedPacketEvent& out)
    {
        for (const UIEventCommand& command : commands)
        {
            SerializedPacketEventCommand& c = out.m_commands.Append();
            c.m_command = Text(command.GetName().c_str());
            for (const auto& param : command.GetParams())
                c.m_parameters.Append() = Text(param.c_str());
        }
    }

    // Not owned; it must stay alive while the builder is used.
    ScreenFileFixture& m_file;
    IndexList<const SkuDefinition*> m_skus;
    IndexList<std::string> m_templates;
};
} // namespace

std::string Write(const Plinth::ComponentInstantiationDefinition& root, bool littleEndian)
{
    // The fixture and the builder are made anew for each call, so the indices of one file never
    // leak into the next.
    ScreenFileFixture file;
    file.header.m_version = c_screenFileCurrentVersion;
    file.header.m_workspaceWidth = root.GetWorkspaceSize()[0];
    file.header.m_workspaceHeight = root.GetWorkspaceSize()[1];
    file.screenVersion = Text(root.m_version.c_str());
    PacketBuilder builder(file);
    // The root has no parent, which is written as -1. The name lists are complete only when this
    // call returns, so the file is serialised after it.
    builder.Tree(root, -1);
    return WriteScreenFile(file, littleEndian ? Endian::Little : Endian::Big);
}

// The steps run from the cheapest refusal to the last: nesting, syntax, root element, Checker, the
// engine's reader, versions. `bytes` is assigned only at the end, so a failure leaves the caller's
// string unchanged.
bool Compile(const std::string& source, std::string& bytes, std::string& message, bool littleEndian)
{
    if (UserInterfaceManager::GetCurrent() == nullptr)
    {
        message = "no UI project is loaded";
        return false;
    }
    // TinyXML reads nested elements by recursion: a source nested deeper than any screen needs is
    // refused before it can overflow the stack.
    if (!XmlNestingWithin(source.data(), source.size()))
    {
        message = "the screen's elements nest deeper than " + std::to_string(c_maxXmlNesting);
        return false;
    }
    TiXmlDocument document;
    if (!ParseXmlText(document, source.data(), source.size()))
    {
        message = "line " + std::to_string(document.ErrorRow()) + ": " + document.ErrorDesc();
        return false;
    }
    const TiXmlElement* root = document.FirstChildElement();
    // Unlike the element tests in Checker, this one minds case: a root written "Screen" is
    // refused.
    if (root == nullptr || strcmp(root->Value(), "screen") != 0)
    {
        message = "the source must be one \"screen\" element";
        return false;
    }
    Checker checker;
    // Runs ahead of the engine's reader because it can name the exact line. When the reader itself
    // fails below, only the root's line is known.
    if (!checker.Definition(root, true, message))
        return false;
    std::unique_ptr<ComponentInstantiationDefinition> definition(ComponentInstantiationDefinition::NewScreen());
    if (!definition->LoadFromXml(root, false))
    {
        message = At(root) + "the screen does not load (an element without its name, or a state named twice)";
        return false;
    }
    // The file carries one screen version, which every screen of the tree takes.
    std::vector<const ComponentInstantiationDefinition*> stack{definition.get()};
    // Walks the tree with a stack of its own instead of recursion. The last child is visited
    // first, so if several screens differ, the one reported need not be the first in the source. A
    // root of version 2 with an inner screen of version 3 is refused here.
    while (!stack.empty())
    {
        const ComponentInstantiationDefinition* d = stack.back();
        stack.pop_back();
        if (d->m_isScreen && !(d->m_version == definition->m_version.GetValue()))
        {
            message = std::string("the screen \"") + d->m_id.c_str() + "\" has its own version; the file carries one";
            return false;
        }
        for (const ComponentInstantiationDefinition* c = d->GetFirstChild(); c; c = c->GetNextSibling())
            stack.push_back(c);
    }
    bytes = Write(*definition, littleEndian);
    return true;
}
} // namespace ScreenCompiler

namespace ScreenCompiler
{
namespace
{
constexpr unsigned int c_projectMount = 0x73637263u;

// The three source folders of component definitions, all staged into the one folder the manager reads.
bool IsDefinitionFolder(const std::string& name)
{
    return name == "components" || name == "widget_components" || name == "game_components";
}

// Opened as binary so the bytes arrive unchanged. A file that cannot be opened reads as an empty
// string.
std::string ReadWhole(const std::filesystem::path& path)
{
    std::ifstream input(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
}

bool Put(Plinth::FileSystem_BasicMemFS& files, const std::string& name, const std::string& bytes)
{
    // The file system hands out the room for the file and the bytes are copied into it. A null
    // result becomes false, which makes MountProject give up.
    void* data = files.CreateFile(name.c_str(), static_cast<int>(bytes.size()));
    if (data == nullptr)
        return false;
    std::memcpy(data, bytes.data(), bytes.size());
    return true;
}

// The root path as the manager reads it from the project, with its default when the file names none.
std::string RootPathOf(const std::string& projectXml)
{
    TiXmlDocument document;
    // The result is not tested, because each lookup below accepts null: when any link of the chain
    // is missing, the default path is used.
    ParseXmlText(document, projectXml.data(), projectXml.size());
    const TiXmlElement* root = document.RootElement();
    const TiXmlElement* info = root ? root->FirstChildElement("projectinfo") : nullptr;
    const TiXmlElement* path = info ? info->FirstChildElement("rootPath") : nullptr;
    const char* text = path ? path->GetText() : nullptr;
    // The temporary configuration lives until the end of this statement, long enough for its text
    // to be copied into the returned string.
    return text && text[0] ? std::string(text) : Plinth::LatticeProjectConfiguration().m_rootPath._GetPtr();
}
} // namespace

// Tells the two layouts apart and adds one file system to the FileManager. It has to run before
// the manager's Init, which opens "SkuLayout.xml" by that bare name.
Plinth::IFileSystem* MountProject(const std::string& folder, std::string& message)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path top(folder);
    // The overload taking an error code answers false for a folder that does not exist, instead of
    // throwing.
    if (!fs::is_regular_file(top / "SkuLayout.xml", error))
    {
        message = folder + ": no SkuLayout.xml in this folder";
        return nullptr;
    }
    // A staged folder keeps its definitions one level down, for example in "ui/components", so a
    // "components" folder at the top marks the source layout.
    if (!fs::is_directory(top / "components", error))
    {
        // Already laid out as the game reads it.
        Plinth::FileSystem_Direct* direct = new Plinth::FileSystem_Direct();
        direct->Initialise(folder.c_str(), true);
        FileManager::GetInstance()->AddSystem(direct, c_projectMount, 5);
        return direct;
    }
    // The source folder: stage it in memory the way the content build stages it, so a developer can
    // compile a screen straight from the files being edited.
    const std::string project = ReadWhole(top / "SkuLayout.xml");
    const std::string rootPath = RootPathOf(project);
    Plinth::FileSystem_BasicMemFS* files = new Plinth::FileSystem_BasicMemFS();
    // The project file goes to the top of the file system while the rest goes under the root path,
    // which is why the loop below passes over it.
    bool ok = Put(*files, "SkuLayout.xml", project);
    // Advanced with `increment` so that a directory that cannot be read sets `error` instead of
    // throwing; the test after the loop then fails the mount.
    for (fs::recursive_directory_iterator it(top, error), end; ok && !error && it != end; it.increment(error))
    {
        if (!it->is_regular_file(error))
            continue;
        fs::path relative = it->path().lexically_relative(top);
        if (relative == "SkuLayout.xml")
            continue;
        auto part = relative.begin();
        // Only the first part of the path is compared. With the root path "ui",
        // "widget_components/Button.xml" is stored as "ui/components/Button.xml", while
        // "screens/Demo.screen.xml" becomes "ui/screens/Demo.screen.xml".
        if (IsDefinitionFolder(part->string()))
        {
            fs::path staged("components");
            // Starts after the replaced folder name and keeps any deeper folders.
            for (++part; part != relative.end(); ++part)
                staged /= *part;
            relative = staged;
        }
        // The generic form has forward slashes on each platform, matching the separator added
        // here.
        ok = Put(*files, rootPath + "/" + relative.generic_string(), ReadWhole(it->path()));
    }
    if (!ok || error)
    {
        message = folder + ": cannot stage the project's files";
        // The FileManager has not been given the files yet, so they are still this function's to
        // free.
        delete files;
        return nullptr;
    }
    FileManager::GetInstance()->AddSystem(files, c_projectMount, 5);
    return files;
}
} // namespace ScreenCompiler
