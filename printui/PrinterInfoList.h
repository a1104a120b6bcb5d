#pragma once

#include <memory>
#include <string>

#include "app/MainScreenPart.h"
#include "sui/Container.h"

class DesignScreen;
class PrinterManager;
class PrinterWidget;

// The print panel's printer cards: one card per printer of the printing service, cloned from the
// template "printerInfoWidget", shown or collapsed as printers come and go (cards are never
// destroyed), kept current, with the selected printer marked. A press on a card raises the
// printer-selected event ("PRWI") at the list, where the print panel listens.
class PrinterInfoList : public sui::Container, public MainScreenPart {
public:
    PrinterInfoList() = default;
    PrinterInfoList(const PrinterInfoList&) = default;
    PrinterInfoList& operator=(const PrinterInfoList&) = default;
    ~PrinterInfoList() override;

    void draw() override {}
    void init(DesignScreen* screen) override;
    void refresh();
    void refreshStatus();
    // Every text of the cards in the language of the moment, the status lines put into words
    // again (a bare reload would drop the time left).
    void reloadTexts() override;
    void addPrinterWidget(std::string key, int index);
    bool selectItem(const char* name, bool fromTouch);
    std::string getSelectedPrinterName() const;
    void selectPrintJob(std::string jobId);
    void unSelectPrintJobs();
    static void onPrinterWidgetTouchStart(sui::Event& event);

    // The card of a printer key, shown or not; null when none was made.
    PrinterWidget* card(const std::string& key) const;
    bool anyPrinterActive() const { return anyActive; }

    void _copyTo(sui::Widget* target) const override;
    std::shared_ptr<sui::Widget> _clone() const override;

    DesignScreen* screen { nullptr };
    PrinterManager* printerManager { nullptr };
    std::shared_ptr<PrinterWidget> cardTemplate;
    sui::Container* printersContainer { nullptr };
    std::shared_ptr<sui::Widget> placeholderCard;
    std::shared_ptr<sui::Widget> selectedStyle;
    std::shared_ptr<sui::Widget> selectedCard;
    bool anyActive { false };
    // The language the cards' texts were last put in: a refresh that finds another one puts
    // them into it, so the cards follow a language changed by any route.
    std::string textsLanguage;

private:
    void followLanguage();
    // The print-bed list of the print panel, whose selected bed allows printing.
    sui::Widget* bedList() const;
    void updateCard(PrinterWidget& card);
};
