/*
 * Shows the program's title, version and build with a web link and an OK button, building the
 * window on the first init() and reopening it on later ones. The static handlers get their dialog
 * back through the event's data. The stored screen supplies the title and web page and is restored
 * after OK closes the window.
 */
#include "panels/AboutDialog.h"

#include "app/DesignScreen.h"
#include "core/futils.h"
#include "panels/ChildLookup.h"
#include "panels/PressRelease.h"
#include "sui/Engine.h"
#include "sui/TextLabel.h"
#include "panels/ModalPanel.h"

AboutDialog::~AboutDialog()
{
    hyperLink.reset();
}

void AboutDialog::init(DesignScreen* screen)
{
    // A null screen leaves the window as it is, neither built nor opened.
    if (!screen)
        return;
    // The stored pointer doubles as the built flag, so later calls keep the first screen and only
    // test their argument for null.
    if (!designScreen) {
        // Built once: the parts are found and wired on the first opening only.
        designScreen = screen;
        setParentScreen(screen);
        SWindow::open();
        SWindow::init();
        showTitleInCaption();
        // If this container is missing, the lookups below get a null parent and return null, so
        // those parts just stay unwired.
        auto* information = panels::child<sui::Container>(this, "informationContainer");
        hyperLink = panels::sharedChild(information, "VORorHyperLink");
        if (hyperLink)
            hyperLink->addListener(sui::EventCode::Press, &AboutDialog::onVORorHyperLinkPress, this);
        auto* bottom = panels::child<sui::Container>(information, "bottom");
        if (auto ok = panels::sharedChild(bottom, "OKButton"))
            ok->addListener(sui::EventCode::Release, &AboutDialog::onOKButtonPress, this);
        nameAndVersionNumber = panels::child<sui::TextLabel>(information, "nameAndVersionNumber");
        if (auto* build = panels::child<sui::TextLabel>(bottom, "buildNumber"))
            build->setText(kBuildNumber);
    } else {
        SWindow::open();
    }
    // Set on every opening, so a title changed since the last one shows.
    if (nameAndVersionNumber)
        nameAndVersionNumber->setText(designScreen->title + " " + DesignScreen::kVersion);
    ModalPanel::dimBehind(dimming, designScreen, *this, "aboutDimming");
}

void AboutDialog::onVORorHyperLinkPress(sui::Event& event)
{
    auto* self = static_cast<AboutDialog*>(event.data);
    if (self && self->designScreen)
        futils::openURL(self->designScreen->webPage(DesignScreen::WebPage::Home));
}

void AboutDialog::onOKButtonPress(sui::Event& event)
{
    auto* self = static_cast<AboutDialog*>(event.data);
    // A release that did not begin on the button is not a click on it.
    if (!self || !panels::completesPress(event))
        return;
    self->close();
    if (self->designScreen)
        self->designScreen->restore();
}

void AboutDialog::_copyTo(sui::Widget* target) const
{
    // Null for a target of another class, which is then left untouched.
    auto* t = dynamic_cast<AboutDialog*>(target);
    if (!t || t == this)
        return;
    SWindow::_copyTo(t);
    t->designScreen = designScreen;
    t->hyperLink = hyperLink;
    t->nameAndVersionNumber = nameAndVersionNumber;
}

std::shared_ptr<sui::Widget> AboutDialog::_clone() const
{
    auto copy = std::make_shared<AboutDialog>();
    _copyTo(copy.get());
    return copy;
}
