#pragma once

#include <string>

// The G-code files the printer guides send, shipped in the resource folder under "gcode files/".
namespace guidegcode {

// Reads the whole file as text. A file that cannot be read, or is empty, must not be sent: the
// printer would be marked printing for no work and the guide would wait on it. The user is then
// told with an OK message, the failure is logged, and false returned.
bool load(const char* resourceName, std::string& text);

}  // namespace guidegcode
