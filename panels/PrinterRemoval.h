#pragma once

#include <string>

class PrinterManager;

namespace panels {

// Removing a printer from the printers tab or from its card: asked first in the application's
// alert (Cancel on the left, Remove on the right), then done through the printing service, and a
// removal the printer store could not take is told. True when the printer is gone.
bool removePrinterAsked(PrinterManager& printers, const std::string& key);

}  // namespace panels
