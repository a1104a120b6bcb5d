// Damaged metafiles must give false or some records, never a read outside the data.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "designformats/emf/EMF.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    // The reader takes 32-bit words; the exact byte length still bounds every read.
    std::vector<int32_t> words((size + 3) / 4);
    if (size)
        std::memcpy(words.data(), data, size);
    EMF emf;
    std::vector<std::unique_ptr<EMF_record>> records;
    emf.ReadRecords(words.data(), static_cast<int>(size), records);
    return 0;
}
