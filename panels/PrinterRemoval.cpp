#include "panels/PrinterRemoval.h"

#include <vector>

#include "graphics/AlertSink.h"
#include "printing/PrinterManager.h"
#include "sui/Engine.h"
#include "sui/Lang.h"

namespace panels {

namespace {

constexpr int kKeep = 0;
constexpr int kRemove = 1;

std::string formatted(const char* key, const std::string& argument)
{
    const Lang* lang = sui::Engine::language();
    return lang ? lang->format(key, argument) : std::string(key);
}

}  // namespace

bool removePrinterAsked(PrinterManager& printers, const std::string& key)
{
    // The last printer stays, as the panels always show one: nothing to ask.
    if (!printers.hasPrinter(key) || printers.getPrinterList().size() < 2)
        return false;
    const std::string name = printers.getPrinter(key).displayName();
    std::vector<gfx::AlertButton> buttons(2);
    buttons[0].id = kKeep;
    buttons[0].text = sui::Engine::translated("Cancel");
    buttons[0].escapeDefault = true;
    buttons[1].id = kRemove;
    buttons[1].text = sui::Engine::translated("prefPrinterRemove");
    buttons[1].returnDefault = true;
    const int answer = gfx::AlertSink::show(gfx::AlertKind::Warning, sui::Engine::translated("vRemovePrinterTitle"),
                                            formatted("vRemovePrinterText", name), buttons);
    // The status poll may have dropped the printer while the question stood.
    if (answer != kRemove || !printers.hasPrinter(key))
        return false;
    if (printers.removePrinter(key))
        return true;
    // A printer the store could not be written without stays, and the user is told.
    if (printers.hasPrinter(key)) {
        const std::string ok = sui::Engine::translated("OK");
        gfx::AlertSink::show(gfx::AlertKind::Error, sui::Engine::translated("vRemovePrinterTitle"),
                             formatted("msgPrinterNotRemoved", name), { { 0, ok, true, true } });
    }
    return false;
}

}  // namespace panels
