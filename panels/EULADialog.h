#pragma once

#include <memory>
#include <string>

#include "app/IEULADialog.h"
#include "panels/DialogFocus.h"
#include "panels/SWindow.h"

class DesignScreen;
class Lang;

namespace sui {
class Container;
class TextLabel;
}

// The window that shows the end-user licence agreement. At a user's first start it asks for the
// agreement ("I agree" goes on with the first-start sequence and leaves the marker
// "ViewEULA.txt" in the per-user data folder; "I do not agree" quits); from the Help menu it
// shows the text with a single OK button. The text is a resource file chosen by the interface
// language, with any markup tags dropped.
class EULADialog : public SWindow, public IEULADialog {
public:
    static constexpr const char* kMarkerFile = "ViewEULA.txt";

    EULADialog();
    ~EULADialog() override;

    void init(DesignScreen* screen, bool firstStart) override;
    void loadEula();
    void setText(const std::string& text);
    void showStartupButtons();
    void showHelpMenuButtons();

    // The agreement file for a language code: "eula/license_<code>" for the translated ones,
    // "eula/license" for English and any other code.
    static std::string licenseFileFor(const std::string& languageCode);
    // What is put above the English agreement for a reader of another language: that it is shown
    // in English and, when the agreement is asked for, which button here accepts it. Empty for
    // English.
    static std::string englishOnlyNote(const Lang& lang, bool askingAgreement);
    // The agreement file's text as the form shows it, its tags dropped. Its paragraph on how to
    // answer (marked <answering>…</answering>) names the first start's buttons: the form opened to
    // read the agreement again leaves it out and says instead that the agreement was accepted and
    // OK closes it. `english`: the text is the English agreement, which a reader of another
    // language is told.
    static std::string agreementForForm(std::string text, const Lang* lang, bool askingAgreement, bool english);

    static void onIAgreeButtonPress(sui::Event& event);
    static void onIDontAgreeButtonPress(sui::Event& event);
    static void onOKButtonPress(sui::Event& event);
    static void onWindowClose(sui::Event& event);
    static void onKeyDown(sui::Event& event);
    // The window, then the focus ring over it.
    void drawChildren(const CIwFVec2& offset) override;
    // The button the keyboard's Space presses; its ring shows.
    sui::Widget* focusedControl() const { return focus.focused(); }

    void _copyTo(sui::Widget* target) const override;
    std::shared_ptr<sui::Widget> _clone() const override;

    DesignScreen* screen { nullptr };
    // The main window waits dimmed behind the window, as behind every other; the dimming goes
    // with the window however it closes.
    std::shared_ptr<sui::Container> dimming;
    std::shared_ptr<sui::Widget> iDontAgreeButton;
    std::shared_ptr<sui::Widget> iAgreeButton;
    std::shared_ptr<sui::Widget> okButton;
    sui::TextLabel* eulaText { nullptr };

private:
    void build();
    void setMode(bool firstStart);
    bool firstStartMode() const;

    // The frame's own caption bar: collapsed at first start so the window offers no close button.
    std::shared_ptr<sui::Container> frameCaptionBar;
    // Tab order: the buttons shown, as they stand; the focus starts on the highlighted one.
    panels::DialogFocus focus;
    // The form asks for the agreement (first start) rather than showing it (Help menu).
    bool askingAgreement { false };
};
