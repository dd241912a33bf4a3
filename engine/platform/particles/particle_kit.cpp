/*
 * Implements the kit's C-style calls over a single shared Kit, which owns the open files, the
 * running emitters, the atlas layout and the render cursor. A file is opened, a folder made
 * current and an emitter loaded by name; its handle is then updated, moved or duplicated until it
 * is unloaded. Loading and duplicating count a use of each type's image, and unloading gives it
 * back. To draw, the caller starts a list, pulls quads until that fails, then asks for the next
 * list.
 */
#include "engine/platform/particles/particle_kit.h"

#include "engine/platform/particles/particle_atlases.h"
#include "engine/platform/particles/particle_emitter.h"
#include "engine/platform/particles/ptc_format.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

using Plinth::Particles::AtlasLayout;
using Plinth::Particles::Emitter;

namespace
{
constexpr size_t MaxOpenFiles = 256;
constexpr size_t MaxPathLength = 1024;
// Objects pack an emitter handle and a type index below MaxTypesPerEmitter.
constexpr int ObjectTypeBits = 4;
// The largest handle that still leaves room for the type bits: (134217727 << 4) | 15 is exactly
// INT_MAX, so an object never turns negative.
constexpr int MaxEmitterHandle = INT_MAX >> ObjectTypeBits;
static_assert(Plinth::Ptc::MaxTypesPerEmitter <= (1u << ObjectTypeBits));

struct FolderItems
{
    // Folders first, then emitters, each in file order: the order a find walk answers them.
    std::vector<std::pair<int, int>> items; // kind, index
};

// contents runs parallel to folders, so one index serves both, and index 0 is the root. The
// definitions are shared, which lets emitters outlive the file.
struct OpenFile
{
    std::vector<Plinth::Ptc::Image> images;
    std::vector<Plinth::Ptc::Folder> folders;
    std::vector<std::shared_ptr<const Plinth::Ptc::Emitter>> emitters;
    std::vector<FolderItems> contents;
    // The folder where relative paths, find walks and loads begin.
    int current = 0;
};

// Where the drawing walk stands. The kit has one, so starting a list for another emitter abandons
// the walk in progress. It holds a handle and indices rather than pointers, so an emitter unloaded
// midway is noticed at the next lookup.
struct RenderCursor
{
    int emitter = 0;
    size_t nextType = 0; // where the next list starts
    size_t type = 0;     // the type being handed out
    size_t endType = 0;  // one past the current list's last type
    size_t particle = 0;
    int remaining = 0;
    int atlas = -1;
    bool intense = false;
};

class Kit
{
public:
    // Emitters are loaded and unloaded all through a game; with room for the handles of a busy
    // scene, letting one go never grows the list in the frame that does it.
    static constexpr size_t c_handleRoom = 256;

    Kit()
    {
        emitters.reserve(c_handleRoom);
        freeHandles.reserve(c_handleRoom);
        spares.reserve(c_handleRoom);
    }

    std::map<int, OpenFile> files;
    // Counts up and is never reset, so a closed file's handle can't come to mean a newer file.
    int nextFile = 1;
    // An unloaded emitter leaves a null slot, whose handle waits in freeHandles.
    std::vector<std::unique_ptr<Emitter>> emitters; // handle - 1
    std::vector<int> freeHandles;
    // Unloaded emitters kept for their storage: a duplicate is made in one of its own definition
    // when there is one, so effects played again and again allocate nothing.
    std::vector<std::unique_ptr<Emitter>> spares;
    AtlasLayout atlases;
    std::vector<uint8_t> changePixels;
    float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    RenderCursor render;

    Emitter* Find(int handle)
    {
        if (handle < 1 || static_cast<size_t>(handle) > emitters.size())
        {
            return nullptr;
        }
        return emitters[static_cast<size_t>(handle) - 1].get();
    }

    // A spare of the definition, else any spare, else null.
    std::unique_ptr<Emitter> TakeSpare(const Plinth::Ptc::Emitter& definition)
    {
        if (spares.empty())
        {
            return nullptr;
        }
        size_t chosen = spares.size() - 1;
        for (size_t i = spares.size(); i-- > 0;)
        {
            // Comparing addresses is enough: a spare shares ownership of its definition, so that
            // address can't have passed to another one.
            if (&spares[i]->Definition() == &definition)
            {
                chosen = i;
                break;
            }
        }
        std::unique_ptr<Emitter> spare = std::move(spares[chosen]);
        // The last spare fills the gap, so the order isn't kept but nothing has to be shifted.
        spares[chosen] = std::move(spares.back());
        spares.pop_back();
        return spare;
    }

    // Once the reserved room is used up the emitter is destroyed instead, so the list never grows.
    void KeepSpare(std::unique_ptr<Emitter> emitter)
    {
        if (spares.size() < spares.capacity())
        {
            spares.push_back(std::move(emitter));
        }
    }

    OpenFile* FindFile(int handle)
    {
        const auto at = files.find(handle);
        return at == files.end() ? nullptr : &at->second;
    }

    // Takes over an emitter whose image uses are already counted, and gives them back if no handle
    // is left. The handle freed last is reused first, so callers must forget a handle once they
    // unload it.
    int Add(std::unique_ptr<Emitter> emitter)
    {
        if (!freeHandles.empty())
        {
            const int handle = freeHandles.back();
            freeHandles.pop_back();
            emitters[static_cast<size_t>(handle) - 1] = std::move(emitter);
            return handle;
        }
        if (emitters.size() >= static_cast<size_t>(MaxEmitterHandle))
        {
            for (int image : emitter->Images())
            {
                atlases.Release(image);
            }
            return 0;
        }
        emitters.push_back(std::move(emitter));
        return static_cast<int>(emitters.size());
    }

    // The next run of types sharing an atlas and blending, from render.nextType on.
    void NextList(MagicRenderingRecord* rendering)
    {
        RenderCursor& c = render;
        c.remaining = 0;
        c.atlas = -1;
        c.intense = false;
        Emitter* emitter = Find(c.emitter);
        if (emitter)
        {
            const auto& types = emitter->Definition().types;
            size_t t = c.nextType;
            for (; t < emitter->TypeCount(); ++t)
            {
                const auto& placement = atlases.PlacementOf(emitter->Images()[t]);
                // Types with no live particles or no place in an atlas are passed over without
                // ending the run. With A and C plain in atlas 0, B empty, and D in atlas 0 but
                // intense, the first list covers A and C, and the next starts at D.
                if (emitter->LiveCount(t) == 0 || placement.atlas < 0)
                {
                    continue;
                }
                if (c.remaining == 0)
                {
                    c.type = t;
                    c.particle = 0;
                    c.atlas = placement.atlas;
                    c.intense = types[t].intense;
                }
                else if (placement.atlas != c.atlas || types[t].intense != c.intense)
                {
                    break;
                }
                c.remaining += static_cast<int>(emitter->LiveCount(t));
            }
            // t is the type that broke the run, or the type count; in the latter case the next
            // call finds nothing and leaves remaining at 0.
            c.endType = t;
            c.nextType = t;
        }
        // Filled in even when nothing was found, with count 0 and atlas -1.
        if (rendering)
        {
            rendering->count = c.remaining;
            rendering->atlas = c.atlas;
            rendering->intense = c.intense;
        }
    }
};

Kit& TheKit()
{
    static Kit kit;
    return kit;
}

Emitter* FindEmitter(int handle)
{
    return TheKit().Find(handle);
}

int Status(bool ok)
{
    return ok ? Magic_Success : Magic_Error;
}

bool Finite(float v)
{
    return std::isfinite(v);
}

// Walks a path to a folder index. A leading slash or an empty path starts at the root, other paths
// at the current folder; empty parts and "." are skipped, so "a//b/" and "a/./b" reach the same
// folder. On failure `folder` may hold a halfway value, so it counts only on success.
bool ParsePath(OpenFile& file, const char* path, int& folder)
{
    // Looks at most one character past the limit, which is enough to tell an overlong path from
    // one that just fits.
    const size_t length = strnlen(path, MaxPathLength + 1);
    if (length > MaxPathLength)
    {
        return false;
    }
    std::string_view rest(path, length);
    folder = file.current;
    if (!rest.empty() && rest.front() == '/')
    {
        folder = 0;
        rest.remove_prefix(1);
    }
    else if (rest.empty())
    {
        folder = 0;
    }
    while (!rest.empty())
    {
        const size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".")
        {
            continue;
        }
        if (part == "..")
        {
            // The root has no folder above it, so ".." there fails rather than staying put.
            if (folder == 0)
            {
                return false;
            }
            folder = file.folders[static_cast<size_t>(folder)].parent;
            continue;
        }
        int found = -1;
        for (const auto& [kind, index] : file.contents[static_cast<size_t>(folder)].items)
        {
            if (kind == MagicFind_Folder && file.folders[static_cast<size_t>(index)].name == part)
            {
                found = index;
                break;
            }
        }
        if (found < 0)
        {
            return false;
        }
        folder = found;
    }
    return true;
}

// Advances a find walk to the next item whose kind is in the mask. The returned name points into
// the open file's data, so rely on it only while the file is open.
const char* FindStep(MagicFindRecord* find)
{
    if (!find)
    {
        return nullptr;
    }
    OpenFile* file = TheKit().FindFile(find->file);
    // The record belongs to the caller and the file may have been closed since, so its fields are
    // checked again at each step.
    if (!file || find->folder < 0 || static_cast<size_t>(find->folder) >= file->contents.size() ||
        find->next < 0)
    {
        find->name = nullptr;
        return nullptr;
    }
    const auto& items = file->contents[static_cast<size_t>(find->folder)].items;
    while (static_cast<size_t>(find->next) < items.size())
    {
        const auto [kind, index] = items[static_cast<size_t>(find->next)];
        // Moved on before the mask test, so the next call resumes after this item whether or not
        // it matched.
        ++find->next;
        if (kind & find->mask)
        {
            find->kind = kind;
            find->name = kind == MagicFind_Folder ? file->folders[static_cast<size_t>(index)].name.c_str()
                                                  : file->emitters[static_cast<size_t>(index)]->name.c_str();
            return find->name;
        }
    }
    find->name = nullptr;
    return nullptr;
}
} // namespace

void Magic_ClearTextures()
{
    Kit& kit = TheKit();
    kit.atlases.Clear();
    // The pixels of the last change handed out go too, so the client must be done with them.
    kit.changePixels.clear();
}

void Magic_CloseAllFiles()
{
    Kit& kit = TheKit();
    // Running emitters keep going, as they share ownership of their definitions.
    kit.files.clear();
    // Shaped for the closed files' emitters, they would only be reshaped.
    kit.spares.clear();
}

void Magic_SetCleverModeForAtlas(bool) {}

void Magic_SetStartingScaleForAtlas(float scale)
{
    TheKit().atlases.SetStartingScale(scale);
}

int Magic_OpenFileInMemory(const void* data, unsigned int size)
{
    Kit& kit = TheKit();
    // INT_MAX is never handed out as a handle, since counting past it would overflow.
    if (kit.files.size() >= MaxOpenFiles || kit.nextFile == INT_MAX)
    {
        std::fprintf(stderr, "particle kit: too many open files\n");
        return 0;
    }
    Plinth::Ptc::File parsed;
    std::string error;
    if (!Plinth::Ptc::Read(data, size, parsed, &error))
    {
        std::fprintf(stderr, "particle kit: particle file refused: %s\n", error.c_str());
        return 0;
    }
    OpenFile file;
    file.images = std::move(parsed.images);
    file.folders = std::move(parsed.folders);
    file.contents.resize(file.folders.size());
    // Starts at 1 because folder 0 is the root and is listed in no other folder. Entering folders
    // before emitters gives find walks their order.
    for (size_t i = 1; i < file.folders.size(); ++i)
    {
        file.contents[file.folders[i].parent].items.emplace_back(MagicFind_Folder, static_cast<int>(i));
    }
    for (size_t i = 0; i < parsed.emitters.size(); ++i)
    {
        file.contents[parsed.emitters[i].folder].items.emplace_back(MagicFind_Emitter, static_cast<int>(i));
        file.emitters.push_back(std::make_shared<const Plinth::Ptc::Emitter>(std::move(parsed.emitters[i])));
    }
    const int handle = kit.nextFile++;
    kit.files.emplace(handle, std::move(file));
    return handle;
}

int Magic_SetCurrentFolder(int handle, const char* path)
{
    OpenFile* file = TheKit().FindFile(handle);
    int folder = 0;
    if (!file || !path || !ParsePath(*file, path, folder))
    {
        return Magic_Error;
    }
    // Set only when the whole path resolved, so a bad path leaves the current folder as it was.
    file->current = folder;
    return Magic_Success;
}

const char* Magic_FindFirst(int handle, MagicFindRecord* find, int mask)
{
    OpenFile* file = TheKit().FindFile(handle);
    if (!find)
    {
        return nullptr;
    }
    *find = MagicFindRecord{};
    if (!file)
    {
        return nullptr;
    }
    find->file = handle;
    // The folder is fixed here, so changing the current folder midway doesn't disturb the walk.
    find->folder = file->current;
    find->mask = mask;
    return FindStep(find);
}

const char* Magic_FindNext(int handle, MagicFindRecord* find)
{
    if (!find || find->file != handle)
    {
        return nullptr;
    }
    return FindStep(find);
}

int Magic_LoadEmitter(int handle, const char* name)
{
    Kit& kit = TheKit();
    OpenFile* file = kit.FindFile(handle);
    if (!file || !name)
    {
        return 0;
    }
    // Cut one past the longest allowed name, so an overlong name can't match by its first
    // MaxNameLength characters.
    const std::string_view wanted(name, strnlen(name, Plinth::Ptc::MaxNameLength + 1));
    for (const auto& [kind, index] : file->contents[static_cast<size_t>(file->current)].items)
    {
        const auto& definition = file->emitters[static_cast<size_t>(index)];
        if (kind != MagicFind_Emitter || definition->name != wanted)
        {
            continue;
        }
        std::vector<int> images;
        for (const Plinth::Ptc::ParticleType& type : definition->types)
        {
            // One use per type, even when two types share an image, because unloading releases
            // once per type.
            images.push_back(kit.atlases.Acquire(file->images[type.image]));
        }
        return kit.Add(std::make_unique<Emitter>(definition, std::move(images)));
    }
    return 0;
}

int Magic_UnloadEmitter(int handle)
{
    Kit& kit = TheKit();
    Emitter* emitter = kit.Find(handle);
    if (!emitter)
    {
        return Magic_Error;
    }
    // Released first, as KeepSpare may destroy the emitter. A spare therefore holds no image uses,
    // and its old ids are overwritten when a duplicate is made in it.
    for (int image : emitter->Images())
    {
        kit.atlases.Release(image);
    }
    kit.KeepSpare(std::move(kit.emitters[static_cast<size_t>(handle) - 1]));
    kit.freeHandles.push_back(handle);
    return Magic_Success;
}

int Magic_DuplicateEmitter(int handle)
{
    Kit& kit = TheKit();
    Emitter* emitter = kit.Find(handle);
    if (!emitter)
    {
        return 0;
    }
    // A spare of another definition serves too: DuplicateInto replaces its contents, though it may
    // have to allocate.
    std::unique_ptr<Emitter> copy = kit.TakeSpare(emitter->Definition());
    if (copy)
    {
        emitter->DuplicateInto(*copy);
    }
    else
    {
        copy = emitter->Duplicate();
    }
    // Counted before Add, which releases them again if it has no handle to give.
    for (int image : copy->Images())
    {
        kit.atlases.AddUse(image);
    }
    return kit.Add(std::move(copy));
}

// Tops up the spares of this emitter's definition to `count`: with 3 kept and 5 asked for, 2 are
// made. When the list is full it reports an error, but the spares made so far stay. They aren't
// set apart, so a duplicate of another definition may take one when it has none of its own.
int Magic_ReserveDuplicates(int handle, int count)
{
    Kit& kit = TheKit();
    Emitter* emitter = kit.Find(handle);
    if (!emitter || count < 0)
    {
        return Magic_Error;
    }
    int kept = 0;
    for (const std::unique_ptr<Emitter>& spare : kit.spares)
    {
        kept += &spare->Definition() == &emitter->Definition() ? 1 : 0;
    }
    for (; kept < count && kit.spares.size() < kit.spares.capacity(); ++kept)
    {
        kit.spares.push_back(emitter->MakeSpare());
    }
    return Status(kept >= count);
}

const char* Magic_GetEmitterName(int handle)
{
    Emitter* emitter = FindEmitter(handle);
    return emitter ? emitter->Definition().name.c_str() : nullptr;
}

int Magic_SetLoopMode(int handle, int mode)
{
    Emitter* emitter = FindEmitter(handle);
    if (!emitter || mode < MagicLoop_Once || mode > MagicLoop_Forever)
    {
        return Magic_Error;
    }
    emitter->SetLoopMode(mode);
    return Magic_Success;
}

// Affects later duplicates and restarts; the emitter's own sequence carries on from where it is.
int Magic_SetRandomMode(int handle, bool on)
{
    Emitter* emitter = FindEmitter(handle);
    if (emitter)
    {
        emitter->SetRandomMode(on);
    }
    return Status(emitter);
}

int Magic_GetParticlesTypeCount(int handle)
{
    Emitter* emitter = FindEmitter(handle);
    return emitter ? static_cast<int>(emitter->TypeCount()) : 0;
}

// Handle 5 with index 3 packs to 5 * 16 + 3 = 83. Handles start at 1, so the smallest object is 16
// and 0 is free to mean none.
MagicObject Magic_GetEmitterObject(int handle, int index)
{
    Emitter* emitter = FindEmitter(handle);
    if (!emitter || index < 0 || static_cast<size_t>(index) >= emitter->TypeCount())
    {
        return 0;
    }
    return (handle << ObjectTypeBits) | index;
}

int Magic_SetEmitterOrientation(MagicObject object, const MagicOrientationRecord* orientation)
{
    Emitter* emitter = FindEmitter(object >> ObjectTypeBits);
    // Undoes the packing: 83 >> 4 is 5 and 83 & 15 is 3. The type still needs its check, as four
    // bits can name more types than the emitter has.
    const size_t type = static_cast<size_t>(object & ((1 << ObjectTypeBits) - 1));
    if (!emitter || object <= 0 || type >= emitter->TypeCount() || !orientation ||
        orientation->orientation < MagicOrientation_Camera ||
        orientation->orientation > MagicOrientation_PlaneYZ || !Finite(orientation->angle))
    {
        return Magic_Error;
    }
    emitter->SetOrientation(type, *orientation);
    return Magic_Success;
}

bool Magic_IsInterpolationMode(int handle)
{
    Emitter* emitter = FindEmitter(handle);
    return emitter && emitter->Definition().interpolation;
}

double Magic_GetUpdateTime(int handle)
{
    Emitter* emitter = FindEmitter(handle);
    return emitter ? emitter->Definition().updateTime : 0.0;
}

// False means either an unknown handle or an emitter that has finished; both leave nothing to
// play.
bool Magic_Update(int handle, double milliseconds)
{
    Emitter* emitter = FindEmitter(handle);
    return emitter && emitter->Update(milliseconds);
}

// Live particles fly on while emission is off, but if none are left at an update the emitter
// finishes and needs a restart.
int Magic_SetEmittingMode(int handle, int mode)
{
    Emitter* emitter = FindEmitter(handle);
    if (!emitter || (mode != 0 && mode != 1))
    {
        return Magic_Error;
    }
    emitter->SetEmitting(mode == 1);
    return Magic_Success;
}

int Magic_SetInterrupt(int handle, bool on)
{
    Emitter* emitter = FindEmitter(handle);
    if (emitter)
    {
        emitter->SetInterrupt(on);
    }
    return Status(emitter);
}

bool Magic_IsInterrupt(int handle)
{
    Emitter* emitter = FindEmitter(handle);
    return emitter && emitter->Interrupt();
}

int Magic_Restart(int handle)
{
    Emitter* emitter = FindEmitter(handle);
    if (emitter)
    {
        emitter->Restart();
    }
    return Status(emitter);
}

// Removes the particles at once, whereas an interrupt lets them live out their time.
int Magic_Stop(int handle)
{
    Emitter* emitter = FindEmitter(handle);
    if (emitter)
    {
        emitter->Stop();
    }
    return Status(emitter);
}

int Magic_SetEmitterPosition(int handle, float x, float y, float z)
{
    Emitter* emitter = FindEmitter(handle);
    if (!emitter || !Finite(x) || !Finite(y) || !Finite(z))
    {
        return Magic_Error;
    }
    emitter->SetPosition(x, y, z);
    return Magic_Success;
}

int Magic_GetEmitterPosition(int handle, float* x, float* y, float* z)
{
    Emitter* emitter = FindEmitter(handle);
    if (!emitter || !x || !y || !z)
    {
        return Magic_Error;
    }
    emitter->GetPosition(*x, *y, *z);
    return Magic_Success;
}

// The quaternion may have any usable length, as the emitter normalises it; a zero or non-finite
// one is an error and changes nothing.
int Magic_SetEmitterDirection(int handle, float x, float y, float z, float w)
{
    Emitter* emitter = FindEmitter(handle);
    return Status(emitter && emitter->SetDirection(x, y, z, w));
}

int Magic_GetEmitterDirection(int handle, float* x, float* y, float* z, float* w)
{
    Emitter* emitter = FindEmitter(handle);
    if (!emitter || !x || !y || !z || !w)
    {
        return Magic_Error;
    }
    emitter->GetDirection(*x, *y, *z, *w);
    return Magic_Success;
}

// Size and gravity follow a new scale at once, but live particles keep the speed they were spawned
// with.
int Magic_SetScale(int handle, float scale)
{
    Emitter* emitter = FindEmitter(handle);
    if (!emitter || !Finite(scale) || scale < 0.0f)
    {
        return Magic_Error;
    }
    emitter->SetScale(scale);
    return Magic_Success;
}

float Magic_GetScale(int handle)
{
    Emitter* emitter = FindEmitter(handle);
    return emitter ? emitter->Scale() : 0.0f;
}

// Opacity is the one diagram accepted. A factor above 1 is allowed; the alpha it yields is capped
// when the quad is built.
int Magic_SetDiagramFactor(int handle, int type, int diagram, float factor)
{
    Emitter* emitter = FindEmitter(handle);
    if (!emitter || type < 0 || static_cast<size_t>(type) >= emitter->TypeCount() ||
        diagram != MagicDiagram_Opacity || !Finite(factor) || factor < 0.0f)
    {
        return Magic_Error;
    }
    emitter->SetOpacity(static_cast<size_t>(type), factor);
    return Magic_Success;
}

float Magic_GetDiagramFactor(int handle, int type, int diagram)
{
    Emitter* emitter = FindEmitter(handle);
    if (!emitter || type < 0 || static_cast<size_t>(type) >= emitter->TypeCount() ||
        diagram != MagicDiagram_Opacity)
    {
        return 0.0f;
    }
    return emitter->Opacity(static_cast<size_t>(type));
}

// Multiplies both burst and rate, while each type's maxParticles still limits how many are alive.
int Magic_SetParticleCountScale(int handle, float scale)
{
    Emitter* emitter = FindEmitter(handle);
    if (!emitter || !Finite(scale) || scale < 0.0f || scale > 1000.0f)
    {
        return Magic_Error;
    }
    emitter->SetCountScale(scale);
    return Magic_Success;
}

float Magic_GetParticleCountScale(int handle)
{
    Emitter* emitter = FindEmitter(handle);
    return emitter ? emitter->CountScale() : 0.0f;
}

bool Magic_InInterval(int handle)
{
    Emitter* emitter = FindEmitter(handle);
    return emitter && emitter->InInterval();
}

void Magic_SetViewMatrix(const float* matrix)
{
    if (matrix)
    {
        // Copied, so the caller's matrix needn't outlive the call. Camera-facing quads use the
        // view in force when they are fetched, so it must be set before that.
        std::copy(matrix, matrix + 16, TheKit().view);
    }
}

// An error can simply mean that there is nothing to draw, not just that the handle is unknown.
int Magic_CreateFirstRenderedParticlesList(int handle, MagicRenderingRecord* rendering)
{
    Kit& kit = TheKit();
    kit.render = RenderCursor{};
    kit.render.emitter = handle;
    kit.NextList(rendering);
    return Status(kit.render.remaining > 0);
}

// Goes on from where the last list's types ended, even if some of its quads were never fetched.
int Magic_CreateNextRenderedParticlesList(MagicRenderingRecord* rendering)
{
    Kit& kit = TheKit();
    kit.NextList(rendering);
    return Status(kit.render.remaining > 0);
}

int Magic_GetNextParticleVertexes(MagicParticleVertexRecord* vertexes)
{
    Kit& kit = TheKit();
    RenderCursor& c = kit.render;
    Emitter* emitter = kit.Find(c.emitter);
    if (!emitter || !vertexes)
    {
        return Magic_Error;
    }
    const auto& types = emitter->Definition().types;
    // The emitter may have changed since the list was made: indices are checked again, and the walk
    // never goes past the list's types.
    while (c.remaining > 0 && c.type < c.endType && c.type < emitter->TypeCount())
    {
        const auto& placement = kit.atlases.PlacementOf(emitter->Images()[c.type]);
        // Types the list passed over fail this test too: an empty one has no particle to give and
        // an unplaced one has atlas -1, so the walk steps across them.
        if (c.particle < emitter->LiveCount(c.type) && placement.atlas == c.atlas &&
            types[c.type].intense == c.intense)
        {
            const float uv[4] = {placement.u0, placement.v0, placement.u1, placement.v1};
            emitter->BuildQuad(c.type, c.particle, kit.view, uv, *vertexes);
            ++c.particle;
            // Holds the quads to the count announced for the list, even if the emitter has gained
            // particles since.
            --c.remaining;
            return Magic_Success;
        }
        ++c.type;
        c.particle = 0;
    }
    // Reached when the list is used up or fewer particles were left than announced; zero makes
    // further calls fail until a new list is made.
    c.remaining = 0;
    return Magic_Error;
}

int Magic_CreateAtlases(int width, int height, int step, float scaleStep)
{
    Kit& kit = TheKit();
    // The last change's pixels are dropped whether or not the new layout is accepted.
    kit.changePixels.clear();
    return Status(kit.atlases.Create(width, height, step, scaleStep));
}

// Meant to be called until it returns an error, which for a valid record means the queue is empty.
// The pixel buffer is shared between calls, so the client must finish with one change before
// asking for the next.
int Magic_GetNextAtlasChange(MagicAtlasChangeRecord* change)
{
    Kit& kit = TheKit();
    if (!change)
    {
        return Magic_Error;
    }
    return Status(kit.atlases.NextChange(*change, kit.changePixels));
}
