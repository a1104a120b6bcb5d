// The cloud glue's answers that need no window: which entries the library shows, and what it does
// with finished thumbnail and download tasks.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "cloud/Cloud.h"
#include "cloud/CloudLibrary.h"
#include "cloud/CloudTask.h"
#include "cloudui/CloudGlue.h"
#include "tests/support/TempDir.h"

namespace {

// One id serves for each entry made here. In the file type test both entries carry it, so they
// differ by name only.
constexpr const char* kUserFileId = "0123456789abcdef0123456789abcdef";

// A picture that holds no data and reports itself as not empty, so that it counts as a loaded one.
// The tests recognise it by its address.
class MarkedThumbnail : public Thumbnail {
public:
    bool OpenFromFile(const char*) override { return true; }
    bool OpenFromBuffer(void*, int) override { return true; }
    bool SaveToFile(const char*) override { return false; }
    bool IsEmpty() override { return false; }
};

// Reads the whole file in one go. A file that cannot be opened gives an empty string, not an
// error.
std::string fileText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class CloudGlueTasks : public ::testing::Test {
protected:
    // A failed ASSERT here makes gtest skip the test body, so the tests use library and file
    // without checking them for null.
    void SetUp() override
    {
        library = cloud.AddLibrary("maker@example.org", 0);
        ASSERT_TRUE(library);
        auto root = library->index.GetRoot();
        // The new entry goes into a shared_ptr before the cast, so it is freed even when it turns
        // out not to be a CloudFileEntry; file is then null.
        file = std::dynamic_pointer_cast<CloudFileEntry>(
            std::shared_ptr<CloudEntry>(CloudEntry::CreateEntry(root.get(), kUserFileId, "lid.y3d")));
        ASSERT_TRUE(file);
        ASSERT_TRUE(library->index.Add(file));
    }

    // The order of these members matters: cloud is built from the directory and the glue, so both
    // must be declared before it. Destruction runs backwards, so the entry and library pointers
    // are released first and the directory goes last.
    t3dtest::TempDir shared;
    CloudGlue glue;
    Cloud cloud { filesystem::path(shared.path()), glue };
    std::shared_ptr<CloudLibrary> library;
    std::shared_ptr<CloudFileEntry> file;
};

TEST(CloudGlueFileTypes, showsWhatTheApplicationOpensAndEveryFont)
{
    t3dtest::TempDir shared;
    CloudGlue glue;
    Cloud cloud(filesystem::path(shared.path()), glue);
    auto fonts = CloudEntry::CreateEmptyEntry(CLOUD_ID_FONTS);
    std::unique_ptr<CloudEntry> font(CloudEntry::CreateEntry(fonts.get(), kUserFileId, "Sans.font.zip"));
    std::unique_ptr<CloudEntry> archive(CloudEntry::CreateEntry(fonts.get(), kUserFileId, "Boxes.zip"));
    struct Case {
        const char* extension;
        bool shown;
    };
    // With a null entry the answer rests on the extension alone: an empty one is shown, and case
    // does not count, as "stl" and "STL" show.
    for (const Case& c : { Case { "", true }, Case { "stl", true }, Case { "STL", true }, Case { "y3d", true },
                           Case { "svg", true }, Case { "txt", false }, Case { "exe", false } })
        EXPECT_EQ(glue.IsFileTypeSupported(nullptr, c.extension), c.shown) << c.extension;
    // A font pack is shown whatever its extension says; another archive is not.
    ASSERT_TRUE(font && archive);
    ASSERT_TRUE(font->IsFont());
    EXPECT_TRUE(glue.IsFileTypeSupported(font.get(), "zip"));
    EXPECT_FALSE(glue.IsFileTypeSupported(archive.get(), "zip"));
    EXPECT_STREQ(glue.GetSoftwareType(), "3D");
    std::unique_ptr<Thumbnail> made(glue.CreateThumbnail());
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->IsEmpty());
}

TEST_F(CloudGlueTasks, aThumbnailGoesToAnEntryWithoutOneOnly)
{
    CloudDownloadThumbnailTaskResult first(*library, CloudJobThumbnail);
    first.entry = file;
    // The raw pointer is kept because the result gives up its thumbnail on handover, and the
    // address is then the only way to tell which picture the entry holds.
    auto* arrived = new MarkedThumbnail();
    first.thumbnail.reset(arrived);
    glue.OnTaskCompleted(&first);
    EXPECT_EQ(file->GetThumbnail(), arrived);
    EXPECT_EQ(first.thumbnail, nullptr) << "the entry owns the picture now";

    // A second picture for the same entry stays with its result, which frees it.
    CloudDownloadThumbnailTaskResult second(*library, CloudJobThumbnail);
    second.entry = file;
    second.thumbnail = std::make_unique<MarkedThumbnail>();
    glue.OnTaskCompleted(&second);
    EXPECT_EQ(file->GetThumbnail(), arrived);

    // A failed load attaches nothing.
    CloudDownloadThumbnailTaskResult failed(*library, CloudJobThumbnail);
    failed.entry = file;
    failed.error = CloudTask::kNotDecodable;
    failed.thumbnail = std::make_unique<MarkedThumbnail>();
    glue.OnTaskCompleted(&failed);
    EXPECT_EQ(file->GetThumbnail(), arrived);
}

TEST_F(CloudGlueTasks, aDownloadOfAFileListedWithoutSizeStoresTheSize)
{
    // A stored size of "0" counts as not known, so the 1234 of the finished download replaces it.
    file->SetVariable("file_size", "0");
    CloudDownloadDesignTaskResult result(*library, CloudJobDownload);
    result.entry = file;
    result.size = 1234;
    glue.OnTaskCompleted(&result);
    // Looked up afresh, so that the check reads what the index holds now and not the fixture's own
    // pointer.
    std::shared_ptr<CloudEntry> stored = library->index.FindEntryById(file);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->GetVariable("file_size"), "1234");
    // The library was saved with it.
    EXPECT_NE(fileText(library->SavedFilePath("index").str('/')).find("1234"), std::string::npos);

    // A size already known is left alone.
    CloudDownloadDesignTaskResult again(*library, CloudJobDownload);
    // This entry already has 1234 as its size, so the 99 reported here must not replace it.
    again.entry = stored;
    again.size = 99;
    glue.OnTaskCompleted(&again);
    EXPECT_EQ(library->index.FindEntryById(file)->GetVariable("file_size"), "1234");
}

}  // namespace
