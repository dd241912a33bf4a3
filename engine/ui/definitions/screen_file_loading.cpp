/*
 * Opens a screen file by its mount-relative path, parses it big-endian into a new definition and
 * hands that to the caller to own. Install puts pointers to the functions here into the hooks
 * table, through which the loading code calls them.
 */
#include "engine/ui/definitions/screen_file_loading.h"

#include "engine/core/data_stream.h"
#include "engine/core/file.h"
#include "engine/ui/core/ui_loading_hooks.h"
#include "engine/ui/definitions/component_instantiation_definition.h"
#include "engine/ui/definitions/serialized_screen_file.h"

namespace Plinth
{
namespace ScreenFileLoading
{
ComponentInstantiationDefinition* ReadScreenFile(const char* path)
{
    if (path == nullptr || !IsMountRelativePath(path))
        return nullptr;
    File file(path, 0, 0);
    if (!file.Open(nullptr))
        return nullptr;
    ComponentInstantiationDefinition* definition = ComponentInstantiationDefinition::NewScreen();
    bool read = false;
    {
        // The reader works on the open file, so its scope ends before Close is called.
        Lattice::Serialization::SerializedScreenFileReader reader(file, Endian::Big);
        read = definition->LoadFromSerializedData(reader);
    }
    file.Close();
    if (!read)
    {
        // A failed load may have filled part of the definition, so it is dropped whole.
        delete definition;
        return nullptr;
    }
    return definition;
}

namespace
{
AsciiString GetScreenVersion(const ComponentInstantiationDefinition& definition)
{
    return AsciiString(definition.m_version.GetValue());
}

void SetSaved(ComponentInstantiationDefinition& definition)
{
    definition.SetSaved();
}
} // namespace

void Install(UILoadingHooks& hooks)
{
    hooks.ReadScreenFile = &ReadScreenFile;
    hooks.GetScreenVersion = &GetScreenVersion;
    hooks.SetSaved = &SetSaved;
}
} // namespace ScreenFileLoading
} // namespace Plinth
