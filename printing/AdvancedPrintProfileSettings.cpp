#include "printing/AdvancedPrintProfile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "printing/PSAPrinter.h"

namespace {

const char* const kMarker = "${LayerOTemp}";

const char* const kPlainStart = "G28 ; home all axes\nG90\nM109 S${LayerOTemp}";

// Primes the nozzle along an arc near the front of a round bed, then lifts.
const char* const kWipeArc = "G1 Z2 F800.000\n"
                             "G1 X-37.984 Y-51.711 F800.000\n"
                             "G1 Z1\n"
                             "G1 E5.99500 F4800.00000\n"
                             "G1 X-36.594 Y-52.712 E6.79005 F540.000\n"
                             "G1 X-33.376 Y-54.825 E7.18850\n"
                             "G1 X-31.774 Y-55.781 E7.22241\n"
                             "G1 X-28.512 Y-57.540 E7.58616\n"
                             "G1 X-26.697 Y-58.422 E7.98434\n"
                             "G1 X-23.446 Y-59.829 E8.04019\n"
                             "G1 X-21.413 Y-60.609 E8.78005\n"
                             "G1 X-18.195 Y-61.684 E8.85674\n"
                             "G1 X-15.980 Y-62.321 E9.57605\n"
                             "G1 X-12.811 Y-63.085 E9.67501\n"
                             "G1 X-10.390 Y-63.561 E10.08386\n"
                             "G1 X-7.329 Y-64.025 E10.37218\n"
                             "G1 X-4.725 Y-64.307 E10.49464\n"
                             "G1 X-1.780 Y-64.497 E10.76990\n"
                             "G1 X-0.510 Y-64.558 E10.90328\n"
                             "G1 X2.780 Y-64.497 E11.16826\n"
                             "G1 X4.725 Y-64.307 E11.31256\n"
                             "G1 X7.329 Y-64.025 E11.56583\n"
                             "G1 X10.390 Y-63.561 E11.72151\n"
                             "G1 X12.811 Y-63.085 E11.96409\n"
                             "G1 Z2.000";

// Heats while the head comes down from the top in steps, then primes 50 mm of filament at the
// front edge of the bed, still on it.
const char* const kKovoHead = "G28 ; home all axes\n"
                              "G90\n"
                              "M104 S${LayerOTemp}\n"
                              "G1 Z110 F1200\n"
                              "G1 Z100 F1200\n"
                              "G1 Z90 F1200\n"
                              "G1 Z80 F1200\n"
                              "G1 Z70 F1200\n"
                              "G1 Z60 F1200\n"
                              "G1 Z50 F1200\n"
                              "G1 Z40 F1200\n"
                              "G1 Z30 F1200\n"
                              "G1 Z20 F1200\n"
                              "G1 Z10 F1200\n"
                              "G1 Z5 F1200\n"
                              "G1 X0.000 Y-64.00 F2000.000\n"
                              " G1 Z0.000 F2000.000\n"
                              "M109 S${LayerOTemp}\n"
                              "G92 E0\n"
                              "G1 E50.00000 F100;\n"
                              "G92 E0\n";

// The wipe arc and the Kovo's priming point were drawn for the Kovo's bed, a circle of 65 mm
// radius round the origin.
constexpr float kKovoBedRadius = 65.0f;

// The moves of a start G-code drawn for the Kovo's bed, placed on the printer's bed: round the
// bed's centre and, on a bed narrower than the Kovo's, drawn in towards it so that every move
// stays on the bed. On the Kovo's own bed the text is returned as it is.
std::string placedOnBed(const std::string& gcode, const PSAPrinter& printer)
{
    const float radius = std::min(printer.bedX, printer.bedY) * 0.5f;
    const float scale = std::isfinite(radius) && radius > 0 && radius < kKovoBedRadius ? radius / kKovoBedRadius : 1.0f;
    const float centreX = std::isfinite(printer.originX) ? printer.originX : 0.0f;
    const float centreY = std::isfinite(printer.originY) ? printer.originY : 0.0f;
    if (scale == 1.0f && centreX == 0.0f && centreY == 0.0f)
        return gcode;
    std::string placed;
    std::size_t start = 0;
    while (start <= gcode.size()) {
        std::size_t end = gcode.find('\n', start);
        if (end == std::string::npos)
            end = gcode.size();
        std::string line = gcode.substr(start, end - start);
        std::istringstream words(line);
        std::string word;
        std::string moved;
        bool isMove = false;
        bool changed = false;
        for (bool first = true; words >> word; first = false) {
            if (first)
                isMove = word == "G0" || word == "G1";
            if (isMove && !first && (word[0] == 'X' || word[0] == 'Y')) {
                const float value = std::strtof(word.c_str() + 1, nullptr);
                const float at = word[0] == 'X' ? centreX + value * scale : centreY + value * scale;
                char text[32];
                std::snprintf(text, sizeof text, "%c%.3f", word[0], static_cast<double>(at));
                word = text;
                changed = true;
            }
            moved += (moved.empty() ? "" : " ") + word;
        }
        placed += changed ? moved : line;
        if (end == gcode.size())
            break;
        placed += '\n';
        start = end + 1;
    }
    return placed;
}

// Truncated toward zero, as the printers' own firmware settings were written.
std::string wholeMillimetres(float value)
{
    if (!std::isfinite(value) || std::fabs(value) > 1e9f)
        return "0";
    return std::to_string(static_cast<long long>(value));
}

std::string squareBedStart(const PSAPrinter& printer)
{
    // A 50 mm priming line 10 mm in from the bed's corner of least X and Y; on a bed too
    // narrow for it, it ends 10 mm before the far edge.
    float x1 = (printer.originX + 10.0f) - printer.bedX * 0.5f;
    float x2 = (printer.originX + std::min(60.0f, std::max(10.0f, printer.bedX - 10.0f))) - printer.bedX * 0.5f;
    float y = (printer.originY + 10.0f) - printer.bedY * 0.5f;
    return "G28 ; home all axes\n"
           "G90\n"
           "M109 S${LayerOTemp}\n"
           "G1 Z0.400 E2 F800.000\n"
           "G1 X" + wholeMillimetres(x1) + " Y" + wholeMillimetres(y) + " F800.000\n"
           "G1 E5.99500 F4800.00000\n"
           "G1 X" + wholeMillimetres(x2) + " Y" + wholeMillimetres(y) + " E10 F540.000\n"
           "G92 E0\n"
           "G1 E -2 F2500\n";
}

std::string firstLayerTemperature(AdvancedPrintProfile& profile)
{
    rapidjson::Value* value = profile.findSetting({ "material", "material_print_temperature_layer_0" });
    double temperature = value && value->IsNumber() ? value->GetDouble() : 0.0;
    float floored = std::floor(static_cast<float>(temperature));
    return wholeMillimetres(floored);
}

}  // namespace

std::string startGcodeFor(const PSAPrinter& printer)
{
    if (!printer.wipe)
        return kPlainStart;
    if (printer.myPrinterName.find("Kovo") != std::string::npos)
        return placedOnBed(std::string(kKovoHead) + kWipeArc, printer);
    if (printer.bedShape == 1)
        return std::string(kPlainStart) + "\n" + placedOnBed(kWipeArc, printer);
    return squareBedStart(printer);
}

std::string AdvancedPrintProfile::toString(PSAPrinter* printer)
{
    // The start G-code for the printer; no printer counts as the plain one.
    std::string start = startGcodeFor(printer ? *printer : PSAPrinter());
    if (rapidjson::Value* setting = findSetting({ "machine_settings", "machine_start_gcode" }))
        setting->SetString(start.c_str(), static_cast<rapidjson::SizeType>(start.size()), document.GetAllocator());
    // The first layer's temperature.
    std::string temperature = firstLayerTemperature(*this);
    // It replaces every marker of the whole text, end G-code included; the document keeps its own.
    std::string text = toString();
    const std::size_t markerLength = std::char_traits<char>::length(kMarker);
    for (std::size_t at = text.find(kMarker); at != std::string::npos;
         at = text.find(kMarker, at + temperature.size()))
        text.replace(at, markerLength, temperature);
    return text;
}
