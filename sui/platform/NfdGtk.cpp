// The GTK side of the file dialogs; GTK is used nowhere else.
#include <gtk/gtk.h>
#include <gdk/gdkx.h>

#include <SDL.h>

#include <algorithm>
#include <string>

#include "sui/Engine.h"
#include "sui/platform/NfdDialogs.h"

namespace sui::nfd {

namespace {

enum class GtkState { Untried, Ready, Unavailable };
GtkState g_gtkState = GtkState::Untried;

bool ensureGtk()
{
    if (g_gtkState == GtkState::Untried) {
        // GTK would otherwise set every locale category from the environment: numbers would
        // then be written and read with the system's decimal comma (in G-code, in settings).
        // Its texts need the messages category alone, which the chooser's language sets.
        gtk_disable_setlocale();
        // gtk_init_check answers false without a display instead of exiting the process.
        g_gtkState = gtk_init_check(nullptr, nullptr) ? GtkState::Ready : GtkState::Unavailable;
        if (g_gtkState == GtkState::Unavailable)
            SDL_Log("GTK cannot open a display; file dialogs fall back to zenity");
    }
    return g_gtkState == GtkState::Ready;
}

// A button's text with its first letter as the Alt key that presses it, for alphabets a keyboard
// types letter by letter (Latin, Greek, Cyrillic); an underscore of the text itself is doubled
// so that it shows.
std::string mnemonic(const std::string& label)
{
    const gunichar first = label.empty() ? 0 : g_utf8_get_char_validated(label.c_str(), static_cast<gssize>(label.size()));
    std::string out = first < 0x0530 && g_unichar_isalpha(first) ? "_" : "";
    for (char c : label)
        out += c == '_' ? std::string("__") : std::string(1, c);
    return out;
}

// GTK patterns match case-sensitively; files named MODEL.STL must show too.
std::string caseFreePattern(const std::string& ext)
{
    std::string p = "*.";
    for (char c : ext) {
        if (g_ascii_isalpha(c)) {
            p += '[';
            p += g_ascii_tolower(c);
            p += g_ascii_toupper(c);
            p += ']';
        } else {
            p += c;
        }
    }
    return p;
}

GtkFileFilter* makeFilter(const std::string& title, const std::vector<std::string>& exts)
{
    GtkFileFilter* f = gtk_file_filter_new();
    gtk_file_filter_set_name(f, title.c_str());
    for (auto& e : exts)
        gtk_file_filter_add_pattern(f, caseFreePattern(e).c_str());
    return f;
}

// Open dialogs accept every listed extension at once; the groups are offered as narrower views.
void addOpenFilters(GtkFileChooser* chooser, const DialogRequest& r)
{
    for (const FileFormat& f : openFilters(r))
        gtk_file_chooser_add_filter(chooser, makeFilter(f.title, f.extensions));
}

struct SaveFormats {
    std::vector<FileFormat> formats;
    std::vector<GtkFileFilter*> filters;  // owned by the chooser
};

// Choosing a format rewrites the name's extension, so name and filter always agree.
void onFilterChanged(GObject* object, GParamSpec*, gpointer data)
{
    auto* chooser = GTK_FILE_CHOOSER(object);
    auto* save = static_cast<SaveFormats*>(data);
    GtkFileFilter* current = gtk_file_chooser_get_filter(chooser);
    for (size_t i = 0; i < save->filters.size(); ++i) {
        if (save->filters[i] != current || save->formats[i].extensions.empty())
            continue;
        gchar* name = gtk_file_chooser_get_current_name(chooser);
        std::string n = name ? name : "";
        g_free(name);
        if (!n.empty())
            gtk_file_chooser_set_current_name(chooser, replaceExtension(n, save->formats[i].extensions.front()).c_str());
        return;
    }
}

void addSaveFilters(GtkFileChooser* chooser, const DialogRequest& r, SaveFormats& save)
{
    if (r.filterList.empty())
        return;
    if (r.filterList.find(';') == std::string::npos) {
        gtk_file_chooser_add_filter(chooser, makeFilter(r.filterList, flatExtensions(r.filterList)));
        return;
    }
    save.formats = parseFormats(r.filterList, r.formatNames);
    for (auto& f : save.formats) {
        GtkFileFilter* filter = makeFilter(f.title, f.extensions);
        save.filters.push_back(filter);
        gtk_file_chooser_add_filter(chooser, filter);
    }
    g_signal_connect(chooser, "notify::filter", G_CALLBACK(onFilterChanged), &save);
}

void collectPaths(GtkFileChooser* chooser, DialogAnswer& answer)
{
    GSList* files = gtk_file_chooser_get_filenames(chooser);
    for (GSList* it = files; it; it = it->next) {
        answer.paths.emplace_back(static_cast<char*>(it->data));
        g_free(it->data);
    }
    g_slist_free(files);
}

// Without a window manager nobody gives a new window the keyboard: the chooser takes it itself
// once it is on screen, or what the user types would reach the window behind it.
gboolean takeKeyboardWhenMapped(GtkWidget* widget, GdkEvent*, gpointer)
{
    if (GdkWindow* window = gtk_widget_get_window(widget))
        gdk_window_focus(window, gdk_x11_get_server_time(window));
    return FALSE;
}

// The chooser wears the application's theme: GTK's theme in its dark variant while the
// application's windows are dark, in its light one otherwise, whatever the desktop prefers or an
// earlier chooser asked for.
void followApplicationTheme(bool dark)
{
    if (GtkSettings* settings = gtk_settings_get_default())
        g_object_set(settings, "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
}

void drainEvents()
{
    while (gtk_events_pending())
        gtk_main_iteration();
}

// What the chooser answered; set by its response signal while GTK's events are pumped.
struct ChooserWait {
    gint response { GTK_RESPONSE_NONE };
    bool answered { false };
};

void onResponse(GtkDialog*, gint response, gpointer data)
{
    auto* wait = static_cast<ChooserWait*>(data);
    wait->response = response;
    wait->answered = true;
}

// Closing the chooser's window by its frame answers as Cancel does; the dialog stays until we
// destroy it.
gboolean onDeleteEvent(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* wait = static_cast<ChooserWait*>(data);
    wait->response = GTK_RESPONSE_DELETE_EVENT;
    wait->answered = true;
    return TRUE;
}

// GTK's share of a turn: what its windows got is handled, without waiting for more. The count is
// bounded so a chooser reading a large folder cannot hold the turn.
void pumpGtk()
{
    for (int i = 0; i < 64 && gtk_events_pending(); ++i)
        gtk_main_iteration_do(FALSE);
}

// A chooser taken off the screen (iconified) answers as Cancel, as GTK's own modal wait has it:
// nothing would be left to answer it with while our windows take no input.
void onUnmap(GtkWidget*, gpointer data)
{
    auto* wait = static_cast<ChooserWait*>(data);
    if (!wait->answered) {
        wait->response = GTK_RESPONSE_NONE;
        wait->answered = true;
    }
}

// The chooser within the screen's work area, with room left for a window manager's frame: GTK
// sizes it for a large desktop (about 1100 by 820 pixels), and on a smaller screen its buttons
// and file types would lie past the bottom edge. The limit holds for GTK's own sizing too, which
// comes after this.
void fitOnScreen(GtkWidget* dialog)
{
    GdkDisplay* display = gtk_widget_get_display(dialog);
    GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
    if (!monitor && display && gdk_display_get_n_monitors(display) > 0)
        monitor = gdk_display_get_monitor(display, 0);
    if (!monitor)
        return;
    GdkRectangle area {};
    gdk_monitor_get_workarea(monitor, &area);
    if (area.width <= 0 || area.height <= 0)
        return;
    GdkGeometry limits {};
    limits.max_width = area.width * 9 / 10;
    limits.max_height = area.height * 9 / 10;
    gtk_window_set_geometry_hints(GTK_WINDOW(dialog), nullptr, &limits, GDK_HINT_MAX_SIZE);
}

// A window manager keeps the chooser above the window it was opened from and places it there.
// The returned foreign window is the chooser's parent: it is released once the chooser is gone.
GdkWindow* stayAboveParent(GtkWidget* dialog, unsigned long parent)
{
    if (parent == 0)
        return nullptr;
    GdkWindow* own = gtk_widget_get_window(dialog);
    if (!own || !GDK_IS_X11_DISPLAY(gdk_window_get_display(own)))
        return nullptr;
    GdkWindow* foreign = gdk_x11_window_foreign_new_for_display(gdk_window_get_display(own), parent);
    if (foreign)
        gdk_window_set_transient_for(own, foreign);
    return foreign;
}

// The chooser is put centred over the window it was opened from and kept inside that window's
// monitor, as the application's own dialogs are. Without a window manager nobody else places it:
// it would open at the screen's top-left corner; a window manager takes the place asked for as the
// program's own. The chooser settles its size only once it is shown (a size it remembers, or one
// made for its font), so it is placed again for the first few sizes it takes; a size the user
// gives it later leaves it where it is.
struct ChooserPlace {
    static constexpr int kPlacings = 3;
    GdkWindow* parent { nullptr };
    int width { 0 };
    int height { 0 };
    int placings { 0 };
};

void placeOverParent(GtkWidget* dialog, ChooserPlace& place)
{
    GdkWindow* parent = place.parent;
    if (!parent || place.placings >= ChooserPlace::kPlacings)
        return;
    int w = 0, h = 0;
    gtk_window_get_size(GTK_WINDOW(dialog), &w, &h);
    if (w <= 0 || h <= 0 || (w == place.width && h == place.height))
        return;
    ++place.placings;
    int px = 0, py = 0;
    gdk_window_get_origin(parent, &px, &py);
    const int pw = gdk_window_get_width(parent);
    const int ph = gdk_window_get_height(parent);
    if (pw <= 0 || ph <= 0)
        return;
    GdkRectangle area { 0, 0, 0, 0 };
    if (GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(parent), parent))
        gdk_monitor_get_workarea(monitor, &area);
    if (area.width > 0 && area.height > 0 && (w > area.width || h > area.height)) {
        // Larger than the screen its buttons would be out of reach: it is made to fit.
        w = std::min(w, area.width);
        h = std::min(h, area.height);
        gtk_window_resize(GTK_WINDOW(dialog), w, h);
    }
    place.width = w;
    place.height = h;
    int x = px + (pw - w) / 2;
    int y = py + (ph - h) / 2;
    if (area.width > 0 && area.height > 0) {
        x = std::max(area.x, std::min(x, area.x + area.width - w));
        y = std::max(area.y, std::min(y, area.y + area.height - h));
    }
    gtk_window_move(GTK_WINDOW(dialog), x, y);
}

void onChooserSized(GtkWidget* dialog, GdkRectangle*, gpointer data)
{
    placeOverParent(dialog, *static_cast<ChooserPlace*>(data));
}

// Runs the shown chooser until it is answered. With the toolkit's loop running, its turns go on
// meanwhile (the application's windows are drawn when uncovered, its workers' results taken, a
// quit request heard) with GTK pumped at each turn; none of our windows takes input. A quit
// request cancels the chooser. Without the loop (a tool, a test with no engine) GTK's own wait
// does it.
gint waitForAnswer(GtkWidget* dialog, const DialogRequest& r, GdkWindow*& parent)
{
    if (!r.pumpTurns)
        return gtk_dialog_run(GTK_DIALOG(dialog));
    ChooserWait wait;
    g_signal_connect(dialog, "response", G_CALLBACK(onResponse), &wait);
    g_signal_connect(dialog, "delete-event", G_CALLBACK(onDeleteEvent), &wait);
    g_signal_connect(dialog, "unmap", G_CALLBACK(onUnmap), &wait);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_widget_realize(dialog);
    parent = stayAboveParent(dialog, r.parentWindow);
    ChooserPlace place { parent };
    placeOverParent(dialog, place);
    g_signal_connect(dialog, "size-allocate", G_CALLBACK(onChooserSized), &place);
    gtk_widget_show(dialog);
    // GTK's connection to the window system is not the one the loop rests on: a short pace keeps
    // the chooser answering typing and pointer at once.
    constexpr uint64_t kGtkPaceMs = 10;
    sui::Engine& engine = sui::engine();
    const int step = engine.addTurnStep(pumpGtk, [] { return kGtkPaceMs; });
    const bool answered = engine.waitForOutsideWindow([&] { return wait.answered; });
    engine.removeTurnStep(step);
    // The answer lives here: the chooser's destruction must not reach it.
    g_signal_handlers_disconnect_by_data(dialog, &wait);
    g_signal_handlers_disconnect_by_data(dialog, &place);
    if (!answered)
        SDL_Log("The file chooser was cancelled by a quit request");
    return answered ? wait.response : GTK_RESPONSE_CANCEL;
}

}  // namespace

bool runGtkDialog(const DialogRequest& r, DialogAnswer& answer)
{
    if (!ensureGtk())
        return false;
    bool save = r.kind == DialogKind::Save;
    GtkFileChooserAction action = save ? GTK_FILE_CHOOSER_ACTION_SAVE
        : r.kind == DialogKind::Folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                       : GTK_FILE_CHOOSER_ACTION_OPEN;
    const ChooserButtons buttons = chooserButtons(r.kind);
    followApplicationTheme(r.darkLook);
    GtkWidget* dialog = gtk_file_chooser_dialog_new(dialogTitle(r).c_str(), nullptr, action, mnemonic(buttons.cancel).c_str(),
        GTK_RESPONSE_CANCEL, mnemonic(buttons.accept).c_str(), GTK_RESPONSE_ACCEPT, nullptr);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    SaveFormats saveFormats;
    if (save) {
        // The question whether to replace a file comes from the application once the chooser
        // returns: GTK's own would wait with the application's windows stood still.
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, FALSE);
        addSaveFilters(chooser, r, saveFormats);
    } else if (r.kind != DialogKind::Folder) {
        gtk_file_chooser_set_select_multiple(chooser, r.kind == DialogKind::OpenMultiple);
        addOpenFilters(chooser, r);
    }
    if (!r.defaultPath.empty())
        gtk_file_chooser_set_current_folder(chooser, r.defaultPath.c_str());
    if (save && !r.defaultName.empty())
        gtk_file_chooser_set_current_name(chooser, r.defaultName.c_str());
    g_signal_connect(dialog, "map-event", G_CALLBACK(takeKeyboardWhenMapped), nullptr);
    fitOnScreen(dialog);
    GdkWindow* parent = nullptr;
    gint response = waitForAnswer(dialog, r, parent);
    if (response == GTK_RESPONSE_ACCEPT) {
        collectPaths(chooser, answer);
        answer.result = answer.paths.empty() ? NFD_CANCEL : NFD_OKAY;
    } else {
        answer.result = NFD_CANCEL;
    }
    gtk_widget_destroy(dialog);
    // The dialog only disappears once GTK has handled its own unmap and destroy events; the
    // server has taken them (and moved the keyboard off the gone window) before the application's
    // window asks for the keyboard back on its own connection.
    drainEvents();
    if (GdkDisplay* display = gdk_display_get_default())
        gdk_display_sync(display);
    if (parent)
        g_object_unref(parent);
    return true;
}

}  // namespace sui::nfd
