#pragma once

#include <functional>
#include <string>
#include <vector>

#include "sui/platform/nfd.h"

// The pieces behind the NFD_* calls: what a dialog is asked, what it answered, and the filter
// parsing every back end shares.
namespace sui::nfd {

enum class DialogKind { Open, OpenMultiple, Save, Folder };

struct DialogRequest {
    DialogKind kind { DialogKind::Open };
    std::string filterList;
    bool hasFilter { false };  // a null filter list means no filter, not an empty one
    std::string defaultPath;
    std::string defaultName;  // a save dialog's file name filled in, without a folder
    std::string formatNames;
    std::string title;
    // The toolkit's loop runs its turns while the dialog is open (its windows keep drawing);
    // otherwise the dialog waits alone.
    bool pumpTurns { false };
    unsigned long parentWindow { 0 };  // the X window the dialog stays above; 0: none
    // The chooser wears its dark look: the application's windows wear a dark theme.
    bool darkLook { false };
};

struct DialogAnswer {
    nfdresult_t result { NFD_CANCEL };
    std::vector<std::string> paths;
    std::string error;
};

// One entry of a save dialog's format list: its title and its extensions (without dots).
struct FileFormat {
    std::string title;
    std::vector<std::string> extensions;
};

// Splits at ',' and ';' into one flat list of extensions; empty pieces and repeats are dropped.
std::vector<std::string> flatExtensions(const std::string& filterList);
// ';' separates formats, ',' the extensions of one format. The i-th name titles the i-th format;
// a format without a name is titled by its own text.
std::vector<FileFormat> parseFormats(const std::string& filterList, const std::string& formatNames);
// The filters an open dialog offers, in order: one accepting every listed extension, titled by
// the caller's name for the list's first format when that format accepts them all, else "All
// supported files" in the interface language; then, for a list of several formats, each other
// format titled by its name or, unnamed, by its extensions ("STL (*.stl)"). Never a bare pattern
// list where a name belongs. Both back ends offer these.
std::vector<FileFormat> openFilters(const DialogRequest& request);
// The dialog's window title: the caller's, else one naming what the dialog does. Both back ends
// use it, so a dialog reads the same whichever of them shows it.
std::string dialogTitle(const DialogRequest& request);
// The chooser's two buttons in the interface language: Cancel, and Open, Save or Select.
struct ChooserButtons {
    std::string cancel;
    std::string accept;
};
ChooserButtons chooserButtons(DialogKind kind);
// The gettext language list for a language code of the translation file ("jp" -> "ja").
std::string gettextLanguage(const std::string& code);
// Makes the choosers' own texts (GTK's, zenity's) come in the interface language: the LANGUAGE
// list for gettext, with a messages locale that lets gettext use it. Main thread only.
void speakApplicationLanguage();
// The name with its extension (after the last dot of the last path component) replaced by ext.
std::string replaceExtension(const std::string& name, const std::string& ext);

// Back ends. Each answers false when it cannot run at all (no display, no program).
bool runGtkDialog(const DialogRequest& request, DialogAnswer& answer);
bool runZenityDialog(const DialogRequest& request, DialogAnswer& answer);

// A save dialog's answer that names a file already there is asked about in the application's own
// question dialog, after the chooser has gone: "Replace" keeps the answer, Cancel runs `chooser`
// again in that folder with that name, as a chooser goes back to itself when its own question is
// cancelled. A quit request, or a chooser that cannot run again, ends it as cancelled. Any other
// answer passes unchanged.
using ChooserRun = std::function<bool(const DialogRequest&, DialogAnswer&)>;
DialogAnswer confirmReplacing(DialogRequest request, DialogAnswer answer, const ChooserRun& chooser);

// The whole road of one call: the script under test, else GTK, else zenity.
DialogAnswer runDialog(const DialogRequest& request);

}  // namespace sui::nfd
