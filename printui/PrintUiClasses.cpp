/*
 * Ties class-name strings to C++ widget types in the UI engine's registry, checking each name on
 * its own, so one that is already taken is passed over and the others still go in.
 */
#include "printui/PrintUiClasses.h"

#include "printui/AddCustomPrinter.h"
#include "printui/AdvancedPrintSettings.h"
#include "printui/AnimatedGCODEPreviewControls.h"
#include "printui/CalibrationSlideShow.h"
#include "printui/ChangeFilamentSlideShow.h"
#include "printui/GCODEModelsWidget.h"
#include "printui/ManualPrinterControls.h"
#include "printui/MultiPrintPanel.h"
#include "printui/PrintBedLayoutPanel.h"
#include "printui/PrinterInfoList.h"
#include "printui/PrinterWidget.h"
#include "sui/Engine.h"

// A repeated call adds nothing, because each name it registered before now fails its check. The
// pairs use distinct names, so their order does not matter.
void registerPrintUiClasses()
{
    // The registry answers with the first class of a name: an earlier stand-in keeps its place.
    if (!sui::Engine::isClassRegistered("GCODEModelsWidget"))
        sui::Engine::registerClass<GCODEModelsWidget>("GCODEModelsWidget");
    if (!sui::Engine::isClassRegistered("AnimatedGCODEPreviewControls"))
        sui::Engine::registerClass<AnimatedGCODEPreviewControls>("AnimatedGCODEPreviewControls");
    if (!sui::Engine::isClassRegistered("MultiPrintPanel"))
        sui::Engine::registerClass<MultiPrintPanel>("MultiPrintPanel");
    if (!sui::Engine::isClassRegistered("PrinterInfoList"))
        sui::Engine::registerClass<PrinterInfoList>("PrinterInfoList");
    // PrinterInfoList::init() casts the widget "printerInfoWidget" to this type. If that widget
    // was built as another type, the cast gives null and addPrinterWidget() returns before adding
    // a card.
    if (!sui::Engine::isClassRegistered("PrinterWidget"))
        sui::Engine::registerClass<PrinterWidget>("PrinterWidget");
    if (!sui::Engine::isClassRegistered("CalibrationSlideShow"))
        sui::Engine::registerClass<CalibrationSlideShow>("CalibrationSlideShow");
    if (!sui::Engine::isClassRegistered("ChangeFilamentSlideShow"))
        sui::Engine::registerClass<ChangeFilamentSlideShow>("ChangeFilamentSlideShow");
    if (!sui::Engine::isClassRegistered("ManualPrinterControls"))
        sui::Engine::registerClass<ManualPrinterControls>("ManualPrinterControls");
    if (!sui::Engine::isClassRegistered("PrintBedLayoutPanel"))
        sui::Engine::registerClass<PrintBedLayoutPanel>("PrintBedLayoutPanel");
    // No header included here bears this name: the class arrives through one of the includes
    // above, so dropping one of them can break this line.
    if (!sui::Engine::isClassRegistered("PrintBedButton"))
        sui::Engine::registerClass<PrintBedButton>("PrintBedButton");
    if (!sui::Engine::isClassRegistered("AdvancedPrintSettings"))
        sui::Engine::registerClass<AdvancedPrintSettings>("AdvancedPrintSettings");
    if (!sui::Engine::isClassRegistered("AddCustomPrinter"))
        sui::Engine::registerClass<AddCustomPrinter>("AddCustomPrinter");
}
