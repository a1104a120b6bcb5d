#include "app/Y3DSettings.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <thread>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <SDL_log.h>

#include "core/OutsideJson.h"
#include "core/PrivateFiles.h"
#include "core/futils.h"
#include "sui/Engine.h"
#include "sui/Utf8Repair.h"

namespace {

// No desktop is wider or taller than this many pixels; a stored place beyond it is damaged.
constexpr int32_t kMaxWindowExtent = 100000;

// Strings are read as UTF-8 and written as pure ASCII: the writer escapes every character
// outside ASCII as \uXXXX (a surrogate pair above U+FFFF).
using AsciiWriter = rapidjson::Writer<rapidjson::StringBuffer, rapidjson::UTF8<>, rapidjson::ASCII<>>;

// Values read from a damaged file may hold bytes that are not UTF-8; the writer decodes every
// string it escapes and would read past the end of one cut short, then leave the file's text
// unfinished. Each such byte is written as U+FFFD instead, so the file stays whole JSON.
void writeString(AsciiWriter& writer, const std::string& text)
{
    std::string whole = text;
    sui::repairUtf8(whole);
    writer.String(whole.data(), static_cast<rapidjson::SizeType>(whole.size()));
}

// The file's bytes as one JSON object; false when they are not one.
bool parseObject(const std::vector<char>& bytes, rapidjson::Document& document)
{
    return outsidejson::parse(document, std::string_view(bytes.data(), bytes.size())) && document.IsObject();
}

// The file is replaced through a temporary file, so a crash or a full disk mid-way leaves the
// previous settings whole, and is the user's alone whatever the umask. The values stay in memory
// when it cannot be written.
bool writeFile(const std::string& path, const std::string& text)
{
    // The folder is the settings' own, made at start-up; a save makes none.
    const std::string folder = path.substr(0, path.rfind('/'));
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return false;
    return futils::savePrivateFile(path, text.data(), text.size());
}

// Holds the folder's lock while a copy of the application reads, merges and writes a settings
// file there, so that two copies never interleave; the folder itself is locked, which leaves no
// file behind. A copy that cannot get the lock within a short while writes without it rather
// than lose its settings.
class FolderLock {
public:
    explicit FolderLock(const std::string& filePath)
    {
        const size_t slash = filePath.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string(".") : filePath.substr(0, slash);
        m_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd < 0)
            return;
        // The other copy holds it only for one read and one write.
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
                m_locked = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        SDL_Log("The settings folder %s stayed locked: the settings are written without the lock", folder.c_str());
    }
    ~FolderLock()
    {
        if (m_locked)
            flock(m_fd, LOCK_UN);
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int m_fd { -1 };
    bool m_locked { false };
};

// The text to write: the file as it is now (another copy of the application may have written it
// since this copy read it), with the members this copy changed since `baseline` (the file as this
// copy last read or wrote it) taken from `ours`, and those it dropped removed. Without a readable
// file, `ours` whole.
std::string mergedText(const std::string& path, const std::string& ours, const std::string& baseline)
{
    std::vector<char> bytes;
    rapidjson::Document result;
    if (!futils::loadFile(path, bytes) || !parseObject(bytes, result))
        return ours;
    rapidjson::Document mine;
    rapidjson::Document before;
    if (mine.Parse(ours.c_str()).HasParseError() || !mine.IsObject())
        return ours;
    if (before.Parse(baseline.c_str()).HasParseError() || !before.IsObject())
        before.SetObject();
    auto& allocator = result.GetAllocator();
    for (auto& member : mine.GetObject()) {
        auto was = before.FindMember(member.name);
        if (was != before.MemberEnd() && was->value == member.value)
            continue;
        rapidjson::Value value(member.value, allocator);
        auto now = result.FindMember(member.name);
        if (now != result.MemberEnd())
            now->value = value;
        else
            result.AddMember(rapidjson::Value(member.name, allocator), value, allocator);
    }
    for (auto& member : before.GetObject())
        if (!mine.HasMember(member.name))
            result.RemoveMember(member.name);
    rapidjson::StringBuffer buffer;
    AsciiWriter writer(buffer);
    result.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

// Exactly 64 lower-case hexadecimal digits: the form of a developer unlock key.
bool isUnlockKey(const std::string& text)
{
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

Y3DSettings::Y3DSettings(filesystem::path sharedFolder)
{
    filesystem::path userFolder(futils::userDataFolder());
    settingsPath = (userFolder / "settings.json").str('/');
    sharedSettingsPath = (sharedFolder / "settings.json").str('/');
    applyLanguage = [](const std::string& code) {
        if (sui::Engine::running())
            sui::engine().changeLanguageAndFont(code.c_str(), false);
    };
    currentLanguage = []() -> std::string {
        const Lang* lang = sui::Engine::language();
        return lang ? lang->getLanguage() : std::string();
    };
}

bool Y3DSettings::readBool(bool& out, const rapidjson::Value& object, const char* name, bool defaultValue)
{
    auto it = object.FindMember(name);
    if (it == object.MemberEnd() || !it->value.IsBool()) {
        out = defaultValue;
        return false;
    }
    out = it->value.GetBool();
    return true;
}

bool Y3DSettings::readInt(int32_t& out, const rapidjson::Value& object, const char* name)
{
    auto it = object.FindMember(name);
    if (it == object.MemberEnd() || !it->value.IsInt())
        return false;
    out = it->value.GetInt();
    return true;
}

bool Y3DSettings::readUInt(uint32_t& out, const rapidjson::Value& object, const char* name)
{
    auto it = object.FindMember(name);
    if (it == object.MemberEnd() || !it->value.IsUint())
        return false;
    out = it->value.GetUint();
    return true;
}

bool Y3DSettings::readDouble(double& out, const rapidjson::Value& object, const char* name)
{
    // RapidJSON keeps a number written without fraction or exponent as an integer type, unless
    // it does not fit 64 bits; only numbers it holds as double count.
    auto it = object.FindMember(name);
    if (it == object.MemberEnd() || !it->value.IsDouble())
        return false;
    out = it->value.GetDouble();
    return true;
}

void Y3DSettings::load()
{
    readUserFile();
    userBaseline = userFileText();
}

void Y3DSettings::readUserFile()
{
    std::vector<char> bytes;
    if (!futils::loadFile(settingsPath, bytes))
        return;
    recentFiles.clear();
    rapidjson::Document doc;
    if (!parseObject(bytes, doc))
        return;

    auto language = doc.FindMember("language");
    if (language != doc.MemberEnd() && language->value.IsString() && applyLanguage)
        applyLanguage(language->value.GetString());
    auto unitsMember = doc.FindMember("units");
    if (unitsMember != doc.MemberEnd() && unitsMember->value.IsString())
        units = unitsMember->value.GetString();
    readDouble(gridSize, doc, "gridSize");
    readBool(gridSnap, doc, "gridSnap", gridSnap);
    readBool(showToolInfo, doc, "showToolInfo", true);
    auto themeMember = doc.FindMember("theme");
    if (themeMember != doc.MemberEnd() && themeMember->value.IsString())
        theme = themeMember->value.GetString();
    auto recent = doc.FindMember("recentFiles");
    if (recent != doc.MemberEnd() && recent->value.IsArray()) {
        for (const auto& item : recent->value.GetArray())
            if (item.IsString())
                recentFiles.emplace_back(item.GetString(), item.GetStringLength());
    }
    auto panel = doc.FindMember("libraryPanel");
    if (panel != doc.MemberEnd() && panel->value.IsObject()) {
        readBool(libraryPanelExpanded, panel->value, "expanded", true);
        readBool(libraryPanelViewAsIcons, panel->value, "viewAsIcons", true);
    }
    auto folder = doc.FindMember("lastFolder");
    if (folder != doc.MemberEnd() && folder->value.IsString())
        lastFolder.assign(folder->value.GetString(), folder->value.GetStringLength());
    auto place = doc.FindMember("mainWindow");
    if (place != doc.MemberEnd() && place->value.IsObject()) {
        WindowPlace read;
        readInt(read.x, place->value, "x");
        readInt(read.y, place->value, "y");
        readInt(read.width, place->value, "width");
        readInt(read.height, place->value, "height");
        readBool(read.maximized, place->value, "maximized", false);
        // A size no screen has is a damaged entry: the default size stays.
        if (read.known() && read.width <= kMaxWindowExtent && read.height <= kMaxWindowExtent
            && std::abs(read.x) <= kMaxWindowExtent && std::abs(read.y) <= kMaxWindowExtent)
            mainWindow = read;
    }
    // A missing or non-integer action means "ask"; an integer outside the three actions is
    // ignored.
    int32_t action = 0;
    readInt(action, doc, "largeModelAction");
    if (action >= 0 && action <= 2)
        largeModelAction = action;
    auto unlock = doc.FindMember("developerUnlockKey");
    if (unlock != doc.MemberEnd() && unlock->value.IsString() && isUnlockKey(unlock->value.GetString()))
        developerUnlockKey = unlock->value.GetString();
}

std::string Y3DSettings::userFileText() const
{
    rapidjson::StringBuffer buffer;
    AsciiWriter writer(buffer);
    writer.StartObject();
    writer.Key("language");
    writeString(writer, currentLanguage ? currentLanguage() : std::string());
    writer.Key("units");
    writeString(writer, units);
    writer.Key("gridSize");
    writer.Double(gridSize);
    writer.Key("gridSnap");
    writer.Bool(gridSnap);
    writer.Key("showToolInfo");
    writer.Bool(showToolInfo);
    writer.Key("theme");
    writeString(writer, theme);
    writer.Key("largeModelAction");
    writer.Uint(static_cast<uint32_t>(largeModelAction));
    writer.Key("recentFiles");
    writer.StartArray();
    for (const std::string& file : recentFiles)
        writeString(writer, file);
    writer.EndArray();
    writer.Key("libraryPanel");
    writer.StartObject();
    writer.Key("expanded");
    writer.Bool(libraryPanelExpanded);
    writer.Key("viewAsIcons");
    writer.Bool(libraryPanelViewAsIcons);
    writer.EndObject();
    if (!lastFolder.empty()) {
        writer.Key("lastFolder");
        writeString(writer, lastFolder);
    }
    if (mainWindow.known()) {
        writer.Key("mainWindow");
        writer.StartObject();
        writer.Key("x");
        writer.Int(mainWindow.x);
        writer.Key("y");
        writer.Int(mainWindow.y);
        writer.Key("width");
        writer.Int(mainWindow.width);
        writer.Key("height");
        writer.Int(mainWindow.height);
        writer.Key("maximized");
        writer.Bool(mainWindow.maximized);
        writer.EndObject();
    }
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

void Y3DSettings::save()
{
    const std::string ours = userFileText();
    FolderLock lock(settingsPath);
    if (writeFile(settingsPath, mergedText(settingsPath, ours, userBaseline)))
        userBaseline = ours;
}

void Y3DSettings::loadShared()
{
    readSharedFile();
    // The file's consent is the one it holds, taken or not: a consent this copy holds other than
    // that one is a change to write.
    const uint32_t held = pip;
    pip = savedPip;
    sharedBaseline = sharedFileText();
    pip = held;
}

void Y3DSettings::readSharedFile()
{
    std::vector<char> bytes;
    rapidjson::Document doc;
    if (!futils::loadFile(sharedSettingsPath, bytes) || !parseObject(bytes, doc))
        return;
    auto checked = doc.FindMember("lastVersionCheck");
    if (checked != doc.MemberEnd() && checked->value.IsUint64())
        lastVersionCheck = checked->value.GetUint64();
    readUInt(updateCheckInterval, doc, "updateCheckInterval");
    // The stored consent is remembered whatever it is, so an unknown value counts as not saved
    // and the next consent answer rewrites it.
    uint32_t consent = 0;
    if (readUInt(consent, doc, "pip")) {
        savedPip = consent;
        if (consent <= 2)
            pip = consent;
    }
}

std::string Y3DSettings::sharedFileText() const
{
    rapidjson::StringBuffer buffer;
    AsciiWriter writer(buffer);
    writer.StartObject();
    writer.Key("lastVersionCheck");
    writer.Uint64(lastVersionCheck);
    writer.Key("updateCheckInterval");
    writer.Uint(updateCheckInterval);
    writer.Key("pip");
    writer.Uint(pip);
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

void Y3DSettings::saveShared()
{
    // A consent that did not reach the file still counts as not saved.
    const std::string ours = sharedFileText();
    FolderLock lock(sharedSettingsPath);
    if (writeFile(sharedSettingsPath, mergedText(sharedSettingsPath, ours, sharedBaseline))) {
        savedPip = pip;
        sharedBaseline = ours;
    }
}
