// The language file: a tab-separated table of keys and texts, one column per language.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "sui/Lang.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::quietLogs();
    Lang lang(fuzzsupport::asFile(data, size), "en");
    lang.key("OK");
    lang.format("menu_quitApplication", "a", "b");
    lang.c_key("Cancel");
    return 0;
}
