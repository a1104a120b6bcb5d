#pragma once

#include <string>

namespace t3dtest {

// The source file whose tests this run of a folder's test program runs (the test main's
// --t3d_source=tests/<folder>/<file>.cpp); none runs every file's tests.
void selectSource(const std::string& relativePath);
bool sourceSelected();
// True when the tests of this file (a __FILE__) run: a global test environment of a file sets up
// only then, not for the other files that share the program.
bool runsTestsOf(const char* file);

}  // namespace t3dtest
