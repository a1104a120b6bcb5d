#include "platform/Locale.h"

#include <array>
#include <clocale>
#include <cstdlib>
#include <string>

namespace platform {

namespace {

// The categories LC_ALL stands for besides LC_NUMERIC; LC_ALL in the environment overrides them
// all, so it is spread over them before it goes.
constexpr std::array<const char*, 11> kOtherCategories { "LC_CTYPE", "LC_COLLATE", "LC_TIME",
    "LC_MONETARY", "LC_MESSAGES", "LC_PAPER", "LC_NAME", "LC_ADDRESS", "LC_TELEPHONE",
    "LC_MEASUREMENT", "LC_IDENTIFICATION" };

// A toolkit that later calls setlocale(LC_ALL, "") reads the environment, where LC_ALL would
// bring back the user's decimal comma: keep the user's choice for every other category.
void moveLcAllAsideFromNumbers()
{
    const char* all = std::getenv("LC_ALL");
    if (!all || !*all)
        return;
    const std::string value = all;
    for (const char* category : kOtherCategories)
        setenv(category, value.c_str(), 1);
    unsetenv("LC_ALL");
}

}  // namespace

void setProcessLocale()
{
    moveLcAllAsideFromNumbers();
    std::setlocale(LC_COLLATE, "");
    std::setlocale(LC_TIME, "");
    std::setlocale(LC_NUMERIC, "C");
    // Toolkits that later call setlocale(LC_ALL, "") and child programs read the environment.
    setenv("LC_NUMERIC", "C", 1);
}

}  // namespace platform
