#pragma once

#include <optional>
#include <string>

// What the command line asks of a run. Arguments are read left to right from the second one:
// a bare argument is the file to open (the last one wins); "-l" logs to "log.txt"; "-D", "-i"
// and "-d" take the next argument as their value when it exists and does not start with '-'.
struct CommandLine {
    std::string fileToOpen;
    // The last "-i" value: a file name whose type and name the start-up file takes, or a 2D
    // design kind word. Absent without the option.
    std::optional<std::string> importType;
    std::string dataFolder;       // the last "-d" value; empty keeps the default resources
    bool recorderWanted { false };  // a "-D" had the value "autotest" (any letter case)
    bool logToFile { false };

    static CommandLine parse(int argc, const char* const* argv);
};
