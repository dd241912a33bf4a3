/*
 * Draws flat colours with plain GL calls into small off-screen contexts and compares the pixels
 * read back, so that size, row order and channel order are all checked on real output. GL calls
 * name no context and act on whichever one is current, so validity is asserted before the first of
 * them, and a context is made current again once another has been constructed after it. ReadPixels
 * refills the vector it is given, four bytes to a pixel.
 */
#include "engine/platform/linux/gl_test_context.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstring>

using namespace Plinth::Linux;

namespace
{

TEST(HeadlessGLContext, GivesAnES2ContextWithDepthThatReadsBackTopRowFirst)
{
    HeadlessGLContext context(64, 32);
    ASSERT_TRUE(context.IsValid()) << context.GetError();
    EXPECT_EQ(context.GetWidth(), 64);
    EXPECT_EQ(context.GetHeight(), 32);
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(std::strncmp(version, "OpenGL ES ", 10), 0) << version;
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    EXPECT_EQ(depthBits, 24);

    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // GL's y runs upwards: the scissor's upper half is the picture's top half.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 16, 64, 16);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    std::vector<uint8_t> pixels;
    ASSERT_TRUE(context.ReadPixels(pixels));
    ASSERT_EQ(pixels.size(), 64u * 32u * 4u);
    const uint8_t red[4] = {255, 0, 0, 255};
    const uint8_t blue[4] = {0, 0, 255, 255};
    EXPECT_EQ(std::memcmp(&pixels[0], red, 4), 0);
    // Byte (15 * 64 + 63) * 4 = 4092 is the last pixel of the red half, and 4096, the very next,
    // starts row 16 and the blue one. A split off by a single row fails one of the two.
    EXPECT_EQ(std::memcmp(&pixels[(15 * 64 + 63) * 4], red, 4), 0);
    EXPECT_EQ(std::memcmp(&pixels[(16 * 64) * 4], blue, 4), 0);
    EXPECT_EQ(std::memcmp(&pixels[(31 * 64 + 63) * 4], blue, 4), 0);
}

TEST(HeadlessGLContext, TwoContextsCoexistAndEachCanBeMadeCurrent)
{
    HeadlessGLContext first(8, 8);
    HeadlessGLContext second(16, 4);
    ASSERT_TRUE(first.IsValid()) << first.GetError();
    ASSERT_TRUE(second.IsValid()) << second.GetError();
    // Constructing the second context left that one current, so without this call the clear below
    // would land in it.
    ASSERT_TRUE(first.MakeCurrent());
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(first.ReadPixels(pixels));
    ASSERT_EQ(pixels.size(), 8u * 8u * 4u);
    EXPECT_EQ(pixels[1], 255);
    ASSERT_TRUE(second.MakeCurrent());
    ASSERT_TRUE(second.ReadPixels(pixels));
    EXPECT_EQ(pixels.size(), 16u * 4u * 4u);
}

// Test programs share one context between files that draw at different sizes: a resize keeps the
// context and what was made in it, and reads back at the new size.
TEST(HeadlessGLContext, AResizeKeepsTheContextAndItsObjects)
{
    HeadlessGLContext context(8, 8);
    ASSERT_TRUE(context.IsValid()) << context.GetError();
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const uint8_t texel[4] = {1, 2, 3, 4};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);

    ASSERT_TRUE(context.Resize(20, 6)) << context.GetError();
    EXPECT_EQ(context.GetWidth(), 20);
    EXPECT_EQ(context.GetHeight(), 6);
    // A name counts as a texture only once it has been bound, which is why the texture is bound
    // and filled before the resize.
    EXPECT_EQ(glIsTexture(texture), GL_TRUE);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(context.ReadPixels(pixels));
    ASSERT_EQ(pixels.size(), 20u * 6u * 4u);
    // Green of the bottom right pixel: (5 * 20 + 19) * 4 + 1 = 477 of 480 bytes, far outside the
    // 256 bytes of the old 8 by 8 drawable.
    EXPECT_EQ(pixels[(5 * 20 + 19) * 4 + 1], 255);
    EXPECT_TRUE(context.Resize(20, 6));
    EXPECT_FALSE(context.Resize(0, 6));
    EXPECT_EQ(context.GetWidth(), 20);
    glDeleteTextures(1, &texture);
}

TEST(HeadlessGLContext, RefusesAnEmptySize)
{
    // One zero side is enough to be refused. The object still exists and can be asked, but it has
    // no pixels to give.
    HeadlessGLContext context(0, 10);
    EXPECT_FALSE(context.IsValid());
    EXPECT_FALSE(context.GetError().empty());
    std::vector<uint8_t> pixels;
    EXPECT_FALSE(context.ReadPixels(pixels));
}

} // namespace
