// The promotion secret leaves no copy behind: its block is wiped before it is freed. A program of
// its own, since it watches the array allocations of the whole process.
#include "engine/services/native_ad.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
bool g_watching = false;
void* g_secretBlock = nullptr;
bool g_freed = false;
unsigned char g_contentWhenFreed[Plinth::NativeAd::c_secretLength];
} // namespace

void* operator new[](std::size_t size)
{
    void* block = std::malloc(size != 0 ? size : 1);
    if (block == nullptr)
        throw std::bad_alloc();
    if (g_watching && size == Plinth::NativeAd::c_secretLength)
        g_secretBlock = block;
    return block;
}

void operator delete[](void* block) noexcept
{
    if (block != nullptr && block == g_secretBlock)
    {
        std::memcpy(g_contentWhenFreed, block, sizeof(g_contentWhenFreed));
        g_freed = true;
        g_secretBlock = nullptr;
    }
    std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    operator delete[](block);
}

TEST(NativeAdSecret, TheSecretIsWipedBeforeItsBlockIsFreed)
{
    unsigned char secret[Plinth::NativeAd::c_secretLength];
    for (size_t i = 0; i < sizeof(secret); ++i)
        secret[i] = static_cast<unsigned char>(0xA0 + i);
    g_watching = true;
    Plinth::NativeAd::SetIapPromoSecretKey(secret);
    g_watching = false;
    ASSERT_NE(g_secretBlock, nullptr);
    Plinth::NativeAd::DeleteIapPromoSecretKey();
    ASSERT_TRUE(g_freed);
    const unsigned char zeros[sizeof(secret)] = {};
    EXPECT_EQ(std::memcmp(g_contentWhenFreed, zeros, sizeof(zeros)), 0);
    // Deleting again, or with no secret, does nothing.
    Plinth::NativeAd::DeleteIapPromoSecretKey();
}
