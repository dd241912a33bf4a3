#pragma once

#include <cstdint>

// The particle kit: reads particle files (".ptc", see ptc_format.h) from memory, simulates their
// emitters and hands back, per emitter, lists of particle quads that refer to texture atlases the kit
// lays out itself. The renderer's particle wrapper is its one client. It is a closed component with a
// flat call interface: handles are plain integers and every call checks the handle it is given, so a
// stale or made-up handle is refused, never followed. Main thread only; all state is process-wide.
//
// Status codes: calls that fetch one item at a time answer Magic_Success (-1) while they returned an
// item and Magic_Error once there is none.
//
// Atlases: Magic_CreateAtlases lays out every particle image of the loaded emitters and queues the
// changes the client replays, in order, through Magic_GetNextAtlasChange:
//   create (atlas index, rectangle = the whole atlas) always comes before any other change of that
//     atlas; the new atlas is fully transparent;
//   load (rectangle, pixels): `pixels` holds width x height x 4 bytes, 8-bit red, green, blue, alpha,
//     rows top to bottom, exactly `length` bytes; the block belongs to the kit and stays valid until
//     the next call of Magic_GetNextAtlasChange, Magic_CreateAtlases, Magic_ClearTextures or
//     Magic_CloseAllFiles, so the client copies it row by row into the rectangle and never frees it.
//     `file` is null for the images the kit draws itself; a file image's load names its file (a
//     path inside the content's mounts, valid as the pixels are) and has no pixels: the client
//     decodes that file into the rectangle;
//   clean (rectangle): the rectangle becomes transparent again (its image is no longer used);
//   delete (atlas index).
// Every rectangle lies inside its atlas. Rectangles are aligned to the step passed to
// Magic_CreateAtlases and kept at least one pixel apart, so filtering never bleeds between images.

constexpr int Magic_Success = -1;
constexpr int Magic_Error = -2;

// Item kinds of a find walk, also the bits of its mask.
constexpr int MagicFind_Emitter = 1;
constexpr int MagicFind_Folder = 2;

// Loop modes: play the emission once; start it again each time it ends; keep emitting without restarting.
constexpr int MagicLoop_Once = 0;
constexpr int MagicLoop_Loop = 1;
constexpr int MagicLoop_Forever = 2;

// The diagram factor the kit knows: it multiplies the opacity of a particle type's particles.
constexpr int MagicDiagram_Opacity = 8;

// Orientation codes of a particle type's quads: facing the camera (the view matrix's right and up
// axes), or lying in a fixed plane of the world whatever the view.
constexpr int MagicOrientation_Camera = 0;
constexpr int MagicOrientation_PlaneXZ = 1;
constexpr int MagicOrientation_PlaneXY = 2;
constexpr int MagicOrientation_PlaneYZ = 3;

constexpr int MagicAtlasChange_Create = 0;
constexpr int MagicAtlasChange_Delete = 1;
constexpr int MagicAtlasChange_Load = 2;
constexpr int MagicAtlasChange_Clean = 3;

// The state of one folder walk lives in the record, so walks may nest (a walk of a sub-folder inside
// the walk of its parent) and each continues where it was. The fields after `kind` are the kit's.
struct MagicFindRecord
{
    const char* name = nullptr; // the item's name, valid while its file is open
    int kind = 0;               // MagicFind_Emitter or MagicFind_Folder
    int file = 0;
    int folder = -1;
    int next = 0;
    int mask = 0;
};

struct MagicAtlasChangeRecord
{
    int type = 0;  // MagicAtlasChange_*
    int atlas = 0; // the atlas index
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    const char* file = nullptr;
    const unsigned char* pixels = nullptr;
    unsigned int length = 0;
};

struct MagicRenderingRecord
{
    int count = 0;        // particles in the list; 0 ends the lists of the emitter
    int atlas = -1;       // the atlas every quad of the list refers to
    bool intense = false; // drawn additively
};

// One corner of a particle quad: position and texture coordinates in the list's atlas (0 to 1, v
// growing downwards with the atlas rows).
struct MagicVertex
{
    float x;
    float y;
    float z;
    float u;
    float v;
};

// The corners go round the quad, so (0, 1, 2) and (2, 3, 0) cover it.
struct MagicParticleVertexRecord
{
    MagicVertex corners[4];
    uint32_t colour; // 0xAARRGGBB
};

struct MagicOrientationRecord
{
    int orientation = MagicOrientation_Camera;
    float angle = 0.0f; // degrees added to every particle's own rotation within its plane
};

// One particle type of one emitter, for Magic_SetEmitterOrientation; 0 is no object.
using MagicObject = int;

// Kit state.
void Magic_ClearTextures();                // forgets the atlas layout and queues a delete for every atlas
void Magic_CloseAllFiles();                // loaded emitters stay valid
void Magic_SetCleverModeForAtlas(bool on); // the kit always packs its atlases itself; kept for clients
void Magic_SetStartingScaleForAtlas(float scale);

// Files: a handle of 1 or more, or 0 when the bytes are not a valid particle file (the kit's files
// are then as they were). The bytes are read at once and may be released after the call.
int Magic_OpenFileInMemory(const void* data, unsigned int size);
// "" or "/" is the root, ".." the parent, otherwise a '/'-separated path from the current folder
// (from the root when it starts with '/'). A path that names no folder leaves the current one.
int Magic_SetCurrentFolder(int file, const char* path);
const char* Magic_FindFirst(int file, MagicFindRecord* find, int mask);
const char* Magic_FindNext(int file, MagicFindRecord* find);

// Emitters: a handle of 1 or more, 0 on failure. An emitter names an item of the current folder.
int Magic_LoadEmitter(int file, const char* name);
int Magic_UnloadEmitter(int emitter);
// A new emitter with the template's settings and state that from then on lives on its own; with
// random mode on, each duplicate draws a sequence of its own derived from the template's seed.
int Magic_DuplicateEmitter(int emitter);
// Keeps storage for `count` duplicates of the emitter, so that many can later be made (and unloaded
// and made again) without allocating. The emitter and the sequences its duplicates draw are not
// changed. Magic_Error when the kit has no room for them all (it keeps as many as it can).
int Magic_ReserveDuplicates(int emitter, int count);
const char* Magic_GetEmitterName(int emitter);

int Magic_SetLoopMode(int emitter, int mode);
// Off: every restart replays the emitter's seed; on: restarts continue its random sequence.
int Magic_SetRandomMode(int emitter, bool on);
int Magic_GetParticlesTypeCount(int emitter);
MagicObject Magic_GetEmitterObject(int emitter, int index);
int Magic_SetEmitterOrientation(MagicObject object, const MagicOrientationRecord* orientation);

bool Magic_IsInterpolationMode(int emitter);
double Magic_GetUpdateTime(int emitter); // ms

// Advances the emitter by `milliseconds` (in steps no longer than its update time, at most 64 steps a
// call). False once it has finished: stopped, or its emission is over (played once, interrupted, or
// emitting turned off) and no particle is left. A finished emitter stays so until Magic_Restart.
bool Magic_Update(int emitter, double milliseconds);
int Magic_SetEmittingMode(int emitter, int mode); // 0 no new particles, 1 emitting
// Set: the emission ends when the current pass does, whatever the loop mode.
int Magic_SetInterrupt(int emitter, bool on);
bool Magic_IsInterrupt(int emitter);
int Magic_Restart(int emitter); // back to the start of the emission, no particle left
int Magic_Stop(int emitter);    // every particle gone; finished until restarted

// The emitter's place in the world: new particles start there and move in directions turned by the
// direction (a unit quaternion). Particles already emitted stay where they are.
int Magic_SetEmitterPosition(int emitter, float x, float y, float z);
int Magic_GetEmitterPosition(int emitter, float* x, float* y, float* z);
int Magic_SetEmitterDirection(int emitter, float x, float y, float z, float w);
int Magic_GetEmitterDirection(int emitter, float* x, float* y, float* z, float* w);
// Scales particle sizes, speeds, gravity and the emission disc.
int Magic_SetScale(int emitter, float scale);
float Magic_GetScale(int emitter);
int Magic_SetDiagramFactor(int emitter, int type, int diagram, float factor);
float Magic_GetDiagramFactor(int emitter, int type, int diagram);
// Scales the number of particles emitted (bursts and rates).
int Magic_SetParticleCountScale(int emitter, float scale);
float Magic_GetParticleCountScale(int emitter);

// Whether the emitter's position in its pass lies inside its visible interval.
bool Magic_InInterval(int emitter);

// 16 floats, row vectors (translation in 12 to 14): its rotation turns camera-facing quads.
void Magic_SetViewMatrix(const float* matrix);

// Rendered lists: the emitter's live particles in type order, one list per run of particle types
// that share an atlas and blending. The first call fills `rendering` for the first list; each later
// call moves on to the next one; a count of 0 ends. Types whose image has no place in an atlas are
// left out. Magic_GetNextParticleVertexes hands out the particles of the current list one by one.
int Magic_CreateFirstRenderedParticlesList(int emitter, MagicRenderingRecord* rendering);
int Magic_CreateNextRenderedParticlesList(MagicRenderingRecord* rendering);
int Magic_GetNextParticleVertexes(MagicParticleVertexRecord* vertexes);

// Lays out every particle image of the loaded emitters in atlases of width x height pixels (each side
// 16 to 4096), replacing any earlier layout. Images are drawn at their size times the atlas scale,
// which starts at the starting scale and drops by `scaleStep` while the images would need more than
// one atlas (never below one pixel). Emitters loaded later are placed in the same layout.
int Magic_CreateAtlases(int width, int height, int step, float scaleStep);
int Magic_GetNextAtlasChange(MagicAtlasChangeRecord* change);
