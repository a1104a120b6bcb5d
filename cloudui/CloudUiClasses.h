#pragma once

// Registers the widget classes of the library browser with the toolkit under the class names the
// main UI description file uses. Call before loading that file.
void registerCloudUiClasses();
