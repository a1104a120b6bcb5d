#pragma once

#include "platform/Launcher.h"

#include <functional>
#include <string>
#include <vector>

struct FTW;
struct stat;

// The program's file-system surface: standard folders, whole-file load and save, directory
// lists, folder creation and removal, renaming and copying, opening URLs and the time text.
namespace futils {

// The application's reverse-domain identifier; the shared data folder is this name below
// getSharedAppDataPath().
inline constexpr const char* appIdentifier = "com.corvantis.tarnivelle3d";

// Standard folders, without a trailing '/'; the empty string when the home folder is unknown.
std::string getAppDataPath(bool unused = false);  // user preferences ($XDG_CONFIG_HOME)
std::string getSharedAppDataPath();               // application support ($XDG_DATA_HOME), created when missing
std::string getDocumentsPath();
std::string getLocalFontsPath();                  // the user's fonts folder, created when missing
std::string getFontsPath();                       // always empty: font paths are absolute

// The per-user data folder: settings, profiles, the printer store, print jobs and autosaves, the
// folder "Corvantis/Tarnivell 3D" below getAppDataPath(). While only the folder earlier versions
// made under the old spelling of the name exists (its move at start-up failed, or has not run),
// it is that one, so nothing the user had drops out of sight. Empty when the home folder is unknown.
std::string userDataFolder();
// Start-up, before anything reads the folder: renames the folder of earlier versions to the
// per-user data folder when only the former exists, without ever replacing anything, and keeps
// what it holds to the user alone (folders 0700, files 0600). False when a move was due and
// failed; userDataFolder() then goes on naming the old folder.
bool moveEarlierUserDataFolder();

// Whole files. The save functions and copy replace the target through a temporary file in the
// same folder and return true only when every byte was written, flushed and the file closed.
bool loadFile(const std::string& path, std::vector<char>& data);
std::string loadFileString(const char* path);
std::string loadString(std::string path, std::string separator);
bool loadStrings(std::string path, std::vector<std::string>& lines);  // true when the file opened
bool saveFile(const std::string& path, const char* data, int length);
bool saveFile(const std::string& path, const std::vector<char>& data);
bool saveFileString(const char* path, std::string& text);
// A file only this run reads back (a slicing engine's input): replaced as the saves do, but not
// waited on to reach the disk.
bool saveScratchFile(const std::string& path, const std::string& text);
bool copy(const std::string& from, const std::string& to);
bool rename(const std::string& from, const std::string& to);
// The start-up sweep: removes what saves killed mid-way left behind (hidden temporaries no
// live writer holds) from the application's own folders in the preferences and the shared
// data folder. Returns how many files went.
int removeStaleTemporaryFiles();

// Directories. Folders are created 0700: they hold settings, profiles and autosaves.
void getDirectoryList(std::string dir, std::vector<std::string>& names, std::string suffix, bool skipDirectories);
bool makeSharedDirectory(std::string path);
void makeDirectory(std::string path);  // every missing folder; a relative path is taken from the working folder
void SRTcreateDirectory(const char* path);
bool removeDirectory(std::string dir, bool contentOnly);
int unlink_cb(const char* path, const struct stat* info, int typeflag, struct FTW* walk);
int unlink_content_cb(const char* path, const struct stat* info, int typeflag, struct FTW* walk);

// Hands an http, https, file or mailto URL to the user's default handler; other texts are refused.
// A link that does not open (no opener, no browser, the browser failing) goes to the reporter.
void openURL(const std::string& url);
// Told when a link handed to openURL did not open, on any thread (the opener's end is awaited off
// the caller's). An empty function removes the reporter.
void setLinkFailureReporter(std::function<void(platform::OpenFailure)> reporter);
// The address without its query and fragment, which may carry a sign-in token: for the log.
std::string addressForLog(const std::string& url);
std::string getTimeString(std::string format);

}  // namespace futils
