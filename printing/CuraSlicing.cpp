#include "printing/CuraSlicing.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <SDL_log.h>

#include "core/NumberText.h"
#include "core/ResourceLocator.h"
#include "platform/ChildProcess.h"
#include "platform/MappedFile.h"
#include "printing/BinarySTL.h"
#include "printing/FailureMessage.h"
#include "printing/JobFiles.h"
#include "printing/PSAPrinter.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const
    {
        if (file)
            std::fclose(file);
    }
};

// Writes the parts one after the other as the whole file.
bool writeWholeFile(const std::string& path, std::initializer_list<std::string_view> parts)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return false;
    bool written = true;
    for (std::string_view part : parts)
        written = written && std::fwrite(part.data(), 1, part.size(), file.get()) == part.size();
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

// Why a failed run failed, as the user is told. Only the engine's own words say it ran out of
// memory: a program ended by an allocation it could not make names std::bad_alloc on its way out.
// A signal says nothing of the cause (a fault of the engine's own as much as a kill from outside),
// so it is told as an unexpected stop, neither its number nor a guess at memory.
std::string failureReason(const platform::ChildProcess::ExitStatus& status, const std::string& output)
{
    if (output.find("std::bad_alloc") != std::string::npos)
        return packedReason("sliceEngineOutOfMemory");
    if (status.exited)
        return packedReason("sliceEngineFailed", { std::to_string(status.code) });
    return packedReason("sliceEngineStopped");
}

std::atomic<long long> g_sliceTimeLimitSeconds { 30 * 60 };

// Moves may stray this far past the bed's edge: the engine rounds, and a skirt drawn round a
// model that touches the edge lies a fraction of a millimetre beyond it.
constexpr float kEdgeTolerance = 1.0f;
// Nothing may be built above the volume's height: a model taller than the printer would be
// cut off there and come out short. A hundredth of a millimetre covers rounding.
constexpr float kHeightTolerance = 0.01f;
constexpr auto kStopGrace = std::chrono::seconds(2);
// The header's line of the filament used, as the engine writes it ("…: 1.43688m").
constexpr const char* kFilamentLabel = ";Filament used:";
// How far down the G-code the header's placeholders are looked for.
constexpr int kHeaderLines = 64;

// The check's finding for G-code that lays no plastic in any layer: the engine ran, but the
// model left nothing to print (too small or too thin for the layers).
constexpr const char* kNothingExtruded = "the G-code has no extruding move: there is nothing to print";

// Millimetres to a tenth, as a reason's argument: the point form whatever the process's locale
// (the message puts it in the user's form).
std::string tenths(double millimetres) { return numtext::fixed(millimetres, 1, "en"); }

// The position and extrusion state of a printer following G-code, as far as the check of a
// slice needs it: absolute or relative moves and extrusion, and position resets.
class GcodeWalk {
public:
    explicit GcodeWalk(const BuildVolume& volume) : m_volume(volume) {}

    // Follows one line; false once a move left the volume (the reason is in problem()). The
    // line's text must stay in place while it is followed: its words are read where they stand,
    // and each number ends at the blank, semicolon or line end after it.
    bool line(std::string_view text)
    {
        if (text.starts_with(";LAYER:"))
            m_inLayers = true;
        Words words(text.substr(0, text.find(';')));
        std::string_view command;
        if (!words.next(command))
            return true;
        if (command == "G90")
            m_relativeMoves = false;
        else if (command == "G91")
            m_relativeMoves = true;
        else if (command == "M82")
            m_relativeExtrusion = false;
        else if (command == "M83")
            m_relativeExtrusion = true;
        else if (command == "G92")
            setPosition(words);
        else if (command == "G0" || command == "G1")
            return move(words);
        return true;
    }

    bool extruded() const { return m_extrudingMoves > 0; }
    // The box around both ends of every extruding move followed so far (meaningful once extruded()).
    const double* minimum() const { return m_minimum; }
    const double* maximum() const { return m_maximum; }
    // The check's finding in the words of the log, and as the reason the user is shown.
    const std::string& problem() const { return m_problem; }
    const std::string& reason() const { return m_reason; }

private:
    // The words of a line, separated by blanks, without copying them: the G-code of a large bed
    // has millions of lines, and a string stream per line made the check take seconds.
    class Words {
    public:
        explicit Words(std::string_view text) : m_text(text) {}
        bool next(std::string_view& word)
        {
            while (m_at < m_text.size() && blank(m_text[m_at]))
                ++m_at;
            const std::size_t start = m_at;
            while (m_at < m_text.size() && !blank(m_text[m_at]))
                ++m_at;
            word = m_text.substr(start, m_at - start);
            return !word.empty();
        }

    private:
        // The blanks of the C locale, looked at without asking the locale for every byte.
        static bool blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

        std::string_view m_text;
        std::size_t m_at = 0;
    };

    // The number after a word's letter; the word ends at a blank or the line's end, where
    // strtod stops too. A plain decimal number, as the engine writes them all, is read without
    // the locale and the arbitrary-precision steps of strtod, which took most of the check of a
    // large slice; a word it cannot read whole (a sign, hexadecimal) is left to strtod.
    static double numberOf(std::string_view word)
    {
        if (word.size() < 2)
            return 0.0;
        double value = 0.0;
        const char* end = word.data() + word.size();
        const auto [stopped, failed] = std::from_chars(word.data() + 1, end, value);
        if (failed == std::errc() && stopped == end)
            return value;
        return std::strtod(word.data() + 1, nullptr);
    }

    void setPosition(Words& words)
    {
        std::string_view word;
        while (words.next(word)) {
            double value = numberOf(word);
            if (auto* axis = axisOf(word[0]))
                *axis = value;
        }
    }

    bool move(Words& words)
    {
        double from[3] = { m_position[0], m_position[1], m_position[2] };
        double extrusion = 0;
        bool movesInPlane = false;
        std::string_view word;
        while (words.next(word)) {
            char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
            double value = numberOf(word);
            if (!std::isfinite(value))
                continue;
            if (letter == 'E') {
                extrusion = m_relativeExtrusion || m_relativeMoves ? value : value - m_position[3];
                m_position[3] = m_relativeExtrusion || m_relativeMoves ? m_position[3] + value : value;
            } else if (double* axis = axisOf(letter)) {
                double target = m_relativeMoves ? *axis + value : value;
                movesInPlane = movesInPlane || (letter != 'Z' && target != *axis);
                *axis = target;
            }
        }
        // Priming and retracting in place are not printing; start G-code before the first
        // layer is the printer's own business.
        if (!m_inLayers || extrusion <= 0 || !movesInPlane)
            return true;
        const double* ends[2] = { from, m_position };
        for (const double* point : ends)
            for (int axis = 0; axis < 3; ++axis) {
                m_minimum[axis] = m_extrudingMoves == 0 ? point[axis] : std::min(m_minimum[axis], point[axis]);
                m_maximum[axis] = m_extrudingMoves == 0 ? point[axis] : std::max(m_maximum[axis], point[axis]);
            }
        ++m_extrudingMoves;
        if (!m_volume.known())
            return true;
        for (const double* point : ends) {
            if (!m_volume.contains(static_cast<float>(point[0]), static_cast<float>(point[1]),
                                   static_cast<float>(point[2]))) {
                char text[200];
                if (m_volume.height > 0 && point[2] > m_volume.height + kHeightTolerance) {
                    std::snprintf(text, sizeof text,
                                  "an extruding move reaches Z %.2f mm, above the build height of %.1f mm",
                                  point[2], static_cast<double>(m_volume.height));
                    m_reason = packedReason("sliceAboveBuildHeight", { tenths(point[2]), tenths(m_volume.height) });
                } else {
                    std::snprintf(text, sizeof text,
                                  "an extruding move reaches (%.1f, %.1f, %.1f) mm, outside the build volume",
                                  point[0], point[1], point[2]);
                    m_reason = packedReason("sliceOutsideBuildVolume",
                                            { tenths(point[0]), tenths(point[1]), tenths(point[2]) });
                }
                m_problem = text;
                return false;
            }
        }
        return true;
    }

    double* axisOf(char letter)
    {
        switch (std::toupper(static_cast<unsigned char>(letter))) {
        case 'X':
            return &m_position[0];
        case 'Y':
            return &m_position[1];
        case 'Z':
            return &m_position[2];
        case 'E':
            return &m_position[3];
        default:
            return nullptr;
        }
    }

    BuildVolume m_volume;
    double m_position[4] = { 0, 0, 0, 0 };
    bool m_relativeMoves = false;
    bool m_relativeExtrusion = false;
    bool m_inLayers = false;
    long m_extrudingMoves = 0;
    double m_minimum[3] = { 0, 0, 0 };
    double m_maximum[3] = { 0, 0, 0 };
    std::string m_problem;
    std::string m_reason;
};

// Ends the engine when the job is cancelled or the run takes too long; "" while it may run on.
std::string reasonToEnd(const SliceControl* control, std::chrono::steady_clock::time_point begun)
{
    if (control && control->cancel)
        return "the print job was cancelled";
    if (std::chrono::steady_clock::now() - begun > sliceTimeLimit())
        return "it ran past the time limit of " + std::to_string(sliceTimeLimit().count()) + " s";
    return "";
}

}  // namespace

bool BuildVolume::contains(float x, float y, float z) const
{
    if (height > 0 && (z > height + kHeightTolerance || z < -kEdgeTolerance))
        return false;
    float dx = x - centreX;
    float dy = y - centreY;
    if (round) {
        float radius = std::min(width, depth) * 0.5f + kEdgeTolerance;
        return dx * dx + dy * dy <= radius * radius;
    }
    return std::fabs(dx) <= width * 0.5f + kEdgeTolerance && std::fabs(dy) <= depth * 0.5f + kEdgeTolerance;
}

void BuildVolume::extend(Extent& extent, float x, float y, float z) const
{
    if (std::isfinite(z))
        extent.top = std::max(extent.top, z);
    if (std::isfinite(x) && std::isfinite(y)) {
        extent.minX = std::min(extent.minX, x);
        extent.maxX = std::max(extent.maxX, x);
        extent.minY = std::min(extent.minY, y);
        extent.maxY = std::max(extent.maxY, y);
    }
    extent.outside = extent.outside || !contains(x, y, std::min(std::max(z, 0.0f), height > 0 ? height : z));
}

BuildVolume::Refusal BuildVolume::refusal(const std::vector<float>& triangles, float xOffset, float yOffset) const
{
    if (!known())
        return Refusal();
    Extent extent;
    const std::size_t count = triangles.size() / 12 * 12;
    for (std::size_t t = 0; t < count; t += 12)
        for (std::size_t v = 3; v < 12; v += 3)
            extend(extent, triangles[t + v] + xOffset, triangles[t + v + 1] + yOffset, triangles[t + v + 2]);
    return refusal(extent);
}

BuildVolume::Refusal BuildVolume::refusal(const Extent& extent) const
{
    Refusal refused;
    if (!known())
        return refused;
    auto millimetres = [](float value) { return tenths(value); };
    // The height first: it is the one the bed's own picture cannot show.
    if (height > 0 && extent.top > height + kHeightTolerance) {
        refused.key = "modelTooTall";
        refused.args = { millimetres(extent.top), millimetres(height) };
    } else if (extent.outside) {
        refused.key = "outside_print_bed_area";
    }
    return refused;
}

BuildVolume::Refusal footprintRefusal(const BuildVolume::Extent& extent, float width, float depth, bool round)
{
    BuildVolume::Refusal refused;
    if (!extent.hasFootprint() || !(width > 0) || !(depth > 0))
        return refused;
    const float across = extent.maxX - extent.minX;
    const float along = extent.maxY - extent.minY;
    const float roomX = round ? std::min(width, depth) : width;
    const float roomY = round ? std::min(width, depth) : depth;
    if (across <= roomX + kHeightTolerance && along <= roomY + kHeightTolerance)
        return refused;
    // A size is one figure: no-break spaces hold its numbers to the sign between them, so a
    // wrapped line never parts "12.5 × 176.7 mm" (its unit is held by the text around it).
    const std::string nbsp = numtext::kNoBreakSpace;
    auto size = [&nbsp](float a, float b) { return tenths(a) + nbsp + "\u00d7" + nbsp + tenths(b); };
    refused.key = "modelsTooWide";
    refused.args = { size(across, along), round ? "\u00d8" + nbsp + tenths(roomX) : size(width, depth) };
    return refused;
}

BuildVolume BuildVolume::of(const PSAPrinter& printer)
{
    BuildVolume volume;
    volume.width = printer.bedX;
    volume.depth = printer.bedY;
    volume.height = printer.bedZ;
    volume.centreX = printer.originX;
    volume.centreY = printer.originY;
    volume.round = printer.bedShape == 1;
    return volume;
}

void setSliceTimeLimit(std::chrono::seconds limit) { g_sliceTimeLimitSeconds = limit.count(); }

std::chrono::seconds sliceTimeLimit() { return std::chrono::seconds(g_sliceTimeLimitSeconds.load()); }

std::string checkSlicedGcode(const std::string& gcodePath, const BuildVolume& volume)
{
    SliceEstimates unused;
    return checkSlicedGcode(gcodePath, volume, unused);
}

namespace {

// The engine's G-code as it lies in the page cache, mapped whole: a fresh buffer's megabytes,
// faulted in a small page at a time, cost several times the check itself on virtual machines.
// Nothing writes the file while it is mapped: the engine has ended, and the file is replaced
// by renaming another over it.
bool openGcode(const std::string& path, platform::MappedFile& file)
{
    try {
        return file.open(path);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The check of a whole G-code text, its lines read where they stand; `reason` gets what the user
// is told of a problem found (a packed reason).
std::string checkGcodeText(std::string_view text, const BuildVolume& volume, SliceEstimates& bounds,
                           std::string* reason = nullptr)
{
    GcodeWalk walk(volume);
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        if (!walk.line(text.substr(start, end - start))) {
            if (reason)
                *reason = walk.reason();
            return walk.problem();
        }
        start = end + 1;
    }
    if (!walk.extruded()) {
        // G-code without a layer to print is the model's doing, not the engine's.
        if (reason)
            *reason = kNothingToPrintKey;
        return kNothingExtruded;
    }
    bounds.hasBounds = true;
    std::copy(walk.minimum(), walk.minimum() + 3, bounds.minimum);
    std::copy(walk.maximum(), walk.maximum() + 3, bounds.maximum);
    return "";
}

// The header's placeholders filled in `text`, the G-code read from `gcodePath`: the file is
// replaced by the filled header and the rest of `text` when anything changed.
std::string fillHeaderOf(const std::string& gcodePath, std::string_view text, const SliceEstimates& estimates);

}  // namespace

std::string checkSlicedGcode(const std::string& gcodePath, const BuildVolume& volume, SliceEstimates& bounds)
{
    platform::MappedFile file;
    if (!openGcode(gcodePath, file))
        return "the G-code cannot be read";
    return checkGcodeText(file.bytes(), volume, bounds);
}

bool exportSTLToCura(const std::string& path, const std::vector<float>& triangles, float xOffset, float yOffset)
{
    // One pass over the triangles into a buffer of a few thousand facets, written as it fills:
    // the bed's list is neither copied nor held a second time as file bytes.
    constexpr std::size_t kFacetsPerChunk = 16384;
    const std::size_t count = triangles.size() / 12;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    bool written = file != nullptr;
    std::vector<char> chunk(std::max(binarystl::kHeaderBytes, std::min(count, kFacetsPerChunk) * binarystl::kFacetBytes), '\0');
    if (written) {
        binarystl::putHeader(chunk.data(), static_cast<std::uint32_t>(count));
        written = std::fwrite(chunk.data(), 1, binarystl::kHeaderBytes, file.get()) == binarystl::kHeaderBytes;
    }
    for (std::size_t first = 0; written && first < count; first += kFacetsPerChunk) {
        const std::size_t facets = std::min(kFacetsPerChunk, count - first);
        char* out = chunk.data();
        const float* tri = triangles.data() + first * 12;
        for (std::size_t t = 0; t < facets; ++t, tri += 12, out += binarystl::kFacetBytes)
            binarystl::putFacet(out, tri, xOffset, yOffset);
        written = std::fwrite(chunk.data(), 1, facets * binarystl::kFacetBytes, file.get()) == facets * binarystl::kFacetBytes;
    }
    if (file) {
        written = std::fflush(file.get()) == 0 && written;
        written = std::fclose(file.release()) == 0 && written;
    }
    if (!written) {
        SDL_Log("Could not write the STL file %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

std::string curaSlice(std::string settingsPath, std::string stlPath)
{
    return curaSlice(std::move(settingsPath), std::move(stlPath), BuildVolume(), nullptr);
}

std::string curaSlice(std::string settingsPath, std::string stlPath, BuildVolume volume,
                      std::shared_ptr<SliceControl> control)
{
    std::string engine = resources::getFullPath("cura engine/CuraEngine");
    makeExecutable(engine);
    std::string gcodePath = jobfiles::gcodeBeside(stlPath);
    std::vector<std::string> args { "slice", "-v", "-j", settingsPath, "-o", gcodePath, "-l", stlPath };

    platform::ChildProcess child;
    if (!child.start(engine, args, true)) {
        SDL_Log("The slicing engine %s could not be started: %s", engine.c_str(), child.error().c_str());
        return "error;" + packedReason("sliceEngineNotStarted");
    }
    // The output is read in short waits, so a cancel or a hung engine is noticed at once.
    std::string output;
    auto begun = std::chrono::steady_clock::now();
    for (bool open = true; open || child.running();) {
        // Once the output has closed the engine is ending: its end is looked for at short
        // intervals, since the bed's result waits on it.
        if (open)
            open = child.readSome(output, 100);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::string reason = reasonToEnd(control.get(), begun);
        if (!reason.empty()) {
            child.stop(kStopGrace);
            // What the engine wrote before it was ended is no print: it must not be taken for one.
            ::unlink(gcodePath.c_str());
            // A cancelled run's input is wanted no more: a slice again writes or links it anew.
            // A run past its time limit failed, and keeps its input as a failed run does.
            if (control && control->cancel)
                ::unlink(stlPath.c_str());
            SDL_Log("The slicing engine was ended on %s: %s", stlPath.c_str(), reason.c_str());
            // A run past its time limit tells the user so; a cancelled one is shown as cancelled.
            return control && control->cancel ? std::string("error") : "error;" + packedReason("sliceTimedOut");
        }
    }
    platform::ChildProcess::ExitStatus status = child.wait();
    // A file-size limit ended the engine while it wrote the G-code: what it wrote is cut off, and
    // the user is told the disk is full rather than that the engine broke.
    if (!status.exited && status.signal == SIGXFSZ) {
        SDL_Log("The slicing engine was ended by the file-size limit on %s", gcodePath.c_str());
        ::unlink(gcodePath.c_str());
        return "error;" + packedReason("sliceGcodeNotWritten");
    }
    // A failed run leaves no or partial G-code; calling it sliced would send that to a printer.
    if (!status.success() || fileSize(gcodePath) <= 0) {
        SDL_Log("The slicing engine failed (%s) on %s:\n%s", describe(status).c_str(), stlPath.c_str(),
                output.c_str());
        return "error;" + failureReason(status, output);
    }
    SliceEstimates estimates = parseSliceEstimates(output);
    // The engine's G-code is read once: checked, then its header filled from the same bytes.
    platform::MappedFile gcode;
    std::string reason = packedReason("sliceGcodeUnreadable");
    std::string problem = openGcode(gcodePath, gcode) ? checkGcodeText(gcode.bytes(), volume, estimates, &reason)
                                                      : std::string("the G-code cannot be read");
    if (!problem.empty()) {
        // The log keeps the check's own words; the user is told why in their language.
        SDL_Log("The slice of %s is refused: %s. The engine wrote:\n%s", stlPath.c_str(), problem.c_str(),
                output.c_str());
        return "error;" + reason;
    }
    // The engine leaves placeholders where its own front end would write the estimates and
    // the print's extent.
    std::string headerProblem = fillHeaderOf(gcodePath, gcode.bytes(), estimates);
    if (!headerProblem.empty())
        SDL_Log("The G-code header of %s keeps its placeholders: %s", gcodePath.c_str(), headerProblem.c_str());
    ::unlink(stlPath.c_str());
    return "finished;" + output;
}

std::string fillGcodeHeader(const std::string& gcodePath, const SliceEstimates& estimates)
{
    platform::MappedFile file;
    if (!openGcode(gcodePath, file))
        return "the G-code cannot be read";
    return fillHeaderOf(gcodePath, file.bytes(), estimates);
}

namespace {

std::string fillHeaderOf(const std::string& gcodePath, std::string_view text, const SliceEstimates& estimates)
{
    char figure[64];
    bool replaced = false;
    // The header as it is to be written; the rest of the text follows it unchanged.
    std::string header;
    // Only the comment lines at the top form the header; the first layer ends it.
    std::size_t start = 0;
    for (int line = 0; line < kHeaderLines && start < text.size(); ++line) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view current = text.substr(start, end - start);
        if (current.rfind(";LAYER:", 0) == 0)
            break;
        std::string replacement;
        if (estimates.hasPrintTime && (current.rfind(";TIME:", 0) == 0 || current.rfind(";PRINT.TIME:", 0) == 0)) {
            std::snprintf(figure, sizeof figure, "%lld", static_cast<long long>(std::llround(std::max(0.0, estimates.printTime))));
            replacement = std::string(current.substr(0, current.find(':') + 1)) + figure;
        } else if (!estimates.filamentLine.empty() && current.rfind(kFilamentLabel, 0) == 0) {
            // The engine's own figure, which knows the filament's diameter.
            replacement = estimates.filamentLine;
        } else if (estimates.hasBounds) {
            static const char* const kBoundLabels[6] = { ";MINX:", ";MINY:", ";MINZ:", ";MAXX:", ";MAXY:", ";MAXZ:" };
            for (int i = 0; i < 6; ++i) {
                if (current.rfind(kBoundLabels[i], 0) != 0)
                    continue;
                const double value = i < 3 ? estimates.minimum[i] : estimates.maximum[i - 3];
                std::snprintf(figure, sizeof figure, "%.3f", value);
                replacement = std::string(kBoundLabels[i]) + figure;
            }
        }
        if (!replacement.empty() && replacement != current) {
            header += replacement;
            replaced = true;
        } else {
            header += current;
        }
        if (end < text.size())
            header += '\n';
        start = end + 1;
    }
    if (!replaced)
        return "";
    // Written beside the file and renamed over it: a full disk leaves the engine's G-code whole.
    const std::string temporary = gcodePath + ".part";
    if (!writeWholeFile(temporary, { header, text.substr(std::min(start, text.size())) })) {
        ::unlink(temporary.c_str());
        return std::string("the G-code could not be written: ") + std::strerror(errno);
    }
    if (std::rename(temporary.c_str(), gcodePath.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        ::unlink(temporary.c_str());
        return "the G-code could not be replaced: " + why;
    }
    return "";
}

}  // namespace

SliceEstimates parseSliceEstimates(const std::string& output)
{
    static const std::string timeLabel = "Print time (s): ";
    static const std::string filamentLabel = "Filament (mm^3): ";
    SliceEstimates estimates;
    std::istringstream lines(output);
    std::string line;
    // The header the engine would have written, had it known its figures when it began the
    // file, comes in its output between these two lines.
    bool inHeader = false;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line == "Gcode header after slicing:") {
            inHeader = true;
        } else if (line == "End of gcode header.") {
            inHeader = false;
        } else if (inHeader && line.rfind(kFilamentLabel, 0) == 0) {
            estimates.filamentLine = line;
        } else if (line.compare(0, timeLabel.size(), timeLabel) == 0) {
            estimates.hasPrintTime = true;
            estimates.printTime = std::atof(line.c_str() + timeLabel.size());
        } else if (line.compare(0, filamentLabel.size(), filamentLabel) == 0) {
            estimates.hasFilament = true;
            estimates.filamentVolume = static_cast<float>(std::atof(line.c_str() + filamentLabel.size()));
        }
    }
    return estimates;
}
