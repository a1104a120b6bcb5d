#include "printui/PrinterInfoList.h"

#include <SDL.h>

#include "app/DesignScreen.h"
#include "app/NotificationManager.h"
#include "printing/PrinterManager.h"
#include "printui/PrinterWidget.h"
#include "sui/Engine.h"
#include "sui/Lang.h"

PrinterInfoList::~PrinterInfoList() = default;

void PrinterInfoList::init(DesignScreen* screen_)
{
    screen = screen_;
    if (!screen)
        return;
    cardTemplate = std::dynamic_pointer_cast<PrinterWidget>(screen->widgets["printerInfoWidget"]);
    selectedStyle = screen->widgets["selectedPrinterInfoWidgetStyle"];
    if (!cardTemplate)
        SDL_Log("PrinterInfoList: the UI file has no printer card template 'printerInfoWidget'");
    printersContainer = dynamic_cast<sui::Container*>(findWidgetByName("printersContainer").get());
    printerManager = &screen->printerManager;
    textsLanguage = sui::Engine::languageCode();
    refresh();
}

void PrinterInfoList::reloadTexts()
{
    textsLanguage = sui::Engine::languageCode();
    sui::Container::reloadTexts();
    if (!printersContainer)
        return;
    for (const auto& child : printersContainer->children)
        if (auto* card = dynamic_cast<PrinterWidget*>(child.get()); card && card->visibility != sui::Collapsed)
            updateCard(*card);
    sui::Engine::requestUpdate();
}

void PrinterInfoList::followLanguage()
{
    if (sui::Engine::languageCode() != textsLanguage)
        reloadTexts();
}

sui::Widget* PrinterInfoList::bedList() const
{
    if (!screen || !screen->printBedLayoutPanelPagesContainer)
        return nullptr;
    auto* pages = dynamic_cast<sui::Container*>(screen->printBedLayoutPanelPagesContainer);
    if (!pages)
        return nullptr;
    if (const auto& list = pages->findWidgetByName("printBedLayoutPanel"))
        return list.get();
    // The list may sit deeper in a page of the container.
    for (const auto& page : pages->children)
        if (auto* c = dynamic_cast<sui::Container*>(page.get()))
            if (const auto& list = c->findWidgetByName("printBedLayoutPanel"))
                return list.get();
    return nullptr;
}

void PrinterInfoList::updateCard(PrinterWidget& card)
{
    card.updateStatus(bedList(), screen ? screen->notificationManager.get() : nullptr);
}

PrinterWidget* PrinterInfoList::card(const std::string& key) const
{
    if (!printersContainer)
        return nullptr;
    return dynamic_cast<PrinterWidget*>(printersContainer->findWidgetByName(key.c_str()).get());
}

void PrinterInfoList::refresh()
{
    if (!printersContainer || !printerManager)
        return;
    followLanguage();
    // Cards are never removed, only collapsed until their printer comes back.
    for (const auto& child : printersContainer->children)
        if (child)
            child->visibility = sui::Collapsed;

    for (const std::string& key : printerManager->getPrinterList()) {
        if (PrinterWidget* existing = card(key)) {
            existing->visibility = sui::Visible;
            updateCard(*existing);
            continue;
        }
        if (key.rfind("Kovo", 0) != 0) {
            addPrinterWidget(key, -1);
            continue;
        }
        // An agent printer: the placeholder stands for it while none is connected, and a
        // connected one takes the place right after it.
        if (key == PrinterManager::kPlaceholderKey) {
            addPrinterWidget(key, -1);
            if (!printersContainer->children.empty())
                placeholderCard = printersContainer->children.back();
            continue;
        }
        int index = -1;
        int position = 1;
        for (const auto& child : printersContainer->children) {
            if (placeholderCard && child == placeholderCard) {
                index = position;
                break;
            }
            ++position;
        }
        // The pass goes on with the keys after it, so their cards do not stay collapsed.
        addPrinterWidget(key, index);
    }
    std::string selected = printerManager->getSelectedPrinterKey();
    selectItem(selected.c_str(), false);
    sui::Engine::requestUpdate();
}

void PrinterInfoList::addPrinterWidget(std::string key, int index)
{
    if (!cardTemplate || !printersContainer)
        return;
    std::shared_ptr<PrinterWidget> card = cardTemplate->clone(printerManager, key);
    if (!card)
        return;
    card->addListener(sui::EventCode::Press, &PrinterInfoList::onPrinterWidgetTouchStart, this);
    card->name = key;
    if (index < 0)
        printersContainer->addChild(card);
    else
        printersContainer->addChildAt(card, static_cast<unsigned>(index));
    // A new card shows its printer's status at once: left as the template is, it offered every
    // control of a ready printer until the next status refresh, to a printer nothing drives.
    // Its first look is no print that just ended: a printer found printing still shows Pause and
    // Stop at once, as a new card does.
    const int printingUpdates = card->printingUpdateCounter;
    updateCard(*card);
    card->printingUpdateCounter = printingUpdates;
}

void PrinterInfoList::refreshStatus()
{
    anyActive = false;
    if (!printersContainer || !printerManager)
        return;
    // The cards are laid out again only when a status changed what they show: a new layout
    // brings a frame, and a frame of a heavy scene costs seconds of CPU at rest.
    sui::PictureSignature before;
    printersContainer->addToSignature(before);
    followLanguage();
    for (const auto& child : printersContainer->children) {
        if (!child || child->visibility == sui::Collapsed)
            continue;
        auto* card = dynamic_cast<PrinterWidget*>(child.get());
        if (!card)
            continue;
        if (!printerManager->hasPrinter(card->name)) {
            card->visibility = sui::Collapsed;
            continue;
        }
        updateCard(*card);
        if (card->cardState() != PrinterWidget::Idle || card->printFinishedNoticeShown())
            anyActive = true;
    }
    sui::PictureSignature after;
    printersContainer->addToSignature(after);
    if (after.value() != before.value())
        sui::Engine::requestUpdate();
}

bool PrinterInfoList::selectItem(const char* name, bool fromTouch)
{
    // The card selected before gets its normal look back.
    if (selectedCard && cardTemplate) {
        if (selectedCard->styles && selectedCard->styles->normal != cardTemplate)
            selectedCard->styles->normal = cardTemplate;
        selectedCard->copyStyleFrom(cardTemplate.get());
    }
    if (!name || !*name) {
        selectedCard.reset();
        return true;
    }
    selectedCard = printersContainer ? printersContainer->findWidgetByName(name) : nullptr;
    if (!selectedCard)
        return false;
    if (!selectedStyle)
        return true;
    if (selectedCard->styles && selectedCard->styles->normal == cardTemplate) {
        selectedCard->styles->normal = selectedStyle;
        // A press applies the new normal look itself when it ends.
        if (!fromTouch)
            selectedCard->copyStyleFrom(selectedStyle.get());
    } else {
        selectedCard->copyStyleFrom(selectedStyle.get());
    }
    return true;
}

std::string PrinterInfoList::getSelectedPrinterName() const
{
    return selectedCard ? selectedCard->name : std::string();
}

void PrinterInfoList::selectPrintJob(std::string jobId)
{
    if (!printersContainer)
        return;
    for (const auto& child : printersContainer->children) {
        auto* card = dynamic_cast<PrinterWidget*>(child.get());
        if (!card || card->visibility == sui::Collapsed)
            continue;
        card->highlightJobPreview(!jobId.empty() && card->shownJobId() == jobId);
    }
}

void PrinterInfoList::unSelectPrintJobs()
{
    selectPrintJob("");
}

void PrinterInfoList::onPrinterWidgetTouchStart(sui::Event& event)
{
    auto* self = static_cast<PrinterInfoList*>(event.data);
    auto* card = dynamic_cast<PrinterWidget*>(event.target);
    if (!self || !card || event.level != 0)
        return;
    // The drawer's arrow folds the card; it does not select it.
    if (event.source && event.source->name == "arrow")
        return;
    // A press on the chosen card chooses it again: the bed shown is prepared for it when it was
    // made for another printer or its slicing was cancelled, as a press on another card does.
    if (self->selectedCard.get() != card)
        self->selectItem(card->name.c_str(), true);
    PrinterWidgetEvent selected(PrinterAction::Select, card->name, &card->record);
    selected.source = self;
    self->dispatch(selected, sui::Event::AtTarget);
}

void PrinterInfoList::_copyTo(sui::Widget* target) const
{
    auto* t = dynamic_cast<PrinterInfoList*>(target);
    if (!t || t == this)
        return;
    sui::Container::_copyTo(t);
    t->screen = screen;
    t->printerManager = printerManager;
    t->cardTemplate = cardTemplate;
    t->printersContainer = printersContainer;
    t->placeholderCard = placeholderCard;
    t->selectedStyle = selectedStyle;
    t->selectedCard = selectedCard;
    t->anyActive = anyActive;
    t->textsLanguage = textsLanguage;
}

std::shared_ptr<sui::Widget> PrinterInfoList::_clone() const
{
    return std::make_shared<PrinterInfoList>(*this);
}
