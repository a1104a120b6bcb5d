#pragma once

#include <string>

// The font file the user interface uses for the current language: 3D text falls back to it when
// its own font cannot be opened. The UI engine sets it when the language and font are chosen;
// the model core cannot reach the UI toolkit itself. Main thread only.
namespace DefaultFont {

void setPath(const std::string& path);
const std::string& path();

}  // namespace DefaultFont
