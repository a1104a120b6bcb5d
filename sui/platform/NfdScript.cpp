/*
 * Stands in for the file dialogs by turning a queue of text answers into dialog results. Each
 * request is logged, then the front answer is taken off the queue and parsed into a result code
 * with paths or an error text. The queue, the request log and the mode flag are static and
 * unlocked, so all callers share them. ScopedNfdScript clears the queue when it is constructed, so
 * answers have to be pushed after that.
 */
#include "sui/platform/NfdScript.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace sui::nfd {

namespace {

bool envScripted()
{
    const char* v = std::getenv("T3D_SCRIPTED_DIALOGS");
    return v && std::strcmp(v, "1") == 0;
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> out;
    size_t start = 0;
    // The <= lets start equal the size after a trailing newline: "a\n" gives "a", then an empty
    // piece that is dropped.
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (!line.empty())
            out.push_back(line);
        if (nl == std::string::npos)
            break;
        start = nl + 1;
    }
    return out;
}

// "ok@2:model.y3d": the save dialog's format pop-up was set to format 2 before confirming, which
// rewrites the name's extension as the real dialog does.
void applyFormatChoice(const DialogRequest& request, const std::string& index, DialogAnswer& a)
{
    if (request.kind != DialogKind::Save || a.paths.empty())
        return;
    char* end = nullptr;
    long i = std::strtol(index.c_str(), &end, 10);
    auto formats = parseFormats(request.filterList, request.formatNames);
    // No digits, trailing characters as in "2x", an index out of range or a format without
    // extensions all leave the name as it was.
    if (end == index.c_str() || *end || i < 0 || static_cast<size_t>(i) >= formats.size()
        || formats[i].extensions.empty())
        return;
    a.paths.front() = replaceExtension(a.paths.front(), formats[i].extensions.front());
}

}  // namespace

bool NfdScript::scripted = false;
std::deque<std::string> NfdScript::answers;
std::vector<DialogRequest> NfdScript::requests;

void NfdScript::setScripted(bool on) { scripted = on; }
bool NfdScript::isScripted() { return scripted || envScripted(); }
void NfdScript::pushAnswer(const std::string& answer) { answers.push_back(answer); }

std::vector<DialogRequest> NfdScript::takeRequests()
{
    std::vector<DialogRequest> out;
    out.swap(requests);
    return out;
}

void NfdScript::loadAnswersFile()
{
    // A whole scripted process (T3D_SCRIPTED_DIALOGS=1) takes its answers from the file named by
    // T3D_SCRIPTED_DIALOG_ANSWERS, one answer a line, read once; a tab separates several paths.
    static bool loaded = false;
    const char* file = std::getenv("T3D_SCRIPTED_DIALOG_ANSWERS");
    if (loaded || !envScripted() || !file || !*file)
        return;
    // Set only after the checks above, so a call made before the variables exist does not use up
    // the single read. reset() does not clear it.
    loaded = true;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        // splitLines later cuts the answer at newlines, which a line from the file cannot hold
        // itself.
        std::replace(line.begin(), line.end(), '\t', '\n');
        if (!line.empty())
            answers.push_back(line);
    }
}

void NfdScript::reset()
{
    answers.clear();
    requests.clear();
}

DialogAnswer NfdScript::answer(const DialogRequest& request)
{
    requests.push_back(request);
    loadAnswersFile();
    std::string line = "cancel";
    if (!answers.empty()) {
        line = answers.front();
        answers.pop_front();
    }
    DialogAnswer a;
    // For "ok@2:model.y3d" the colon is at 4, so the format is the one character from 3 and the
    // paths start at 5.
    if (line.rfind("ok", 0) == 0) {
        size_t colon = line.find(':');
        if (colon == std::string::npos) {
            a.result = NFD_ERROR;
            a.error = "Scripted answer without paths: " + line;
        } else {
            a.result = NFD_OKAY;
            a.paths = splitLines(line.substr(colon + 1));
            if (line.size() > 2 && line[2] == '@')
                applyFormatChoice(request, line.substr(3, colon - 3), a);
            if (request.kind != DialogKind::OpenMultiple && a.paths.size() > 1)
                a.paths.resize(1);
        }
    } else if (line.rfind("error", 0) == 0) {
        a.result = NFD_ERROR;
        // "error:" is six characters long, so "error:disk full" yields "disk full", while a bare
        // "error" or "error:" gets the default text.
        a.error = line.size() > 6 ? line.substr(6) : "Scripted dialog error.";
    } else {
        a.result = NFD_CANCEL;
    }
    SDL_Log("Scripted file dialog answered \"%s\"", line.c_str());
    return a;
}

// The mode is read before the body switches it on, and it counts the environment variable too.
ScopedNfdScript::ScopedNfdScript() : wasScripted(NfdScript::isScripted())
{
    NfdScript::reset();
    NfdScript::setScripted(true);
}

ScopedNfdScript::~ScopedNfdScript()
{
    NfdScript::setScripted(wasScripted);
    NfdScript::reset();
}

}  // namespace sui::nfd
