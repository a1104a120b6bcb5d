#pragma once

namespace platform {

// Takes collation and time formats from the environment and keeps numbers in the "C" form for
// the whole process (and its children): shape files, STL text and profiles are read and
// written with '.' as the decimal separator whatever the user's language.
void setProcessLocale();

}  // namespace platform
