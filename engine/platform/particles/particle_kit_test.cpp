/*
 * Drives the kit through its flat calls on a small particle file built in memory, and checks
 * statuses, quads and atlas changes. The kit's state is process-wide, so the fixture clears it
 * before and after each test and discards the changes this queues. Tests get emitters through Load
 * and Duplicate, which note the handles for TearDown. Quads are read back through Lists and Count,
 * which see only types whose image has a place in an atlas, so a test must create atlases before
 * it expects particles.
 */
#include "engine/platform/particles/particle_kit.h"
#include "engine/platform/particles/ptc_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

using namespace Plinth;

namespace
{
// Equal minimum and maximum life make the time of death exact, and equal start and end sizes give
// quads of exactly 10 units. Speed and direction stay random, so particles of different random
// sequences can be told apart.
Ptc::ParticleType Type(uint16_t image, uint32_t burst, float rate, float life, bool intense = false)
{
    Ptc::ParticleType t;
    t.image = image;
    t.burst = burst;
    t.rate = rate;
    t.maxParticles = 64;
    t.lifeMin = t.lifeMax = life;
    t.speedMin = 10.0f;
    t.speedMax = 20.0f;
    t.spread = 360.0f;
    t.sizeStart = t.sizeEnd = 10.0f;
    t.intense = intense;
    return t;
}

// The fixed seed makes runs repeatable, and the 10 ms update time lets a test count steps:
// Magic_Update(e, 10.0) is one step.
Ptc::Emitter Emitter(const char* name, uint16_t folder, Ptc::LoopMode loop, float duration,
                     std::vector<Ptc::ParticleType> types)
{
    Ptc::Emitter e;
    e.name = name;
    e.folder = folder;
    e.loopMode = loop;
    e.duration = duration;
    e.updateTime = 10.0f;
    e.seed = 42;
    e.types = std::move(types);
    return e;
}

// root: burst; fx/: looper, fx/deep/: layered, interval
std::vector<uint8_t> FixtureBytes()
{
    Ptc::File file;
    // Types refer to images by index: 0 the disc, 1 the star, 2 the ring. At 300 pixels the ring
    // is wider than a 256-pixel atlas, which the atlas test uses to force a lower scale.
    file.images = {{Ptc::ImageShape::SoftDisc, 0, 32, 0.5f, {}},
                   {Ptc::ImageShape::Star, 5, 64, 0.4f, {}},
                   {Ptc::ImageShape::Ring, 0, 300, 0.2f, {}}};
    // A folder's number is the index of its parent in this list, and an emitter's folder is an
    // index into it too: "deep" has parent 1, "fx", whose parent 0 is the root.
    file.folders = {Ptc::Folder{}, Ptc::Folder{"fx", 0}, Ptc::Folder{"deep", 1}};
    file.emitters.push_back(Emitter("burst", 0, Ptc::LoopMode::Once, 50.0f, {Type(0, 10, 0.0f, 100.0f)}));
    file.emitters.push_back(Emitter("looper", 1, Ptc::LoopMode::Loop, 100.0f, {Type(0, 4, 0.0f, 30.0f)}));
    // Four types with bursts of 3, 2, 4 and 1, so 10 particles and no continuous rate. The first
    // two share image and blending, the third is intense, the fourth has an image of its own.
    file.emitters.push_back(Emitter("layered", 2, Ptc::LoopMode::Once, 100.0f,
                                    {Type(0, 3, 0.0f, 500.0f), Type(0, 2, 0.0f, 500.0f),
                                     Type(1, 4, 0.0f, 500.0f, true), Type(2, 1, 0.0f, 500.0f)}));
    Ptc::Emitter interval = Emitter("interval", 2, Ptc::LoopMode::Once, 100.0f, {Type(0, 1, 0.0f, 1000.0f)});
    interval.intervalBegin = 40.0f;
    interval.intervalEnd = 80.0f;
    interval.interpolation = false;
    // Differs from the 10 ms the helper sets, so the interval test can tell that the value came
    // from the file.
    interval.updateTime = 20.0f;
    file.emitters.push_back(interval);
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(Ptc::Write(file, bytes));
    return bytes;
}

// One atlas change with its own copy of the pixels, because the kit's block is valid only until
// the next change is fetched.
struct Change
{
    int type, atlas, x, y, w, h;
    std::vector<uint8_t> pixels;
};

// Owns one open copy of the fixture file and the handles of the emitters a test made.
class ParticleKit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clearing the textures queues deletes for atlases an earlier test left, so the drain has
        // to come after it; otherwise the test would find those deletes among its own changes.
        Magic_ClearTextures();
        Magic_CloseAllFiles();
        Drain();
        m_bytes = FixtureBytes();
        m_file = Magic_OpenFileInMemory(m_bytes.data(), static_cast<unsigned>(m_bytes.size()));
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs with
        // handle 0.
        ASSERT_GE(m_file, 1);
    }
    void TearDown() override
    {
        // Closing files does not end loaded emitters, so each is unloaded by its handle. One the
        // test has already unloaded is refused and does no harm here.
        for (int e : m_emitters)
            Magic_UnloadEmitter(e);
        Magic_CloseAllFiles();
        Magic_ClearTextures();
        Drain();
    }
    // The leading '/' makes the path absolute, so the result does not depend on the folder an
    // earlier call left current; "" becomes "/", the root. The file's current folder stays changed
    // afterwards. The checks are EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    int Load(const char* folder, const char* name)
    {
        EXPECT_EQ(Magic_SetCurrentFolder(m_file, (std::string("/") + folder).c_str()), Magic_Success);
        const int e = Magic_LoadEmitter(m_file, name);
        EXPECT_GE(e, 1) << name;
        m_emitters.push_back(e);
        return e;
    }
    int Duplicate(int e)
    {
        const int copy = Magic_DuplicateEmitter(e);
        EXPECT_GE(copy, 1);
        m_emitters.push_back(copy);
        return copy;
    }
    // Empties the kit's queue and returns the changes in order. The bound of 10000 ends the test
    // even if the queue never reported its end.
    std::vector<Change> Drain()
    {
        std::vector<Change> changes;
        MagicAtlasChangeRecord c;
        for (int i = 0; i < 10000 && Magic_GetNextAtlasChange(&c) == Magic_Success; ++i)
        {
            // The pixels are copied here, before the loop fetches the next change and the block
            // becomes invalid. A change without pixels gets an empty vector.
            changes.push_back(
                {c.type, c.atlas, c.x, c.y, c.width, c.height,
                 c.pixels ? std::vector<uint8_t>(c.pixels, c.pixels + c.length) : std::vector<uint8_t>()});
        }
        return changes;
    }
    struct List
    {
        int atlas;
        bool intense;
        std::vector<MagicParticleVertexRecord> particles;
    };
    // Walks all lists of one emitter. Only the first call names the emitter and the later ones
    // continue from the kit's own position, so one walk must end before another begins. A count of
    // 0 ends the loop, and the limit of 32 lists stops a walk that would not end.
    static std::vector<List> Lists(int e)
    {
        std::vector<List> lists;
        MagicRenderingRecord r;
        for (int status = Magic_CreateFirstRenderedParticlesList(e, &r); r.count > 0 && lists.size() < 32;
             status = Magic_CreateNextRenderedParticlesList(&r))
        {
            EXPECT_EQ(status, Magic_Success);
            List list{r.atlas, r.intense, {}};
            MagicParticleVertexRecord v;
            // Takes exactly the announced number of quads; one more request must then fail.
            for (int i = 0; i < r.count; ++i)
            {
                EXPECT_EQ(Magic_GetNextParticleVertexes(&v), Magic_Success);
                list.particles.push_back(v);
            }
            EXPECT_EQ(Magic_GetNextParticleVertexes(&v), Magic_Error); // never more than the count
            lists.push_back(list);
        }
        return lists;
    }
    // Counts drawable particles, not all live ones: without an atlas layout the result is 0 even
    // for a running emitter.
    static size_t Count(int e)
    {
        size_t n = 0;
        for (const List& l : Lists(e))
            n += l.particles.size();
        return n;
    }

    std::vector<uint8_t> m_bytes;
    int m_file = 0;
    std::vector<int> m_emitters;
};

// Walks three levels deep with one record per level, changing the file's current folder while the
// outer walks are still in progress.
TEST_F(ParticleKit, FindWalksNestFoldersAndMasks)
{
    // The walk's state is in the record: a walk of fx continues after a walk of fx/deep inside it.
    ASSERT_EQ(Magic_SetCurrentFolder(m_file, ""), Magic_Success);
    MagicFindRecord root;
    std::vector<std::string> seen;
    // Mask 3 is MagicFind_Emitter (1) and MagicFind_Folder (2) together.
    for (const char* n = Magic_FindFirst(m_file, &root, 3); n; n = Magic_FindNext(m_file, &root))
    {
        seen.push_back(std::string(root.kind == MagicFind_Folder ? "folder:" : "emitter:") + n);
        if (root.kind == MagicFind_Folder)
        {
            ASSERT_EQ(Magic_SetCurrentFolder(m_file, n), Magic_Success);
            MagicFindRecord inner;
            for (const char* m = Magic_FindFirst(m_file, &inner, 3); m; m = Magic_FindNext(m_file, &inner))
            {
                seen.push_back(std::string(inner.kind == MagicFind_Folder ? "folder:" : "emitter:") + m);
                if (inner.kind == MagicFind_Folder)
                {
                    ASSERT_EQ(Magic_SetCurrentFolder(m_file, m), Magic_Success);
                    MagicFindRecord deep;
                    for (const char* d = Magic_FindFirst(m_file, &deep, MagicFind_Emitter); d;
                         d = Magic_FindNext(m_file, &deep))
                        seen.push_back(std::string("emitter:") + d);
                    // Each level goes back up by one. Without this step the outer ".." would end
                    // in "fx" and not in the root, where the checks after the loop have to start.
                    ASSERT_EQ(Magic_SetCurrentFolder(m_file, ".."), Magic_Success);
                }
            }
            ASSERT_EQ(Magic_SetCurrentFolder(m_file, ".."), Magic_Success);
        }
    }
    // Folders come before emitters at each level: "fx" before "burst", and "deep" before "looper".
    const std::vector<std::string> expected = {"folder:fx",        "folder:deep",    "emitter:layered",
                                               "emitter:interval", "emitter:looper", "emitter:burst"};
    EXPECT_EQ(seen, expected);

    MagicFindRecord only;
    EXPECT_STREQ(Magic_FindFirst(m_file, &only, MagicFind_Folder), "fx");
    EXPECT_EQ(Magic_FindNext(m_file, &only), nullptr);
    // Bad paths and handles leave the current folder; a stale record answers nothing.
    EXPECT_EQ(Magic_SetCurrentFolder(m_file, "nowhere"), Magic_Error);
    // The current folder is the root here, which has no parent.
    EXPECT_EQ(Magic_SetCurrentFolder(m_file, ".."), Magic_Error);
    EXPECT_EQ(Magic_SetCurrentFolder(m_file + 100, ""), Magic_Error);
    EXPECT_EQ(Magic_LoadEmitter(m_file, "layered"), 0); // not in the root
    ASSERT_EQ(Magic_SetCurrentFolder(m_file, "/fx/deep"), Magic_Success);
    // The record lies in the client's memory, so its index has to be checked against the file's
    // three folders before use.
    only.folder = 999;
    EXPECT_EQ(Magic_FindNext(m_file, &only), nullptr);
}

// A refused file must not disturb the one already open, and a closed file must not take its
// emitters with it.
TEST_F(ParticleKit, RefusedFileLeavesOpenFilesAndLoadsWorkAfterClose)
{
    std::vector<uint8_t> bad = m_bytes;
    // The fixture has three folders, so a count of seven no longer agrees with the data after it.
    // The change is made in a copy; m_bytes stays valid.
    bad[14] = 7; // folder count
    EXPECT_EQ(Magic_OpenFileInMemory(bad.data(), static_cast<unsigned>(bad.size())), 0);
    EXPECT_EQ(Magic_OpenFileInMemory(nullptr, 0), 0);
    // Works only if the two refusals left the earlier file open under its handle.
    const int e = Load("", "burst");
    EXPECT_STREQ(Magic_GetEmitterName(e), "burst");
    Magic_CloseAllFiles();
    EXPECT_EQ(Magic_LoadEmitter(m_file, "burst"), 0);
    // A loaded emitter outlives its file.
    EXPECT_TRUE(Magic_Update(e, 10.0));
    EXPECT_STREQ(Magic_GetEmitterName(e), "burst");
    EXPECT_EQ(Magic_GetParticlesTypeCount(e), 1);
    // Magic_Update has no status code, so an unknown handle looks like a finished emitter.
    EXPECT_FALSE(Magic_Update(12345, 10.0));
    EXPECT_EQ(Magic_UnloadEmitter(12345), Magic_Error);
}

TEST_F(ParticleKit, OnceEmitterFinishesAndStaysFinishedUntilRestart)
{
    const int e = Load("", "burst");
    int frames = 0;
    // Updates 1 to 9 return true and are counted. The tenth returns false and ends the loop before
    // the increment, which leaves 9. The limit of 100 stops an emitter that never finishes.
    while (Magic_Update(e, 10.0) && frames < 100)
        ++frames;
    // Burst in the first step, 100 ms of life: over after ten steps.
    EXPECT_EQ(frames, 9);
    EXPECT_FALSE(Magic_Update(e, 10.0));
    EXPECT_EQ(Magic_Restart(e), Magic_Success);
    EXPECT_TRUE(Magic_Update(e, 10.0));
    EXPECT_EQ(Magic_Stop(e), Magic_Success);
    EXPECT_FALSE(Magic_Update(e, 10.0));
}

// Checks which settings let an emission end, then how the two repeating modes differ in their
// bursts.
TEST_F(ParticleKit, LoopModesInterruptAndEmittingMode)
{
    struct Case
    {
        int mode;
        bool interrupt;
        bool emitting;
        bool runningAfter1s;
    };
    // The emitter has 100 ms passes and particles that live 30 ms, so one second is ten passes. An
    // interrupt ends even the repeating modes with the current pass. With emitting off, the loop
    // mode does not help: once the first burst has died, the emitter is finished.
    const Case cases[] = {
        {MagicLoop_Once, false, true, false},   {MagicLoop_Loop, false, true, true},
        {MagicLoop_Forever, false, true, true}, {MagicLoop_Loop, true, true, false},
        {MagicLoop_Forever, true, true, false}, {MagicLoop_Loop, false, false, false},
    };
    for (const Case& c : cases)
    {
        const int e = Load("fx", "looper");
        ASSERT_EQ(Magic_SetLoopMode(e, c.mode), Magic_Success);
        // This step emits the burst before the interrupt or the emitting mode is set, so each case
        // starts with live particles.
        EXPECT_TRUE(Magic_Update(e, 10.0));
        Magic_SetInterrupt(e, c.interrupt);
        EXPECT_EQ(Magic_IsInterrupt(e), c.interrupt);
        Magic_SetEmittingMode(e, c.emitting ? 1 : 0);
        bool running = true;
        for (int i = 0; i < 100; ++i)
            running = Magic_Update(e, 10.0);
        EXPECT_EQ(running, c.runningAfter1s) << c.mode << c.interrupt << c.emitting;
    }
    // Loop restarts the burst each pass; forever emits its burst only once.
    const int loop = Load("fx", "looper");
    const int forever = Duplicate(loop);
    Magic_SetLoopMode(loop, MagicLoop_Loop);
    Magic_SetLoopMode(forever, MagicLoop_Forever);
    // Ten steps of 10 ms bring both emitters to the end of their first 100 ms pass.
    for (int i = 0; i < 10; ++i)
    {
        Magic_Update(loop, 10.0);
        Magic_Update(forever, 10.0);
    }
    MagicAtlasChangeRecord c;
    ASSERT_EQ(Magic_CreateAtlases(256, 256, 1, 0.5f), Magic_Success);
    while (Magic_GetNextAtlasChange(&c) == Magic_Success)
    {
    }
    // The eleventh step lies in the second pass. The looping emitter has emitted a new burst of 4,
    // while the other's only burst died after 30 ms.
    Magic_Update(loop, 10.0);
    Magic_Update(forever, 10.0);
    EXPECT_EQ(Count(loop), 4u);
    EXPECT_EQ(Count(forever), 0u);
    // The modes are 0 to 2, so 3 is the first value out of range.
    EXPECT_EQ(Magic_SetLoopMode(loop, 3), Magic_Error);
}

// Compares duplicates made with random mode on and off, then changes or unloads some and checks
// that the others are not affected.
TEST_F(ParticleKit, DuplicatesAreIndependentAndDeterministic)
{
    // Created before the emitter is loaded; emitters loaded later are placed in the same layout,
    // so the lists below have quads.
    ASSERT_EQ(Magic_CreateAtlases(1024, 1024, 1, 0.5f), Magic_Success);
    const int t = Load("fx/deep", "layered");
    Drain();
    // A duplicate takes over the mode its template has at that moment: `a` and `b` each draw a
    // sequence of their own, while the two made after it is turned off replay the template's seed.
    Magic_SetRandomMode(t, true);
    const int a = Duplicate(t);
    const int b = Duplicate(t);
    Magic_SetRandomMode(t, false);
    const int same1 = Duplicate(t);
    const int same2 = Duplicate(t);
    // 35 ms is more than three full steps and far below the 500 ms of life, so all particles have
    // moved and none has died.
    for (int e : {a, b, same1, same2})
        Magic_Update(e, 35.0);
    // Compares quads as raw bytes, which demands exact equality. This works because the record has
    // no padding: 4 corners of 5 floats and one 32-bit colour make 84 bytes.
    auto bytes = [](int e)
    {
        std::vector<uint8_t> out;
        for (const auto& l : Lists(e))
            for (const auto& v : l.particles)
                out.insert(out.end(), reinterpret_cast<const uint8_t*>(&v),
                           reinterpret_cast<const uint8_t*>(&v) + sizeof v);
        return out;
    };
    // Kept as a copy because same1 is moved and scaled below, and the last check needs the quads
    // from before that.
    const std::vector<uint8_t> snapshot = bytes(same1);
    EXPECT_FALSE(snapshot.empty());
    EXPECT_EQ(snapshot, bytes(same2));
    EXPECT_NE(bytes(a), bytes(b));
    EXPECT_NE(bytes(a), snapshot);
    EXPECT_EQ(Count(t), 0u); // the template never ran
    // Changing a duplicate leaves its template and siblings alone.
    Magic_SetEmitterPosition(same1, 100.0f, 0.0f, 0.0f);
    Magic_SetScale(same1, 2.0f);
    float x, y, z;
    Magic_GetEmitterPosition(same2, &x, &y, &z);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(Magic_GetScale(t), 1.0f);
    // Duplicates own their settings and particles, so same2 must still run without its template.
    Magic_UnloadEmitter(t);
    EXPECT_TRUE(Magic_Update(same2, 10.0));
    // The same calls from a freshly loaded template give the same particles.
    const int again = Load("fx/deep", "layered");
    // The handle is new and other duplicates have been made in between; neither may influence the
    // sequence.
    const int copy = Duplicate(again);
    Magic_Update(copy, 35.0);
    EXPECT_EQ(bytes(copy), snapshot);
}

// Unloaded emitters keep their storage for later duplicates. However a duplicate gets its storage,
// it must be the duplicate a new one would have been: the same random sequence, nothing left of
// what the storage held before.
TEST_F(ParticleKit, DuplicatesInReusedStorageMatchNewOnes)
{
    ASSERT_EQ(Magic_CreateAtlases(1024, 1024, 1, 0.5f), Magic_Success);
    auto bytes = [](int e)
    {
        std::vector<uint8_t> out;
        for (const auto& l : Lists(e))
            for (const auto& v : l.particles)
                out.insert(out.end(), reinterpret_cast<const uint8_t*>(&v),
                           reinterpret_cast<const uint8_t*>(&v) + sizeof v);
        return out;
    };
    constexpr int c_duplicates = 4;
    // The reference: duplicates in new storage, all held, so none can reuse another's.
    const int reference = Load("fx/deep", "layered");
    // Without random mode all duplicates would be identical, and a wrong position in the sequence
    // would go unnoticed.
    Magic_SetRandomMode(reference, true);
    std::vector<std::vector<uint8_t>> expected;
    // The copies stay loaded until TearDown. expected[i] holds the quads of the template's
    // duplicate number i after 35 ms.
    for (int i = 0; i < c_duplicates; ++i)
    {
        const int copy = Duplicate(reference);
        Magic_Update(copy, 35.0);
        expected.push_back(bytes(copy));
        ASSERT_FALSE(expected.back().empty());
    }
    ASSERT_NE(expected[0], expected[1]);

    // A second template of the same emitter, whose duplicates take their storage in turn from each
    // source the kit has.
    const int other = Load("", "burst");
    // Same emitter and so the same seed as the reference: its duplicate number i must match
    // expected[i], wherever the storage comes from.
    const int t = Load("fx/deep", "layered");
    Magic_SetRandomMode(t, true);
    const int otherCopy = Duplicate(other);
    // Lets this copy run so that its storage holds live particles of a one-type emitter when it is
    // handed on.
    Magic_Update(otherCopy, 20.0);
    // Reserving must not use up a sequence; if it did, the first duplicate would match expected[1]
    // and not expected[0].
    ASSERT_EQ(Magic_ReserveDuplicates(t, 1), Magic_Success);
    EXPECT_EQ(Magic_ReserveDuplicates(t, -1), Magic_Error);
    EXPECT_EQ(Magic_ReserveDuplicates(0, 1), Magic_Error);
    struct Case
    {
        const char* storage;
        bool unloadAfter;
        int unloadBefore; // an emitter to unload before duplicating, or 0
    };
    // The order matters. Only the first duplicate is unloaded again, to leave storage for the
    // second; the second is kept, so the third has to look to the burst copy unloaded just before
    // it.
    const Case cases[c_duplicates] = {
        {"reserved ahead", true, 0},
        {"of its own unloaded duplicate, which had run", false, 0},
        {"of another emitter's duplicate, of other types", false, otherCopy},
        {"new, with no spare left", false, 0},
    };
    for (int i = 0; i < c_duplicates; ++i)
    {
        if (cases[i].unloadBefore != 0)
        {
            ASSERT_EQ(Magic_UnloadEmitter(cases[i].unloadBefore), Magic_Success);
            // Removed from the list as well, so TearDown does not use a handle that has been given
            // up.
            m_emitters.erase(std::find(m_emitters.begin(), m_emitters.end(), cases[i].unloadBefore));
        }
        const int copy = Duplicate(t);
        // The storage of the burst copy was laid out for one type, so the count of 4 shows that
        // the type list was replaced.
        EXPECT_EQ(Magic_GetParticlesTypeCount(copy), 4) << cases[i].storage;
        // Checked before the first update: a particle found here could only come from the
        // storage's earlier use.
        EXPECT_EQ(Count(copy), 0u) << cases[i].storage;
        Magic_Update(copy, 35.0);
        EXPECT_EQ(bytes(copy), expected[static_cast<size_t>(i)]) << "a duplicate in storage " << cases[i].storage;
        if (cases[i].unloadAfter)
        {
            ASSERT_EQ(Magic_UnloadEmitter(copy), Magic_Success);
            // Duplicate has just appended this handle, so the last entry is the right one to
            // remove.
            m_emitters.pop_back();
        }
    }
    // The template itself never ran, reserving included.
    EXPECT_EQ(Count(t), 0u);
}

// Follows one emitter with four types from no lists at all to grouped lists, then changes opacity
// and particle count.
TEST_F(ParticleKit, RenderedListsGroupTypesByAtlasAndBlending)
{
    const int e = Load("fx/deep", "layered");
    Magic_Update(e, 10.0);
    EXPECT_TRUE(Lists(e).empty()); // no atlas yet: nothing to draw with
    ASSERT_EQ(Magic_CreateAtlases(512, 512, 4, 0.5f), Magic_Success);
    const std::vector<Change> changes = Drain();
    const std::vector<List> lists = Lists(e);
    // Types 0 and 1 share an image and blending: one list; the intense star another, the ring a third.
    ASSERT_EQ(lists.size(), 3u);
    // Bursts of 3 and 2 from the two types that share image and blending.
    EXPECT_EQ(lists[0].particles.size(), 5u);
    EXPECT_FALSE(lists[0].intense);
    EXPECT_EQ(lists[1].particles.size(), 4u);
    EXPECT_TRUE(lists[1].intense);
    EXPECT_EQ(lists[2].particles.size(), 1u);
    std::map<int, bool> created;
    for (const Change& c : changes)
        if (c.type == MagicAtlasChange_Create)
            created[c.atlas] = true;
    for (const List& l : lists)
    {
        // A list may only refer to an atlas the client has been told to create.
        EXPECT_TRUE(created.count(l.atlas));
        for (const auto& v : l.particles)
            for (const MagicVertex& corner : v.corners)
            {
                EXPECT_GE(corner.u, 0.0f);
                EXPECT_LE(corner.u, 1.0f);
                EXPECT_GE(corner.v, 0.0f);
                EXPECT_LE(corner.v, 1.0f);
            }
    }
    // A quad of a 10-pixel particle, corners round it, colour white with full alpha.
    const MagicParticleVertexRecord& q = lists[0].particles[0];
    // Corner 0 is top left, 1 top right, 2 bottom right and 3 bottom left, so corners 0 and 1 span
    // the width and 0 and 3 the height.
    EXPECT_NEAR(q.corners[1].x - q.corners[0].x, 10.0f, 1e-3f);
    EXPECT_NEAR(q.corners[0].y - q.corners[3].y, 10.0f, 1e-3f);
    EXPECT_EQ(q.colour, 0xFFFFFFFFu);
    // Opacity goes through diagram 8 per type; particle-count scale scales bursts.
    ASSERT_EQ(Magic_SetDiagramFactor(e, 0, MagicDiagram_Opacity, 0.5f), Magic_Success);
    EXPECT_EQ(Magic_GetDiagramFactor(e, 0, MagicDiagram_Opacity), 0.5f);
    // Only diagram 8 is known, and the types are numbered 0 to 3, so both diagram 3 and type 4 are
    // refused.
    EXPECT_EQ(Magic_SetDiagramFactor(e, 0, 3, 0.5f), Magic_Error);
    EXPECT_EQ(Magic_SetDiagramFactor(e, 4, MagicDiagram_Opacity, 0.5f), Magic_Error);
    // Half of full alpha is 127.5, which rounds up to 128. The alpha is the top byte of
    // 0xAARRGGBB.
    EXPECT_EQ(Lists(e)[0].particles[0].colour >> 24, 128u);
    Magic_SetParticleCountScale(e, 2.0f);
    // The count scale acts on emission, so the ten particles already alive stay ten. After the
    // restart the bursts are emitted at double size: 6 + 4 + 8 + 2 = 20.
    Magic_Restart(e);
    Magic_Update(e, 10.0);
    EXPECT_EQ(Count(e), 20u);
}

// Follows the rectangles through their whole life: placed, shared by a duplicate, cleaned, used
// again and deleted with the atlas.
TEST_F(ParticleKit, AtlasChangesStayInsideTheAtlasAndCleanOnRelease)
{
    const int e = Load("fx/deep", "layered");
    // The starting scale is process-wide, so the test sets the value it relies on.
    Magic_SetStartingScaleForAtlas(1.0f);
    // The 300-pixel ring does not fit 256 x 256 with the rest: the scale drops, then every image
    // lies in one atlas.
    ASSERT_EQ(Magic_CreateAtlases(256, 256, 8, 0.5f), Magic_Success);
    std::vector<Change> changes = Drain();
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes[0].type, MagicAtlasChange_Create);
    EXPECT_EQ(changes[0].w, 256);
    int loads = 0;
    for (const Change& c : changes)
    {
        // The scale drops until one atlas is enough, so each change names the same atlas.
        EXPECT_EQ(c.atlas, changes[0].atlas);
        if (c.type != MagicAtlasChange_Load)
            continue;
        ++loads;
        EXPECT_GE(c.x, 0);
        EXPECT_GE(c.y, 0);
        EXPECT_LE(c.x + c.w, 256);
        EXPECT_LE(c.y + c.h, 256);
        // Positions are multiples of the step of 8 passed to Magic_CreateAtlases.
        EXPECT_EQ(c.x % 8, 0);
        EXPECT_EQ(c.y % 8, 0);
        // Fatal, because the pixel loop and the corner check below index into this block.
        ASSERT_EQ(c.pixels.size(), static_cast<size_t>(c.w * c.h * 4));
        // White, some of it opaque, transparent in the corner.
        uint8_t most = 0;
        for (size_t p = 0; p < c.pixels.size(); p += 4)
        {
            most = std::max(most, c.pixels[p + 3]);
            ASSERT_EQ(c.pixels[p], 255);
        }
        EXPECT_GE(most, 250);
        // Byte 3 is the alpha of the first pixel, the top left corner.
        EXPECT_EQ(c.pixels[3], 0);
    }
    EXPECT_EQ(loads, 3); // types 0 and 1 share their image
    for (size_t i = 0; i < changes.size(); ++i)
        for (size_t j = i + 1; j < changes.size(); ++j)
        {
            const Change &a = changes[i], &b = changes[j];
            // Only loads are compared; the create change covers the whole atlas and would overlap
            // all of them.
            if (a.type == MagicAtlasChange_Load && b.type == MagicAtlasChange_Load)
            {
                EXPECT_TRUE(a.x + a.w < b.x + 1 || b.x + b.w < a.x + 1 || a.y + a.h < b.y + 1 ||
                            b.y + b.h < a.y + 1); // at least a pixel apart
            }
        }
    // Too large an atlas, a zero step or a negative scale step are refused and change nothing.
    EXPECT_EQ(Magic_CreateAtlases(8192, 256, 1, 0.5f), Magic_Error);
    EXPECT_EQ(Magic_CreateAtlases(256, 256, 0, 0.5f), Magic_Error);
    EXPECT_EQ(Magic_CreateAtlases(256, 256, 1, -1.0f), Magic_Error);
    EXPECT_TRUE(Drain().empty());

    // A second user of the images shares them; the last one gone cleans their rectangles.
    const int copy = Duplicate(e);
    // The duplicate still uses all three images, so unloading the original must not queue a clean.
    Magic_UnloadEmitter(e);
    EXPECT_TRUE(Drain().empty());
    Magic_UnloadEmitter(copy);
    changes = Drain();
    EXPECT_EQ(changes.size(), 3u);
    for (const Change& c : changes)
        EXPECT_EQ(c.type, MagicAtlasChange_Clean);
    // A new emitter is placed in the existing layout; clearing deletes the atlas.
    Load("", "burst");
    changes = Drain();
    // The burst uses only the disc, and the atlas still exists though its images were cleaned, so
    // there is one load and no create.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].type, MagicAtlasChange_Load);
    Magic_ClearTextures();
    changes = Drain();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].type, MagicAtlasChange_Delete);
}

TEST_F(ParticleKit, PositionDirectionOrientationAndInterval)
{
    ASSERT_EQ(Magic_CreateAtlases(1024, 1024, 1, 0.5f), Magic_Success);
    const int e = Load("fx/deep", "interval");
    Drain();
    EXPECT_FALSE(Magic_IsInterpolationMode(e));
    EXPECT_EQ(Magic_GetUpdateTime(e), 20.0);
    // Visible from 40 ms to 80 ms of its pass.
    std::vector<bool> visible;
    // Visibility is read before each step, at 0, 20, 40, 60, 80 and 100 ms. Only 40 and 60 count
    // as inside, so the interval includes its begin but not its end.
    for (int i = 0; i < 6; ++i)
    {
        visible.push_back(Magic_InInterval(e));
        Magic_Update(e, 20.0);
    }
    EXPECT_EQ(visible, (std::vector<bool>{false, false, true, true, false, false}));

    // Particles start at the emitter and fly where its direction turns them: a quarter turn about z
    // takes the +X side of the cone to +Y.
    const int d = Load("fx/deep", "interval");
    ASSERT_EQ(Magic_SetEmitterPosition(d, 100.0f, 50.0f, 0.0f), Magic_Success);
    // A rotation by 90 degrees about z has sine and cosine of 45 degrees, 0.7071, as z and w.
    ASSERT_EQ(Magic_SetEmitterDirection(d, 0.0f, 0.0f, 0.70710678f, 0.70710678f), Magic_Success);
    // A zero quaternion describes no rotation. It is refused, and the direction read back below
    // must still be the quarter turn.
    EXPECT_EQ(Magic_SetEmitterDirection(d, 0.0f, 0.0f, 0.0f, 0.0f), Magic_Error);
    float x, y, z, w;
    Magic_GetEmitterDirection(d, &x, &y, &z, &w);
    EXPECT_NEAR(z, 0.70710678f, 1e-6f);
    Magic_Update(d, 20.0);
    // The middle of two opposite corners is the particle's position, whatever its size. The at()
    // calls throw when there is no quad, which fails the test where plain indexing would read past
    // the end.
    auto centre = [](int em)
    {
        const auto lists = Lists(em);
        const MagicParticleVertexRecord& v = lists.at(0).particles.at(0);
        return std::pair<float, float>((v.corners[0].x + v.corners[2].x) / 2,
                                       (v.corners[0].y + v.corners[2].y) / 2);
    };
    // The tolerance leaves room for the short way the particle has moved since it was emitted.
    EXPECT_NEAR(centre(d).first, 100.0f, 1.0f);
    EXPECT_NEAR(centre(d).second, 50.0f, 1.0f);

    // Orientation: the XZ plane puts the quad's height into z; camera-facing follows the view.
    MagicOrientationRecord plane;
    plane.orientation = MagicOrientation_PlaneXZ;
    ASSERT_EQ(Magic_SetEmitterOrientation(Magic_GetEmitterObject(d, 0), &plane), Magic_Success);
    MagicParticleVertexRecord v = Lists(d)[0].particles[0];
    // Corners 0 and 3 span the height, so in this plane they differ by 10 in z and not at all in
    // y.
    EXPECT_NEAR(v.corners[0].z - v.corners[3].z, 10.0f, 1e-3f);
    EXPECT_NEAR(v.corners[0].y, v.corners[3].y, 1e-3f);
    plane.orientation = MagicOrientation_Camera;
    Magic_SetEmitterOrientation(Magic_GetEmitterObject(d, 0), &plane);
    // With row vectors the camera's axes are the columns: elements 0, 4 and 8 give right = (0, 1,
    // 0), and 1, 5 and 9 give up = (0, 0, 1).
    const float yz[16] = {0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}; // camera right = Y, up = Z
    Magic_SetViewMatrix(yz);
    v = Lists(d)[0].particles[0];
    EXPECT_NEAR(v.corners[1].y - v.corners[0].y, 10.0f, 1e-3f);
    EXPECT_NEAR(v.corners[0].z - v.corners[3].z, 10.0f, 1e-3f);
    // The view matrix is process-wide, so identity is put back for tests that expect the width in
    // x. The temporary vector lives until the call returns.
    Magic_SetViewMatrix(std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}.data());
    plane.orientation = 9;
    EXPECT_EQ(Magic_SetEmitterOrientation(Magic_GetEmitterObject(d, 0), &plane), Magic_Error);
    // The emitter has one type, so index 1 answers 0, the value for no object.
    EXPECT_EQ(Magic_GetEmitterObject(d, 1), 0);
    EXPECT_EQ(Magic_SetEmitterOrientation(12345, &plane), Magic_Error);
}

// Extreme and invalid arguments must neither hang the kit nor finish a running emitter.
TEST_F(ParticleKit, HugeAndBadStepsStayBounded)
{
    const int e = Load("fx", "looper");
    Magic_SetLoopMode(e, MagicLoop_Loop);
    // The call is cut to 64 steps of at most 10 ms, so it advances at most 640 ms and returns
    // promptly.
    EXPECT_TRUE(Magic_Update(e, 1e12));
    // A negative time or NaN leaves the looping emitter running.
    EXPECT_TRUE(Magic_Update(e, -5.0));
    EXPECT_TRUE(Magic_Update(e, std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(Magic_SetScale(e, std::numeric_limits<float>::infinity()), Magic_Error);
    EXPECT_EQ(Magic_SetParticleCountScale(e, -1.0f), Magic_Error);
    MagicRenderingRecord r;
    EXPECT_EQ(Magic_CreateFirstRenderedParticlesList(999, &r), Magic_Error);
    // A refused handle still gives a count of 0, so a client that loops on the count stops at
    // once.
    EXPECT_EQ(r.count, 0);
    MagicParticleVertexRecord v;
    // The refused call left no current list, so there is no quad to hand out.
    EXPECT_EQ(Magic_GetNextParticleVertexes(&v), Magic_Error);
}
} // namespace
