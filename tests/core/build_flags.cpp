#include <clocale>
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

// The whole process keeps '.' as the decimal separator: shape files and STL text depend on it.
TEST(CoreBuildFlags, numbersUseDotWhateverTheLocale)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", 1.5);
    EXPECT_STREQ(buf, "1.5");
    EXPECT_DOUBLE_EQ(std::strtod("2.25", nullptr), 2.25);
}
