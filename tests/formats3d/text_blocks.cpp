// A file read a block of whole lines at a time must give back every byte once, in order, split
// only after a line end, whatever the block size and however long its lines; and the OBJ reader
// must read a file in blocks exactly as it reads the same text held in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "formats3d/obj/OBJimport.h"
#include "formats3d/reading/LineSplitter.h"
#include "formats3d/reading/TextBlocks.h"
#include "platform/MappedFile.h"
#include "tests/support/TempDir.h"

TEST(formats3d_text_blocks, blocksAreWholeLinesCoveringTheFileOnce)
{
    const std::string longLine = "# " + std::string(100, 'x') + "\n";
    const std::string texts[] = {
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n",
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3",  // no line end after the last line
        "a\r\nbb\r\nccc\r\n\n\n",
        "v 1 2 3\n" + longLine + "f 1 1 1\n" + longLine + longLine,
        longLine,
        std::string(37, 'y'),  // one line without an end, longer than a block
        "\n",
    };
    for (const std::string& text : texts)
        for (size_t blockBytes : { size_t(1), size_t(2), size_t(7), size_t(16), size_t(64), size_t(1) << 20 }) {
            t3dtest::TempDir dir;
            platform::MappedFile file;
            ASSERT_TRUE(file.open(dir.write("t.txt", text), false));
            TextBlocks blocks(file, blockBytes);
            EXPECT_EQ(blocks.size(), text.size());
            for (int pass = 0; pass < 2; ++pass) {
                std::string joined;
                std::string_view block;
                while (blocks.next(block)) {
                    ASSERT_FALSE(block.empty());
                    // Only the text's last block may end without a line end.
                    if (joined.size() + block.size() < text.size()) {
                        EXPECT_EQ(block.back(), '\n') << text << " in blocks of " << blockBytes;
                    }
                    // A line end only where a line ended.
                    EXPECT_EQ(block.find('\n'), text.substr(joined.size(), block.size()).find('\n'));
                    joined.append(block);
                }
                EXPECT_EQ(joined, text) << "in blocks of " << blockBytes << ", pass " << pass;
                blocks.rewind();
            }
        }
}

TEST(formats3d_text_blocks, objFileReadInBlocksEqualsTheTextReadInMemory)
{
    // Several blocks' worth of lines, CR-LF ends, a comment longer than a block, a polygon line
    // and an object change: each may fall on a block's edge.
    std::string text = "o first\r\n";
    for (int i = 0; i < 30000; ++i)
        text += "v " + std::to_string(i % 97) + ".25 " + std::to_string(i % 13) + ".5 -" + std::to_string(i % 7) +
                ".125\r\n";
    text += "# " + std::string(3 * TextBlocks::kBlockBytes, 'c') + "\n";
    size_t meshes = 1;
    for (int i = 1; i + 3 <= 30000; i += 3) {
        text += "f " + std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i + 2) + "\r\n";
        if (i % 1000 == 1) {
            text += "o part" + std::to_string(i) + "\nf 1 2 3 4 5 6\n";
            ++meshes;
        }
    }
    text += "f -1 -2 -3";

    t3dtest::TempDir dir;
    dir.write("blocks.obj", text);
    SR3DmeshPool fromFile, fromText;
    bbox3d fileBox, textBox;
    std::vector<snapPoint> snaps;
    std::vector<std::string> errors;
    bool complete = false;
    OBJimport(&fromFile, dir.path(), "blocks.obj", 0xff808080, false, fileBox, &complete, snaps, errors, nullptr,
              nullptr);
    ASSERT_TRUE(complete);
    ASSERT_TRUE(OBJimportText(&fromText, dir.path(), text, 0xff808080, false, textBox, snaps, errors));
    ASSERT_TRUE(errors.empty());
    ASSERT_EQ(fromFile.meshList.size(), meshes);
    ASSERT_EQ(fromFile.meshList.size(), fromText.meshList.size());
    for (size_t m = 0; m < fromFile.meshList.size(); ++m) {
        const SR3Dmesh& a = fromFile.meshList[m];
        const SR3Dmesh& b = fromText.meshList[m];
        EXPECT_EQ(a.name, b.name);
        ASSERT_EQ(a.verts.size(), b.verts.size());
        EXPECT_EQ(std::memcmp(a.verts.data(), b.verts.data(), a.verts.size() * sizeof(CIwFVec3)), 0);
        ASSERT_EQ(a.norms.size(), b.norms.size());
        EXPECT_EQ(std::memcmp(a.norms.data(), b.norms.data(), a.norms.size() * sizeof(CIwFVec3)), 0);
    }
    EXPECT_EQ(std::memcmp(&fileBox, &textBox, sizeof(bbox3d)), 0);
}

TEST(formats3d_text_blocks, lineSplitterGivesTheLinesOfASearchForEachLineEnd)
{
    // Line ends at every place of the spans the splitter looks at together and either side of
    // their edges, runs of empty lines, carriage returns, bytes with the top bit set and the
    // text's end with or without a line end.
    std::mt19937 random(79);
    std::vector<std::string> texts = { "", "\n", "\n\n", "a", "a\n", "\r\n", std::string(63, 'x') + "\n",
                                       std::string(64, 'x') + "\n", std::string(65, 'x'), std::string(200, '\n') };
    const char alphabet[] = { 'a', ' ', '\r', '\n', '\n', '\x8a', '\x0b', '0' };
    for (int i = 0; i < 300; ++i) {
        std::string text(size_t(random() % 300), ' ');
        for (char& c : text)
            c = alphabet[random() % sizeof alphabet];
        texts.push_back(text);
    }
    for (const std::string& whole : texts) {
        // The same text at every offset in memory, so that spans do not always start aligned.
        for (size_t from = 0; from < 3 && from <= whole.size(); ++from) {
            const std::string_view text = std::string_view(whole).substr(from);
            std::vector<std::string_view> expected;
            for (size_t start = 0; start < text.size();) {
                const size_t end = std::min(text.find('\n', start), text.size());
                expected.push_back(text.substr(start, end - start));
                start = end + 1;
            }
            std::vector<std::string_view> got;
            LineSplitter lines(text);
            std::string_view line;
            while (lines.next(line))
                got.push_back(line);
            ASSERT_EQ(got, expected) << '"' << whole << "\" from " << from;
            // Each line is a view into the text itself.
            for (size_t k = 0; k < got.size(); ++k)
                ASSERT_EQ(got[k].data(), expected[k].data());
        }
    }
}

// A text split for threads into parts moved on to line starts, each part read on its own, from
// the file and from memory, gives back every byte once, in order, each part whole lines.
TEST(formats3d_text_blocks, partsAtLineStartsCoverTheTextOnce)
{
    const std::string longLine = "# " + std::string(9000, 'x') + "\n";  // longer than the search window
    const std::string texts[] = {
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n",
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3",
        "a\r\nbb\r\nccc\r\n\n\n",
        "v 1 2 3\n" + longLine + "f 1 1 1\n" + longLine + longLine + "x",
        std::string(37, 'y'),
        "\n",
        "",
    };
    for (const std::string& text : texts)
        for (size_t parts : { size_t(1), size_t(2), size_t(3), size_t(8), size_t(40), size_t(5000) }) {
            SCOPED_TRACE(std::to_string(text.size()) + " bytes in " + std::to_string(parts) + " parts");
            t3dtest::TempDir dir;
            platform::MappedFile file;
            ASSERT_TRUE(file.open(dir.write("t.txt", text), false));
            const std::vector<size_t> starts = TextBlocks::lineStarts(file, parts);
            EXPECT_EQ(starts, TextBlocks::lineStarts(text, parts));
            ASSERT_EQ(starts.size(), parts + 1);
            EXPECT_EQ(starts.front(), 0u);
            EXPECT_EQ(starts.back(), text.size());
            std::string fromFile, fromText;
            for (size_t k = 0; k < parts; ++k) {
                ASSERT_LE(starts[k], starts[k + 1]);
                // Each part starts a line.
                EXPECT_TRUE(starts[k] == 0 || starts[k] == text.size() || text[starts[k] - 1] == '\n') << k;
                TextBlocks inFile(file, starts[k], starts[k + 1], 7);
                TextBlocks inText(text, starts[k], starts[k + 1]);
                EXPECT_EQ(inFile.size(), starts[k + 1] - starts[k]);
                std::string_view block;
                while (inFile.next(block))
                    fromFile.append(block);
                while (inText.next(block))
                    fromText.append(block);
                EXPECT_EQ(fromFile.size(), starts[k + 1]) << k;
            }
            EXPECT_EQ(fromFile, text);
            EXPECT_EQ(fromText, text);
        }
}
