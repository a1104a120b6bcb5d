#pragma once

#include <memory>
#include <string>

#include <SDL.h>

#include "app/MainScreenPart.h"
#include "sui/Container.h"
#include "sui/Event.h"

class DesignScreen;

namespace sui {
class TextField;
class TextLabel;
}  // namespace sui

// The sign-in page of the library side panel: a form with the account's e-mail and password, the
// continue buttons, an error line, links to the maker's web pages and a link to manage the
// account's devices. It checks the fields as the user leaves them and before it reports a
// continue press; it never talks to the cloud itself: a press that passes the checks dispatches
// the panel's action event (type 0), which the cloud glue answers, reading the page and the
// credentials through the getters. Main thread only.
class CloudLoginPanel : public sui::Container, public MainScreenPart {
public:
    // The layouts of the form.
    static constexpr int kSignIn = 0;
    static constexpr int kSignUp = 1;
    static constexpr int kForgotPassword = 2;
    static constexpr int kDeactivateDevice = -1;

    // Pages of the maker's web site that the links open, below the configured site address.
    static constexpr const char* kForgotPasswordPath = "/account/forgot-password";
    static constexpr const char* kSignUpPath = "/account/sign-up";

    CloudLoginPanel();
    CloudLoginPanel(const CloudLoginPanel&) = default;
    CloudLoginPanel& operator=(const CloudLoginPanel&) = default;
    ~CloudLoginPanel() override;

    // Finds the form, its fields, the error line, the links and the two field styles of the main
    // screen's widget map, wires them and shows the sign-in layout.
    void init(DesignScreen* screen) override;

    void addButtonListener(int eventType);
    sui::Widget* setupTextField(const char* name);
    void showField(const char* name, bool visible);
    // Lays the form out for the current page, then clears the error line unless a message was
    // just shown (the keep-message flag).
    void onPageChange();
    // Checks the whole form (field null) or what concerns one field; a failure has already shown
    // its message and marked the field.
    bool validation(sui::Widget* field);
    void onContinueButtonPressed(sui::Event& event);
    void onFieldChanged(sui::Event& event);

    // An already translated text (null clears the line), optionally with the devices link whose
    // text is the translation of linkKey and which opens linkAddress.
    void showError(const char* text, const char* linkKey, const char* linkAddress);
    // The translation of a key on the error line, no field marked.
    void showError(const char* key);
    void setErrorMessage(const char* text, sui::TextField* field);
    void setErrorMessageKey(const char* key, sui::TextField* field);

    void onForgotPasswordLinkTouch(sui::Event& event);
    void onSignUpLinkTouch(sui::Event& event);
    void onManageCloudDevicesLink(sui::Event& event);
    void onHyperLinkTouchInOut(sui::Event& event);

    const char* getEmail() const;
    const char* getPassword() const;
    const char* getUsername() const;
    void setCredentials(const char* email, const char* password);
    int getPage() const { return page; }
    void setPage(int value) { page = value; }
    // The text on the error line; empty while it is clear.
    const std::string& errorText() const;
    bool errorShown() const;
    // The address a link opens: the devices link's as last shown, the web site's pages.
    const std::string& devicesLinkAddress() const { return linkAddress; }
    std::string webSitePage(const char* path) const;
    sui::TextField* markedField() const { return invalidField; }

    void _copyTo(sui::Widget* target) const override;
    std::shared_ptr<sui::Widget> _clone() const override;

    static void (*s_onFieldChanged)(sui::Event& event);
    static void (*s_onContinueButtonPressed)(sui::Event& event);
    static void (*s_onHyperLinkTouchInOut)(sui::Event& event);

    sui::Container* form { nullptr };
    sui::TextField* usernameField { nullptr };
    sui::TextField* emailField { nullptr };
    sui::TextField* passwordField { nullptr };
    sui::TextField* confirmPasswordField { nullptr };
    sui::TextField* invalidField { nullptr };
    sui::TextLabel* errorLabel { nullptr };
    std::shared_ptr<sui::Widget> textInputStyle;
    std::shared_ptr<sui::Widget> invalidFieldStyle;
    sui::TextLabel* devicesLink { nullptr };
    bool keepMessage { false };
    int page { kSignIn };
    // The system hand cursor, shared with the panel's copies so that exactly one of them frees it.
    std::shared_ptr<SDL_Cursor> handCursor;
    SDL_Cursor* defaultCursor { nullptr };
    std::string linkAddress;
    DesignScreen* designScreen { nullptr };

private:
    void clearErrorLine();
    void applyLayout();
};
