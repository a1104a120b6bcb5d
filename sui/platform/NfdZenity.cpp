// The file dialogs through the zenity program, for desktops where GTK cannot open a display in
// this process. Arguments go to the program as a vector: no shell ever sees a path or a title.
#include <SDL.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sui/platform/NfdDialogs.h"

extern char** environ;

namespace sui::nfd {

namespace {

bool programOnPath(const char* name)
{
    const char* path = std::getenv("PATH");
    if (!path)
        return false;
    std::string dirs = path;
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t colon = dirs.find(':', start);
        std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0)
            return true;
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    return false;
}

std::string filterArgument(const FileFormat& f)
{
    std::string a = "--file-filter=" + f.title + " |";
    for (auto& e : f.extensions)
        a += " *." + e;
    return a;
}

std::vector<std::string> zenityArguments(const DialogRequest& r)
{
    std::vector<std::string> args { "zenity", "--file-selection", "--title=" + dialogTitle(r) };
    if (r.kind == DialogKind::OpenMultiple)
        args.insert(args.end(), { "--multiple", "--separator=\n" });
    if (r.kind == DialogKind::Save)
        args.insert(args.end(), { "--save", "--confirm-overwrite" });
    if (r.kind == DialogKind::Folder)
        args.push_back("--directory");
    if (!r.defaultPath.empty() || (r.kind == DialogKind::Save && !r.defaultName.empty())) {
        std::string folder = r.defaultPath;
        if (!folder.empty() && folder.back() != '/')
            folder += '/';
        args.push_back("--filename=" + folder + (r.kind == DialogKind::Save ? r.defaultName : std::string()));
    }
    if (r.kind == DialogKind::Folder || r.filterList.empty())
        return args;
    // Open dialogs accept every listed extension at once, so that filter comes first.
    for (auto& f : r.kind == DialogKind::Save ? parseFormats(r.filterList, r.formatNames) : openFilters(r))
        args.push_back(filterArgument(f));
    return args;
}

// The program's environment: ours, with the dark variant of GTK's own theme asked for when the
// application's windows are dark (unless the user names a theme of their own).
std::vector<std::string> zenityEnvironment(bool dark)
{
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e)
        env.emplace_back(*e);
    if (dark && !std::getenv("GTK_THEME"))
        env.emplace_back("GTK_THEME=Adwaita:dark");
    return env;
}

// Runs the program and collects its standard output; -1 when it could not be started.
int runCapture(const std::vector<std::string>& args, const std::vector<std::string>& env, std::string& out)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return -1;
    }
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) != 0) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        out.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

bool runZenityDialog(const DialogRequest& r, DialogAnswer& answer)
{
    if (!programOnPath("zenity"))
        return false;
    std::string out;
    int status = runCapture(zenityArguments(r), zenityEnvironment(r.darkLook), out);
    if (status == 1) {
        answer.result = NFD_CANCEL;
        return true;
    }
    if (status != 0) {
        answer.result = NFD_ERROR;
        answer.error = "The zenity file dialog failed (status " + std::to_string(status) + ").";
        SDL_Log("%s", answer.error.c_str());
        return true;
    }
    size_t start = 0;
    while (start < out.size()) {
        size_t nl = out.find('\n', start);
        std::string line = out.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (!line.empty())
            answer.paths.push_back(line);
        if (nl == std::string::npos)
            break;
        start = nl + 1;
    }
    answer.result = answer.paths.empty() ? NFD_CANCEL : NFD_OKAY;
    return true;
}

}  // namespace sui::nfd
