#pragma once

// Shared by the tests of the printer windows: the stand-in printer agent on a private port, a main
// screen (not initialised: no window of its own) whose printer manager talks to it, the main UI
// description file loaded into the screen's widget map with this folder's classes, and the
// requests the agent logged, read back as (command, data) pairs.

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <SDL_net.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cloud/Cloud.h"
#include "app/DesignScreen.h"
#include "cloud/ICloudMan.h"
#include "app/Y3DSettings.h"
#include "graphics/AlertSink.h"
#include "printui/PrintUiClasses.h"
#include "printui/PrinterFinishedCheck.h"
#include "tests/panels/PanelsTestKit.h"
#include "tests/printing/AgentHarness.h"

namespace printuitest {

struct Request {
    std::string command;
    std::string data;
    std::string printer;
};

class NoCloudMan : public ICloudMan {};

// This folder's classes go in before the stand-ins of the main file take their names.
struct Classes {
    Classes() { registerPrintUiClasses(); }
};

class PrinterWindowsTest : public ::testing::Test {
protected:
    static constexpr const char* kPrinter = "Kovo-KV0001";

    void SetUp() override
    {
        // Checks every 100 ms keep the guides' walks short; the agent runs G-code at once. Its
        // replies may come late on a busy machine, never not at all: a late one must not count
        // as a missed one.
        PrinterFinishedCheck::interval = 100;
        PSALink::setExchangeDeadlineMs(15000);
        SDLNet_Init();
        ASSERT_TRUE(file.loaded);
        ASSERT_TRUE(agent.start());
        screen = std::make_unique<DesignScreen>(cloud, settings);
        screen->widgets = file.widgets;
        screen->changeFilamentSlideShow = screen->widgets["changeFilamentDialog"];
        screen->findPrinterWindows();
        ASSERT_TRUE(printingtest::waitFor([this] { return printer().availability == PSAPrinter::kAgentPrinter; }, 20));
    }
    void TearDown() override
    {
        screen.reset();
        SDLNet_Quit();
        PSALink::setExchangeDeadlineMs(5000);
        PrinterFinishedCheck::interval = PrinterFinishedCheck::kIntervalMs;
    }

    PrinterManager& manager() { return screen->printerManager; }
    PSAPrinter printer(const std::string& key = kPrinter) { return manager().getPrinter(key); }

    // Every request the agent logged, oldest first, without the status polls.
    std::vector<Request> requests() const
    {
        std::vector<Request> out;
        for (const std::string& line : agent.requests()) {
            rapidjson::Document doc;
            if (doc.Parse(line.c_str()).HasParseError() || !doc.IsObject())
                continue;
            auto text = [&doc](const char* name) {
                return doc.HasMember(name) && doc[name].IsString() ? std::string(doc[name].GetString()) : std::string();
            };
            if (text("command") == "kovoprops")
                continue;
            out.push_back({ text("command"), text("data"), text("kovoid") });
        }
        return out;
    }
    // The G-code texts the agent received, oldest first.
    std::vector<std::string> gcodeSent() const
    {
        std::vector<std::string> out;
        for (const Request& r : requests())
            if (r.command == "sendgcodebymultiline")
                out.push_back(r.data);
        return out;
    }
    // The logged requests as text, for failure messages.
    std::string logged() const
    {
        std::string text;
        for (const Request& r : requests())
            text += r.command + " [" + r.data + "] to " + r.printer + "\n";
        return text;
    }
    size_t count(const std::string& command, const std::string& data = "") const
    {
        size_t n = 0;
        for (const Request& r : requests())
            n += r.command == command && (data.empty() || r.data == data);
        return n;
    }
    // Waits, running the engine, until the agent has logged n requests of the command (and data).
    bool waitForCount(const std::string& command, size_t n, const std::string& data = "", int budgetMs = 20000)
    {
        return runUntil([&] { return count(command, data) >= n; }, budgetMs);
    }
    // Turns until done() holds. What these tests wait for comes in real time (the agent's replies,
    // the printer check's timer): the engine's clock follows the time waited, so the frames come
    // at the loop's own rate instead of one every few turns of a clock run ahead.
    bool runUntil(const std::function<bool()>& done, int budgetMs = 20000)
    {
        return sui::testkit::runUntilInRealTime(fixture, done, budgetMs);
    }

    // The agent holds G-code sends before running them, so its status replies meanwhile still
    // show the printer idle, as it stood before the send. The held send is answered only when
    // the test lets it go, which may take longer than the short exchange limit of these tests.
    void holdGcodeSends()
    {
        PSALink::setExchangeDeadlineMs(60000);
        agent.control(R"({"holdCommand":"sendgcodebymultiline","speed":0.01})");
    }
    // Waits until the held send has reached the agent, two status replies the agent gave after
    // it (still "ready") have been merged, and the check has then looked at the printer twice:
    // a check that took such a reply as the end of the send has posted it by now. The posts
    // are then handled.
    bool staleReadyMerged(const PrinterFinishedCheck& check)
    {
        const std::string send = R"({"command":"sendgcodebymultiline")";
        if (!runUntil([&] { return agent.statusRequestsAfter(send) >= 3; }))
            return false;
        const std::uint64_t looked = check.looks();
        if (!runUntil([&] { return check.looks() >= looked + 2; }))
            return false;
        sui::testkit::runFor(fixture, 50);
        return true;
    }

    // Waits until the manager has merged two status replies the agent gave after every request
    // so far: the printer's state then stood for two polls, and a check (every 100 ms here, the
    // polls every 500 ms) that would act on it has posted by now. The posts are then handled.
    bool twoLaterStatusRepliesMerged()
    {
        const size_t before = agent.requests().size();
        const auto pollsSince = [&] {
            const std::vector<std::string> lines = agent.requests();
            return std::count(lines.begin() + static_cast<std::ptrdiff_t>(std::min(before, lines.size())), lines.end(),
                              std::string(R"({"command":"kovoprops"})"));
        };
        if (!runUntil([&] { return pollsSince() >= 3; }))
            return false;
        sui::testkit::runFor(fixture, 100);
        return true;
    }

    t3dtest::IsolatedHome home;
    printingtest::AgentEnvironment agent;
    sui::testkit::EngineFixture fixture { sui::testkit::resourcesDir() };
    Classes classes;
    panelstest::MainFile file;
    gfx::ScopedAlertScript alerts;
    NoCloudMan cloudMan;
    Cloud cloud { filesystem::path(home.dataHome()), cloudMan };
    Y3DSettings settings { filesystem::path(home.dataHome()) };
    std::unique_ptr<DesignScreen> screen;
};

}  // namespace printuitest
