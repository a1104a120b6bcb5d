#pragma once

// Registers the widget classes of the workspace windows and dialogs with the toolkit under the
// class names the UI description files use. Call before loading those files.
void registerPanelClasses();
