#include "panels/StartupSlideShow.h"

#include <SDL.h>

#include <filesystem>
#include <fstream>

#include "app/DesignScreen.h"
#include "core/filesystem.h"
#include "panels/ChildLookup.h"
#include "panels/ModalPanel.h"
#include "sui/Engine.h"
#include "sui/Form.h"
#include "sui/Keys.h"
#include "sui/Lang.h"
#include "sui/PagesContainer.h"
#include "sui/TextLabel.h"

namespace {

StartupSlideShow* showOf(sui::Event& event) { return static_cast<StartupSlideShow*>(event.data); }

// A marker that cannot be read (a folder in its place, no permission) counts as absent.
bool readableFile(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && std::ifstream(path).is_open();
}

}  // namespace

StartupSlideShow::~StartupSlideShow()
{
    lastPage.reset();
    firstPage.reset();
    backButton.reset();
}

void StartupSlideShow::init(DesignScreen* screen)
{
    designScreen = screen;
    if (!screen)
        return;
    setParentScreen(screen);
    SWindow::init();
    showTitleInCaption();

    sui::WidgetsMap& widgets = screen->widgets;
    if (auto* back = widgets.findWidget<sui::Widget>("startupSlideShowBackButton"))
        backButton = back->shared_from_this();
    nextButton = widgets.findWidget<sui::TextLabel>("startupSlideShowNextButton");
    pages = widgets.findWidget<sui::PagesContainer>("startupSlideShowPages");
    // The buttons act on their action: a click, or Return or Space while one has the keyboard.
    if (backButton)
        backButton->addListener(sui::EventCode::Action, &StartupSlideShow::onBackButtonClick, this);
    if (nextButton)
        nextButton->addListener(sui::EventCode::Action, &StartupSlideShow::onNextButtonClick, this);
    // Tab moves the keyboard between Back and Next; Return fires Next, the default button, unless
    // Back has the keyboard. The arrows turn the pages whichever has it.
    if (auto* row = backButton ? dynamic_cast<sui::Container*>(backButton->parent) : nullptr)
        sui::Form::initForm(row);
    addListener(sui::EventCode::KeyDown, &StartupSlideShow::onKeyDown, this);
    for (sui::Widget* button : { backButton.get(), static_cast<sui::Widget*>(nextButton) })
        if (button)
            button->addListener(sui::EventCode::KeyDown, &StartupSlideShow::onKeyDown, this);
    if (!pages || pages->children.empty() || !backButton || !nextButton) {
        SDL_Log("StartupSlideShow: the UI file lacks the pages or the back and next buttons");
    } else {
        firstPage = pages->children.front();
        lastPage = pages->children.back();
    }

    showVersion();
    invalidate();
}

void StartupSlideShow::showVersion()
{
    // The first page names the version.
    if (auto* version = panels::child<sui::TextLabel>(dynamic_cast<sui::Container*>(firstPage.get()), "version")) {
        const Lang* lang = sui::Engine::language();
        version->setText(lang ? lang->format("versionNumber", kVersion).c_str() : kVersion);
    }
}

void StartupSlideShow::reloadTexts()
{
    SWindow::reloadTexts();
    showVersion();
}

void StartupSlideShow::showPage(const std::shared_ptr<sui::Widget>& page)
{
    if (pages && page)
        pages->changeCurrentPage(page.get());
}

bool StartupSlideShow::isCurrent(const std::shared_ptr<sui::Widget>& page) const
{
    return pages && page && pages->currentPage == page;
}

void StartupSlideShow::updateButtons()
{
    if (backButton)
        backButton->visibility = isCurrent(firstPage) ? sui::Collapsed : sui::Visible;
    if (nextButton)
        nextButton->setTextKey(isCurrent(lastPage) ? "continue" : "next");
}

bool StartupSlideShow::startFirstTime()
{
    if (!designScreen)
        return false;
    const std::string marker = (filesystem::path(designScreen->dataFolder) / kMarkerFile).str();
    if (readableFile(marker))
        return false;
    open();
    dimMainWindow();
    showPage(firstPage);
    updateButtons();
    invalidate();
    // The show opens by itself once; when the marker cannot be written it opens again at the
    // next start, which does no harm.
    std::ofstream out(marker, std::ios::binary | std::ios::trunc);
    if (!out)
        SDL_Log("StartupSlideShow: cannot write the marker %s", marker.c_str());
    return true;
}

void StartupSlideShow::dimMainWindow()
{
    ModalPanel::dimBehind(dimming, designScreen, *this, "slideShowDimming");
}

void StartupSlideShow::start(bool lastPageOnly)
{
    open();
    dimMainWindow();
    if (lastPageOnly) {
        // The mouse-controls help: its page alone, closed with "ok" until the page changes.
        if (backButton)
            backButton->visibility = sui::Collapsed;
        if (nextButton)
            nextButton->setTextKey("ok");
        showPage(lastPage);
    } else {
        showPage(firstPage);
        updateButtons();
    }
    invalidate();
}

void StartupSlideShow::onBackButtonClick(sui::Event& event)
{
    event.level = 102;
    StartupSlideShow* self = showOf(event);
    if (!self || !self->pages)
        return;
    if (const auto& before = self->pages->childBefore(self->pages->currentPage.get()))
        self->pages->changeCurrentPage(before.get());
    self->updateButtons();
    self->invalidate();
}

void StartupSlideShow::onNextButtonClick(sui::Event& event)
{
    event.level = 102;
    StartupSlideShow* self = showOf(event);
    if (!self || !self->pages)
        return;
    // On the last page the button ("continue", or "ok" in the mouse-controls form) ends the show.
    if (self->isCurrent(self->lastPage)) {
        self->close();
        return;
    }
    if (const auto& after = self->pages->childAfter(self->pages->currentPage.get()))
        self->pages->changeCurrentPage(after.get());
    self->updateButtons();
    self->invalidate();
}

void StartupSlideShow::turnPage(bool forward)
{
    if (!pages || !pages->currentPage || (forward ? isCurrent(lastPage) : isCurrent(firstPage)))
        return;
    // The mouse-controls form shows its page alone: there is nothing to turn to.
    if (!forward && backButton && backButton->visibility != sui::Visible)
        return;
    const auto& page = forward ? pages->childAfter(pages->currentPage.get()) : pages->childBefore(pages->currentPage.get());
    if (!page)
        return;
    pages->changeCurrentPage(page.get());
    updateButtons();
    invalidate();
}

void StartupSlideShow::onKeyDown(sui::Event& event)
{
    StartupSlideShow* self = showOf(event);
    auto& key = static_cast<sui::KeyboardEvent&>(event);
    if (!self || !self->pages || (key.modifiers & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0)
        return;
    const bool onButton = event.target != self;
    switch (key.key) {
    case SDLK_RIGHT:
        self->turnPage(true);
        break;
    case SDLK_LEFT:
        self->turnPage(false);
        break;
    case SDLK_SPACE:
        // A button with the keyboard takes Space as its own press.
        if (onButton)
            return;
        self->turnPage(true);
        break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        if (onButton || !self->nextButton)
            return;
        // Return with no button chosen answers as Next, the default button, does.
        {
            sui::Event action(sui::EventCode::Action);
            action.source = self->nextButton;
            self->nextButton->dispatch(action, sui::Event::AtTarget);
        }
        break;
    case SDLK_TAB:
        if (onButton)
            return;
        // The first Tab gives the keyboard to Next (Shift+Tab to Back, when it shows).
        {
            sui::Widget* first = self->nextButton;
            if ((key.modifiers & KMOD_SHIFT) != 0 && self->backButton && self->backButton->visibility == sui::Visible)
                first = self->backButton.get();
            if (auto* row = first ? dynamic_cast<sui::Container*>(first->parent) : nullptr)
                sui::engine().setKeyboardFocus(row->getChildPtr(first));
            self->invalidate();
        }
        break;
    default:
        return;
    }
    event.level = 102;
}

void StartupSlideShow::_copyTo(sui::Widget* target) const
{
    auto* t = dynamic_cast<StartupSlideShow*>(target);
    if (!t || t == this)
        return;
    SWindow::_copyTo(t);
    t->designScreen = designScreen;
    t->pages = pages;
    t->backButton = backButton;
    t->nextButton = nextButton;
    t->firstPage = firstPage;
    t->lastPage = lastPage;
}

std::shared_ptr<sui::Widget> StartupSlideShow::_clone() const
{
    auto copy = std::make_shared<StartupSlideShow>();
    _copyTo(copy.get());
    return copy;
}
