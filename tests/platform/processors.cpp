#include <gtest/gtest.h>

#include "platform/Processors.h"

// Spare processors come from the count of threads running or waiting to run in /proc/loadavg;
// a text that does not say leaves every processor but the caller's.
TEST(platform_processors, spareProcessorsAreThoseNothingWaitsFor)
{
    struct Case {
        unsigned usable;
        const char* loadAverage;
        unsigned spare;
    };
    const Case cases[] = {
        { 8, "0.52 0.61 0.70 1/164 28411\n", 7 },
        { 8, "7.90 6.10 5.00 6/301 1234\n", 2 },
        { 8, "9.01 8.50 8.00 8/301 1234\n", 0 },
        { 8, "15.0 12.0 10.0 23/512 99\n", 0 },
        { 1, "0.00 0.00 0.00 1/80 5\n", 0 },
        { 8, "", 7 },
        { 8, "0.1 0.2 0.3", 7 },
        { 8, "0.1 0.2 0.3 x/9 1", 7 },
        { 8, "0.1 0.2 0.3 4", 7 },
        { 0, "0.1 0.2 0.3 1/9 1", 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::spareProcessors(c.usable, c.loadAverage), c.spare)
            << c.usable << " '" << c.loadAverage << "'";
}
