#include "platform/Locale.h"

#include <clocale>
#include <cstdlib>

namespace platform {

void setProcessLocale()
{
    std::setlocale(LC_COLLATE, "");
    std::setlocale(LC_TIME, "");
    std::setlocale(LC_NUMERIC, "C");
    // Toolkits that later call setlocale(LC_ALL, "") and child programs read the environment.
    setenv("LC_NUMERIC", "C", 1);
}

}  // namespace platform
