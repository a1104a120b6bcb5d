#include "platform/Locale.h"

#include "tests/support/TestEnvironment.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

using t3dtest::ScopedEnv;

namespace {

std::string current(int category)
{
    const char* name = std::setlocale(category, nullptr);
    return name ? name : "";
}

// Puts the process locale back as the test found it.
class SavedLocale {
public:
    SavedLocale() : m_all(current(LC_ALL)) {}
    ~SavedLocale() { std::setlocale(LC_ALL, m_all.c_str()); }

private:
    std::string m_all;
};

}  // namespace

// Only the C locales are installed on the test machines, so "C.utf8" stands for the user's
// language: what matters is which category ends up with which name.
TEST(platform_locale, numbersStayCWhileOtherCategoriesFollowTheUser)
{
    for (const char* variable : { "LANG", "LC_ALL" }) {
        SCOPED_TRACE(variable);
        SavedLocale saved;
        ScopedEnv env;
        for (const char* name : { "LC_ALL", "LANG", "LC_NUMERIC", "LC_CTYPE", "LC_COLLATE", "LC_TIME",
                 "LC_MONETARY", "LC_MESSAGES", "LC_PAPER", "LC_NAME", "LC_ADDRESS", "LC_TELEPHONE",
                 "LC_MEASUREMENT", "LC_IDENTIFICATION" })
            env.unset(name);
        env.set(variable, "C.utf8");

        platform::setProcessLocale();
        EXPECT_EQ(current(LC_NUMERIC), "C");
        EXPECT_EQ(current(LC_COLLATE), "C.utf8");
        EXPECT_EQ(current(LC_TIME), "C.utf8");
        // Shape files and STL text are written and read with '.' as the decimal separator.
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", 1.5);
        EXPECT_STREQ(text, "1.5");
        EXPECT_DOUBLE_EQ(std::strtod("2.25", nullptr), 2.25);

        // A toolkit initialising later takes its locale from the environment again.
        std::setlocale(LC_ALL, "");
        EXPECT_EQ(current(LC_NUMERIC), "C");
        EXPECT_EQ(current(LC_COLLATE), "C.utf8");
        EXPECT_EQ(current(LC_CTYPE), "C.utf8");
        ASSERT_NE(std::getenv("LC_NUMERIC"), nullptr);
        EXPECT_STREQ(std::getenv("LC_NUMERIC"), "C");
    }
}
