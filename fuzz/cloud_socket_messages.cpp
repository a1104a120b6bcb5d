// What the push-socket server sends: NUL-ended messages, "sync" among them. A message of any
// length or content is cut to what is kept, and nothing unprintable is kept for the log.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "cloud/CloudSocket.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::quietLogs();
    PushMessageReader reader;
    for (size_t i = 0; i < size; ++i) {
        if (reader.Take(static_cast<char>(data[i])) == PushMessageReader::Message::None)
            continue;
        if (reader.Last().size() > PushMessageReader::kMessageKept)
            std::abort();
        for (char c : reader.Last()) {
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
                std::abort();
        }
    }
    return 0;
}
