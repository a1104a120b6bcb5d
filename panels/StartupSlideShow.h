#pragma once

#include <memory>

#include "app/AppVersion.h"
#include "app/IStartupSlideShow.h"
#include "app/MainScreenPart.h"
#include "panels/SWindow.h"

class DesignScreen;

namespace sui {
class Container;
class PagesContainer;
class TextLabel;
}

// The introduction pages walked with Back and Next. They open by themselves once per user (the
// marker "ViewStartupSlideShow.txt" in the per-user data folder remembers it), from the Help
// menu, and, as the help on mouse controls, on their last page alone with a single "ok". The
// main UI file declares the window whole, frame and pages included.
class StartupSlideShow : public SWindow, public MainScreenPart, public IStartupSlideShow {
public:
    static constexpr const char* kMarkerFile = "ViewStartupSlideShow.txt";
    static constexpr const char* kVersion = kAppVersion;

    StartupSlideShow() = default;
    ~StartupSlideShow() override;

    void init(DesignScreen* screen) override;
    bool startFirstTime() override;
    void start(bool lastPageOnly) override;
    void updateButtons();
    // The version line is made from a translated pattern: it is made again with the other texts.
    void reloadTexts() override;

    static void onBackButtonClick(sui::Event& event);
    static void onNextButtonClick(sui::Event& event);
    // Right and Space turn to the next page, Left to the one before, Return answers as Next,
    // Tab gives the keyboard to the buttons; Escape closes the show as its close box does.
    static void onKeyDown(sui::Event& event);

    void _copyTo(sui::Widget* target) const override;
    std::shared_ptr<sui::Widget> _clone() const override;

    DesignScreen* designScreen { nullptr };
    sui::PagesContainer* pages { nullptr };
    std::shared_ptr<sui::Widget> backButton;
    sui::TextLabel* nextButton { nullptr };
    std::shared_ptr<sui::Widget> firstPage;
    std::shared_ptr<sui::Widget> lastPage;
    // Over the main window while the pages stand, as behind every question.
    std::shared_ptr<sui::Container> dimming;

private:
    // Dims the main window when it is up; the dimming goes with this window however it closes.
    void dimMainWindow();
    void showPage(const std::shared_ptr<sui::Widget>& page);
    void turnPage(bool forward);
    bool isCurrent(const std::shared_ptr<sui::Widget>& page) const;
    void showVersion();
};
