#include <gtest/gtest.h>

#include <sched.h>

#include "platform/Processors.h"

// Spare processors are the system's processors that none of its running or waiting threads (the
// fourth field of /proc/loadavg, the caller among them) would need, no more than this process may
// use besides the caller's own; a text that does not say leaves every usable processor but the
// caller's.
TEST(platform_processors, spareProcessorsAreThoseNothingWaitsFor)
{
    struct Case {
        unsigned usable;
        unsigned online;
        const char* loadAverage;
        unsigned spare;
    };
    const Case cases[] = {
        { 8, 8, "0.52 0.61 0.70 1/164 28411\n", 7 },
        { 8, 8, "7.90 6.10 5.00 6/301 1234\n", 2 },
        { 8, 8, "9.01 8.50 8.00 8/301 1234\n", 0 },
        { 8, 8, "9.01 8.50 8.00 9/301 1234\n", 0 },
        { 8, 8, "15.0 12.0 10.0 23/512 99\n", 0 },
        { 1, 8, "0.00 0.00 0.00 1/80 5\n", 0 },
        // Held to 2 of 8 processors while threads elsewhere keep 4 of the others busy: the
        // machine still has 3 idle, of which this process may use 1 beside its own.
        { 2, 8, "4.00 4.00 4.00 5/300 1\n", 1 },
        { 2, 8, "6.00 6.00 6.00 7/300 1\n", 1 },
        { 2, 8, "7.00 7.00 7.00 8/300 1\n", 0 },
        { 4, 8, "1.00 1.00 1.00 2/300 1\n", 3 },
        { 4, 8, "5.00 5.00 5.00 6/300 1\n", 2 },
        // A count of online processors below the usable ones is not believed.
        { 4, 0, "1.00 1.00 1.00 2/300 1\n", 2 },
        { 8, 8, "", 7 },
        { 2, 8, "", 1 },
        { 8, 8, "0.1 0.2 0.3", 7 },
        { 8, 8, "0.1 0.2 0.3 x/9 1", 7 },
        { 8, 8, "0.1 0.2 0.3 4", 7 },
        { 8, 8, "0.1 0.2 0.3 0/9 1", 7 },
        { 0, 8, "0.1 0.2 0.3 1/9 1", 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::spareProcessors(c.usable, c.online, c.loadAverage), c.spare)
            << c.usable << " of " << c.online << " '" << c.loadAverage << "'";
}

// The live reading never offers more than this process could run beside the caller.
TEST(platform_processors, spareProcessorsStayWithinTheProcessorsUsable)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(::sched_getaffinity(0, sizeof set, &set), 0);
    EXPECT_LT(platform::spareProcessors(), unsigned(CPU_COUNT(&set)));
}
