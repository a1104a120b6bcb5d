#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/IPrintBedLayoutPanel.h"
#include "app/MainScreenPart.h"
#include "core/SerializableParam.h"
#include "printing/FailureMessage.h"
#include "printing/FilamentStock.h"
#include "sui/Container.h"
#include "sui/Event.h"
#include "sui/OwnTurnStep.h"

class DesignScreen;
class PrintBedButtonThumbnail;
class PrinterManager;
class PSAPrintJob;

namespace sui {
class Image;
class SelectionList;
class TextLabel;
}  // namespace sui

// The usage event sent when a bed's G-code is read for the preview: the number of lines read.
class GCodeDataLog : public SerializableParam {
public:
    explicit GCodeDataLog(int32_t lines) : gcodeSize(lines) {}
    // {"gcode_size": n}
    void Serialize(rapidjson::Writer<StdStringBuffer>& writer) override;

    int32_t gcodeSize { 0 };
};

// One tile of the print-bed row: the bed's thumbnail in its frame, whose ground (the theme's) shows
// around the models, the job's state and the printer the job went to. A tile is a clone of the
// main UI file's "printBedButton" and is named with its job's id.
class PrintBedButton : public sui::Container {
public:
    PrintBedButton() = default;
    PrintBedButton(const PrintBedButton&) = default;
    PrintBedButton& operator=(const PrintBedButton&) = default;
    ~PrintBedButton() override;

    // Finds the tile's own parts; a clone refers to its template's parts until it runs.
    void init(DesignScreen* screen);
    void draw() override {}
    void _copyTo(sui::Widget* target) const override;
    std::shared_ptr<sui::Widget> _clone() const override;

    void setMessageKey(const char* key);
    void setMessage(const char* text);
    std::string getMessage() const;
    void setPrinterID(const char* text);
    std::string getPrinterID() const;
    void setError(std::string text) { errorText = std::move(text); }
    void clearError() { errorText.clear(); }
    void showErrorIcon();
    void hideErrorIcon();
    // Shows the bed picture in the icon, uploading it first when it has no texture yet. The
    // tile shares the picture with its job, so the texture lives while either holds it.
    void showThumbnail(PrintBedButtonThumbnail& thumbnail);
    // Whether the icon shows this picture (both empty counts as the same).
    bool showsThumbnail(const PrintBedButtonThumbnail& thumbnail) const;

    sui::Image* icon { nullptr };
    DesignScreen* designScreen { nullptr };
    std::string errorText;
    sui::TextLabel* messageLabel { nullptr };
    sui::TextLabel* printerIdLabel { nullptr };
    sui::Widget* errorIcon { nullptr };

private:
    struct SharedThumbnail;
    std::shared_ptr<SharedThumbnail> thumbnail;
};

// The row of print beds in print mode: a tile per print job, refreshed every 50 ms from the
// printer manager's jobs (on the frames, and while the slicing dialog waits on a step of the loop
// of its own, which draws a frame only when a tile changed; at every turn while a bed's slice has
// come back and its job takes its last steps), with a close icon on each finished job. Selecting a tile selects its
// job: its G-code goes into the preview and its estimates into the print panel. While the
// slicing dialog is up, the first bed that finishes slicing is selected by itself; when every
// bed has come back and none is ready, a failed one is, and the dialog shows why it failed.
class PrintBedLayoutPanel : public sui::Container, public MainScreenPart, public IPrintBedLayoutPanel {
public:
    static constexpr const char* kCloseSuffix = "-c";

    PrintBedLayoutPanel() = default;
    PrintBedLayoutPanel(const PrintBedLayoutPanel&) = default;
    PrintBedLayoutPanel& operator=(const PrintBedLayoutPanel&) = default;
    ~PrintBedLayoutPanel() override;

    void init(DesignScreen* screen) override;
    // The per-frame hook: scrolling while a scroll button is held, and the refresh of the tiles.
    void draw() override;
    void _copyTo(sui::Widget* target) const override;
    std::shared_ptr<sui::Widget> _clone() const override;

    // Acts on the tile selected in the list (the event is not read).
    void onPrintBedPressed(sui::EventTemplate<sui::Widget>& event);
    // Shows the preview of the printer manager's selected job.
    void ShowGcodeWigetForCurrentSelection();
    void onCloseBedPressed(sui::TouchEvent& event);
    // A press on a scroll button brings the next tile on its side wholly into view and, while
    // the button stays held, the tiles after it (see sui/RowScroll.h).
    bool onScrollPress(sui::TouchEvent& event);
    // The scroll step of the pressed button; false when no tile lay out of view on its side.
    bool scrollByTile();
    void refresh() override;
    bool chooseFirstFailedBed() override;

    sui::SelectionList* bedSelectionList { nullptr };
    DesignScreen* designScreen { nullptr };
    PrintBedButton* bedButtonTemplate { nullptr };
    sui::Widget* closeIconTemplate { nullptr };
    sui::Widget* pressedScrollButton { nullptr };
    uint32_t nextTickTime { 1 };
    uint32_t nextScrollTime { 0 };  // when a held scroll button scrolls again; 0: not scrolling

    // The loop's step that refreshes the tiles while the slicing dialog is up, or while a bed's
    // thumbnail is still to come, when no frame comes to do it.
    sui::OwnTurnStep refreshStep;
    // A job's thumbnail was still to be drawn, or not yet shown on its tile, at the last refresh.
    bool thumbnailsPending { false };
    // A job's slice had come back and the job was still on its last steps to ready at the last
    // refresh: the row then looks at every turn, and the loop turns at the frame period.
    bool jobsFinishing { false };

private:
    static void onListChange(sui::Event& event);
    static void onPanelPress(sui::Event& event);
    static void onPanelClick(sui::Event& event);
    // The user chose the tile: the bed it shows is made for the chosen printer when it was made
    // for another, or its slicing was cancelled.
    void prepareChosenBed();
    static void onCloseIconPress(sui::Event& event);
    // The refresh when its time has come.
    void refreshWhenDue();
    void startRefreshStep();
    // Chooses the bed for the user, shown as a press on its tile would.
    void showBed(const std::string& id);
    // Whether the loop's step looks at the jobs now: the panel is shown while the slicing dialog
    // is up or a bed's thumbnail is still to come.
    bool polledByStep() const;
};

// Why a bed failed (its bed check or slicing) or its print ended early, in words; the lengths it
// names in the unit the user works in.
std::string failureReason(const PSAPrintJob& job, PrinterManager& printers, LengthUnit unit = LengthUnit::Millimetres);
// The unit of length the main screen's settings name ("inch" or millimetres).
LengthUnit lengthUnitOf(const DesignScreen* screen);
// A print's end reason (a packed message key and its arguments) in the user's language.
std::string printEndReason(const std::string& packed);
// "h:mm:ss" of a time in seconds (hours not wrapped; 3725.5 gives "1:02:05").
std::string printTime(double seconds);
// The same of a time in milliseconds: every print time the panels show is written this way.
std::string printTimeMs(uint64_t ms);
// The filament a volume in cubic millimetres takes, as the print panel shows it: metres of the
// stock's diameter ("1.81m"), then grams when the stock's density is known ("1.81m (5.4g)"); a
// dash when the diameter is not known. Every filament figure of the panels is written here.
std::string filamentFigure(float volume, const FilamentStock& stock);
