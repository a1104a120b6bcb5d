#include "cloudui/LibraryExplorer.h"

#include <SDL.h>

#include "app/DesignScreen.h"
#include "app/Y3DSettings.h"
#include "cloudui/CloudLibraryPanel.h"
#include "cloudui/CloudLoginPanel.h"
#include "cloudui/CloudProgressPanel.h"
#include "sui/Engine.h"
#include "sui/Image.h"

namespace {

void initPage(sui::Widget* page, DesignScreen* screen)
{
    if (auto* part = dynamic_cast<MainScreenPart*>(page))
        part->init(screen);
}

void onExpandThunk(sui::Event& event)
{
    if (auto* explorer = static_cast<LibraryExplorer*>(event.data))
        explorer->onExpandLibraryExplorerButtonRelease(event);
}

void onNavUpThunk(sui::Event& event)
{
    if (auto* explorer = static_cast<LibraryExplorer*>(event.data))
        explorer->onTouchNavUpButton(event);
}

void onOfflineSignInThunk(sui::Event& event)
{
    if (auto* explorer = static_cast<LibraryExplorer*>(event.data))
        explorer->onOfflineSignInTouch(event);
}

void layOutAgain()
{
    if (sui::Engine::instance)
        sui::Engine::instance->update();
    sui::Engine::requestUpdate();
}

}  // namespace

LibraryExplorer::~LibraryExplorer() = default;

void LibraryExplorer::init(DesignScreen* designScreen)
{
    screen = designScreen;
    sui::WidgetsMap& widgets = screen->widgets;
    expandButton = widgets.findWidget<sui::Container>("expandLibraryExplorerButton");
    openIcon = widgets.findWidget<sui::Image>("expandLibraryExplorerOpenIcon");
    closeIcon = widgets.findWidget<sui::Image>("expandLibraryExplorerCloseIcon");

    loginPage = widgets.findWidget<CloudLoginPanel>("cloudLogin");
    initPage(loginPage, screen);
    progressPage = widgets.findWidget<CloudProgressPanel>("cloudProgress");
    if (progressPage)
        progressPage->init(screen);
    showPage(loginPage);
    libraryPanel = widgets.findWidget<CloudLibraryPanel>("cloudLibrary");
    if (libraryPanel)
        libraryPanel->init(screen, screen, true);
    if (!loginPage || !progressPage || !libraryPanel)
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "The library panel lacks one of its three pages");

    expanded = screen->settings.libraryPanelExpanded;
    applyExpanded();

    if (expandButton)
        expandButton->addListener(sui::EventCode::Release, &onExpandThunk, this);
    if (sui::Widget* up = widgets.findWidget<sui::Widget>("navigationBarUpButton"))
        up->addListener(sui::EventCode::Release, &onNavUpThunk, this);
    if (sui::Widget* link = widgets.findWidget<sui::Widget>("offlineSignInLink"))
        link->addListener(sui::EventCode::Action, &onOfflineSignInThunk, this);
}

void LibraryExplorer::showPage(sui::Widget* page)
{
    if (!page)
        return;
    changeCurrentPage(page);
    if (screen)
        screen->invalidate();
    layOutAgain();
}

void LibraryExplorer::showLoginPage()
{
    showPage(loginPage);
}

void LibraryExplorer::showProgressPage()
{
    showPage(progressPage);
}

void LibraryExplorer::showLibraryPage()
{
    showPage(libraryPanel);
}

bool LibraryExplorer::libraryPageShown() const
{
    return libraryPanel && currentPage.get() == libraryPanel;
}

bool LibraryExplorer::loginPageShown() const
{
    return loginPage && currentPage.get() == loginPage;
}

bool LibraryExplorer::progressPageShown() const
{
    return progressPage && currentPage.get() == progressPage;
}

void LibraryExplorer::applyExpanded()
{
    visibility = expanded ? sui::Visible : sui::Collapsed;
    if (openIcon)
        openIcon->visibility = expanded ? sui::Collapsed : sui::Visible;
    if (closeIcon)
        closeIcon->visibility = expanded ? sui::Visible : sui::Collapsed;
}

void LibraryExplorer::setExpanded(bool value)
{
    expanded = value;
    applyExpanded();
    if (screen) {
        screen->settings.libraryPanelExpanded = expanded;
        screen->settings.save();
        screen->invalidate();
    }
    layOutAgain();
}

void LibraryExplorer::onExpandLibraryExplorerButtonRelease(sui::Event&)
{
    setExpanded(!expanded);
    SDL_Log("The library panel is %s", expanded ? "expanded" : "collapsed");
}

void LibraryExplorer::onTouchNavUpButton(sui::Event&)
{
    layOutAgain();
}

void LibraryExplorer::onOfflineSignInTouch(sui::Event&)
{
    showLoginPage();
}

void LibraryExplorer::onCloudFileDownloaded(const std::shared_ptr<CloudEntry>&, bool)
{
}

void LibraryExplorer::onCloudFileDownloadProgress(const std::shared_ptr<CloudEntry>&, float, bool&)
{
}

void LibraryExplorer::_copyTo(sui::Widget* target) const
{
    auto* t = dynamic_cast<LibraryExplorer*>(target);
    if (!t || t == this)
        return;
    sui::PagesContainer::_copyTo(t);
    t->screen = screen;
    t->expandButton = expandButton;
    t->openIcon = openIcon;
    t->closeIcon = closeIcon;
    t->expanded = expanded;
    t->libraryPanel = libraryPanel;
    t->loginPage = loginPage;
    t->progressPage = progressPage;
}

std::shared_ptr<sui::Widget> LibraryExplorer::_clone() const
{
    return std::make_shared<LibraryExplorer>(*this);
}
