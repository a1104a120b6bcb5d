#pragma once

// A printer manager of the test's own, over a private home and an agent port no real agent
// answers, with the build's resources; its status poll is off, so the test makes the main loop's
// turns itself.
#include <gtest/gtest.h>

#include <memory>

#include "core/ResourceLocator.h"
#include "core/futils.h"
#include "printing/PrinterManager.h"
#include "tests/printing/AgentHarness.h"
#include "tests/printing/SliceFixtures.h"

namespace printingtest {

class ManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resources::setResourceFolder(buildResources());
        manager = std::make_unique<PrinterManager>();
        manager->pollEnabled = false;
        futils::makeDirectory(manager->jobFolder());
    }
    void TearDown() override
    {
        manager.reset();
        resources::setResourceFolder("");
    }

    t3dtest::IsolatedHome home;
    AgentEnvironment agentEnv;  // private port: no real agent is reached
    std::unique_ptr<PrinterManager> manager;
};

}  // namespace printingtest
