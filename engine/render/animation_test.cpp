/*
 * Checks animation loading, binding, posing, layer timing and pose making on several threads,
 * using files built in memory. The helpers write chunk bytes and pass them through the real
 * loaders, so most tests run the whole path from bytes to matrices. Loaded bone lists have an
 * extra bone 0 in front, so the first bone written is m_bones[1] and the second is m_bones[2].
 * Expected values are small enough to work out by hand.
 */
#include "engine/render/animation.h"

#include "engine/render/model_test_bytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace Plinth;
using Plinth::Testing::ChunkBytes;
using V3 = _Vector3<float>;

// The defaults are no rotation, unit scale and no offset, so a test sets only what it is about.
// The fields stand in the order in which Animation writes them.
struct BoneKey
{
    float q[4] = {0, 0, 0, 1};
    float s[3] = {1, 1, 1};
    float t[3] = {0, 0, 0};
};

// An animation of the given bones over `frames` frames; `key` gives each bone's values per frame.
ChunkBytes Animation(const std::vector<std::pair<std::string, std::string>>& bones, uint32_t frames,
                     const std::function<BoneKey(uint32_t frame, size_t bone)>& key)
{
    // The result has no trailer yet, so a test can append more chunks; it has to call Trailer()
    // before loading.
    ChunkBytes b;
    b.Tag("CorvaneAnimData").Tag("Version").F(1.0f).Tag("Compressed").F(1);
    b.Tag("Bones").U32(uint32_t(bones.size())).U32(0);
    for (const auto& [name, parent] : bones)
        b.Str(name).Str(parent);
    b.Tag("FrameCount").U32(frames);
    for (uint32_t f = 0; f < frames; ++f)
    {
        // Frames are the outer order and bones the inner one, with ten floats for each bone in
        // each frame.
        for (size_t i = 0; i < bones.size(); ++i)
        {
            const BoneKey k = key(f, i);
            b.Fs({k.q[0], k.q[1], k.q[2], k.q[3], k.s[0], k.s[1], k.s[2], k.t[0], k.t[1], k.t[2]});
        }
    }
    return b;
}

// The result is empty when the loader refuses the bytes. The default name matters to the binding
// test, which expects the animation name "wave" from it.
SmartPtr<AnimDataFile> Load(const ChunkBytes& bytes, const char* name = "anims/Wave.animdata")
{
    return AnimDataFile::LoadAnimDataFileFromMemory(name, bytes.Data(), bytes.Size());
}

// A skinned model with bones "root" and "arm" (under root), one triangle on arm.
SmartPtr<SkinModelFile> Figure(float armSkinX = 0.0f)
{
    ChunkBytes b;
    b.Tag("Version").F(2.0f).Tag("Name").Str("body").Tag("matname").Str("skin");
    b.Tag("PlinthMat").F(1).Str("s_Matname").Str("skin").Str("MatEnd");
    b.Tag("verts").F(3).F(0).Vertex(1, 0, 0).Vertex(0, 1, 0).Vertex(0, 0, 1);
    b.Tag("SKINMODIFIER").U32(3);
    // All three vertices hang on the arm alone with full weight, so the arm's skinning matrix by
    // itself gives their skinned positions.
    for (int i = 0; i < 3; ++i)
        b.U32(1).U32(2).F(1.0f);
    b.Tag("BONES").F(2);
    b.Str("root").Str("-sceneroot-").Fs({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}).Fs({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
    // armSkinX is the x translation of the second matrix, the one that ends up as the bone's
    // skinning matrix.
    b.Str("arm").Str("root").Fs({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}).Fs({1, 0, 0, 0, 1, 0, 0, 0, 1, armSkinX, 0, 0});
    b.Trailer();
    return SkinModelFile::LoadSkinModelFileFromMemory("figure.skinmodel", b.Data(), b.Size(), true, 24);
}

BoneKey Moving(uint32_t frame, size_t bone)
{
    BoneKey k;
    // The arm's x equals the frame number, so a test can read from a pose which frame was sampled.
    k.t[0] = bone == 0 ? 10.0f : float(frame); // root held, arm moving along x
    return k;
}

TEST(AnimDataFile, TracksStoreEachDistinctValueOnce)
{
    AnimDataFile::AnimDataRawBoneTrack::ElementTrack<V3> track;
    // Each value is compared with the stored ones, not with the one before it, so slow drift
    // cannot pass as standing still. Near 3, floats are about 0.00000024 apart; 3 + 0.0001 is held
    // as about 3.0000999, just within the bound.
    for (float delta : {0.0f, 0.00005f, 0.0001f, 0.0002f})
        track.AddFrame(V3(1, 2, 3 + delta));
    // 0.00005 and 0.0001 (bounds included) are the first value; 0.0002 is new.
    EXPECT_EQ(track.m_values.size(), 2u);
    EXPECT_EQ(track.m_indices, (std::vector<uint16_t>{0, 0, 0, 1}));

    SmartPtr<AnimDataFile> still = Load(Animation({{"a", "-sceneroot-"}}, 100, [](uint32_t, size_t) { return BoneKey(); }).Trailer());
    ASSERT_TRUE(still);
    const auto& rotation = still->m_bones[1].m_track.m_rotation;
    EXPECT_EQ(rotation.m_values.size(), 1u);
    // A bone at rest still has one index per frame; only its values collapse to one.
    EXPECT_EQ(rotation.m_indices, std::vector<uint16_t>(100, 0));

    // 65,537 distinct translations cannot be indexed in 16 bits.
    auto distinct = [](uint32_t frame, size_t) {
        BoneKey k;
        k.t[0] = float(frame);
        return k;
    };
    // Whole numbers this size are exact in a float and 1 apart, so none of them merge. 65,536
    // values use up indices 0 to 65,535, and one more makes AddFrame fail, which has to refuse the
    // file.
    EXPECT_TRUE(Load(Animation({{"a", "-sceneroot-"}}, 65536, distinct).Trailer()));
    EXPECT_FALSE(Load(Animation({{"a", "-sceneroot-"}}, 65537, distinct).Trailer()));
}

TEST(AnimDataFile, LoadsOrRefusesByTable)
{
    auto still = [](uint32_t, size_t) { return BoneKey(); };
    struct Case
    {
        // Printed when a row fails, since the loop runs all rows through one check.
        const char* what;
        ChunkBytes bytes;
        bool loads;
    };
    std::vector<Case> cases;
    cases.push_back({"plain", Animation({{"a", "-sceneroot-"}, {"b", "a"}}, 3, still).Trailer(), true});
    // Frame values are stored per bone, so their amount is unknown until the bone list has been
    // read.
    cases.push_back({"frame count before bones",
                     ChunkBytes().Tag("FrameCount").U32(2).Tag("Bones").U32(1).U32(0).Str("a").Str("-sceneroot-").Trailer(),
                     false});
    cases.push_back({"bones after the frames",
                     Animation({{"a", "-sceneroot-"}}, 3, still).Tag("Bones").U32(1).U32(0).Str("a").Str("-sceneroot-").Trailer(),
                     false});
    cases.push_back({"no frames at all", ChunkBytes().Tag("Bones").U32(1).U32(0).Str("a").Str("-sceneroot-").Trailer(), true});
    // Two frames of one bone need 20 floats, and only four follow.
    cases.push_back({"frames cut short",
                     ChunkBytes().Tag("Bones").U32(1).U32(0).Str("a").Str("-sceneroot-").Tag("FrameCount").U32(2).Fs({0, 0, 0, 1}).Trailer(),
                     false});
    cases.push_back({"unknown parent", Animation({{"a", "nobody"}}, 1, still).Trailer(), false});
    cases.push_back({"version 2.0", ChunkBytes().Tag("Version").F(2.0f).Trailer(), false});
    cases.push_back({"unknown tag", ChunkBytes().Tag("Frames").U32(0).Trailer(), false});
    // The next rows claim far more than their few bytes can hold, and have to be refused rather
    // than believed.
    cases.push_back({"huge bone count", ChunkBytes().Tag("Bones").U32(0xFFFFFFF0u).U32(0).Trailer(), false});
    // 100,000 times 100,000 is 10,000,000,000, which does not fit in 32 bits.
    cases.push_back({"huge material count", ChunkBytes().Tag("MaterialAnim").U32(100000).U32(100000).Trailer(), false});
    // With no frames the product of the counts is 0, so a check of the product alone would let
    // this material count through.
    cases.push_back({"materials without frames", ChunkBytes().Tag("MaterialAnim").U32(0xFFFFFFFFu).U32(0).Trailer(), false});
    // The same trap with bones: frames of zero bones take no bytes, so the data's length cannot
    // limit the frame count.
    cases.push_back({"frames without bones",
                     ChunkBytes().Tag("Bones").U32(0).U32(0).Tag("FrameCount").U32(0xFFFFFFFFu).Trailer(), false});
    for (const Case& c : cases)
        EXPECT_EQ(bool(Load(c.bytes)), c.loads) << c.what;
}

TEST(AnimDataFile, MaterialAnimationsBuildOnTheFrameBefore)
{
    ChunkBytes b = Animation({{"a", "-sceneroot-"}}, 3, [](uint32_t, size_t) { return BoneKey(); });
    // Two materials of three frames each follow, with all frames of one before the next.
    b.Tag("MaterialAnim").U32(2).U32(3);
    // "skin": frame 0 names it, frame 1 scrolls, frame 2 adds an alpha and keeps the scroll.
    b.Str("x").F(1).Str("s_Matname").Str("skin").Str("MatEnd");
    b.Str("x").F(1).Str("f_U_uvScrollMod").F(0.5f).Str("MatEnd");
    b.Str("x").F(1).Str("f_alphaLevelMod").F(0.25f).Str("MatEnd");
    // "still": nothing changes after frame 0.
    for (int k = 0; k < 3; ++k)
        b.Str("x").F(1).Str("s_Matname").Str("still").Str("MatEnd");
    SmartPtr<AnimDataFile> file = Load(b.Trailer());
    ASSERT_TRUE(file);
    ASSERT_EQ(file->m_materialAnimations.size(), 2u);
    const AnimatedRendererMaterial& skin = file->m_materialAnimations[0];
    EXPECT_STREQ(skin.m_name._GetPtr(), "skin");
    EXPECT_TRUE(skin.m_changes);
    // The loader stores the scroll with its sign turned, so 0.5 in the file reads as -0.5.
    EXPECT_EQ(skin.m_frames[1].m_textureOffsetU, -0.5f);
    EXPECT_EQ(skin.m_frames[2].m_textureOffsetU, -0.5f);
    EXPECT_EQ(skin.m_frames[2].m_alpha, 0.25f);
    // Naming the material again in each frame does not count as a change.
    EXPECT_FALSE(file->m_materialAnimations[1].m_changes);
}

TEST(AnimationBinding, BindsByBothNamesAndClampsFrames)
{
    SmartPtr<SkinModelFile> model = Figure();
    ASSERT_TRUE(model);
    EXPECT_EQ(model->m_boneOrder, (std::vector<uint32_t>{0, 1, 2}));
    // Other parent names: the hashes differ, nothing binds.
    SmartPtr<AnimDataFile> wrongParents = Load(Animation({{"root", "-sceneroot-"}, {"arm", "-sceneroot-"}}, 20, Moving).Trailer());
    ASSERT_TRUE(wrongParents);
    // The file itself loads; only the binding fails, because a bone's hash covers its parent's
    // name too.
    EXPECT_EQ(model->AddAnimationFromAnimDataFile(wrongParents.GetPtr(), false), nullptr);
    // The file lists the bones in another order: they still bind by hash.
    SmartPtr<AnimDataFile> file = Load(Animation({{"arm", "root"}, {"root", "-sceneroot-"}}, 20, [](uint32_t f, size_t bone) {
        // File bone 0 is the arm here, so the indices are swapped to keep the arm moving and the
        // root held.
        return Moving(f, bone == 0 ? 1 : 0);
    }).Trailer());
    ASSERT_TRUE(file);
    EXPECT_EQ(model->AddAnimationFromAnimDataFile(file.GetPtr(), 5, 4, "bad", false), nullptr);
    // The file has frames 0 to 19, so 20 is one past the end.
    EXPECT_EQ(model->AddAnimationFromAnimDataFile(file.GetPtr(), 0, 20, "bad", false), nullptr);
    EXPECT_EQ(model->AddAnimationFromAnimDataFile(nullptr, false), nullptr);
    AnimationBinding* wave = model->AddAnimationFromAnimDataFile(file.GetPtr(), 10, 15, "wave", false);
    ASSERT_NE(wave, nullptr);
    // Model bone 1 (root) is file bone 2, and model bone 2 (arm) is file bone 1. Entry 0 is unused
    // filler.
    EXPECT_EQ(wave->m_boneMap, (std::vector<uint32_t>{0, 2, 1}));
    EXPECT_EQ(wave->m_frameCount, 6u);
    ASSERT_EQ(model->m_layers.size(), 1u);
    EXPECT_STREQ(model->m_layers[0]->m_name._GetPtr(), "default");
    EXPECT_EQ(model->m_layers[0]->m_binding, wave);
    EXPECT_STREQ(SkinModelFile::TranslateFilenameToAnimName("anims\\Figure/Wave.Anim.animdata")._GetPtr(), "wave.anim");
    // This overload takes the whole file and derives the name from the file's own.
    EXPECT_STREQ(model->AddAnimationFromAnimDataFile(file.GetPtr(), false)->m_name._GetPtr(), "wave");

    struct Case
    {
        int frame;
        float armX;
    };
    // The binding starts at file frame 10 and ends at 15, so each expected x is 10 plus the frame,
    // held between those two.
    for (const Case& c : {Case{-5, 10}, Case{0, 10}, Case{3, 13}, Case{1000, 15}})
    {
        SmartPtr<AnimationPose> pose = wave->GetPose(c.frame);
        ASSERT_EQ(pose->m_bones.size(), 3u);
        EXPECT_EQ(pose->m_bones[2].m_translation.x, c.armX) << c.frame;
        EXPECT_EQ(pose->m_bones[1].m_translation.x, 10.0f);
        EXPECT_EQ(pose->m_bones[0].m_rotation, _Quaternion<float>(0, 0, 0, 1));
    }
}

TEST(AnimationPose, WorldAndSkinningMatricesFollowTheBoneOrder)
{
    SmartPtr<SkinModelFile> model = Figure(-1.0f);
    ASSERT_TRUE(model);
    SmartPtr<AnimDataFile> file = Load(Animation({{"root", "-sceneroot-"}, {"arm", "root"}}, 4, [](uint32_t f, size_t bone) {
        BoneKey k;
        if (bone == 0)
        {
            // The root turns a quarter about z on frame 1.
            const float half = f == 1 ? 0.70710678f : 0.0f;
            k.q[2] = half;
            // A quaternion holds the sine and cosine of half the angle, and for a quarter turn
            // both are 0.7071.
            k.q[3] = f == 1 ? 0.70710678f : 1.0f;
            k.t[1] = 2;
        }
        else
            k.t[0] = 3;
        return k;
    }).Trailer());
    ASSERT_TRUE(file);
    AnimationBinding* binding = model->AddAnimationFromAnimDataFile(file.GetPtr(), "turn", false);
    ASSERT_NE(binding, nullptr);
    SmartPtr<AnimationPose> pose = binding->GetPose(1);
    pose->BuildRenderBones();
    // The arm's world: its local translation (3, 0, 0) turned by the root and moved by (0, 2, 0).
    // The matrix rows are the quaternion's rotation transposed, so +x turns to -y.
    const V3 arm = pose->m_world[2].TransformPoint(V3(0, 0, 0));
    EXPECT_NEAR(arm.x, 0.0f, 1e-5f);
    // The turn takes (3, 0, 0) to (0, -3, 0), and the root's offset of 2 in y makes it (0, -1, 0).
    EXPECT_NEAR(arm.y, -1.0f, 1e-5f);
    // Skinning = the bone's skinning matrix (a shift of -1 in x) first, then the world.
    const V3 skinned = pose->m_skinning[2].TransformPoint(V3(1, 0, 0));
    // The shift of -1 moves the point (1, 0, 0) to the origin, so it has to land exactly where the
    // arm's own origin does.
    EXPECT_NEAR(skinned.x, arm.x, 1e-5f);
    EXPECT_NEAR(skinned.y, arm.y, 1e-5f);
    // Needs the skinning matrices from BuildRenderBones above. The slots follow the order asked
    // for: the arm first, then bone 0.
    pose->GenerateSubset({2, 0});
    ASSERT_EQ(pose->m_palette.size(), 2u);
    EXPECT_TRUE(pose->m_palette[0].Equals(pose->m_skinning[2]));
    EXPECT_TRUE(pose->m_palette[1].Equals(_Matrix44<float>::Identity));
    EXPECT_FALSE(pose->GetAnimatedMaterial("nothing"));
    // The failed lookup just above left an empty entry behind.
    EXPECT_EQ(pose->m_animatedMaterials.size(), 1u);

    // Crowd data: every frame's skinned positions, here the triangle carried with the arm.
    model->PrepareForCrowdRendering();
    const VertexPoseDataStruct& crowd = binding->m_crowdData[0];
    // The lookup above would insert an empty entry if no crowd data had been made, and this size
    // check catches that.
    ASSERT_EQ(crowd.m_frames.size(), 4u);
    const auto& frame1 = crowd.m_frames[1];
    ASSERT_EQ(frame1.size(), 3u);
    const auto& mesh = *model->m_meshes[0];
    for (size_t n = 0; n < 3; ++n)
    {
        const V3 expected = pose->m_skinning[2].TransformPoint(mesh.m_vertices[n].m_position);
        EXPECT_NEAR(frame1[n].m_position.x, expected.x, 1e-5f);
        EXPECT_NEAR(frame1[n].m_position.y, expected.y, 1e-5f);
        EXPECT_NEAR(frame1[n].m_position.z, expected.z, 1e-5f);
    }
}

TEST(AnimationLayer, TimesLoopClampAndBlendIn)
{
    // A binding without model or data is enough here: SetAnimation asks it for a start pose and
    // gets one without bones. It is declared before the layers, so it outlives the poses that
    // point to it.
    AnimationBinding binding;
    binding.m_frameCount = 40;
    AnimationLayer looping;
    looping.SetAnimation(&binding, 0.0f, true);
    looping.m_time = 1.0;
    looping.UpdateTimes();
    // One second at the default 60 frames per second is frame 60, and 60 % 40 = 20; the next
    // frame, 61, wraps to 21.
    EXPECT_EQ(looping.m_frameA, 20);
    EXPECT_EQ(looping.m_frameB, 21);
    EXPECT_FLOAT_EQ(looping.m_fraction, 0.0f);
    EXPECT_FALSE(looping.m_finished);

    binding.m_looping = false;
    AnimationLayer once;
    once.SetAnimation(&binding, 0.0f, true);
    once.m_time = 1.0;
    once.UpdateTimes();
    // Frame 60 is past the last frame, 39, so both frames are held there with the fraction at 1.
    EXPECT_EQ(once.m_frameA, 39);
    EXPECT_EQ(once.m_frameB, 39);
    EXPECT_FLOAT_EQ(once.m_fraction, 1.0f);
    EXPECT_TRUE(once.m_finished);

    AnimationBinding other;
    other.m_frameCount = 10;
    AnimationLayer blend;
    blend.m_time = 10.0;
    // The start moves to 10.5, so at 10.25 half of the blend is done. Both frames stay at 0 until
    // it ends.
    blend.SetAnimation(&other, 0.5f, false);
    blend.m_time = 10.25;
    blend.UpdateTimes();
    EXPECT_EQ(blend.m_frameA, 0);
    EXPECT_EQ(blend.m_frameB, 0);
    EXPECT_FLOAT_EQ(blend.m_fraction, 0.5f);
    EXPECT_TRUE(blend.m_blending);
    blend.m_paused = true;
    blend.m_time = 11.0;
    blend.UpdateTimes();
    // Without the pause, time 11 would be frame 30 exactly and the fraction would be 0.
    EXPECT_FLOAT_EQ(blend.m_fraction, 0.5f);

    AnimationLayer* copy = blend.Clone();
    EXPECT_EQ(copy->m_binding, &other);
    // The copy shares the binding but takes neither the poses nor the pause.
    EXPECT_FALSE(copy->m_startPose);
    EXPECT_FALSE(copy->m_paused);
    delete copy;
}

// Bundle jobs load models and animations and make poses on four workers at once.
TEST(AnimationPoseCache, PosesAreMadeOnFourWorkersAtOnce)
{
    const ChunkBytes animation = Animation({{"root", "-sceneroot-"}, {"arm", "root"}}, 30, Moving).Trailer();
    std::vector<std::thread> workers;
    // Each worker writes only its own counter, so no lock is needed, and the check itself waits
    // for the main thread.
    std::vector<int> failures(4, 0);
    for (int w = 0; w < 4; ++w)
    {
        // w is captured by value because the loop goes on changing it while the worker runs.
        workers.emplace_back([&, w] {
            for (int round = 0; round < 20; ++round)
            {
                // Models and files are made separately by each worker; the pose pools are what
                // they share.
                SmartPtr<SkinModelFile> model = Figure();
                SmartPtr<AnimDataFile> file = Load(animation);
                if (!model || !file)
                {
                    ++failures[w];
                    continue;
                }
                AnimationBinding* binding = model->AddAnimationFromAnimDataFile(file.GetPtr(), false);
                if (!binding)
                {
                    ++failures[w];
                    continue;
                }
                // The poses of a round stay alive together, so many blocks are in use at once and
                // go back to the pools when the round ends.
                std::vector<SmartPtr<AnimationPose>> poses;
                for (int f = 0; f < 30; ++f)
                {
                    poses.push_back(binding->GetPose(f));
                    poses.back()->BuildRenderBones();
                }
                model->PrepareForCrowdRendering();
                // Read after all the other poses were made: a block handed out twice could have
                // overwritten the 7 that frame 7 gives the arm.
                if (poses[7]->m_bones[2].m_translation.x != 7.0f)
                    ++failures[w];
            }
        });
    }
    // Joining first makes the workers' counts visible to this thread before they are compared.
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}
} // namespace
