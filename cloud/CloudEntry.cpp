/*
 * Converts between entry objects and the index's text lines, which have the form
 * id|variables|path, and creates, copies, dates and sorts those objects. The kind of an entry
 * follows from the length of its id, and its place from a path of encoded name:id items joined by
 * "/". A line that was read keeps its variable field as text, which lookups scan, until a change
 * or a call for the whole map turns it into a map. The finished line and the lowered name are
 * cached in Extra, so code that changes name, path or variables has to drop what it makes stale.
 * Sorting compares folder paths first, then names within a folder.
 */
#include "cloud/CloudEntry.h"

#include <SDL_log.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string_view>

#include "cloud/CloudIndex.h"
#include "core/CloudUtils.h"

// DeserializeView returns this empty pointer for a line it refuses, so its callers have to test
// the result before using it.
const std::shared_ptr<CloudEntry> NullCloudEntryPtr;

namespace {

// 1 January 2017 00:00:00, local time once normalised.
std::tm makeCacheEpoch()
{
    // The braces zero the whole struct, which leaves tm_mon at 0, January. tm_year counts from
    // 1900, so 117 is 2017, and tm_mday starts at 1, so it has to be set.
    std::tm epoch {};
    epoch.tm_mday = 1;
    epoch.tm_year = 117;
    return epoch;
}

// Normalised in place by getCacheEpoch, which also settles tm_isdst. Call that function before
// reading this.
std::tm g_cache_epoch = makeCacheEpoch();
// Stays 0 until getCacheEpoch has run, so read it through that function.
std::time_t g_cache_epoch_time = 0;
// The all-zero date that GetModificationDate returns for a file without a date.
const std::tm g_epoch {};

// Lower case of the ASCII letters A to Z only.
char asciiLowerChar(char c)
{
    // Independent of the locale: bytes of 0x80 and above, as in UTF-8 names, pass unchanged, so
    // the sort order is the same on each machine.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string asciiLower(std::string text)
{
    for (char& c : text)
        c = asciiLowerChar(c);
    return text;
}

std::string joined(const std::vector<std::string>& items)
{
    // Adds no "/" at the end: "a:1" and "b:2" become "a:1/b:2". Callers that need a folder path
    // append the "/" themselves.
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i)
            out += '/';
        out += items[i];
    }
    return out;
}

// The extension of a name from its last dot, the dot included; "." without one.
std::string lowerExtension(const std::string& name)
{
    return asciiLower(CloudUtils::GetFileExtension(name));
}

// The bytes that have a meaning in an index line or would break it. EncodeString escapes this set
// and DecodeString accepts escapes of this set alone, so a change here changes how stored lines
// are read.
bool isSpecialByte(int byte)
{
    switch (byte) {
    case ',': case '|': case '=': case '%': case '/': case ':': case '\n': case '\r': case 0:
        return true;
    default:
        return false;
    }
}

// What sscanf's "%X" makes of at most `length` characters: leading blanks and a sign
// accepted, reading stops at the first non-digit; -1 when nothing can be read.
long readHexNumber(const std::string& text, size_t pos, size_t length)
{
    // substr throws when pos is past the end. DecodeString passes at most the text's size, where
    // the part is empty, sscanf finds nothing and the result is -1.
    const std::string part = text.substr(pos, length);
    unsigned int value = 0;
    if (std::sscanf(part.c_str(), "%X", &value) != 1)
        return -1;
    return static_cast<long>(value);
}

// The text split at "/"; a trailing "/" adds no item.
std::vector<std::string> splitItems(std::string_view text)
{
    std::vector<std::string> items;
    // "a/b/" gives "a" and "b", while "a//b" gives an empty item in the middle. pathShapeOf walks
    // the text the same way, and its count has to agree with this one.
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string_view::npos)
            end = text.size();
        items.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (!text.empty() && text.back() == '/' && items.empty())
        items.push_back(std::string());
    return items;
}

// What the reader needs of a path's items (as splitItems makes them), found without keeping
// them: how many, the last two, and whether one is blank.
struct PathShape {
    size_t count { 0 };
    // Both views point into the text given to pathShapeOf and are good only as long as that text
    // is.
    std::string_view last;
    std::string_view beforeLast;
    bool anyBlank { false };
};

PathShape pathShapeOf(std::string_view text)
{
    PathShape shape;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view item = text.substr(start, end - start);
        // An empty item counts as blank too, since find_first_not_of finds nothing in it: both
        // "a//b" and "a/ /b" set the flag.
        shape.anyBlank = shape.anyBlank || item.find_first_not_of(' ') == std::string_view::npos;
        shape.beforeLast = shape.last;
        shape.last = item;
        ++shape.count;
        start = end + 1;
    }
    return shape;
}

bool isDigitsOnly(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The kind an id of this many digits names.
CloudEntryType idTypeOf(size_t length)
{
    // Lengths outside these four cases, such as 12 or 31, are Unknown, which makes the reader
    // refuse the line. GetTypeFromId holds the same table, and the two have to stay in step.
    if (length >= 1 && length <= 11)
        return StoreDesign;
    if (length == 32)
        return UserFile;
    if (length == 30)
        return UserFolder;
    if (length == 13)
        return SpecialFolder;
    return Unknown;
}

// DecodeString of a view; most names and values hold nothing to decode and are copied as they are.
std::string decodeView(std::string_view text)
{
    // "," and "%" are the two characters DecodeString treats specially, so text without them
    // decodes to itself.
    if (text.find_first_of(",%") == std::string_view::npos)
        return std::string(text);
    return CloudEntry::DecodeString(std::string(text));
}

// Calls take(key, value) for each "key=value" item of a variable field, in their order; items
// without exactly one "=" are no variables. The value is still encoded.
template <typename Take>
void forEachVariable(std::string_view field, Take&& take)
{
    size_t start = 0;
    // With start equal to the size the item is empty, has no "=" and is passed over, so an empty
    // field yields no call. For "a=1/b=2=3/c" only a=1 is taken.
    while (start <= field.size()) {
        size_t end = field.find('/', start);
        if (end == std::string_view::npos)
            end = field.size();
        const std::string_view item = field.substr(start, end - start);
        const size_t equals = item.find('=');
        if (equals != std::string_view::npos && item.find('=', equals + 1) == std::string_view::npos)
            take(item.substr(0, equals), item.substr(equals + 1));
        start = end + 1;
    }
}

CloudEntry* makeOfKind(const char* id, bool folder)
{
    // Sets the class and the id; type, name and path are left to the caller, who also owns the
    // object. The class must fit the type set later, because the reader and the factories pair
    // them.
    CloudEntry* entry = folder ? static_cast<CloudEntry*>(new CloudFolderEntry()) : new CloudFileEntry();
    entry->id = id;
    return entry;
}

}  // namespace

std::time_t getCacheEpoch()
{
    // mktime both returns the time and normalises g_cache_epoch in place. call_once lets threads
    // ask at the same time without one reading the struct while another fills it.
    static std::once_flag once;
    std::call_once(once, [] { g_cache_epoch_time = std::mktime(&g_cache_epoch); });
    return g_cache_epoch_time;
}

// hiddenListed is left out of the copied members on purpose of the list: it holds addresses, so
// the copy has to enter its own instead of inheriting the mark.
CloudEntry::CloudEntry(const CloudEntry& other)
    : flags(other.flags)
    , pathItemCount(other.pathItemCount)
    , lastPathItemSize(other.lastPathItemSize)
    , variablesInText(other.variablesInText)
    , id(other.id)
    , path(other.path)
    , type(other.type)
    , name(other.name)
    , variableText(other.variableText)
    , extra(other.extra)
{
    // A copy of a hidden entry (a clone of an old version) is hidden too.
    if (HasFlag(LocallyRemoved))
        ListHidden(true);
}

CloudEntry::~CloudEntry()
{
    // The hidden list holds plain pointers, so an entry has to leave it before its memory goes;
    // otherwise a later walk of the list would reach a dead object.
    if (hiddenListed)
        ListHidden(false);
}

CloudEntry::HiddenEntries& CloudEntry::hiddenEntries()
{
    // Never destroyed: entries of static indexes may be destroyed after it would be.
    static HiddenEntries* const hidden = new HiddenEntries;
    return *hidden;
}

void CloudEntry::ListHidden(bool on)
{
    // The list is shared by entries of different indexes, hence the lock. hiddenListed records the
    // membership, so the destructor of an unlisted entry need not take the lock.
    HiddenEntries& hidden = hiddenEntries();
    std::lock_guard<std::mutex> lock(hidden.mutex);
    if (on)
        hidden.entries.insert(this);
    else
        hidden.entries.erase(this);
    hiddenListed = on;
}

CloudEntryType CloudEntry::GetTypeFromId(const char* id)
{
    // A null id counts as length 0 and gives Unknown. The characters are not looked at: 32 letters
    // also give UserFile, and IsValidId adds the check for digits.
    const size_t length = id ? std::strlen(id) : 0;
    if (length >= 1 && length <= 11)
        return StoreDesign;
    if (length == 32)
        return UserFile;
    if (length == 30)
        return UserFolder;
    if (length == 13)
        return SpecialFolder;
    return Unknown;
}

bool CloudEntry::IsValidId(const std::string& id)
{
    return !id.empty() && id.find_first_not_of("0123456789") == std::string::npos
        && GetTypeFromId(id.c_str()) != Unknown;
}

CloudEntry* CloudEntry::CreateEntry(const char* id, bool isFolder)
{
    // isFolder makes a folder even of an id whose length does not name one, and such a folder gets
    // the type UserFolder. Init is not called, so the entry has no place in the tree yet. The
    // caller owns the result.
    const CloudEntryType kind = GetTypeFromId(id);
    const bool folder = kind == SpecialFolder || kind == UserFolder || isFolder;
    CloudEntry* entry = makeOfKind(id, folder);
    entry->type = folder ? (kind == SpecialFolder ? SpecialFolder : UserFolder) : kind;
    return entry;
}

CloudEntry* CloudEntry::CreateEntry(CloudEntry* parent, const char* id, const char* name)
{
    // Here the id alone decides between folder and file. The id has to be in place before Init,
    // which writes it into the path. The caller owns the result.
    const CloudEntryType kind = GetTypeFromId(id);
    CloudEntry* entry = makeOfKind(id, kind == SpecialFolder || kind == UserFolder);
    entry->type = kind;
    entry->Init(parent, name);
    return entry;
}

std::shared_ptr<CloudEntry> CloudEntry::CreateEmptyEntry(const char* id)
{
    const CloudEntryType kind = GetTypeFromId(id);
    std::shared_ptr<CloudEntry> entry(makeOfKind(id, kind == SpecialFolder || kind == UserFolder));
    entry->type = kind;
    return entry;
}

// Makes text fit for one part of an index line: a NUL becomes ",", the other special bytes become
// "%" and two hex digits. "a/b,c" turns into "a%2Fb%2Cc"; a real comma is escaped so that it
// cannot be read back as a NUL.
std::string CloudEntry::EncodeString(std::string text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // Tested before isSpecialByte, which also accepts 0 and would lead to "%00" instead of the
        // shorter ",".
        if (byte == 0) {
            out += ',';
        } else if (isSpecialByte(byte)) {
            // Room for "%", two digits and the closing NUL. The precision pads small values, so a
            // line feed becomes "%0A".
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%.2X", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out;
}

// Undoes EncodeString, but leaves alone what that function would not have written: "%2F" becomes
// "/", while "%41" stays as it is because "A" is no special byte.
std::string CloudEntry::DecodeString(const std::string& text, size_t pos, size_t count)
{
    // npos is tested first because adding pos to it would wrap around.
    const size_t end = count == std::string::npos || pos + count > text.size() ? text.size() : pos + count;
    std::string out;
    for (size_t i = pos; i < end;) {
        const char c = text[i];
        if (c == ',') {
            out += '\0';
            ++i;
        } else if (c == '%') {
            // The count stops at the end of the range, so a "%" in last place reads no digits,
            // gets -1 and is kept as a plain "%".
            const long number = readHexNumber(text, i + 1, std::min<size_t>(2, end - i - 1));
            if (number >= 0 && isSpecialByte(static_cast<int>(number & 0xff))) {
                out += static_cast<char>(number & 0xff);
                i += 3;
            } else {
                out += '%';
                ++i;
            }
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

CloudEntry::Extra& CloudEntry::more() const
{
    // Made on first need, so an entry without a kept line, map, thumbnail or sort name pays for no
    // Extra. Readers that can do without one test extra.made instead of calling this.
    if (!extra.made)
        extra.made = std::make_unique<Extra>();
    return *extra.made;
}

const std::string& CloudEntry::GetData()
{
    // A built line holds at least its two pipes, so empty can stand for "not built". The reference
    // is to the entry's own string, whose text goes when a variable changes.
    std::string& data = more().data;
    if (data.empty())
        AppendData(data);
    return data;
}

// Writes the line without keeping it. An entry with id 12345, variables a=1 and b=2 and path
// "x:12345" gives "12345|a=1/b=2|x:12345". A kept line is preferred, as it may hold items the map
// cannot express.
void CloudEntry::AppendData(std::string& out) const
{
    if (const std::string* kept = keptData()) {
        out += *kept;
        return;
    }
    out += id;
    out += '|';
    if (variablesInText) {
        out += variableText;
    } else if (extra.made) {
        bool first = true;
        for (const auto& [key, value] : extra.made->variables) {
            if (!first)
                out += '/';
            first = false;
            // Keys go out unencoded, and fillVariables reads them back undecoded; only values pass
            // through the encoding.
            out += key;
            out += '=';
            out += EncodeString(value);
        }
    }
    out += '|';
    out += path;
    // A folder's path is stored with its "/" but without the "." that ends its line, so the "." is
    // put back here.
    if (IsFolderPlaceholder())
        out += '.';
}

// Tells whether the entry would be written as this line. While the variables are still text, the
// parts are compared in place and no string is built.
bool CloudEntry::HasData(std::string_view line) const
{
    if (const std::string* kept = keptData())
        return *kept == line;
    if (!variablesInText) {
        std::string built;
        AppendData(built);
        return built == line;
    }
    // The line read, in its parts: the id, the variable field, the path.
    const bool folder = IsFolderPlaceholder();
    const size_t length = id.size() + 1 + variableText.size() + 1 + path.size() + (folder ? 1 : 0);
    // The length is compared first: once it matches, the separators and parts checked below lie
    // inside the line.
    if (line.size() != length || line.compare(0, id.size(), id) != 0 || line[id.size()] != '|')
        return false;
    size_t at = id.size() + 1;
    if (line.compare(at, variableText.size(), variableText) != 0 || line[at + variableText.size()] != '|')
        return false;
    at += variableText.size() + 1;
    return line.compare(at, path.size(), path) == 0 && (!folder || line.back() == '.');
}

void CloudEntry::fillVariables() const
{
    if (!variablesInText)
        return;
    // The line read is written back as it was (an item the map cannot hold, a key twice):
    // it is kept until a variable changes.
    Extra& made = more();
    // Has to run while variablesInText is still set, so that the line is put together from the
    // text read and not from the map, which is still empty.
    if (made.data.empty())
        AppendData(made.data);
    // The variables were written in key order: each goes in at the end of the map.
    std::map<std::string, std::string>& variables = made.variables;
    // The end is just a hint: a key out of order still lands in its right place, only slower. A
    // repeated key takes the later value, as in GetVariable.
    forEachVariable(variableText, [&variables](std::string_view key, std::string_view value) {
        variables.insert_or_assign(variables.end(), std::string(key), decodeView(value));
    });
    // The swap gives the memory back, which clear() need not do.
    std::string().swap(variableText);
    variablesInText = false;
}

const std::map<std::string, std::string>& CloudEntry::GetVariables() const
{
    // This turns the text into a map for good, which costs memory per entry; GetVariable and
    // HasVariable answer for one key without it.
    fillVariables();
    static const std::map<std::string, std::string> none;
    return extra.made ? extra.made->variables : none;
}

std::shared_ptr<CloudEntry> CloudEntry::Deserialize(std::string line)
{
    // The entry copies the parts it keeps, so it does not depend on the line after the return.
    return DeserializeView(line);
}

// Parses one line in the order id, separators, path, name, and makes the entry after the checks
// have passed. "12345|a=1|Cup:12345" has a five-digit id, so it becomes a store design named "Cup"
// with path "Cup:12345" and variable text "a=1".
std::shared_ptr<CloudEntry> CloudEntry::DeserializeView(std::string_view line)
{
    if (line.empty()) {
        SDL_Log("error deserializing index: unexpected end of line in '%.*s'", static_cast<int>(line.size()), line.data());
        return NullCloudEntryPtr;
    }
    // The line is read through views into it: a library holds a million of them, and a copy of
    // each part would cost more than the whole parse.
    const std::string_view text(line);
    const size_t firstPipe = text.find('|');
    const std::string_view entryId = text.substr(0, firstPipe);
    // An id names cache files: only digits of a known length are accepted.
    if (!isDigitsOnly(entryId) || idTypeOf(entryId.size()) == Unknown) {
        // A purely numeric id of an unknown length, like an empty one, is refused without a log
        // entry; one with other characters is logged.
        if (entryId.find_first_not_of("0123456789") != std::string_view::npos)
            SDL_Log("error deserializing index: invalid id in '%.*s'", static_cast<int>(line.size()), line.data());
        return NullCloudEntryPtr;
    }
    if (firstPipe == std::string_view::npos || firstPipe + 1 >= text.size()) {
        // A line of an id alone places nothing: the reader refuses it.
        SDL_Log("error deserializing index: empty path in '%.*s'", static_cast<int>(line.size()), line.data());
        return NullCloudEntryPtr;
    }
    const size_t secondPipe = text.find('|', firstPipe + 1);
    // npos is tested before 1 is added, since the sum would wrap to 0. "12|" already fails above;
    // "12|a=1|" fails here.
    if (secondPipe == std::string_view::npos || secondPipe + 1 >= text.size()) {
        SDL_Log("error deserializing index: empty path in '%.*s'", static_cast<int>(line.size()), line.data());
        return NullCloudEntryPtr;
    }
    const size_t thirdPipe = text.find('|', secondPipe + 1);
    // The path ends before a third pipe. Such a pipe is accepted for the root alone; the check
    // further down refuses it for other entries.
    const std::string_view pathText =
        text.substr(secondPipe + 1, thirdPipe == std::string_view::npos ? std::string_view::npos : thirdPipe - secondPipe - 1);
    const PathShape items = pathShapeOf(pathText);
    if (items.count == 0) {
        SDL_Log("error deserializing index: empty path in '%.*s'", static_cast<int>(line.size()), line.data());
        return NullCloudEntryPtr;
    }
    if (items.anyBlank) {
        SDL_Log("empty path item in: %.*s", static_cast<int>(line.size()), line.data());
        return NullCloudEntryPtr;
    }
    const bool isRoot = pathText == "." && entryId == CLOUD_ID_ROOT;
    const CloudEntryType kind = idTypeOf(entryId.size());
    // A file's path normally ends with its id, so a final "." marks a folder even if the id's
    // length does not.
    const bool folder = kind == SpecialFolder || kind == UserFolder || text.back() == '.';
    std::string_view nameItem;
    if (!isRoot) {
        if (folder) {
            // A folder needs its own item and the closing ".": "Docs:1/." has two items, and the
            // name is taken from "Docs:1", the one before the last.
            if (items.count < 2 || items.last != ".") {
                SDL_Log("invalid folder path: %s", std::string(pathText).c_str());
                return NullCloudEntryPtr;
            }
            nameItem = items.beforeLast;
        } else {
            nameItem = items.last;
        }
        // EncodeString writes a colon inside a name as "%3A", so an item has at most the one colon
        // between name and id.
        const size_t colon = nameItem.find(':');
        if (colon != std::string_view::npos && nameItem.find(':', colon + 1) != std::string_view::npos) {
            SDL_Log("error deserializing index: unexpected colon character in '%.*s'", static_cast<int>(line.size()), line.data());
            return NullCloudEntryPtr;
        }
        if (thirdPipe != std::string_view::npos) {
            SDL_Log("error deserializing index: unexpected pipe character in '%.*s'", static_cast<int>(line.size()), line.data());
            return NullCloudEntryPtr;
        }
        // An item without a colon leaves the name empty; the entry is still accepted.
        nameItem = colon == std::string_view::npos ? std::string_view() : nameItem.substr(0, colon);
    }

    // The entries of a read index come from the index's pool, a million of them at a time.
    std::shared_ptr<CloudEntry> entry;
    if (isRoot)
        entry = std::make_shared<CloudRootEntry>();
    else if (folder)
        entry = std::allocate_shared<CloudFolderEntry>(CloudIndexAllocator<CloudFolderEntry>());
    else
        entry = std::allocate_shared<CloudFileEntry>(CloudIndexAllocator<CloudFileEntry>());
    // The variables stay in the text of their field until one is asked for. The root keeps its
    // whole line, which may go on past its path; the others' lines are built again when asked for.
    entry->variableText.assign(text.substr(firstPipe + 1, secondPipe - firstPipe - 1));
    entry->variablesInText = true;
    if (isRoot) {
        // The root's id, type and path shape come from its constructor, so nothing else has to be
        // filled in before returning.
        entry->more().data.assign(text);
        return entry;
    }
    entry->id.assign(entryId);
    entry->type = folder ? (kind == SpecialFolder ? SpecialFolder : UserFolder) : kind;
    // "Docs:1/." is stored as "Docs:1/", so a folder's path is a plain prefix of the paths below
    // it. The item count still includes the ".".
    entry->path.assign(folder ? pathText.substr(0, pathText.size() - 1) : pathText);
    entry->pathItemCount = static_cast<uint32_t>(items.count);
    entry->lastPathItemSize = static_cast<uint32_t>(items.last.size());
    if (!nameItem.empty())
        entry->name = decodeView(nameItem);
    return entry;
}

// Gives the entry its name and its place under parent; the id has to be set already. Under
// "Docs:1/", name "A/B" with id 77 gets the path "Docs:1/A%2FB:77". A null parent or the root puts
// it at the top level.
void CloudEntry::Init(CloudEntry* parent, const char* entryName)
{
    name = entryName ? entryName : "";
    std::vector<std::string> pathItems;
    if (parent && parent->pathItemCount != 0) {
        pathItems = parent->GetPathItems();
        // Takes off the parent folder's own ".", leaving the items the new one is added to.
        pathItems.pop_back();
    }
    pathItems.push_back(EncodeString(name) + ":" + id);
    path = joined(pathItems);
    if (IsFolderPlaceholder()) {
        path += "/";
        // Added after joining, so the "." counts in the path shape as it does for an entry that
        // was read, yet is not in the path text.
        pathItems.push_back(".");
    }
    SetPathShape(pathItems);
    // The cached line and sort name were made from the old name and path.
    if (extra.made) {
        extra.made->data.clear();
        extra.made->nameXfrm.clear();
    }
}

// Makes a new entry with the same id at the new place and leaves this one where it is. The
// variables are carried over, flags and thumbnail are not. A null newName keeps the name.
std::shared_ptr<CloudEntry> CloudEntry::Move(CloudFolderEntry* newParent, const char* newName)
{
    std::shared_ptr<CloudEntry> moved(CreateEntry(newParent, id.c_str(), newName ? newName : name.c_str()));
    if (!GetVariables().empty())
        moved->more().variables = GetVariables();
    moved->forgetData();
    return moved;
}

// A missing variable and an empty one both give an empty string; HasVariable tells them apart.
std::string CloudEntry::GetVariable(const char* key) const
{
    if (variablesInText) {
        // Looked up in the text: the last item of the key wins, as it would in the map.
        std::string_view found;
        bool any = false;
        forEachVariable(variableText, [&](std::string_view itemKey, std::string_view value) {
            if (itemKey == key) {
                found = value;
                any = true;
            }
        });
        return any ? decodeView(found) : std::string();
    }
    if (!extra.made)
        return {};
    auto it = extra.made->variables.find(key);
    return it == extra.made->variables.end() ? std::string() : it->second;
}

bool CloudEntry::HasVariable(const char* key) const
{
    if (variablesInText) {
        bool any = false;
        forEachVariable(variableText, [&](std::string_view itemKey, std::string_view) { any = any || itemKey == key; });
        return any;
    }
    return extra.made && extra.made->variables.count(key) != 0;
}

void CloudEntry::SetVariable(const char* key, const char* value)
{
    SetVariable(key, std::string(value ? value : ""));
}

void CloudEntry::SetVariable(const char* key, const std::string& value)
{
    // The map has to be filled first, or the old text would stay the source of the variables.
    // Filling may also store the old line, so the data is cleared after it.
    fillVariables();
    Extra& made = more();
    made.data.clear();
    made.variables[key] = value;
}

void CloudEntry::SetVariable(const char* key, int value)
{
    std::ostringstream text;
    text << value;
    SetVariable(key, text.str().c_str());
}

void CloudEntry::RemoveVariable(const char* key)
{
    fillVariables();
    // The kept line is dropped only if the key was there; otherwise it still matches.
    if (extra.made && extra.made->variables.erase(key) != 0)
        extra.made->data.clear();
}

void CloudEntry::SetDisplayName(const char* text)
{
    // Affects sorting only, not the name, the path or the stored line. An empty text counts as no
    // display name, and GetNameXfrm then falls back to the name.
    more().nameXfrm = asciiLower(text ? text : "");
}

const std::string& CloudEntry::GetNameXfrm()
{
    // A display name or an earlier result comes first; a special folder sorts by its name with the
    // case kept; other names are lowered and cached. LessWithinKey repeats these rules and has to
    // change along with them.
    if (extra.made && !extra.made->nameXfrm.empty())
        return extra.made->nameXfrm;
    if (type == SpecialFolder)
        return name;
    std::string& lowered = more().nameXfrm;
    lowered = asciiLower(name);
    return lowered;
}

std::vector<std::string> CloudEntry::GetPathItems() const
{
    // The root alone has an empty path; a folder's own "." is not written in its path.
    if (pathItemCount == 0)
        return {};
    if (pathItemCount == 1 && path.empty() && IsFolderPlaceholder())
        return { "." };
    // The closing "/" of a folder's path adds no item: "Docs:1/" gives "Docs:1", and the "." added
    // next brings the number to pathItemCount.
    std::vector<std::string> items = splitItems(path);
    if (IsFolderPlaceholder())
        items.push_back(".");
    return items;
}

void CloudEntry::SetPathShape(const std::vector<std::string>& items)
{
    // The size is that of the encoded item, because ParentKey cuts that many bytes off the path.
    // Both numbers have to be set anew whenever the path changes.
    pathItemCount = static_cast<uint32_t>(items.size());
    lastPathItemSize = items.empty() ? 0 : static_cast<uint32_t>(items.back().size());
}

bool CloudEntry::IsDescendantOf(const CloudFolderEntry* folder) const
{
    // A folder's path ends with "/", so "Docs:1/" does not match "Docs:12/x:3". The root's empty
    // path matches everything, and a folder counts as its own descendant.
    return folder && path.compare(0, folder->path.size(), folder->path) == 0;
}

bool CloudEntry::IsChildOf(const CloudFolderEntry* folder) const
{
    // The depth test leaves out the folder itself and entries further down.
    return IsDescendantOf(folder) && GetDepth() == folder->GetDepth() + 1;
}

// The way from folder to the entry's parent, still encoded and with a closing "/": for folder
// "A:1/" and file "A:1/B:2/c:3" it is "B:2/". A direct child or an entry outside the folder gives
// an empty string.
std::string CloudEntry::GetParentRelativePath(const CloudFolderEntry* folder) const
{
    if (!folder || !IsDescendantOf(folder) || GetDepth() < 2 || GetDepth() < folder->GetDepth() + 2)
        return {};
    // The entry's parent folder: every item but the entry's own (and a folder's ".").
    const size_t own = IsFolderPlaceholder() ? 2 : 1;
    const std::vector<std::string> pathItems = GetPathItems();
    if (pathItems.size() < own)
        return {};
    std::vector<std::string> parentItems(pathItems.begin(), pathItems.end() - static_cast<long>(own));
    const std::string parentPath = joined(parentItems) + "/";
    if (parentPath.compare(0, folder->path.size(), folder->path) != 0)
        return {};
    return parentPath.substr(folder->path.size());
}

bool CloudEntry::IsLocal(bool thumbnail) const
{
    if (type != UserFile)
        return false;
    // Bit 1 stands for the file and bit 2 for the thumbnail. A missing variable reads as 0, so
    // neither is local.
    const int bits = std::atoi(GetVariable("_loc").c_str());
    return (bits & (thumbnail ? 2 : 1)) != 0;
}

bool CloudEntry::IsFont() const
{
    const std::string extension = lowerExtension(name);
    if (extension == ".ttf" || extension == ".otf")
        return true;
    // Cutting the four characters of ".zip" shows the inner extension, so "x.font.zip" counts as a
    // font.
    if (extension == ".zip")
        return lowerExtension(name.substr(0, name.size() - 4)) == ".font";
    // A name without an extension is judged by place: the first path item ends with the top
    // folder's id, which is compared with that of the fonts folder.
    if (extension == ".") {
        const std::vector<std::string> pathItems = GetPathItems();
        const std::string& first = pathItems.empty() ? std::string() : pathItems.front();
        return !pathItems.empty() && CloudUtils::StringEndsWith(first, CLOUD_ID_FONTS);
    }
    return false;
}

bool CloudEntry::IsKit() const
{
    return lowerExtension(name) == ".y3z";
}

CloudFileEntry* CloudFileEntry::CreateEntry(CloudEntry* parent, const char* id, const char* name, int size,
                                            const char* deviceName, const char* fileHash, const char* originalId,
                                            const char* replacedId, std::map<std::string, std::string>* vars)
{
    CloudEntry* made = CloudEntry::CreateEntry(parent, id, name);
    // An id whose length names a folder makes a folder object, the cast fails, and the object is
    // freed before null is returned.
    auto* entry = dynamic_cast<CloudFileEntry*>(made);
    if (!entry) {
        delete made;
        return nullptr;
    }
    // Copied first so that the values set below win over those in vars.
    if (vars) {
        for (const auto& [key, value] : *vars)
            entry->more().variables[key] = value;
    }
    entry->SetVariable("file_size", size);
    entry->SetVariable("original_id", originalId ? originalId : CloudUtils::GenerateUuid(10).c_str());
    entry->SetVariable("device_name", deviceName);
    entry->SetVariable("file_hash", fileHash);
    // 3 is both bits: neither the file nor its thumbnail has been uploaded. SetUploadCompleted
    // clears them one at a time.
    entry->SetVariable("_loc", "3");
    if (replacedId)
        entry->SetVariable("_rep", replacedId);
    return entry;
}

// Makes a new version of a user file under a fresh 32-digit id, keeping device name and original
// id. Other kinds of entry give null.
std::shared_ptr<CloudFileEntry> CloudFileEntry::Modify(CloudFolderEntry* parent, const char* newName, int size,
                                                       const char* fileHash, const char* replacedId,
                                                       std::map<std::string, std::string>* vars)
{
    if (type != UserFile)
        return nullptr;
    if (vars) {
        for (const auto& [key, value] : GetVariables())
            vars->emplace(key, value);
    }
    std::map<std::string, std::string> own = GetVariables();
    const std::string deviceName = GetVariable("device_name");
    const std::string originalId = GetVariable("original_id");
    const std::string freshId = CloudUtils::GenerateDecimalUuid(32);
    return std::shared_ptr<CloudFileEntry>(CreateEntry(parent, freshId.c_str(), newName ? newName : name.c_str(), size,
                                                       deviceName.c_str(), fileHash, originalId.c_str(), replacedId,
                                                       vars ? vars : &own));
}

// Unlike the other Modify this keeps the id. The result is a copy with the new name and with vars
// laid over the old variables; the thumbnail moves to it and leaves this entry.
std::shared_ptr<CloudFileEntry> CloudFileEntry::Modify(const char* newName, std::map<std::string, std::string>& vars)
{
    std::shared_ptr<CloudFileEntry> copy(Clone(true));
    // The map is written directly below, so it has to replace the text first. The old line this
    // stores is dropped by forgetData at the end.
    copy->fillVariables();
    if (newName) {
        copy->name = newName;
        const std::string item = EncodeString(newName) + ":" + id;
        std::vector<std::string> pathItems = copy->GetPathItems();
        if (pathItems.empty())
            pathItems.push_back(item);
        else
            pathItems.back() = item;
        copy->path = joined(pathItems);
        copy->SetPathShape(pathItems);
        if (copy->extra.made)
            copy->extra.made->nameXfrm.clear();
    }
    for (const auto& [key, value] : vars)
        copy->more().variables[key] = value;
    copy->forgetData();
    return copy;
}

CloudFileEntry* CloudFileEntry::Clone(bool takeThumbnail)
{
    // The caller owns the copy. With takeThumbnail the picture is moved, not shared, so this entry
    // is left without one.
    auto* copy = new CloudFileEntry(*this);
    if (takeThumbnail && extra.made && extra.made->thumbnail)
        copy->more().thumbnail = std::move(extra.made->thumbnail);
    return copy;
}

std::shared_ptr<CloudFileEntry> CloudFileEntry::FixSize(int size)
{
    std::shared_ptr<CloudFileEntry> copy(Clone(true));
    copy->SetVariable("file_size", size);
    return copy;
}

void CloudFileEntry::SetThumbnail(Thumbnail* t)
{
    // The entry takes ownership of t. Setting the pointer it already holds has to do nothing, or
    // the reset would free the picture still in use.
    if (t == GetThumbnail())
        return;
    if (t || extra.made)
        more().thumbnail.reset(t);
}

void CloudFileEntry::SetThumbnailUrl(const char* url)
{
    if (url == GetThumbnailUrl())
        return;
    if (url)
        more().thumbnailUrl = std::string(url);
    else if (extra.made)
        extra.made->thumbnailUrl.reset();
}

std::tm CloudFileEntry::GetModificationDate() const
{
    // The low 16 bits count days since 1 January 2017, and 0 stands for no date.
    const int days = static_cast<int>(flags & 0xffff);
    if (days == 0)
        return g_epoch;
    // Called for its effect on g_cache_epoch, which has to be normalised before it is copied.
    getCacheEpoch();
    std::tm date = g_cache_epoch;
    // mktime carries the extra days into month and year: 31 days make January 32, which becomes 1
    // February 2017.
    date.tm_mday += days;
    std::mktime(&date);
    return date;
}

void CloudFileEntry::SetModificationDate(std::time_t t)
{
    const std::time_t epoch = getCacheEpoch();
    if (t == 0) {
        const std::time_t now = std::time(nullptr);
        std::tm local {};
        localtime_r(&now, &local);
        // Days are counted in steps of 86400 seconds from a local midnight. Reading the clock time
        // with the epoch's daylight setting keeps 00:30 in summer on its own day, where the
        // shifted hour would put it on the day before.
        local.tm_isdst = g_cache_epoch.tm_isdst;
        t = std::mktime(&local);
    }
    // The fraction is cut off, so 36 hours after the epoch give day 1. Earlier times end up at 0,
    // which reads as no date.
    long days = static_cast<long>(std::difftime(t, epoch) / 86400);
    if (days < 0)
        days = 0;
    // Days past what the low half holds stay at its largest value instead of reaching the flags.
    if (days > 0xffff)
        days = 0xffff;
    flags = (flags & 0xffff0000u) | static_cast<uint32_t>(days);
}

void CloudFileEntry::SetModificationDate(std::tm& t)
{
    SetModificationDate(std::mktime(&t));
}

// Marks one part as uploaded and tells whether something is still waiting. From "_loc" 3, the
// thumbnail leaves 1 and returns true; the file then leaves 0, both variables go, and it returns
// false.
bool CloudFileEntry::SetUploadCompleted(bool thumbnailPart)
{
    int bits = std::atoi(GetVariable("_loc").c_str());
    if (type != UserFile || bits <= 0)
        return false;
    const int bit = thumbnailPart ? 2 : 1;
    if ((bits & bit) == 0)
        return true;
    bits &= ~bit;
    if ((bits & 3) == 0) {
        RemoveVariable("_loc");
        RemoveVariable("_rep");
    } else {
        SetVariable("_loc", bits);
    }
    return bits != 0;
}

std::shared_ptr<CloudEntry> CloudFolderEntry::CreateChildEntry(const char* childId, const char* childName)
{
    return std::shared_ptr<CloudEntry>(CloudEntry::CreateEntry(this, childId, childName));
}

std::shared_ptr<CloudFileEntry> CloudFolderEntry::CreateUserFileChildEntry(const char* childName, int size,
                                                                           const char* deviceName,
                                                                           const char* fileHash, const char* replacedId)
{
    const std::string freshId = CloudUtils::GenerateDecimalUuid(32);
    // The null original id makes CreateEntry generate one, since this file has no earlier version.
    return std::shared_ptr<CloudFileEntry>(CloudFileEntry::CreateEntry(this, freshId.c_str(), childName, size, deviceName,
                                                                       fileHash, nullptr, replacedId, nullptr));
}

std::shared_ptr<CloudEntry> CloudFolderEntry::CreateFolderChildEntry(const char* childName)
{
    // 30 digits are what makes CreateEntry choose a user folder.
    const std::string freshId = CloudUtils::GenerateDecimalUuid(30);
    return CreateChildEntry(freshId.c_str(), childName);
}

void CloudFolderEntry::SetNumberOfChildren(int n)
{
    // Clamped to 0 to 65535, because the count shares its word with the flags in the upper half.
    // 70000 children are stored as 65535.
    const uint32_t count = n >= 65536 ? 65535u : static_cast<uint32_t>(n < 0 ? 0 : n);
    flags = (flags & 0xffff0000u) | count;
}

CloudRootEntry::CloudRootEntry()
{
    id = CLOUD_ID_ROOT;
    type = SpecialFolder;
    // One item "." with an empty path, the shape GetPathItems recognises as the root.
    SetPathShape({ "." });
}

std::string_view CloudEntryPathComparer::ParentKey(const CloudEntry& e)
{
    // The key of a folder is its path; of a file, the path of its folder.
    if (e.IsFolderPlaceholder() || e.pathItemCount == 0)
        return e.path;
    const size_t last = e.lastPathItemSize;
    // "Docs:1/a:2" without its last three bytes is "Docs:1/", the key of the folder itself, so a
    // folder and its files sort together. The view points into the entry's path and must not
    // outlive it.
    return std::string_view(e.path).substr(0, e.path.size() >= last ? e.path.size() - last : 0);
}

int CloudEntryPathComparer::CompareKeys(std::string_view keyA, std::string_view keyB)
{
    // The keys are the starts of paths, whose text ends with a NUL: strncmp stops there.
    const int byPath = std::strncmp(keyA.data(), keyB.data(), std::min(keyA.size(), keyB.size()));
    if (byPath != 0)
        return byPath;
    // When one key starts the other the shorter goes first, so "A:1/" comes before "A:1/B:2/".
    return keyA.size() == keyB.size() ? 0 : keyA.size() < keyB.size() ? -1 : 1;
}

bool CloudEntryPathComparer::LessWithinKey(const CloudEntry& a, const CloudEntry& b)
{
    const bool folderA = a.IsFolderPlaceholder();
    const bool folderB = b.IsFolderPlaceholder();
    // The folder's own entry goes ahead of the files that share its key.
    if (folderA != folderB)
        return folderA;
    // The names as GetNameXfrm gives them, lowered here instead of kept: a million kept copies
    // would cost more than lowering the few bytes a comparison looks at.
    auto sortName = [](const CloudEntry& e, bool& lower) -> const std::string& {
        const bool shown = e.extra.made && !e.extra.made->nameXfrm.empty();
        lower = !shown && e.type != SpecialFolder;
        return shown ? e.extra.made->nameXfrm : e.name;
    };
    bool lowerA = false;
    bool lowerB = false;
    const std::string& nameA = sortName(a, lowerA);
    const std::string& nameB = sortName(b, lowerB);
    const size_t common = std::min(nameA.size(), nameB.size());
    for (size_t i = 0; i < common; ++i) {
        // Compared as unsigned bytes, so those of 0x80 and above come after ASCII whether or not
        // char is signed.
        const unsigned char byteA = static_cast<unsigned char>(lowerA ? asciiLowerChar(nameA[i]) : nameA[i]);
        const unsigned char byteB = static_cast<unsigned char>(lowerB ? asciiLowerChar(nameB[i]) : nameB[i]);
        if (byteA != byteB)
            return byteA < byteB;
    }
    if (nameA.size() != nameB.size())
        return nameA.size() < nameB.size();
    // Ids settle equal names, so two different entries do not compare as equal. They compare as
    // text: "10" comes before "9".
    return a.id < b.id;
}

bool CloudEntryPathComparer::operator()(const std::shared_ptr<CloudEntry>& a, const std::shared_ptr<CloudEntry>& b) const
{
    // Both pointers must be set. Changing the path or sort name of an entry inside a container
    // ordered by this would break its order.
    const int byKey = CompareKeys(ParentKey(*a), ParentKey(*b));
    return byKey != 0 ? byKey < 0 : LessWithinKey(*a, *b);
}
