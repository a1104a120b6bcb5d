// 3MF packages: the zip container around the model part. Whatever the archive claims, the model
// taken out never exceeds the bound it was read with; a model that comes out goes on through the
// model reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats3d/3mf/MFFileReader.h"
#include "fuzz/FuzzSupport.h"
#include "model/SR3DmeshPool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::quietLogs();
    // A small bound, so an archive that inflates past it is met within a fuzz run's memory.
    constexpr uint64_t maxBytes = 4u << 20;
    std::vector<char> model;
    std::string error;
    const int status = MFArchiveReader().readArchive(fuzzsupport::asFile(data, size), model, error, maxBytes);
    if (model.size() > maxBytes)
        std::abort();
    if (status != 0)
        return 0;
    SR3DmeshPool pool;
    MFFileReader reader(std::move(model), "fuzz.3mf", &pool, nullptr, nullptr, nullptr);
    reader.createModels(0xff808080);
    return 0;
}
