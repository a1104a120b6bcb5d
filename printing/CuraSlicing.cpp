#include "printing/CuraSlicing.h"

#include <cerrno>
#include <cstdint>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include <SDL_log.h>

#include "core/ResourceLocator.h"
#include "platform/ChildProcess.h"

namespace {

class StlBuffer {
public:
    void u32(std::uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            m_bytes.push_back(static_cast<char>((value >> shift) & 0xff));
    }
    void f32(float value)
    {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        u32(bits);
    }
    void zeros(std::size_t count) { m_bytes.append(count, '\0'); }
    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

struct FileCloser {
    void operator()(std::FILE* file) const
    {
        if (file)
            std::fclose(file);
    }
};

bool writeWholeFile(const std::string& path, const std::string& bytes)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    written = std::fflush(file.get()) == 0 && written;
    return std::fclose(file.release()) == 0 && written;
}

// The engine shipped in the resource folder may have lost its execute bit in transit.
void makeExecutable(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && (info.st_mode & 0111) != 0111)
        ::chmod(path.c_str(), info.st_mode | 0111);
}

long fileSize(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

std::string describe(const platform::ChildProcess::ExitStatus& status)
{
    return status.exited ? "exit status " + std::to_string(status.code)
                         : "signal " + std::to_string(status.signal);
}

}  // namespace

bool exportSTLToCura(std::string path, std::vector<float> triangles, float xOffset, float yOffset)
{
    std::size_t count = triangles.size() / 12;
    StlBuffer stl;
    stl.zeros(80);
    stl.u32(static_cast<std::uint32_t>(count));
    for (std::size_t t = 0; t < count; ++t) {
        float* tri = triangles.data() + t * 12;
        for (int i = 0; i < 3; ++i)
            stl.f32(tri[i]);
        for (int v = 0; v < 3; ++v) {
            float* vertex = tri + 3 + v * 3;
            vertex[0] += xOffset;
            vertex[1] += yOffset;
            stl.f32(vertex[0]);
            stl.f32(vertex[1]);
            stl.f32(vertex[2]);
        }
        stl.zeros(2);
    }
    if (!writeWholeFile(path, stl.bytes())) {
        SDL_Log("Could not write the STL file %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

std::string curaSlice(std::string settingsPath, std::string stlPath)
{
    std::string engine = resources::getFullPath("cura engine/CuraEngine");
    makeExecutable(engine);
    std::string gcodePath = stlPath + ".gcode";
    std::vector<std::string> args { "slice", "-v", "-j", settingsPath, "-o", gcodePath, "-l", stlPath };

    std::cout << "Opening reading pipe" << std::endl;
    platform::ChildProcess child;
    if (!child.start(engine, args, true)) {
        std::cerr << "Couldn't start command." << engine << " slice -v -j " << settingsPath << " -o "
                  << gcodePath << " -l " << stlPath << ": " << child.error() << std::endl;
        return "error";
    }
    std::string output = child.readAll();
    platform::ChildProcess::ExitStatus status = child.wait();
    // A failed run leaves no or partial G-code; calling it sliced would send that to a printer.
    if (!status.success() || fileSize(gcodePath) <= 0) {
        SDL_Log("The slicing engine failed (%s) on %s:\n%s", describe(status).c_str(), stlPath.c_str(),
                output.c_str());
        return "error";
    }
    ::unlink(stlPath.c_str());
    return "finished;" + output;
}

SliceEstimates parseSliceEstimates(const std::string& output)
{
    static const std::string timeLabel = "Print time (s): ";
    static const std::string filamentLabel = "Filament (mm^3): ";
    SliceEstimates estimates;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.compare(0, timeLabel.size(), timeLabel) == 0) {
            estimates.hasPrintTime = true;
            estimates.printTime = std::atof(line.c_str() + timeLabel.size());
        } else if (line.compare(0, filamentLabel.size(), filamentLabel) == 0) {
            estimates.hasFilament = true;
            estimates.filamentVolume = static_cast<float>(std::atof(line.c_str() + filamentLabel.size()));
        }
    }
    return estimates;
}
