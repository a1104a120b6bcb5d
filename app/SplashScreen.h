#pragma once

#include <map>
#include <string>

#include "sui/Screen.h"
#include "sui/SuiFile.h"

// The borderless window shown while the application starts: the template "splashScreen" of
// "ui/Custom_Widgets/common.json" in a window of its own.
class SplashScreen : public sui::Screen {
public:
    static constexpr const char* kUiFile = "ui/Custom_Widgets/common.json";

    SplashScreen();

    // Builds the content, creates the window and shows it once laid out.
    sui::WidgetsMap init(std::map<std::string, sui::SuiModule>& modules) override;
    // Creates the hidden borderless window when there is none.
    void open() override;
    // Runs engine steps until 2000 ms have passed since the call.
    void Show();
};
