#pragma once

// Fonts and font packs made on the fly for the cloud font tests: an installed TrueType font
// renamed to any family and style, and zip archives of any members (hostile ones included).

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cloud/CloudEntry.h"
#include "core/InstalledFonts.h"

namespace {

// The bytes of an installed TrueType font (DejaVu Sans, which scripts/install-deps installs).
inline const std::string& baseFontBytes()
{
    static const std::string bytes = [] {
        const fontList* fonts = getSystemFonts();
        const std::string path = fonts ? fonts->findExactFont("DejaVu Sans").path : std::string();
        std::ifstream in(path.empty() ? "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf" : path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }();
    return bytes;
}

inline void putU16(std::string& s, size_t at, uint16_t v)
{
    s[at] = char(v >> 8);
    s[at + 1] = char(v & 0xff);
}

inline void putU32(std::string& s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + size_t(i)] = char((v >> (24 - 8 * i)) & 0xff);
}

// The base font with a new naming table: FreeType then reads `family` and `style` from it. The
// new table goes at the end of the file and the table directory points at it.
inline std::string renamedFont(const std::string& family, const std::string& style)
{
    std::string font = baseFontBytes();
    if (font.size() < 12)
        return {};
    const std::vector<std::pair<uint16_t, std::string>> names = {
        { 1, family }, { 2, style }, { 4, family + " " + style }, { 6, family + "-" + style } };
    std::string table(6 + 12 * names.size(), '\0');
    std::string strings;
    putU16(table, 2, uint16_t(names.size()));
    putU16(table, 4, uint16_t(table.size()));
    for (size_t i = 0; i < names.size(); ++i) {
        std::string utf16;
        for (char c : names[i].second) {
            utf16 += '\0';
            utf16 += c;
        }
        const size_t at = 6 + 12 * i;
        putU16(table, at, 3);           // Windows
        putU16(table, at + 2, 1);       // Unicode BMP
        putU16(table, at + 4, 0x409);   // English
        putU16(table, at + 6, names[i].first);
        putU16(table, at + 8, uint16_t(utf16.size()));
        putU16(table, at + 10, uint16_t(strings.size()));
        strings += utf16;
    }
    table += strings;
    while (font.size() % 4)
        font += '\0';
    const uint32_t offset = uint32_t(font.size());
    font += table;
    const int count = (uint8_t(font[4]) << 8) | uint8_t(font[5]);
    for (int i = 0; i < count; ++i) {
        const size_t record = 12 + 16 * size_t(i);
        if (font.compare(record, 4, "name") == 0) {
            putU32(font, record + 8, offset);
            putU32(font, record + 12, uint32_t(table.size()));
        }
    }
    return font;
}

// One member of a test archive: a regular file, a folder or a symbolic link.
struct Member {
    std::string name;
    std::string data;
    enum Kind { File, Folder, Symlink } kind = File;
};

// Writes a zip archive of the members, in order; names are written as given.
inline void writeZip(const std::string& path, const std::vector<Member>& members)
{
    std::unique_ptr<archive, decltype(&archive_write_free)> zip(archive_write_new(), archive_write_free);
    ASSERT_EQ(archive_write_set_format_zip(zip.get()), ARCHIVE_OK);
    ASSERT_EQ(archive_write_open_filename(zip.get(), path.c_str()), ARCHIVE_OK);
    for (const Member& m : members) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, m.name.c_str());
        archive_entry_set_mtime(e, 1700000000, 0);
        switch (m.kind) {
        case Member::File:
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_perm(e, 0644);
            archive_entry_set_size(e, la_int64_t(m.data.size()));
            break;
        case Member::Folder:
            archive_entry_set_filetype(e, AE_IFDIR);
            archive_entry_set_perm(e, 0755);
            break;
        case Member::Symlink:
            archive_entry_set_filetype(e, AE_IFLNK);
            archive_entry_set_perm(e, 0777);
            archive_entry_set_symlink(e, m.data.c_str());
            break;
        }
        ASSERT_GE(archive_write_header(zip.get(), e), ARCHIVE_WARN) << archive_error_string(zip.get());
        if (m.kind == Member::File && !m.data.empty())
            archive_write_data(zip.get(), m.data.data(), m.data.size());
        archive_entry_free(e);
    }
    ASSERT_EQ(archive_write_close(zip.get()), ARCHIVE_OK);
}

// A file entry of the library with the given id and name, and variables when given.
inline std::shared_ptr<CloudEntry> fontEntry(const std::string& id, const std::string& name,
                                      const std::map<std::string, std::string>& variables = {})
{
    auto e = std::make_shared<CloudFileEntry>();
    e->id = id;
    e->name = name;
    e->type = CloudEntry::GetTypeFromId(id.c_str());
    for (const auto& [key, value] : variables)
        e->SetVariable(key.c_str(), value);
    return e;
}

}  // namespace
