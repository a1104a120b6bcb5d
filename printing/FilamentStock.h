#pragma once

#include <string>

// The filament a slice is printed with, as its settings give it: what turns the engine's volume
// of plastic into the length (and weight) a user buys by.
struct FilamentStock {
    // Millimetres; 0 when the settings do not say.
    double diameter = 0;
    // Grams per cubic centimetre; 0 when the settings do not say.
    double density = 0;
};

// The filament of a settings text of the slicing engine: the "material_diameter" and
// "material_density" settings the engine itself reads, that is the last of each name in the
// document's order. Unknown values stay 0; a text that is not a settings document gives both 0.
FilamentStock filamentStockOf(const std::string& settingsText);

// Metres of filament of the diameter that hold the volume (cubic millimetres); 0 when the
// diameter is not known.
double filamentMetres(double volume, const FilamentStock& stock);

// Grams of the volume (cubic millimetres) at the stock's density; 0 when the density is not known.
double filamentGrams(double volume, const FilamentStock& stock);
