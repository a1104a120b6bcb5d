#pragma once

#include "platform/Launcher.h"

#include <string>

// Tells the user, in the application, why a link handed to the desktop did not open (no web
// browser installed, the opener missing or failing). Failures arrive on any thread; the alert
// opens on the main thread at its next turn.
namespace linkalerts {

// Becomes the reporter of futils::openURL and adds the turn step that shows the alerts. Main
// thread, once the UI engine runs; a second call does nothing.
void install();
// Takes the reporter and the turn step away again.
void uninstall();

// The message shown for a failure, as a translation key.
const char* messageKey(platform::OpenFailure failure);

}  // namespace linkalerts
