/*
 * Runs a table of paths through IsContainedPath and prints the path of a case that fails.
 */
#include "online/client/platform/platform.h"

#include <gtest/gtest.h>

namespace
{

TEST(Platform, OnlyPathsThatStayInsideTheRootAreContained)
{
    struct Case
    {
        const char* m_path;
        bool m_contained;
    };
    const Case cases[] = {
        {"save/user/data.json", true},
        {"save/a..b/x", true},
        {"save/./x", true},
        {"..", false},
        {"../x", false},
        {"save/../../x", false},
        {"save/..", false},
        {"/etc/passwd", false},
        {"save\\..\\x", false},
        {"", false},
        {nullptr, false},
    };
    // A null path is printed as "null", because streaming a null char pointer is undefined.
    for (const Case& c : cases)
        EXPECT_EQ(Aerie::IsContainedPath(c.m_path), c.m_contained) << (c.m_path != nullptr ? c.m_path : "null");
}

} // namespace
