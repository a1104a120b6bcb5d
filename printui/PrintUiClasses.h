#pragma once

// Registers the widget classes of the print-mode views with the toolkit under the class names the
// main UI description file uses. Call before loading that file.
void registerPrintUiClasses();
