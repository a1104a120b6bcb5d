#include "app/CommandLine.h"

#include <strings.h>

CommandLine CommandLine::parse(int argc, const char* const* argv)
{
    CommandLine result;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!arg)
            continue;
        if (arg[0] != '-') {
            result.fileToOpen = arg;
            continue;
        }
        // Any argument whose second character is 'l' turns logging on; it never takes a value.
        if (arg[1] == 'l') {
            result.logToFile = true;
            continue;
        }
        const char letter = arg[1];
        if (letter != 'D' && letter != 'i' && letter != 'd')
            continue;  // its following argument is read on its own
        if (i + 1 >= argc || !argv[i + 1] || argv[i + 1][0] == '-')
            continue;  // no value: the option is ignored
        const char* value = argv[++i];
        if (letter == 'D') {
            if (strcasecmp(value, "autotest") == 0)
                result.recorderWanted = true;
        } else if (letter == 'i') {
            result.importType = value;
        } else {
            result.dataFolder = value;
        }
    }
    return result;
}
