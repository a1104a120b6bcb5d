// Cloud library entries: kinds by id length, places in the tree, the index line they read and
// write, and the order of an index's path set.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "cloud/CloudEntry.h"

namespace {

// Checks cloud entries as plain values, with no service and no files: an id's length decides the
// kind, a parent and an escaped name give the path, and one text line carries id, variables and
// path. The tests build entries below a fresh library folder or read them from lines with
// Deserialize, change them, and compare GetData with the expected text. Digit strings made here
// serve as ids of a wanted length, with different digits keeping entries of one kind apart. Later
// tests cover sort order, upload state, packed flags and name rules.
std::string digits(size_t n, char d = '1')
{
    return std::string(n, d);
}

std::shared_ptr<CloudFolderEntry> libraryFolder()
{
    // The root is a local that ends with this function, while the folder returned lives on through
    // its shared pointer; the callers work from the folder down.
    CloudRootEntry root;
    return std::dynamic_pointer_cast<CloudFolderEntry>(root.CreateChildEntry(CLOUD_ID_LIBRARY, "CLOUD_ID_LIBRARY"));
}

TEST(cloud_entries, theKindComesFromTheIdsLength)
{
    // Each length that has a kind is tested with its neighbours: 29 and 31 around the 30 of a user
    // folder, 12 just above the 11 that is still a store design.
    const std::pair<size_t, CloudEntryType> cases[] = {
        { 0, Unknown }, { 1, StoreDesign }, { 11, StoreDesign }, { 12, Unknown }, { 13, SpecialFolder },
        { 29, Unknown }, { 30, UserFolder }, { 31, Unknown }, { 32, UserFile }, { 33, Unknown },
    };
    for (const auto& [length, kind] : cases) {
        EXPECT_EQ(CloudEntry::GetTypeFromId(digits(length).c_str()), kind) << length;
        // CreateEntry returns a raw pointer that the caller owns, and accepts a null parent as
        // well as an id of unknown kind: it still gives an entry, which is read on the next line.
        std::unique_ptr<CloudEntry> made(CloudEntry::CreateEntry(nullptr, digits(length).c_str(), "x"));
        EXPECT_EQ(made->IsFolderPlaceholder(), kind == UserFolder || kind == SpecialFolder) << length;
    }
}

TEST(cloud_entries, entriesArePlacedBelowTheirParent)
{
    auto library = libraryFolder();
    EXPECT_EQ(library->GetPath(), "CLOUD_ID_LIBRARY:1000000000002/");
    std::shared_ptr<CloudEntry> design = library->CreateChildEntry("7", "x");
    // The path items leave the root out, so an entry directly in the library has two items.
    EXPECT_EQ(design->GetPathItems(), (std::vector<std::string> { "CLOUD_ID_LIBRARY:1000000000002", "x:7" }));
    EXPECT_EQ(design->GetPath(), "CLOUD_ID_LIBRARY:1000000000002/x:7");
    // Depth does count the root: root 1, library 2, design 3.
    EXPECT_EQ(design->GetDepth(), 3);
    const std::string folderId = digits(30, '4');
    std::shared_ptr<CloudEntry> folder = library->CreateChildEntry(folderId.c_str(), "a/b:c");
    // The slash and the colon separate parts of a path, so inside a name they are written as %2F
    // and %3A. A folder's path ends in a slash, and its last item is then ".".
    EXPECT_EQ(folder->GetPath(), "CLOUD_ID_LIBRARY:1000000000002/a%2Fb%3Ac:" + folderId + "/");
    EXPECT_EQ(folder->GetPathItems().back(), ".");
    EXPECT_EQ(folder->GetDepth(), 3);
    EXPECT_TRUE(design->IsChildOf(library.get()));
    CloudRootEntry root;
    EXPECT_EQ(root.GetDepth(), 1);
    // This root is a new object, not the one the library folder was created under, so the relation
    // does not depend on which root object is asked about.
    EXPECT_TRUE(design->IsDescendantOf(&root));
}

// Index lines read and written: names and values escaped once, lines kept byte for byte.
TEST(cloud_entries, indexLinesRoundTripByteForByte)
{
    const std::string fileId = digits(32, '5');
    // One line per case: the root, a special folder, a store design, and a user file with escaped
    // characters in both its values and its name.
    const std::string lines[] = {
        "1000000000006||.",
        "1000000000000||CLOUD_ID_FONTS:1000000000000/.",
        "12345|file_size=10|CLOUD_ID_LIBRARY:1000000000002/x.y3d:12345",
        fileId + "|_loc=3/keywords=red%2Cbox/note=100%25 sure|CLOUD_ID_LIBRARY:1000000000002/a%2Fb%3Ac.y3d:" + fileId,
    };
    for (const std::string& line : lines) {
        std::shared_ptr<CloudEntry> entry = CloudEntry::Deserialize(line);
        ASSERT_TRUE(entry) << line;
        EXPECT_EQ(entry->GetData(), line);
        // Built afresh from the members after a change and its undoing, the line is the same.
        if (entry->GetType() != SpecialFolder) {
            // The line with file_size gets its old value back. The lines without one read it as
            // empty, so the variable has to be removed again; an empty value left behind would not
            // be the same as no variable.
            const std::string size = entry->GetVariable("file_size");
            entry->SetVariable("file_size", "1");
            entry->SetVariable("file_size", size.c_str());
            if (size.empty())
                entry->RemoveVariable("file_size");
            EXPECT_EQ(entry->GetData(), line);
        }
    }
    std::shared_ptr<CloudEntry> file = CloudEntry::Deserialize(lines[3]);
    EXPECT_EQ(file->GetName(), "a/b:c.y3d");
    EXPECT_EQ(file->GetVariable("keywords"), "red,box");
    EXPECT_EQ(file->GetVariable("note"), "100% sure");
    std::shared_ptr<CloudEntry> root = CloudEntry::Deserialize(lines[0]);
    EXPECT_EQ(root->GetPath(), "");
    EXPECT_NE(dynamic_cast<CloudRootEntry*>(root.get()), nullptr);
}

TEST(cloud_entries, valuesAreDecodedOnce)
{
    auto library = libraryFolder();
    std::shared_ptr<CloudEntry> design = library->CreateChildEntry("7", "x");
    design->SetVariable("description", "%2C");
    // The explicit length 3 keeps the NUL inside the string; from the literal alone the text would
    // end after "a".
    std::string withNul("a\0b", 3);
    design->SetVariable("nul", withNul);
    const std::string line = design->GetData();
    // The value is the three characters %2C, so its percent sign is escaped to give %252C.
    // Decoding that twice would yield a comma instead.
    EXPECT_NE(line.find("description=%252C"), std::string::npos) << line;
    // A NUL is written as a bare comma. A real comma is written as %2C, as in red%2Cbox above, so
    // the two stay distinct when read back.
    EXPECT_NE(line.find("nul=a,b"), std::string::npos) << line;
    std::shared_ptr<CloudEntry> back = CloudEntry::Deserialize(line);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetVariable("description"), "%2C");
    EXPECT_EQ(back->GetVariable("nul"), withNul);
}

// An entry read from a line answers from the line's text until its variables change; each change
// must start from all of them, decoded, and leave the entry it was made from as it was.
TEST(cloud_entries, aReadEntryKeepsItsVariablesThroughEachChange)
{
    const std::string fileId = digits(32, '5');
    // The key "note" appears twice on purpose: the last one counts, so "100% sure" must not turn
    // up again after any change.
    const std::string line = fileId + "|file_size=10/keywords=red%2Cbox/note=100%25 sure/note=last|"
        + "CLOUD_ID_LIBRARY:1000000000002/box.y3d:" + fileId;
    using Vars = std::map<std::string, std::string>;
    const Vars read { { "file_size", "10" }, { "keywords", "red,box" }, { "note", "last" } };
    auto library = libraryFolder();
    auto elsewhere = std::dynamic_pointer_cast<CloudFolderEntry>(library->CreateChildEntry(digits(30, '3').c_str(), "Elsewhere"));
    struct Case {
        const char* what;
        // A change returns the entry to check, which may be the one it was given or a new one; the
        // loop below tells them apart by pointer.
        std::function<std::shared_ptr<CloudEntry>(std::shared_ptr<CloudEntry>)> change;
        Vars expected;
    };
    const Case cases[] = {
        { "untouched", [](auto e) { return e; }, read },
        { "a value set", [](auto e) { e->SetVariable("file_size", 11); return e; },
          { { "file_size", "11" }, { "keywords", "red,box" }, { "note", "last" } } },
        { "a value added", [](auto e) { e->SetVariable("artist", "Ana"); return e; },
          { { "artist", "Ana" }, { "file_size", "10" }, { "keywords", "red,box" }, { "note", "last" } } },
        { "a value removed", [](auto e) { e->RemoveVariable("note"); return e; },
          { { "file_size", "10" }, { "keywords", "red,box" } } },
        { "the line asked for first", [](auto e) { e->GetData(); e->SetVariable("x", "1"); return e; },
          { { "file_size", "10" }, { "keywords", "red,box" }, { "note", "last" }, { "x", "1" } } },
        { "moved", [&](auto e) { return e->Move(elsewhere.get(), "lid.y3d"); }, read },
        { "renamed with new values",
          [](auto e) {
              // The map names just the new value; the expected result shows that the old variables
              // are carried over beside it.
              Vars more { { "artist", "Ana" } };
              return std::shared_ptr<CloudEntry>(std::static_pointer_cast<CloudFileEntry>(e)->Modify("lid.y3d", more));
          },
          { { "artist", "Ana" }, { "file_size", "10" }, { "keywords", "red,box" }, { "note", "last" } } },
        { "a new size", [](auto e) { return std::shared_ptr<CloudEntry>(std::static_pointer_cast<CloudFileEntry>(e)->FixSize(12)); },
          { { "file_size", "12" }, { "keywords", "red,box" }, { "note", "last" } } },
    };
    for (const Case& c : cases) {
        // Each case reads the line afresh, so it starts from an entry whose variables have not
        // been touched by the case before.
        std::shared_ptr<CloudEntry> original = CloudEntry::Deserialize(line);
        ASSERT_TRUE(original) << c.what;
        std::shared_ptr<CloudEntry> changed = c.change(original);
        ASSERT_TRUE(changed) << c.what;
        EXPECT_EQ(changed->GetVariables(), c.expected) << c.what;
        for (const auto& [key, value] : c.expected) {
            EXPECT_TRUE(changed->HasVariable(key.c_str())) << c.what << " " << key;
            EXPECT_EQ(changed->GetVariable(key.c_str()), value) << c.what << " " << key;
        }
        // "file" is the start of "file_size", so a lookup in the line's text must match a whole
        // key and not a prefix.
        EXPECT_FALSE(changed->HasVariable("file")) << c.what;
        // The line written again reads back as the same variables.
        std::shared_ptr<CloudEntry> back = CloudEntry::Deserialize(changed->GetData());
        ASSERT_TRUE(back) << c.what << ": " << changed->GetData();
        EXPECT_EQ(back->GetVariables(), c.expected) << c.what;
        // Move, Modify and FixSize give a new entry; the one they started from must still have its
        // line and its variables.
        if (changed != original) {
            EXPECT_EQ(original->GetData(), line) << c.what;
            EXPECT_EQ(original->GetVariables(), read) << c.what;
        }
    }
    // Lines compared without building them: a line differs in any of its parts.
    std::shared_ptr<CloudEntry> entry = CloudEntry::Deserialize(line);
    EXPECT_TRUE(entry->HasData(line));
    // The variants are one character longer, one shorter, different in the first digit of the id,
    // and different in the size. The first "10" in the line is the one in file_size=10, because
    // the id before it is made of fives.
    for (const std::string& other : { line + "x", line.substr(0, line.size() - 1), "6" + line.substr(1),
                                      std::string(line).replace(line.find("10"), 2, "11") })
        EXPECT_FALSE(entry->HasData(other)) << other;
    std::string appended = "before\n";
    // The line is added behind what the string already holds, with no newline of its own.
    entry->AppendData(appended);
    EXPECT_EQ(appended, "before\n" + line);
}

TEST(cloud_entries, badLinesAreRejected)
{
    // Besides the cases explained inside, these are an empty line, a fourth field after the path,
    // a special folder placed at the root's path, an id of 12 digits that has no kind, a name with
    // an unescaped colon, and a folder name that is a lone space.
    const std::string lines[] = {
        "",
        "12345|file_size=10|CLOUD_ID_LIBRARY:1000000000002/x.y3d:12345|",
        "1000000000000||.",
        "123456789012|a=1|CLOUD_ID_LIBRARY:1000000000002/x:123456789012",
        "12345|a=1|CLOUD_ID_LIBRARY:1000000000002/x:y:12345",
        "12345|a=1|CLOUD_ID_LIBRARY:1000000000002/ /x:12345",
        // Ids name cache files: anything but digits is refused, ".." above all.
        "..|a=1|CLOUD_ID_LIBRARY:1000000000002/x:..",
        "1/2|a=1|CLOUD_ID_LIBRARY:1000000000002/x:1",
        // A line of an id alone places nothing.
        "12345",
        "12345|",
        "12345|file_size=1",
        // A path cut short by a third pipe at once.
        "12345|a=1||x",
    };
    for (const std::string& line : lines)
        EXPECT_FALSE(CloudEntry::Deserialize(line)) << line;
    // Items without exactly one "=" are skipped, the rest is read.
    std::shared_ptr<CloudEntry> entry = CloudEntry::Deserialize("12345|a=1=2/noequals/b=2|CLOUD_ID_LIBRARY:1000000000002/x:12345");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->GetVariables(), (std::map<std::string, std::string> { { "b", "2" } }));
}

TEST(cloud_entries, thePathOrderListsFoldersThenTheirFiles)
{
    auto library = libraryFolder();
    auto beta = library->CreateChildEntry(digits(30, '2').c_str(), "Beta");
    auto alpha = library->CreateChildEntry(digits(30, '3').c_str(), "alpha");
    auto betaFile = library->CreateChildEntry(digits(32, '4').c_str(), "Beta.y3d");
    auto alphaFile = library->CreateChildEntry(digits(32, '5').c_str(), "alpha.y3d");
    auto inAlpha = std::dynamic_pointer_cast<CloudFolderEntry>(alpha)->CreateChildEntry("9", "in-alpha.stl");
    // The set is filled in a shuffled order, so the order checked below comes from the comparer
    // alone.
    std::set<std::shared_ptr<CloudEntry>, CloudEntryPathComparer> set { inAlpha, alphaFile, betaFile, alpha, beta,
                                                                         library };
    std::vector<std::string> order;
    for (const auto& e : set)
        order.push_back(e->GetName());
    // The files of the library come before its subfolders, and alpha.y3d before Beta.y3d shows
    // that case does not decide between files. Each folder is followed by its own content:
    // in-alpha.stl comes straight after alpha.
    EXPECT_EQ(order, (std::vector<std::string> { "CLOUD_ID_LIBRARY", "alpha.y3d", "Beta.y3d", "Beta", "alpha",
                                                 "in-alpha.stl" }));
}

TEST(cloud_entries, uploadsCompletePartByPart)
{
    auto library = libraryFolder();
    std::shared_ptr<CloudFileEntry> file = library->CreateUserFileChildEntry("box.y3d", 10, "host", "hash", "7");
    ASSERT_TRUE(file);
    // A new user file starts with _loc 3, two bits for two parts still to be uploaded.
    // SetUploadCompleted(false) clears the bit worth 1 and leaves 2; SetUploadCompleted(true)
    // clears the bit worth 2. The result says whether a part is still open, and when none is, _loc
    // is removed instead of being set to 0.
    EXPECT_EQ(file->GetVariable("_loc"), "3");
    EXPECT_TRUE(file->IsLocal(false));
    EXPECT_TRUE(file->SetUploadCompleted(false));
    EXPECT_EQ(file->GetVariable("_loc"), "2");
    EXPECT_FALSE(file->SetUploadCompleted(true));
    EXPECT_FALSE(file->HasVariable("_loc"));
    EXPECT_FALSE(file->HasVariable("_rep"));
    file->SetVariable("_loc", "1");
    // Completing a part that was not open changes nothing: _loc stays 1, and the answer is true
    // because the other part is still waiting.
    EXPECT_TRUE(file->SetUploadCompleted(true));
    EXPECT_EQ(file->GetVariable("_loc"), "1");
}

TEST(cloud_entries, countsAndDatesStayOutOfTheFlagBits)
{
    auto library = libraryFolder();
    library->SetFlag(Selected, true);
    // The count shares one number with the flags and has the low 16 bits, so 70000 is held at
    // 65535. Cut off by the mask instead, it would read 70000 - 65536 = 4464, and its upper bit
    // would spill into the flags.
    library->SetNumberOfChildren(70000);
    EXPECT_EQ(library->GetFlags() & 0xffff, 65535u);
    EXPECT_TRUE(library->HasFlag(Selected));
    auto file = library->CreateUserFileChildEntry("a.y3d", 1, "h", "x", nullptr);
    // 1000 seconds lies before the cache epoch, and an entry cannot hold such a date; it reads
    // back with tm_year 0.
    file->SetModificationDate(std::time_t(1000));
    EXPECT_EQ(file->GetModificationDate().tm_year, 0) << "before the epoch: no date";
    // Ten days and one hour after the epoch has to read as the 11th, counting from an epoch on the
    // first of a month.
    file->SetModificationDate(getCacheEpoch() + 86400 * 10 + 3600);
    EXPECT_EQ(file->GetModificationDate().tm_mday, 11);
}

TEST(cloud_entries, fontsAndKitsByName)
{
    CloudRootEntry root;
    auto fonts = std::dynamic_pointer_cast<CloudFolderEntry>(root.CreateChildEntry(CLOUD_ID_FONTS, "CLOUD_ID_FONTS"));
    // Outside the fonts folder the name decides, in either case of letters. A plain .zip is no
    // font; .font.zip is.
    for (const char* name : { "Serif.ttf", "SERIF.OTF", "Serif.font.zip" })
        EXPECT_TRUE(std::unique_ptr<CloudEntry>(CloudEntry::CreateEntry(&root, "7", name))->IsFont()) << name;
    EXPECT_FALSE(std::unique_ptr<CloudEntry>(CloudEntry::CreateEntry(&root, "7", "Serif.zip"))->IsFont());
    // Inside the fonts folder an entry counts as a font even without an extension.
    EXPECT_TRUE(fonts->CreateChildEntry("8", "Serif")->IsFont());
    EXPECT_TRUE(std::unique_ptr<CloudEntry>(CloudEntry::CreateEntry(&root, "7", "kit.Y3Z"))->IsKit());
}

}  // namespace
