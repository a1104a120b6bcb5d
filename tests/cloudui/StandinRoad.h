#pragma once

// The side panel's roads against the cloud stand-in: an account at a stand-in of the test's own,
// the main window pointed at it, and the sign-in a person makes in the panel's form.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "cloud/Cloud.h"
#include "sui/TextField.h"
#include "tests/cloud/CloudStandin.h"
#include "tests/cloudui/CloudUiWindow.h"
#include "tests/support/TestEnvironment.h"

namespace clouduitest {

// The account the stand-in knows.
inline constexpr const char* kEmail = "maker@example.org";
inline constexpr const char* kPassword = "cut-and-print-42";

// The stand-in's "--account" value, built by appending: GCC 12 warns wrongly about
// operator+ on a temporary string here.
inline std::string standinAccount()
{
    std::string account = kEmail;
    account.append(":").append(kPassword);
    return account;
}

class StandinRoad : public ::testing::Test {
protected:
    // Starts the window on the stand-in, not yet signed in; skipped without python3 or openssl.
    // A fixture that adds to it goes on only when `setUpDone()`.
    void SetUp() override
    {
        if (!cloudtest::toolsPresent())
            T3D_SKIP_WITHOUT_TOOL("python3 or openssl missing");
        ASSERT_TRUE(standin.ready()) << "the stand-in did not start";
        window = std::make_unique<CloudUiWindow>([&](Cloud& cloud) { standin.serve(cloud); });
    }
    static bool setUpDone() { return !HasFatalFailure() && !IsSkipped(); }

    // Types the account into the panel's form and presses Sign in.
    void typeSignIn(const char* password = kPassword)
    {
        window->type(*window->formChild<sui::TextField>("email"), kEmail);
        window->type(*window->formChild<sui::TextField>("password"), password);
        window->click(*window->formChild<sui::Widget>("signInButton"));
    }
    // Signs in and turns until the library page shows; false when it never did.
    bool signIn()
    {
        typeSignIn();
        return window->turnUntil([&] { return window->explorer().libraryPageShown(); });
    }

    cloudtest::Standin standin { { "--account", standinAccount() } };
    std::unique_ptr<CloudUiWindow> window;
};

}  // namespace clouduitest
