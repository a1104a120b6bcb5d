#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct PSAPrinter;

// The two long-running steps of a print job, each run on a thread of its own.

// Writes the triangles (12 floats each: normal, three vertices) as a binary STL, every vertex
// moved by the offsets in x and y. False when the file could not be written completely.
bool exportSTLToCura(const std::string& path, const std::vector<float>& triangles, float xOffset, float yOffset);

// Where a printer can put plastic, in the printer's own coordinates: a rectangle or the
// circle inside it around the bed's centre, from the bed up to its height. Unknown (zero
// size) when the job was not given a printer.
struct BuildVolume {
    float width = 0, depth = 0, height = 0;
    float centreX = 0, centreY = 0;
    bool round = false;

    bool known() const { return width > 0 && depth > 0; }
    bool operator==(const BuildVolume&) const = default;
    bool contains(float x, float y, float z) const;
    // Why a bed's triangles (12 floats each, moved by the offsets as the STL export moves
    // them) cannot be printed in this volume: a message key, with its arguments; empty key
    // when they fit. Taller than the volume gives "modelTooTall" with the model's and the
    // printer's height in millimetres ("176.7", to a tenth in the point form whatever the
    // locale: failureMessage shows it in the reader's); past the bed's edge "outside_print_bed_area".
    struct Refusal {
        std::string key;
        std::vector<std::string> args;
    };
    Refusal refusal(const std::vector<float>& triangles, float xOffset, float yOffset) const;
    // What the refusal needs of a bed's corners (already moved by the offsets), gathered corner
    // by corner: how high the bed reaches and whether a corner lies outside. Extents of parts
    // of a bed merge into the extent of the whole, in any order.
    struct Extent {
        float top = 0;
        bool outside = false;
        // The box of the corners on the bed (x and y); empty (minimum above maximum) before any.
        float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
        void merge(const Extent& other)
        {
            top = top < other.top ? other.top : top;
            outside = outside || other.outside;
            minX = other.minX < minX ? other.minX : minX;
            maxX = other.maxX > maxX ? other.maxX : maxX;
            minY = other.minY < minY ? other.minY : minY;
            maxY = other.maxY > maxY ? other.maxY : maxY;
        }
        bool hasFootprint() const { return minX <= maxX && minY <= maxY; }
    };
    void extend(Extent& extent, float x, float y, float z) const;
    Refusal refusal(const Extent& extent) const;
    static BuildVolume of(const PSAPrinter& printer);
};

// Why a bed whose corners take `extent` on the bed cannot be printed where models may stand:
// `width` by `depth` millimetres, or a circle `width` across when `round`. "modelsTooWide" with
// the bed's footprint ("300.0 × 20.0") and the room ("124.0 × 124.0", or "Ø 124.0" for a circle)
// when the footprint is wider or deeper than the room, so that no place on the bed holds it;
// an empty key when it is not (the models may only stand in the wrong place). The spaces of a
// size are no-break spaces (U+00A0), so that a line never breaks inside it.
BuildVolume::Refusal footprintRefusal(const BuildVolume::Extent& extent, float width, float depth, bool round);

// Shared by a print job and its slicing run: raising cancel ends the engine.
struct SliceControl {
    std::atomic<bool> cancel { false };
    // Called on the slicing thread once the slice's answer is there, so that the owner's resting
    // loop wakes and takes it at once instead of at its next poll; may be empty.
    std::function<void()> answered;
};

// How long an engine may run before it is ended and the slice fails; 30 minutes unless set.
void setSliceTimeLimit(std::chrono::seconds limit);
std::chrono::seconds sliceTimeLimit();

// The message key of a slice whose G-code lays no plastic in any layer: the model is too
// small or too thin for the printer's layers.
inline constexpr const char* kNothingToPrintKey = "sliceNothingToPrint";

// Runs the slicing engine on the STL with the settings file, writing the G-code beside the
// STL. "finished;" followed by the engine's output when it sliced; "error" when it could not
// be started, failed, ran past the time limit, was cancelled, or left G-code that prints
// nothing or leaves the build volume, followed by ";" and the reason when there is one to
// show, packed as FailureMessage.h packs it: a message key (kNothingToPrintKey for G-code that
// prints nothing) and its arguments; the log has the details in words. A cancelled
// engine gets SIGTERM, then SIGKILL after 2 s. The STL is removed once it is sliced or the run
// is cancelled; a failed run keeps it.
std::string curaSlice(std::string settingsPath, std::string stlPath);
std::string curaSlice(std::string settingsPath, std::string stlPath, BuildVolume volume,
                      std::shared_ptr<SliceControl> control);

// Why the engine's G-code cannot be printed, or empty when it can: it must extrude in at
// least one layer, and every extruding move must stay inside the volume (when known).
std::string checkSlicedGcode(const std::string& gcodePath, const BuildVolume& volume);

// The estimates the engine reports in its output, as the print job reads them.
struct SliceEstimates {
    bool hasPrintTime = false;
    double printTime = 0;
    bool hasFilament = false;
    float filamentVolume = 0;
    // The filament line of the header the engine reports once it has sliced (";Filament used:
    // 1.43688m", in metres of the settings' filament diameter); empty when it reported none.
    std::string filamentLine;
    // The box around every extruding move of the layers, in millimetres (x, y, z), as the
    // check of the slice found it; not from the engine's output.
    bool hasBounds = false;
    double minimum[3] = { 0, 0, 0 };
    double maximum[3] = { 0, 0, 0 };
};
SliceEstimates parseSliceEstimates(const std::string& output);

// The check of checkSlicedGcode, which also hands back the box around the extruding moves it
// followed in the bounds of `estimates`.
std::string checkSlicedGcode(const std::string& gcodePath, const BuildVolume& volume, SliceEstimates& estimates);

// Writes the estimates into the placeholders the engine leaves in the G-code's header
// (";TIME:", ";PRINT.TIME:", ";Filament used:" as the engine reported it after slicing, and
// ";MINX:" … ";MAXZ:" from the bounds); the file is replaced through a temporary beside it.
// Why it failed, or empty.
std::string fillGcodeHeader(const std::string& gcodePath, const SliceEstimates& estimates);
