/*
 * Gives file tests a platform whose two folders lie under one temporary directory, which is built
 * before the test and deleted after it. WriteFile goes through the platform, while OnDisk reads
 * the real file directly, so a test can compare what was written with what is stored.
 */
#pragma once

// The platform's file tests: a fresh storage root and content folder per test, and the platform
// over them.

#include "online/adapters/platform/aerie_file.h"
#include "online/adapters/platform/aerie_platform.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace AerieTesting
{

class PlatformFilesFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and test name keep tests running in parallel out of each other's folders.
        m_top = std::filesystem::temp_directory_path() /
                ("aerie_files_" + std::to_string(getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_top);
        std::filesystem::create_directories(m_top / "root");
        std::filesystem::create_directories(m_top / "content");
        Plinth::Aerie_Platform::Options options;
        options.m_storageRoot = (m_top / "root").string();
        options.m_applicationFolder = (m_top / "content").string();
        m_platform = new Plinth::Aerie_Platform(options);
    }
    void TearDown() override
    {
        // The hook is set on the class, not on a file, so it would carry over into the next test.
        Plinth::Aerie_File::SetWriteFaultHook(nullptr, nullptr);
        // Released before its folders are deleted.
        m_platform = nullptr;
        std::filesystem::remove_all(m_top);
    }

    bool WriteFile(const char* path, int32_t mode, const std::string& content)
    {
        Aerie::StrongPtr<Aerie::IPlatformFile> file =
            Aerie::StrongPtr<Aerie::IPlatformFile>::Adopt(m_platform->OpenFile(path, mode));
        if (!file)
            return false;
        const bool written = file->Write(static_cast<uint32_t>(content.size()), content.data()) == content.size();
        // Close comes first so that it runs even after a short write.
        return file->Close() && written;
    }

    std::string OnDisk(const std::filesystem::path& path) const
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        // A missing file gives an empty text, just like an empty file.
        bytes << in.rdbuf();
        return bytes.str();
    }

    std::filesystem::path m_top;
    Aerie::StrongPtr<Plinth::Aerie_Platform> m_platform;
};

} // namespace AerieTesting
