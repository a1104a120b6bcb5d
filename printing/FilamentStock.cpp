#include "printing/FilamentStock.h"

#include <cmath>
#include <numbers>

#include <rapidjson/document.h>

#include "core/OutsideJson.h"

namespace {

// Walks a settings tree in the document's order as the engine reads it (every setting's
// children after it), keeping the last default value of each wanted setting: the engine lets a
// later setting of the same name replace an earlier one.
void findStock(const rapidjson::Value& settings, FilamentStock& stock, int depth)
{
    if (!settings.IsObject() || depth > static_cast<int>(outsidejson::kMaxDepth))
        return;
    for (const auto& member : settings.GetObject()) {
        const rapidjson::Value& setting = member.value;
        if (!setting.IsObject())
            continue;
        const std::string name(member.name.GetString(), member.name.GetStringLength());
        auto value = setting.FindMember("default_value");
        if (value != setting.MemberEnd() && value->value.IsNumber()) {
            const double number = value->value.GetDouble();
            const bool usable = std::isfinite(number) && number > 0;
            if (name == "material_diameter")
                stock.diameter = usable ? number : 0;
            else if (name == "material_density")
                stock.density = usable ? number : 0;
        }
        auto children = setting.FindMember("children");
        if (children != setting.MemberEnd())
            findStock(children->value, stock, depth + 1);
    }
}

}  // namespace

FilamentStock filamentStockOf(const std::string& settingsText)
{
    FilamentStock stock;
    rapidjson::Document document;
    if (!outsidejson::parse(document, settingsText) || !document.IsObject())
        return stock;
    auto settings = document.FindMember("settings");
    if (settings != document.MemberEnd())
        findStock(settings->value, stock, 0);
    return stock;
}

double filamentMetres(double volume, const FilamentStock& stock)
{
    if (!(stock.diameter > 0) || !std::isfinite(volume))
        return 0;
    const double radius = stock.diameter * 0.5;
    return volume / (std::numbers::pi * radius * radius) / 1000.0;
}

double filamentGrams(double volume, const FilamentStock& stock)
{
    if (!(stock.density > 0) || !std::isfinite(volume))
        return 0;
    // Cubic millimetres to cubic centimetres.
    return volume / 1000.0 * stock.density;
}
