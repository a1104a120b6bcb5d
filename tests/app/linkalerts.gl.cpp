// A link that does not open is told in the application. The loop does not look for such failures
// on a clock of its own: at rest it sleeps until woken, and the failure, reported on the opener's
// thread, wakes it and is shown in the turn that brings.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include <SDL.h>

#include "app/LinkAlerts.h"
#include "core/futils.h"
#include "graphics/AlertSink.h"
#include "sui/Clock.h"
#include "sui/Engine.h"
#include "sui/testkit/SuiTestKit.h"
#include "tests/support/AppSession.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

namespace {

bool wakeQueued()
{
    SDL_PumpEvents();
    SDL_Event e;
    const uint32_t type = sui::Engine::wakeEventType;
    return SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, type, type) == 1;
}

TEST(app_linkalerts, aRestingLoopSleepsUntilAFailedLinkWakesIt)
{
    sui::testkit::EngineFixture fixture { sui::testkit::resourcesDir() };
    // An opener that finds no web browser, as xdg-open says it.
    t3dtest::TempDir bin;
    const std::string opener = bin.write("xdg-open", "#!/bin/sh\nexit 3\n");
    chmod(opener.c_str(), 0755);
    t3dtest::ScopedEnv env;
    const char* path = std::getenv("PATH");
    env.set("PATH", bin.path() + ":" + (path ? path : "/usr/bin:/bin"));
    gfx::ScopedAlertScript script;
    gfx::AlertSink::takeRecords();
    linkalerts::install();

    for (int pass = 0; pass < 150; ++pass) {
        sui::engine().step();
        fixture.clock.advance(2);
    }
    fixture.clock.lastIdle = 0;
    sui::engine().step();
    EXPECT_EQ(fixture.clock.lastIdle, int64_t(sui::Clock::kUntilWoken)) << "the loop wakes at rest to look for failures";

    futils::openURL("https://example.com/page");
    EXPECT_TRUE(t3dtest::waitUntil(wakeQueued, 30000)) << "the failure did not wake the loop";
    sui::engine().step();
    EXPECT_EQ(gfx::AlertSink::takeRecords().size(), 1u) << "the turn the wake brought did not show the failure";
    linkalerts::uninstall();
}

}  // namespace
