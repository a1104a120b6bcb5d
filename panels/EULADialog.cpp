#include "panels/EULADialog.h"

#include <SDL.h>

#include <fstream>
#include <iterator>

#include "app/DesignScreen.h"
#include "core/ResourceLocator.h"
#include "core/filesystem.h"
#include "core/futils.h"
#include "core/strutil.h"
#include "panels/ChildLookup.h"
#include "panels/PressRelease.h"
#include "sui/DialogKeys.h"
#include "sui/Engine.h"
#include "sui/Lang.h"
#include "sui/TextLabel.h"
#include "panels/ModalPanel.h"

namespace {

// The languages that ship an agreement of their own, in the order they are looked up.
constexpr const char* kTranslatedLicenses[] = { "pt", "es", "fr", "de", "it", "jp", "ko", "ru", "nl",
                                                "cz", "da", "sw", "po", "tu", "in", "ta", "th", "tw" };

EULADialog* dialogOf(sui::Event& event) { return static_cast<EULADialog*>(event.data); }

// A button handler that acts only on a release ending a press that began on the button.
EULADialog* clicked(sui::Event& event) { return panels::completesPress(event) ? dialogOf(event) : nullptr; }

void setVisibility(const std::shared_ptr<sui::Widget>& widget, int visibility)
{
    if (widget)
        widget->visibility = visibility;
}

// Drawn, and with room on screen: what a button the user could press is.
bool shownWithRoom(const sui::Widget* widget)
{
    return widget && (widget->visibility & 2) && widget->size.x > 0 && widget->size.y > 0;
}

bool endsIdeographic(const std::string& text)
{
    size_t last = text.size();
    while (last > 0 && (static_cast<unsigned char>(text[last - 1]) & 0xC0) == 0x80)
        --last;
    if (last == 0)
        return false;
    int at = static_cast<int>(last - 1);
    return strutil::u8_nextchar(text.c_str(), &at) >= 0x2E80;
}

}  // namespace

EULADialog::EULADialog()
{
    setWindowWidth(600, sui::Unit::Pt);
    setWindowHeight(400, sui::Unit::Pt);
}

EULADialog::~EULADialog()
{
    okButton.reset();
    iAgreeButton.reset();
    iDontAgreeButton.reset();
    frameCaptionBar.reset();
}

std::string EULADialog::licenseFileFor(const std::string& languageCode)
{
    for (const char* code : kTranslatedLicenses)
        if (languageCode == code)
            return std::string("eula/license_") + code;
    return "eula/license";
}

void EULADialog::init(DesignScreen* designScreen, bool firstStart)
{
    open();
    if (!screen && designScreen) {
        screen = designScreen;
        build();
    }
    setMode(firstStart);
    // At a first start the main window is not up yet, and nothing is dimmed.
    ModalPanel::dimBehind(dimming, screen, *this, "eulaDimming");
}

void EULADialog::build()
{
    // The main window's title, the standard frame around the agreement's body, and the
    // agreement's own header between them.
    title = screen->title;
    sui::WidgetsMap& widgets = screen->widgets;
    SWindow::init(widgets, "eulaDialog");
    frameCaptionBar = captionBar;
    std::shared_ptr<sui::Container> body = std::dynamic_pointer_cast<sui::Container>(widgets["eulaDialog"]);
    if (auto header = widgets["eulaHeader"]) {
        if (body && body->parent == this)
            addChildAt(header, static_cast<unsigned>(children.size() - 1));
        else
            addChild(header);
    }
    if (!body) {
        SDL_Log("EULADialog: the UI file has no \"eulaDialog\"");
        return;
    }

    auto* buttons = panels::child<sui::Container>(body.get(), "buttons");
    iDontAgreeButton = panels::sharedChild(buttons, "iDontAgreeButton");
    iAgreeButton = panels::sharedChild(buttons, "iAgreeButton");
    okButton = panels::sharedChild(buttons, "OKButton");
    auto* viewer = panels::child<sui::Container>(body.get(), "eulaViewer");
    auto* textContainer = panels::child<sui::Container>(viewer, "textContainer");
    eulaText = panels::child<sui::TextLabel>(textContainer, "eula");
    if (!iDontAgreeButton || !iAgreeButton || !okButton || !eulaText)
        SDL_Log("EULADialog: \"eulaDialog\" lacks a button or the text label \"eula\"");
    loadEula();

    if (iDontAgreeButton)
        iDontAgreeButton->addListener(sui::EventCode::Release, &EULADialog::onIDontAgreeButtonPress, this);
    if (iAgreeButton)
        iAgreeButton->addListener(sui::EventCode::Release, &EULADialog::onIAgreeButtonPress, this);
    if (okButton)
        okButton->addListener(sui::EventCode::Release, &EULADialog::onOKButtonPress, this);
    addListener(sui::EventCode::WindowClose, &EULADialog::onWindowClose, this);
    addListener(sui::EventCode::KeyDown, &EULADialog::onKeyDown, this);
}

void EULADialog::onKeyDown(sui::Event& event)
{
    auto* self = static_cast<EULADialog*>(event.data);
    auto* key = dynamic_cast<sui::KeyboardEvent*>(&event);
    if (!self || !key || key->repeat)
        return;
    // Tab moves the focus ring between the buttons and Space presses the one it marks.
    if (self->focus.handleKey(key->key, key->modifiers)) {
        key->cancel = true;
        return;
    }
    // At first start Return agrees, as the highlighted button says; declining ends the
    // application, so it takes its own button and no key does it by accident. Opened from the
    // Help menu, Return and Escape close the agreement.
    const bool confirm = key->key == SDLK_RETURN || key->key == SDLK_KP_ENTER;
    sui::Widget* button = nullptr;
    if (self->firstStartMode())
        button = confirm ? self->iAgreeButton.get() : nullptr;
    else if (confirm || key->key == SDLK_ESCAPE)
        button = self->okButton.get();
    if (!button || !button->isDrawn() || !button->touchEnabled)
        return;
    key->cancel = true;
    sui::dialogkeys::click(*button);
}

void EULADialog::drawChildren(const CIwFVec2& offset)
{
    SWindow::drawChildren(offset);
    focus.drawRing();
}

void EULADialog::setMode(bool firstStart)
{
    // At first start the window has no close button: the user answers with one of the two
    // buttons. The agreement's header then drags the window in place of the caption bar.
    setVisibility(frameCaptionBar, firstStart ? sui::Collapsed : sui::Visible);
    auto header = panels::sharedChild<sui::Container>(this, "header");
    captionBar = firstStart && header ? header : frameCaptionBar;
    focus.setControls({ iDontAgreeButton, iAgreeButton, okButton }, firstStart ? iAgreeButton.get() : okButton.get());
    askingAgreement = firstStart;
    if (firstStart) {
        // The note above an untranslated agreement names the buttons of this form.
        loadEula();
        showStartupButtons();
    } else {
        // The interface language may have changed since the text was read.
        showHelpMenuButtons();
        if (screen)
            setParentScreen(screen);
    }
    invalidate();
}

bool EULADialog::firstStartMode() const { return shownWithRoom(iDontAgreeButton.get()); }

std::string EULADialog::englishOnlyNote(const Lang& lang, bool askingAgreement)
{
    const std::string& code = lang.getLanguage();
    if (code.empty() || code == Lang::getFallbackLanguage())
        return {};
    if (!askingAgreement)
        return lang.key("vEulaEnglishOnly");
    // The buttons as this form shows them; each language's text gives the English names beside.
    return lang.format("vEulaEnglishOnlyAgree", lang.key("vIAgree"), lang.key("vIDontAgree"));
}

std::string EULADialog::agreementForForm(std::string text, const Lang* lang, bool askingAgreement, bool english)
{
    constexpr std::string_view kOpen = "<answering>", kClose = "</answering>";
    const size_t open = text.find(kOpen);
    const size_t close = open == std::string::npos ? std::string::npos : text.find(kClose, open);
    std::string readingNote;
    // Without its end the mark says nothing sure about where the paragraph ends: nothing is cut.
    if (!askingAgreement && close != std::string::npos) {
        // The paragraph goes with the line ends after it: the text before it already ends in
        // those that part it from the next.
        size_t end = close + kClose.size();
        while (end < text.size() && text[end] == '\n')
            ++end;
        text.erase(open, end - open);
        const std::string ok = lang ? lang->key("OK") : std::string("OK");
        readingNote = lang ? lang->format("vEulaAccepted", ok) : std::string();
    }
    strutil::removeHTMLTags(text);
    std::string note = lang && english ? englishOnlyNote(*lang, askingAgreement) : std::string();
    // Sentences of Chinese characters and kana follow one another without a space.
    if (!readingNote.empty())
        note += (note.empty() || endsIdeographic(note) ? "" : " ") + readingNote;
    return note.empty() ? text : note + "\n\n" + text;
}

void EULADialog::loadEula()
{
    const Lang* lang = sui::Engine::language();
    std::string path = resources::getFullPath(licenseFileFor(lang ? lang->getLanguage() : std::string()));
    std::string text;
    std::ifstream in(path, std::ios::binary);
    // Not every language has its own agreement: the English one is shown then, never an empty
    // page the user is asked to agree to.
    if (const std::string english = resources::getFullPath("eula/license"); !in && path != english) {
        SDL_Log("EULADialog: no agreement in this language at %s; showing the English one", path.c_str());
        path = english;
        in.open(path, std::ios::binary);
    }
    const bool showsEnglish = path == resources::getFullPath("eula/license");
    const bool opened = static_cast<bool>(in);
    if (opened)
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    else
        SDL_Log("EULADialog: cannot read the agreement %s", path.c_str());
    // A reader of another language is told, in it, that the agreement is the English one and
    // which of the buttons below accepts it, since the English text names its own buttons.
    if (opened)
        text = agreementForForm(std::move(text), lang, askingAgreement, showsEnglish);
    // The label takes the text up to its first NUL byte, as any C string.
    setText(text.c_str());
}

void EULADialog::setText(const std::string& text)
{
    if (eulaText)
        eulaText->setText(text.c_str());
}

void EULADialog::showStartupButtons()
{
    setVisibility(iDontAgreeButton, sui::Visible);
    setVisibility(iAgreeButton, sui::Visible);
    setVisibility(okButton, sui::Collapsed);
}

void EULADialog::showHelpMenuButtons()
{
    loadEula();
    setVisibility(iDontAgreeButton, sui::Collapsed);
    setVisibility(iAgreeButton, sui::Collapsed);
    setVisibility(okButton, sui::Visible);
}

void EULADialog::onIAgreeButtonPress(sui::Event& event)
{
    EULADialog* self = clicked(event);
    if (!self)
        return;
    event.level = 102;
    // Only the marker's existence counts. When it cannot be written the agreement is simply
    // asked again at the next start, so the failure does not hold the user up.
    if (self->screen) {
        const std::string marker = (filesystem::path(self->screen->dataFolder) / kMarkerFile).str();
        std::ofstream out(marker, std::ios::binary | std::ios::trunc);
        if (!out)
            SDL_Log("EULADialog: cannot write the agreement marker %s", marker.c_str());
    }
    self->close();
    if (self->screen)
        self->screen->start();
}

void EULADialog::onIDontAgreeButtonPress(sui::Event& event)
{
    if (!clicked(event))
        return;
    event.level = 102;
    sui::engine().close();
}

void EULADialog::onOKButtonPress(sui::Event& event)
{
    EULADialog* self = clicked(event);
    if (!self)
        return;
    event.level = 102;
    self->close();
}

void EULADialog::onWindowClose(sui::Event& event)
{
    // Closing the first-start window is a refusal: without the agreement the application ends.
    EULADialog* self = dialogOf(event);
    if (self && self->firstStartMode())
        sui::engine().close();
}

void EULADialog::_copyTo(sui::Widget* target) const
{
    auto* t = dynamic_cast<EULADialog*>(target);
    if (!t || t == this)
        return;
    SWindow::_copyTo(t);
    t->screen = screen;
    t->iDontAgreeButton = iDontAgreeButton;
    t->iAgreeButton = iAgreeButton;
    t->okButton = okButton;
    t->eulaText = eulaText;
    t->frameCaptionBar = frameCaptionBar;
    t->focus = focus;
}

std::shared_ptr<sui::Widget> EULADialog::_clone() const
{
    auto copy = std::make_shared<EULADialog>();
    _copyTo(copy.get());
    return copy;
}
