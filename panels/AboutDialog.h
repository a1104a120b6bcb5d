#pragma once

#include <memory>

#include "app/MainScreenPart.h"
#include "panels/SWindow.h"

class DesignScreen;

namespace sui {
class Container;
class TextLabel;
}

// The About window: the product name with its version, the build, a link to the maker's web site
// and OK. The main UI file holds it ("aboutDialog"); Help > About initialises it with the main
// screen and shows it. It is built on the first initialisation and only reopened after that.
class AboutDialog : public SWindow, public MainScreenPart {
public:
    static constexpr const char* kBuildNumber = "3719091d_2022-09-20";

    AboutDialog() = default;
    ~AboutDialog() override;

    void init(DesignScreen* screen) override;
    using SWindow::init;

    static void onVORorHyperLinkPress(sui::Event& event);
    static void onOKButtonPress(sui::Event& event);

    void _copyTo(sui::Widget* target) const override;
    std::shared_ptr<sui::Widget> _clone() const override;

    DesignScreen* designScreen { nullptr };
    // The main window waits dimmed behind the window, as behind every other; the dimming goes
    // with the window however it closes.
    std::shared_ptr<sui::Container> dimming;
    std::shared_ptr<sui::Widget> hyperLink;
    sui::TextLabel* nameAndVersionNumber { nullptr };
};
