#include "sui/platform/NfdDialogs.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "graphics/AlertSink.h"
#include "graphics/SDLwindow.h"
#include "graphics/SR2D.h"
#include "graphics/gl.h"
#include "sui/Engine.h"
#include "sui/Lang.h"
#include "sui/Screen.h"
#include "sui/platform/NfdScript.h"
#include "sui/platform/WmUtils.h"

// glibc's count of message catalogue changes: raised, it makes gettext forget what it looked up.
extern "C" int _nl_msg_cat_cntr;

namespace {

// Shared by all calls and overwritten by each failure; main thread only, like the dialogs.
char g_error[256] = "";

std::vector<std::string> splitAt(const std::string& text, const char* separators)
{
    std::vector<std::string> out;
    std::string piece;
    for (char c : text) {
        if (std::strchr(separators, c)) {
            out.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    out.push_back(piece);
    return out;
}

char* copyToMalloc(const std::string& s)
{
    auto* out = static_cast<char*>(NFDi_Malloc(s.size() + 1));
    if (out)
        std::memcpy(out, s.c_str(), s.size() + 1);
    return out;
}

sui::nfd::DialogRequest makeRequest(sui::nfd::DialogKind kind, const char* filterList, const char* defaultPath)
{
    sui::nfd::DialogRequest r;
    r.kind = kind;
    r.hasFilter = filterList != nullptr;
    r.filterList = filterList ? filterList : "";
    r.defaultPath = defaultPath ? defaultPath : "";
    return r;
}

nfdresult_t finishSingle(const sui::nfd::DialogAnswer& a, nfdchar_t** outPath)
{
    if (a.result == NFD_ERROR) {
        NFDi_SetError(a.error.c_str());
        return NFD_ERROR;
    }
    if (a.result != NFD_OKAY || a.paths.empty())
        return NFD_CANCEL;
    char* out = copyToMalloc(a.paths.front());
    if (!out)
        return NFD_ERROR;
    *outPath = out;
    return NFD_OKAY;
}

}  // namespace

namespace sui::nfd {

namespace {

// A text of the translation table in the interface language; English before there is one.
std::string translated(const char* key, const char* english)
{
    const Lang* lang = Engine::language();
    std::string text;
    return lang && lang->key(text, key) ? text : english;
}

}  // namespace

std::string dialogTitle(const DialogRequest& request)
{
    if (!request.title.empty())
        return request.title;
    switch (request.kind) {
    case DialogKind::Save: return translated("nfdSaveTitle", "Save File");
    case DialogKind::Folder: return translated("nfdFolderTitle", "Select Folder");
    default: return translated("nfdOpenTitle", "Open File");
    }
}

ChooserButtons chooserButtons(DialogKind kind)
{
    ChooserButtons b;
    b.cancel = translated("Cancel", "Cancel");
    switch (kind) {
    case DialogKind::Save: b.accept = translated("nfdSaveButton", "Save"); break;
    case DialogKind::Folder: b.accept = translated("nfdSelectButton", "Select"); break;
    default: b.accept = translated("nfdOpenButton", "Open"); break;
    }
    return b;
}

std::string gettextLanguage(const std::string& code)
{
    // The translation file's codes are the gettext ones but for Japanese; its Portuguese is
    // Brazil's, with Portugal's as the next best.
    if (code == "jp")
        return "ja";
    if (code == "pt")
        return "pt_BR:pt";
    return code;
}

void speakApplicationLanguage()
{
    const Lang* lang = Engine::language();
    if (!lang || lang->getLanguage().empty())
        return;
    // gettext (GTK's texts, and those of zenity as a child) takes the LANGUAGE list before the
    // locale, but only when the messages' locale is not plain C: a UTF-8 one stands in then.
    const std::string wanted = gettextLanguage(lang->getLanguage());
    const char* now = std::getenv("LANGUAGE");
    bool changed = !now || wanted != now;
    if (changed)
        setenv("LANGUAGE", wanted.c_str(), 1);
    const char* messages = std::setlocale(LC_MESSAGES, nullptr);
    if (!messages || std::strcmp(messages, "C") == 0 || std::strcmp(messages, "POSIX") == 0) {
        if (std::setlocale(LC_MESSAGES, "C.UTF-8"))
            changed = true;
    }
    // A child reads its locale from the environment: one whose messages would be plain C is
    // given the UTF-8 one as well.
    auto plain = [](const char* v) { return !v || !*v || std::strcmp(v, "C") == 0 || std::strcmp(v, "POSIX") == 0; };
    const char* all = std::getenv("LC_ALL");
    const char* ownMessages = std::getenv("LC_MESSAGES");
    if ((!all || !*all) && plain(ownMessages && *ownMessages ? ownMessages : std::getenv("LANG")))
        setenv("LC_MESSAGES", "C.UTF-8", 1);
    // gettext keeps what it translated; a new list must be looked up afresh.
    if (changed)
        ++_nl_msg_cat_cntr;
}

std::vector<std::string> flatExtensions(const std::string& filterList)
{
    std::vector<std::string> out;
    for (auto& e : splitAt(filterList, ",;"))
        if (!e.empty() && std::find(out.begin(), out.end(), e) == out.end())
            out.push_back(e);
    return out;
}

std::vector<FileFormat> parseFormats(const std::string& filterList, const std::string& formatNames)
{
    std::vector<FileFormat> out;
    if (filterList.empty())
        return out;
    std::vector<std::string> names;
    if (!formatNames.empty())
        names = splitAt(formatNames, ";");
    auto formats = splitAt(filterList, ";");
    for (size_t i = 0; i < formats.size(); ++i) {
        FileFormat f;
        f.title = i < names.size() ? names[i] : formats[i];
        for (auto& e : splitAt(formats[i], ","))
            if (!e.empty())
                f.extensions.push_back(e);
        out.push_back(std::move(f));
    }
    return out;
}

namespace {

// "STL (*.stl)", "PNG, JPG (*.png *.jpg)": a format named by what it accepts.
std::string titleByExtensions(const std::vector<std::string>& extensions)
{
    std::string kinds, patterns;
    for (const std::string& e : extensions) {
        std::string upper = e;
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        kinds += (kinds.empty() ? "" : ", ") + upper;
        patterns += (patterns.empty() ? "*." : " *.") + e;
    }
    return kinds + " (" + patterns + ")";
}

bool sameExtensions(std::vector<std::string> a, std::vector<std::string> b)
{
    std::sort(a.begin(), a.end());
    a.erase(std::unique(a.begin(), a.end()), a.end());
    std::sort(b.begin(), b.end());
    b.erase(std::unique(b.begin(), b.end()), b.end());
    return a == b;
}

}  // namespace

std::vector<FileFormat> openFilters(const DialogRequest& request)
{
    std::vector<FileFormat> out;
    FileFormat all { translated("nfdAllSupported", "All supported files"), flatExtensions(request.filterList) };
    if (all.extensions.empty())
        return out;
    const std::vector<FileFormat> named = parseFormats(request.filterList, request.formatNames);
    const std::vector<FileFormat> unnamed = parseFormats(request.filterList, "");
    size_t first = 0;
    if (!named.empty() && sameExtensions(named.front().extensions, all.extensions)) {
        if (named.front().title != unnamed.front().title)
            all.title = named.front().title;
        first = 1;
    }
    out.push_back(std::move(all));
    if (named.size() < 2)
        return out;
    for (size_t i = first; i < named.size(); ++i) {
        if (named[i].extensions.empty())
            continue;
        FileFormat f = named[i];
        if (f.title == unnamed[i].title)
            f.title = titleByExtensions(f.extensions);
        out.push_back(std::move(f));
    }
    return out;
}

std::string replaceExtension(const std::string& name, const std::string& ext)
{
    size_t slash = name.find_last_of('/');
    size_t start = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = name.find_last_of('.');
    std::string stem = (dot != std::string::npos && dot > start) ? name.substr(0, dot) : name;
    return stem + "." + ext;
}

namespace {

// The chooser covered the application's windows while it was up and the main loop stood still:
// they are drawn whole at the next turn, whether or not the window system reports the damage.
// Keys and clicks that reached those windows meanwhile were meant for the chooser (without a
// window manager the keyboard may have stayed with the main window): they go, so that none of
// them answers what the chosen file brings next.
// The window the dialog belongs to: the top window of the one in use.
unsigned long parentXWindow()
{
    sui::Screen* screen = sui::engine().currentScreen.get();
    while (screen && screen->getParentScreen())
        screen = screen->getParentScreen();
    if (!screen || !screen->getWindow() || !screen->getWindow()->getSDLWindow())
        return 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(screen->getWindow()->getSDLWindow(), &info) || info.subsystem != SDL_SYSWM_X11)
        return 0;
    return static_cast<unsigned long>(info.info.x11.window);
}

// The toolkit's turns run while the dialog is open when there is a loop to run them and the
// call does not come from inside a frame's drawing or another thread.
void joinLoop(DialogRequest& request)
{
    if (!sui::Engine::running() || std::this_thread::get_id() != sui::Engine::mainThread || sui::engine().isDrawing())
        return;
    request.pumpTurns = true;
    request.parentWindow = parentXWindow();
}

// The window the chooser was opened from takes the keyboard back. Without a window manager the
// keyboard went to the root window when the chooser went away (its focus reverts to its parent):
// shortcuts still came, typing reached no field, and nothing would hand the keyboard back. With
// one, the manager has given it back already and asking again changes nothing.
void takeBackKeyboard()
{
    if (!sui::Engine::running())
        return;
    auto shown = [](const sui::Screen* s) { return s && s->getWindow() && !s->isHidden(); };
    sui::Engine& engine = sui::engine();
    sui::Screen* screen = engine.keyboardFocusScreen.get();
    if (!shown(screen))
        screen = engine.currentScreen.get();
    while (screen && !shown(screen))
        screen = screen->getParentScreen();
    if (!screen)
        return;
    if (SDL_Window* window = screen->getWindow()->getSDLWindow()) {
        SDL_RaiseWindow(window);
        SDL_SetWindowInputFocus(window);
    }
}

// A layer over a whole window in the shade of a waiting question, blended over what the window
// shows whatever blending the frame's earlier drawing left behind.
class DimmingLayer : public sui::Container {
public:
    void draw() override
    {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        SR2D::SetColour(sui::Screen::kQuestionDimming, drawAlpha);
        SR2D::FillRect(screenPos, size);
    }
};

// The windows behind the chooser wait dimmed while it is open, as behind every question of the
// application: the window it was opened from and those that window stands over. However the
// chooser ends (an answer, its window closed, a quit request), the dimming goes with it.
class DimmedWindows {
public:
    explicit DimmedWindows(bool drawn)
    {
        if (!drawn || !sui::Engine::running())
            return;
        for (sui::Screen* screen = sui::engine().currentScreen.get(); screen; screen = screen->getParentScreen()) {
            auto window = std::dynamic_pointer_cast<sui::Screen>(screen->weak_from_this().lock());
            if (!window || !window->getWindow() || window->isHidden())
                continue;
            auto layer = std::make_shared<DimmingLayer>();
            layer->name = "chooserDimming";
            layer->width = layer->height = 1.0f;
            layer->widthUnit = layer->heightUnit = sui::Unit::Percent;
            layer->visibility = sui::Overlapping;
            layer->gravity = layer->alignment = sui::Center;
            layer->touchEnabled = false;
            window->addChild(layer);
            window->invalidate();
            layers.emplace_back(window, layer);
        }
    }
    ~DimmedWindows()
    {
        for (auto& [window, layer] : layers)
            if (std::shared_ptr<sui::Screen> shown = window.lock()) {
                shown->removeChild(layer.get());
                shown->invalidate();
            }
    }
    DimmedWindows(const DimmedWindows&) = delete;
    DimmedWindows& operator=(const DimmedWindows&) = delete;

private:
    std::vector<std::pair<std::weak_ptr<sui::Screen>, std::shared_ptr<sui::Container>>> layers;
};

void afterChooser()
{
    takeBackKeyboard();
    sui::wmutils::DiscardWaitingInput();
    if (sui::Engine::running())
        sui::engine().redrawAllWindows();
}

// A name the user chose that is already taken by a file (a folder of that name is the chooser's to
// open, never to replace).
bool fileThere(const std::string& path)
{
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

// The application's question whether the file may be replaced; true only for "Replace".
bool replaceAnswered(const std::string& path)
{
    const std::filesystem::path chosen(path);
    const std::string name = chosen.filename().string();
    const std::string folder = chosen.parent_path().filename().string();
    const Lang* lang = sui::Engine::language();
    const std::string message
        = lang ? lang->format("fileReplaceQuestion", name, folder) : "\"" + name + "\" already exists. Replace it?";
    const std::vector<gfx::AlertButton> buttons {
        { 0, sui::Engine::translated("fileReplaceButton"), true, false },
        { 1, sui::Engine::translated("Cancel"), false, true },
    };
    SDL_Window* parent = nullptr;
    if (sui::Engine::running() && sui::engine().currentScreen && sui::engine().currentScreen->getWindow())
        parent = sui::engine().currentScreen->getWindow()->getSDLWindow();
    const int answer = gfx::AlertSink::show(gfx::AlertKind::Warning, sui::Engine::translated("fileReplaceTitle"), message,
                                            buttons, parent);
    SDL_Log("Replace question for %s answered: %s", name.c_str(), answer == 0 ? "replace" : "cancel");
    return answer == 0;
}

bool quitAsked()
{
    return sui::Engine::running() && (sui::engine().quit || sui::engine().quitInsisted() || sui::engine().quitRequestPending());
}

}  // namespace

DialogAnswer confirmReplacing(DialogRequest request, DialogAnswer answer, const ChooserRun& chooser)
{
    while (request.kind == DialogKind::Save && answer.result == NFD_OKAY && !answer.paths.empty()
           && fileThere(answer.paths.front())) {
        if (replaceAnswered(answer.paths.front()))
            return answer;
        // Back to the chooser where the user was, unless the question was ended by a quit request.
        const std::filesystem::path chosen(answer.paths.front());
        answer = DialogAnswer {};
        if (quitAsked())
            return answer;
        request.defaultPath = chosen.parent_path().string();
        request.defaultName = chosen.filename().string();
        if (!chooser(request, answer)) {
            answer = DialogAnswer {};
            return answer;
        }
    }
    return answer;
}

DialogAnswer runDialog(const DialogRequest& request)
{
    if (NfdScript::isScripted())
        return NfdScript::answer(request);
    DialogAnswer answer;
    // The chooser speaks the application's language, whatever the system's is.
    speakApplicationLanguage();
    DialogRequest joined = request;
    joinLoop(joined);
    joined.darkLook = sui::Engine::running() && sui::engine().darkTheme;
    // GTK's own replace question is a dialog of its own that waits alone, our windows stood
    // still behind it: the chooser asks nothing, and the question comes in the application's own
    // look once the chooser has gone.
    auto gtk = [](const DialogRequest& r, DialogAnswer& a) {
        bool ran = false;
        {
            const DimmedWindows dimmed(r.pumpTurns);
            ran = runGtkDialog(r, a);
        }
        if (ran)
            afterChooser();
        return ran;
    };
    if (gtk(joined, answer))
        return confirmReplacing(joined, answer, gtk);
    answer = DialogAnswer {};
    DialogRequest plain = request;
    plain.darkLook = joined.darkLook;
    if (runZenityDialog(plain, answer)) {
        afterChooser();
        return answer;
    }
    answer.result = NFD_ERROR;
    answer.error = "No file dialog can be shown: no display for GTK and no zenity.";
    SDL_Log("%s", answer.error.c_str());
    return answer;
}

}  // namespace sui::nfd

using namespace sui::nfd;

extern "C" {

nfdresult_t NFD_OpenDialog(const nfdchar_t* filterList, const nfdchar_t* defaultPath, nfdchar_t** outPath)
{
    return finishSingle(runDialog(makeRequest(DialogKind::Open, filterList, defaultPath)), outPath);
}

nfdresult_t NFD_PickFolder(const nfdchar_t* defaultPath, nfdchar_t** outPath)
{
    return finishSingle(runDialog(makeRequest(DialogKind::Folder, nullptr, defaultPath)), outPath);
}

nfdresult_t NFD_SaveDialog(const nfdchar_t* filterList, const nfdchar_t* defaultPath, nfdchar_t** outPath,
                           void*, const nfdchar_t* formatNames)
{
    DialogRequest r = makeRequest(DialogKind::Save, filterList, defaultPath);
    r.formatNames = formatNames ? formatNames : "";
    return finishSingle(runDialog(r), outPath);
}

nfdresult_t NFD_SaveDialogNamed(const nfdchar_t* filterList, const nfdchar_t* defaultPath, const nfdchar_t* defaultName,
                                nfdchar_t** outPath, const nfdchar_t* formatNames)
{
    DialogRequest r = makeRequest(DialogKind::Save, filterList, defaultPath);
    r.formatNames = formatNames ? formatNames : "";
    r.defaultName = defaultName ? defaultName : "";
    // Only a name: a folder in it would leave the folder asked for.
    if (r.defaultName.find('/') != std::string::npos)
        r.defaultName = r.defaultName.substr(r.defaultName.rfind('/') + 1);
    return finishSingle(runDialog(r), outPath);
}

nfdresult_t NFD_OpenDialogMultiple(const nfdchar_t* filterList, const nfdchar_t* defaultPath,
                                   nfdpathset_t* outPaths, const char* title, const nfdchar_t* formatNames)
{
    DialogRequest r = makeRequest(DialogKind::OpenMultiple, filterList, defaultPath);
    r.title = title ? title : "";
    r.formatNames = formatNames ? formatNames : "";
    DialogAnswer a = runDialog(r);
    if (a.result == NFD_ERROR) {
        NFDi_SetError(a.error.c_str());
        return NFD_ERROR;
    }
    if (a.result != NFD_OKAY || a.paths.empty())
        return NFD_CANCEL;
    size_t bytes = 0;
    for (auto& p : a.paths)
        bytes += p.size() + 1;
    auto* indices = static_cast<size_t*>(NFDi_Malloc(sizeof(size_t) * a.paths.size()));
    if (!indices)
        return NFD_ERROR;
    auto* buf = static_cast<nfdchar_t*>(NFDi_Malloc(bytes));
    if (!buf) {
        NFDi_Free(indices);
        return NFD_ERROR;
    }
    size_t at = 0;
    for (size_t i = 0; i < a.paths.size(); ++i) {
        indices[i] = at;
        std::memcpy(buf + at, a.paths[i].c_str(), a.paths[i].size() + 1);
        at += a.paths[i].size() + 1;
    }
    outPaths->buf = buf;
    outPaths->indices = indices;
    outPaths->count = a.paths.size();
    return NFD_OKAY;
}

const char* NFD_GetError(void) { return g_error; }

size_t NFD_PathSet_GetCount(const nfdpathset_t* pathSet) { return pathSet ? pathSet->count : 0; }

nfdchar_t* NFD_PathSet_GetPath(const nfdpathset_t* pathSet, size_t index)
{
    if (!pathSet || index >= pathSet->count)
        return nullptr;
    return pathSet->buf + pathSet->indices[index];
}

void NFD_PathSet_Free(nfdpathset_t* pathSet)
{
    if (!pathSet)
        return;
    NFDi_Free(pathSet->indices);
    NFDi_Free(pathSet->buf);
    pathSet->indices = nullptr;
    pathSet->buf = nullptr;
    pathSet->count = 0;
}

void* NFDi_Malloc(size_t bytes)
{
    void* p = std::malloc(bytes);
    if (!p)
        NFDi_SetError("NFDi_Malloc failed.");
    return p;
}

void NFDi_Free(void* ptr) { std::free(ptr); }

void NFDi_SetError(const char* msg)
{
    if (!msg)
        msg = "";
    NFDi_SafeStrncpy(g_error, msg, sizeof g_error);
}

int NFDi_SafeStrncpy(char* dst, const char* src, size_t maxCopy)
{
    if (maxCopy == 0)
        return 1;
    size_t n = 0;
    for (; n < maxCopy; ++n) {
        dst[n] = src[n];
        if (src[n] == '\0')
            return 0;
    }
    dst[maxCopy - 1] = '\0';
    return 1;
}

int NFDi_UTF8_Strlen(const nfdchar_t* str)
{
    auto* p = reinterpret_cast<const unsigned char*>(str);
    if (p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        p += 3;
    int n = 0;
    for (; p[n]; ++n)
        if (p[n] & 0x80)
            return -1;
    return n;
}

int NFDi_IsFilterSegmentChar(int ch) { return ch == ',' || ch == ';' || ch == '\0'; }

}  // extern "C"
