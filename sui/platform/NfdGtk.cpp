// The GTK side of the file dialogs; GTK is used nowhere else.
#include <gtk/gtk.h>
#include <gdk/gdkx.h>

#include <SDL.h>

#include <string>

#include "sui/platform/NfdDialogs.h"

namespace sui::nfd {

namespace {

enum class GtkState { Untried, Ready, Unavailable };
GtkState g_gtkState = GtkState::Untried;

bool ensureGtk()
{
    if (g_gtkState == GtkState::Untried) {
        // gtk_init_check answers false without a display instead of exiting the process.
        g_gtkState = gtk_init_check(nullptr, nullptr) ? GtkState::Ready : GtkState::Unavailable;
        if (g_gtkState == GtkState::Unavailable)
            SDL_Log("GTK cannot open a display; file dialogs fall back to zenity");
    }
    return g_gtkState == GtkState::Ready;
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
    auto all = flatExtensions(r.filterList);
    if (all.empty())
        return;
    auto formats = parseFormats(r.filterList, r.formatNames);
    std::string allTitle;
    for (auto& e : all)
        allTitle += (allTitle.empty() ? "*." : " *.") + e;
    gtk_file_chooser_add_filter(chooser, makeFilter(allTitle, all));
    if (formats.size() < 2)
        return;
    for (auto& f : formats)
        if (!f.extensions.empty())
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

void drainEvents()
{
    while (gtk_events_pending())
        gtk_main_iteration();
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
    GtkWidget* dialog = gtk_file_chooser_dialog_new(dialogTitle(r).c_str(), nullptr, action, "_Cancel", GTK_RESPONSE_CANCEL,
        save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    SaveFormats saveFormats;
    if (save) {
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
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
    gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    if (response == GTK_RESPONSE_ACCEPT) {
        collectPaths(chooser, answer);
        answer.result = answer.paths.empty() ? NFD_CANCEL : NFD_OKAY;
    } else {
        answer.result = NFD_CANCEL;
    }
    gtk_widget_destroy(dialog);
    // The dialog only disappears once GTK has handled its own unmap and destroy events.
    drainEvents();
    return true;
}

}  // namespace sui::nfd
