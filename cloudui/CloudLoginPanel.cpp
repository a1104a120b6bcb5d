/*
 * Runs a form that serves for signing in, signing up, asking for a password mail and deactivating
 * a device. init() looks the widgets up by name and hooks plain functions to them, which get the
 * panel back from the event's data. Leaving a field checks that field; pressing a button checks
 * the whole form, and a form that passes makes the panel dispatch its own Action, whose listener
 * can read the entries through the getters. `page` decides what applyLayout() shows, and
 * `keepMessage` tells the next onPageChange() to leave the error line alone. init() comes first,
 * since it sets the widget pointers.
 */
#include "cloudui/CloudUiText.h"
#include "cloudui/CloudLoginPanel.h"

#include <algorithm>
#include <string>

#include "app/DesignScreen.h"
#include "cloud/Cloud.h"
#include "core/futils.h"
#include "sui/Engine.h"
#include "sui/TextField.h"
#include "sui/TextLabel.h"

using cloudui::layOutAgain;
using cloudui::trimSpaces;

namespace {

// errorText() returns a reference, so it needs a string that outlives the call when there is no
// label.
const std::string kNoText;

// Listeners are plain function pointers, so `this` travels as the listener's data and is cast back
// here. The cast is unchecked: only a CloudLoginPanel may be registered with these thunks.
void onFieldChangedThunk(sui::Event& event)
{
    if (auto* panel = static_cast<CloudLoginPanel*>(event.data))
        panel->onFieldChanged(event);
}

void onContinueThunk(sui::Event& event)
{
    if (auto* panel = static_cast<CloudLoginPanel*>(event.data))
        panel->onContinueButtonPressed(event);
}

void onLinkInOutThunk(sui::Event& event)
{
    if (auto* panel = static_cast<CloudLoginPanel*>(event.data))
        panel->onHyperLinkTouchInOut(event);
}

void onForgotPasswordThunk(sui::Event& event)
{
    if (auto* panel = static_cast<CloudLoginPanel*>(event.data))
        panel->onForgotPasswordLinkTouch(event);
}

void onSignUpThunk(sui::Event& event)
{
    if (auto* panel = static_cast<CloudLoginPanel*>(event.data))
        panel->onSignUpLinkTouch(event);
}

void onDevicesLinkThunk(sui::Event& event)
{
    if (auto* panel = static_cast<CloudLoginPanel*>(event.data))
        panel->onManageCloudDevicesLink(event);
}

// Only the space character counts: the form's fields hold one line each.
const char* fieldText(const sui::TextField* field)
{
    // The pointer is borrowed from the field's own text, so copy it before that text can change,
    // as validation() does with the email. A missing field reads as an empty one.
    return field ? field->getText().c_str() : "";
}

}  // namespace

void (*CloudLoginPanel::s_onFieldChanged)(sui::Event& event) = &onFieldChangedThunk;
void (*CloudLoginPanel::s_onContinueButtonPressed)(sui::Event& event) = &onContinueThunk;
void (*CloudLoginPanel::s_onHyperLinkTouchInOut)(sui::Event& event) = &onLinkInOutThunk;

// The cursor in use at construction is the one restored when the pointer leaves a link. It is only
// borrowed from SDL, while the hand cursor is owned and freed through its deleter.
CloudLoginPanel::CloudLoginPanel()
    : defaultCursor(SDL_GetCursor())
{
    // Without a video system (tools that only read the UI file) there is no cursor to make.
    if (SDL_Cursor* hand = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND) : nullptr)
        handCursor.reset(hand, &SDL_FreeCursor);
}

CloudLoginPanel::~CloudLoginPanel() = default;

// `screen` must not be null, as its widget map is used at once. `form` has to be found before
// setupTextField() and addButtonListener() run, because both do nothing without it.
void CloudLoginPanel::init(DesignScreen* screen)
{
    designScreen = screen;
    sui::WidgetsMap& widgets = screen->widgets;
    form = widgets.findWidget<sui::Container>("form");
    usernameField = dynamic_cast<sui::TextField*>(setupTextField("username"));
    emailField = dynamic_cast<sui::TextField*>(setupTextField("email"));
    passwordField = dynamic_cast<sui::TextField*>(setupTextField("password"));
    confirmPasswordField = dynamic_cast<sui::TextField*>(setupTextField("confirmPassword"));
    errorLabel = widgets.findWidget<sui::TextLabel>("errorMessage");
    addButtonListener(sui::EventCode::Action);
    if (form) {
        if (const auto& link = form->findWidgetByName("forgotPasswordLink")) {
            link->addListener(sui::EventCode::Press, &onForgotPasswordThunk, this);
            link->addListener(sui::EventCode::Enter, s_onHyperLinkTouchInOut, this);
            link->addListener(sui::EventCode::Leave, s_onHyperLinkTouchInOut, this);
        }
    }
    if (sui::Widget* link = widgets.findWidget<sui::Widget>("signUpLink")) {
        link->addListener(sui::EventCode::Press, &onSignUpThunk, this);
        link->addListener(sui::EventCode::Enter, s_onHyperLinkTouchInOut, this);
        link->addListener(sui::EventCode::Leave, s_onHyperLinkTouchInOut, this);
    }
    devicesLink = widgets.findWidget<sui::TextLabel>("manageCloudDevicesLink");
    if (devicesLink) {
        devicesLink->addListener(sui::EventCode::Press, &onDevicesLinkThunk, this);
        devicesLink->addListener(sui::EventCode::Enter, s_onHyperLinkTouchInOut, this);
        devicesLink->addListener(sui::EventCode::Leave, s_onHyperLinkTouchInOut, this);
    }
    // A style that is not in the map gives an empty pointer; the code that marks and unmarks
    // fields then skips the restyling.
    auto style = [&](const char* name) {
        auto it = widgets.find(name);
        return it == widgets.end() ? nullptr : it->second;
    };
    textInputStyle = style("textInput");
    invalidFieldStyle = style("invalidFieldStyle");
    // A missing part is only logged: the methods below test their pointers, so the panel goes on
    // with what it has.
    if (!form || !emailField || !passwordField || !errorLabel)
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "The sign-in panel lacks its form, its fields or its error line");
    // The page is set before onPageChange(), which reads it to choose the first layout.
    page = kSignIn;
    onPageChange();
}

// All four buttons lead to the same handler. Which of them was pressed is not passed on; what is
// being asked for follows from `page`.
void CloudLoginPanel::addButtonListener(int eventType)
{
    if (!form)
        return;
    for (const char* name : { "signUpButton", "signInButton", "sendEmailButton", "deactivateButton" })
        if (const auto& button = form->findWidgetByName(name))
            button->addListener(eventType, s_onContinueButtonPressed, this);
}

// Returns the widget under its base type, null when it is absent; init() narrows it to a text
// field. Checking hangs on loss of focus, so typing alone raises no error.
sui::Widget* CloudLoginPanel::setupTextField(const char* name)
{
    if (!form)
        return nullptr;
    const auto& field = form->findWidgetByName(name);
    if (field)
        field->addListener(sui::EventCode::FocusLost, s_onFieldChanged, this);
    return field.get();
}

void CloudLoginPanel::showField(const char* name, bool visible)
{
    if (!form)
        return;
    if (const auto& widget = form->findWidgetByName(name))
        widget->visibility = visible ? sui::Visible : sui::Collapsed;
}

// Shows the parts that belong to `page`. With kForgotPassword, for example, `forgot` alone is
// true: both password fields collapse, while the send, sign-in and sign-up rows show. What is
// hidden here also matters to validation(), which passes over fields that are not drawn.
void CloudLoginPanel::applyLayout()
{
    const bool signUp = page == kSignUp;
    const bool forgot = page == kForgotPassword;
    const bool deactivate = page == kDeactivateDevice;
    // Sign-in is the fallback: a page value other than the three above gets its layout.
    const bool signIn = !signUp && !forgot && !deactivate;
    // Passwords never stay in a form that asks for them anew.
    if (signUp) {
        if (passwordField)
            passwordField->setText("");
        if (confirmPasswordField)
            confirmPasswordField->setText("");
    }
    if (deactivate && passwordField)
        passwordField->setText("");
    showField("username", signUp);
    if (emailField) {
        // Set on each call in both directions, so leaving the deactivation page makes the email
        // editable again.
        emailField->enable(!deactivate);
        emailField->readOnly = deactivate;
    }
    showField("password", !forgot);
    showField("confirmPassword", signUp);
    showField("forgotPasswordLink", signIn || deactivate);
    showField("signUpButton", signUp);
    showField("sendEmailButton", forgot);
    showField("signInButton", signIn || forgot);
    showField("signUpRow", signIn || forgot);
    showField("deactivateButton", deactivate);
}

void CloudLoginPanel::clearErrorLine()
{
    if (devicesLink)
        devicesLink->visibility = sui::Collapsed;
    if (errorLabel) {
        errorLabel->setText("");
        errorLabel->visibility = sui::Collapsed;
    }
    layOutAgain();
    // The marked field gets its normal look back and is forgotten, so a later error starts with no
    // field marked.
    if (invalidField) {
        if (textInputStyle)
            invalidField->copyStyleFrom(textInputStyle.get());
        invalidField = nullptr;
    }
}

// `keepMessage` lasts for one call: a caller that has just set a message raises it first, and it
// is lowered here. Without it the message would be wiped before it was seen.
void CloudLoginPanel::onPageChange()
{
    applyLayout();
    if (keepMessage) {
        keepMessage = false;
    } else {
        clearErrorLine();
        keepMessage = true;
        applyLayout();
        keepMessage = false;
    }
    layOutAgain();
}

// A null `field` checks the whole form, otherwise only the rules for that field apply. Checking
// stops at the first failure, which sets the message and marks the field, so one error shows at a
// time.
bool CloudLoginPanel::validation(sui::Widget* field)
{
    // Every field the user can see is required.
    if (form) {
        for (const auto& child : form->children) {
            auto* text = dynamic_cast<sui::TextField*>(child.get());
            // Only direct children of the form that are text fields, drawn and of some size,
            // count; a hidden field must not block the form.
            if (!text || !text->isDrawn() || text->size.x <= 0.0f || text->size.y <= 0.0f)
                continue;
            if (field && field != text)
                continue;
            const std::string trimmed = trimSpaces(text->getText());
            // The trimmed text is written back, so the getters later return what was checked. This
            // holds for passwords too: " abc " becomes "abc".
            if (trimmed != text->getText())
                text->setText(trimmed);
            if (trimmed.empty()) {
                setErrorMessageKey("msgFieldRequiredError", text);
                return false;
            }
        }
    }
    if (!field || field == emailField) {
        const std::string email = fieldText(emailField);
        // Exactly one '@' is asked for: "a@b" has one and passes, "a@b@c" has two and fails.
        // Without an email field the text is empty, the count is 0 and a whole-form check fails.
        if (std::count(email.begin(), email.end(), '@') != 1) {
            setErrorMessageKey("msgInvalidEmailError", emailField);
            return false;
        }
    }
    // The rules below concern choosing a new password, so they apply to the sign-up page alone.
    if (page != kSignUp)
        return true;
    // The length is counted in bytes of the string: "abcde" gives 5 and fails, "abcdef" gives 6
    // and passes.
    if ((!field || field == passwordField) && std::string(fieldText(passwordField)).size() < 6) {
        setErrorMessageKey("msgPasswordTooShortError", passwordField);
        return false;
    }
    // The two passwords are compared only in a whole-form check; on leaving the first one, the
    // second may not be filled in yet.
    if (!field && std::string(fieldText(passwordField)) != fieldText(confirmPasswordField)) {
        setErrorMessageKey("msgPasswordDoesNotMatchError", confirmPasswordField);
        return false;
    }
    return true;
}

void CloudLoginPanel::onContinueButtonPressed(sui::Event&)
{
    if (!validation(nullptr))
        return;
    // The panel names itself as source and target, so listeners deal with the panel and not with
    // the button inside it.
    sui::Event action(sui::EventCode::Action);
    action.source = this;
    action.target = this;
    dispatch(action, sui::Event::AtTarget);
}

void CloudLoginPanel::onFieldChanged(sui::Event& event)
{
    // A failed check has already set its message, so it must not be cleared. A passed one clears
    // the line, whichever field had raised it.
    if (!validation(event.target ? event.target : event.source))
        return;
    clearErrorLine();
    keepMessage = true;
    onPageChange();
}

// Shows ready-made text, with a link below it when `linkKey` is given. An empty or null text hides
// the line. A null `address` empties `linkAddress`, and touching the link then opens nothing.
void CloudLoginPanel::showError(const char* text, const char* linkKey, const char* address)
{
    if (devicesLink)
        devicesLink->visibility = sui::Collapsed;
    if (errorLabel) {
        errorLabel->setText(text ? text : "");
        errorLabel->visibility = text && *text ? sui::Visible : sui::Collapsed;
    }
    layOutAgain();
    if (invalidField) {
        if (textInputStyle)
            invalidField->copyStyleFrom(textInputStyle.get());
        invalidField = nullptr;
    }
    if (linkKey && devicesLink) {
        devicesLink->visibility = sui::Visible;
        devicesLink->setTextKey(linkKey);
        linkAddress = address ? address : "";
    } else if (devicesLink) {
        devicesLink->visibility = sui::Collapsed;
    }
    // Raised just before onPageChange(), which would otherwise clear the text set above.
    keepMessage = true;
    onPageChange();
}

void CloudLoginPanel::showError(const char* key)
{
    setErrorMessageKey(key, nullptr);
    if (devicesLink)
        devicesLink->visibility = sui::Collapsed;
    keepMessage = true;
    onPageChange();
}

void CloudLoginPanel::setErrorMessage(const char* text, sui::TextField* field)
{
    if (devicesLink)
        devicesLink->visibility = sui::Collapsed;
    if (errorLabel) {
        errorLabel->setText(text ? text : "");
        errorLabel->visibility = text && *text ? sui::Visible : sui::Collapsed;
    }
    layOutAgain();
    // At most one field is marked. A new one first gives the old one its normal look back; the
    // same field failing again is left as it is, and null just removes the mark.
    if (field != invalidField) {
        if (invalidField && textInputStyle)
            invalidField->copyStyleFrom(textInputStyle.get());
        invalidField = field;
        if (invalidField && invalidFieldStyle)
            invalidField->copyStyleFrom(invalidFieldStyle.get());
    }
}

void CloudLoginPanel::setErrorMessageKey(const char* key, sui::TextField* field)
{
    if (!key) {
        setErrorMessage(nullptr, field);
        return;
    }
    const Lang* lang = sui::Engine::language();
    // Without a loaded language the key itself is shown, so an error still leaves something on
    // screen.
    const std::string text = lang ? lang->key(key) : std::string(key);
    setErrorMessage(text.c_str(), field);
}

void CloudLoginPanel::onForgotPasswordLinkTouch(sui::Event&)
{
    futils::openURL(webSitePage(kForgotPasswordPath));
}

void CloudLoginPanel::onSignUpLinkTouch(sui::Event&)
{
    futils::openURL(webSitePage(kSignUpPath));
}

void CloudLoginPanel::onManageCloudDevicesLink(sui::Event&)
{
    if (!linkAddress.empty())
        futils::openURL(linkAddress);
}

std::string CloudLoginPanel::webSitePage(const char* path) const
{
    // Before init() there is no screen to ask, so a default configuration supplies the page.
    return designScreen ? designScreen->cloud.GetConfig().webSitePage(path) : CloudConfig().webSitePage(path);
}

void CloudLoginPanel::onHyperLinkTouchInOut(sui::Event& event)
{
    if (event.type == sui::EventCode::Enter) {
        if (handCursor)
            SDL_SetCursor(handCursor.get());
    } else if (defaultCursor) {
        SDL_SetCursor(defaultCursor);
    }
}

const char* CloudLoginPanel::getEmail() const
{
    return fieldText(emailField);
}

const char* CloudLoginPanel::getPassword() const
{
    return fieldText(passwordField);
}

const char* CloudLoginPanel::getUsername() const
{
    return fieldText(usernameField);
}

// A null argument empties its field. Nothing is checked here and the error line stays as it was.
void CloudLoginPanel::setCredentials(const char* email, const char* password)
{
    if (emailField)
        emailField->setText(email ? email : "");
    if (passwordField)
        passwordField->setText(password ? password : "");
}

const std::string& CloudLoginPanel::errorText() const
{
    return errorLabel ? errorLabel->getText() : kNoText;
}

// Text alone is not enough: the label must also be drawn, so a message in a hidden panel does not
// count as shown.
bool CloudLoginPanel::errorShown() const
{
    return errorLabel && errorLabel->isDrawn() && !errorLabel->getText().empty();
}

// Pointers are copied as they are: the target refers to the same form, fields and labels as this
// panel, not to ones of its own. The hand cursor is shared and freed with its last owner.
void CloudLoginPanel::_copyTo(sui::Widget* target) const
{
    auto* t = dynamic_cast<CloudLoginPanel*>(target);
    if (!t || t == this)
        return;
    sui::Container::_copyTo(t);
    t->form = form;
    t->usernameField = usernameField;
    t->emailField = emailField;
    t->passwordField = passwordField;
    t->confirmPasswordField = confirmPasswordField;
    t->invalidField = invalidField;
    t->errorLabel = errorLabel;
    t->textInputStyle = textInputStyle;
    t->invalidFieldStyle = invalidFieldStyle;
    t->devicesLink = devicesLink;
    t->keepMessage = keepMessage;
    t->page = page;
    t->handCursor = handCursor;
    t->defaultCursor = defaultCursor;
    t->linkAddress = linkAddress;
    t->designScreen = designScreen;
}

std::shared_ptr<sui::Widget> CloudLoginPanel::_clone() const
{
    return std::make_shared<CloudLoginPanel>(*this);
}
