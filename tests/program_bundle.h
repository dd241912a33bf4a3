#pragma once

// The program tests' bundles: the built content, each top-level entry linked, with the services'
// folder a copy whose files the test may rewrite (the build's addresses become the test's peers').

#include <filesystem>

namespace Testing
{
inline std::filesystem::path LinkedContent(const std::filesystem::path& built, const std::filesystem::path& to)
{
    namespace fs = std::filesystem;
    fs::create_directories(to / "xml");
    for (const fs::directory_entry& entry : fs::directory_iterator(built))
    {
        if (entry.path().filename() != "xml")
            fs::create_directory_symlink(entry.path(), to / entry.path().filename());
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(built / "xml"))
    {
        if (entry.path().filename() != "Services")
            fs::create_symlink(entry.path(), to / "xml" / entry.path().filename());
    }
    fs::copy(built / "xml/Services", to / "xml/Services", fs::copy_options::recursive);
    return to;
}
} // namespace Testing
