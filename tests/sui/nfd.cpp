#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "graphics/AlertSink.h"
#include "sui/platform/NfdDialogs.h"
#include "sui/platform/NfdScript.h"
#include "sui/platform/nfd.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

using namespace sui::nfd;

namespace {

const char* kOpenFilter = "y3d,trazio,trazio3,obj,stl,png,jpg,svg;y3d;trazio,trazio3;obj;stl;png,jpg;svg";

TEST(sui_nfd, safeStrncpyTruncatesAndReports)
{
    char buf[8];
    EXPECT_EQ(NFDi_SafeStrncpy(buf, "abcdef", 4), 1);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(NFDi_SafeStrncpy(buf, "ab", 4), 0);
    EXPECT_STREQ(buf, "ab");
}

TEST(sui_nfd, utf8StrlenSkipsBomAndRefusesHighBytes)
{
    EXPECT_EQ(NFDi_UTF8_Strlen("\xEF\xBB\xBF" "abc"), 3);
    EXPECT_EQ(NFDi_UTF8_Strlen("abc"), 3);
    EXPECT_EQ(NFDi_UTF8_Strlen("gr\xC3\xBC\xC3\x9F"), -1);
    EXPECT_TRUE(NFDi_IsFilterSegmentChar(','));
    EXPECT_TRUE(NFDi_IsFilterSegmentChar(';'));
    EXPECT_TRUE(NFDi_IsFilterSegmentChar('\0'));
    EXPECT_FALSE(NFDi_IsFilterSegmentChar('.'));
}

TEST(sui_nfd, errorTextKeepsAt255Characters)
{
    std::string longText(400, 'x');
    NFDi_SetError(longText.c_str());
    EXPECT_EQ(std::strlen(NFD_GetError()), 255u);
    NFDi_SetError("NFDi_Malloc failed.");
    EXPECT_STREQ(NFD_GetError(), "NFDi_Malloc failed.");
}

TEST(sui_nfd, formatsAreTitledByNamesThenByTheirOwnText)
{
    auto f = parseFormats("y3d;obj;stl", "A;B");
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0].title, "A");
    EXPECT_EQ(f[1].title, "B");
    EXPECT_EQ(f[2].title, "stl");
    EXPECT_EQ(f[2].extensions, std::vector<std::string> { "stl" });
    auto open = flatExtensions("png,jpg;svg");
    EXPECT_EQ(open, (std::vector<std::string> { "png", "jpg", "svg" }));
    EXPECT_EQ(flatExtensions(kOpenFilter).size(), 8u);
    EXPECT_TRUE(parseFormats("", "A").empty());
}

// An open dialog's filters carry names, never a bare list of patterns: the filter of every listed
// extension by the caller's name for it or as all supported files, the groups by their names or
// by their kinds.
TEST(sui_nfd, openFiltersAreNamed)
{
    struct Case {
        const char* filterList;
        const char* names;
        std::vector<std::string> titles;
    };
    const Case cases[] = {
        { kOpenFilter, "Everything;Scenes (*.y3d);Designs (*.trazio *.trazio3);OBJ (*.obj);STL (*.stl);Pictures (*.png *.jpg);SVG (*.svg)",
          { "Everything", "Scenes (*.y3d)", "Designs (*.trazio *.trazio3)", "OBJ (*.obj)", "STL (*.stl)", "Pictures (*.png *.jpg)", "SVG (*.svg)" } },
        { kOpenFilter, "",
          { "All supported files", "Y3D (*.y3d)", "TRAZIO, TRAZIO3 (*.trazio *.trazio3)", "OBJ (*.obj)", "STL (*.stl)",
            "PNG, JPG (*.png *.jpg)", "SVG (*.svg)" } },
        // Names beyond the list's first format title the groups; the whole list is all supported.
        { "png,jpg;svg", "Pictures;Drawings", { "All supported files", "Pictures", "Drawings" } },
        { "stl", "", { "All supported files" } },
        { "obj;stl", "", { "All supported files", "OBJ (*.obj)", "STL (*.stl)" } },
    };
    for (const Case& c : cases) {
        DialogRequest r;
        r.kind = DialogKind::OpenMultiple;
        r.filterList = c.filterList;
        r.formatNames = c.names;
        std::vector<std::string> titles;
        const std::vector<FileFormat> filters = openFilters(r);
        for (const FileFormat& f : filters)
            titles.push_back(f.title);
        EXPECT_EQ(titles, c.titles) << c.filterList << " / " << c.names;
        ASSERT_FALSE(filters.empty());
        EXPECT_EQ(filters.front().extensions, flatExtensions(c.filterList));
    }
}

TEST(sui_nfd, replaceExtensionTouchesOnlyTheLastComponent)
{
    struct Case { const char* in; const char* ext; const char* out; };
    for (auto c : { Case { "model.y3d", "stl", "model.stl" }, Case { "model", "obj", "model.obj" },
                    Case { "/a.b/model", "stl", "/a.b/model.stl" }, Case { "a.tar.y3d", "obj", "a.tar.obj" } })
        EXPECT_EQ(replaceExtension(c.in, c.ext), c.out) << c.in;
}

TEST(sui_nfd, scriptedMultipleOpenFillsThePathSet)
{
    ScopedNfdScript script;
    NfdScript::pushAnswer("ok:/tmp/a.png\n/tmp/b c.jpg\n/tmp/d.svg");
    nfdpathset_t set {};
    ASSERT_EQ(NFD_OpenDialogMultiple("png,jpg;svg", nullptr, &set, "Merge"), NFD_OKAY);
    ASSERT_EQ(NFD_PathSet_GetCount(&set), 3u);
    EXPECT_STREQ(NFD_PathSet_GetPath(&set, 1), "/tmp/b c.jpg");
    // The buffer holds the paths back to back, each with its NUL.
    EXPECT_EQ(set.indices[0], 0u);
    EXPECT_EQ(set.indices[1], std::strlen("/tmp/a.png") + 1);
    EXPECT_EQ(std::memcmp(set.buf, "/tmp/a.png\0/tmp/b c.jpg\0/tmp/d.svg\0", 35), 0);
    EXPECT_EQ(NFD_PathSet_GetPath(&set, 3), nullptr);
    NFD_PathSet_Free(&set);
    auto reqs = NfdScript::takeRequests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].kind, DialogKind::OpenMultiple);
    EXPECT_EQ(reqs[0].title, "Merge");
}

TEST(sui_nfd, scriptedResultsMapToTheThreeCodes)
{
    ScopedNfdScript script;
    char* out = nullptr;
    NfdScript::pushAnswer("cancel");
    EXPECT_EQ(NFD_OpenDialog("stl", nullptr, &out), NFD_CANCEL);
    EXPECT_EQ(out, nullptr);
    NfdScript::pushAnswer("error:disk gone");
    EXPECT_EQ(NFD_PickFolder("/tmp", &out), NFD_ERROR);
    EXPECT_STREQ(NFD_GetError(), "disk gone");
    // An empty script answers cancel rather than hanging on a real dialog.
    EXPECT_EQ(NFD_SaveDialog("gcode", nullptr, &out, nullptr, "G-Code File (*.gcode *.gco *.g)"), NFD_CANCEL);
    NfdScript::pushAnswer("ok:/home/u/part.gcode");
    ASSERT_EQ(NFD_SaveDialog("gcode", nullptr, &out, nullptr, nullptr), NFD_OKAY);
    EXPECT_STREQ(out, "/home/u/part.gcode");
    std::free(out);
}

TEST(sui_nfd, nullFilterListMeansNoFilter)
{
    ScopedNfdScript script;
    char* out = nullptr;
    NfdScript::pushAnswer("ok:/x/anything.bin");
    ASSERT_EQ(NFD_SaveDialog(nullptr, nullptr, &out, nullptr, nullptr), NFD_OKAY);
    std::free(out);
    NfdScript::pushAnswer("ok:/x/a");
    ASSERT_EQ(NFD_OpenDialog(nullptr, nullptr, &out), NFD_OKAY);
    std::free(out);
    auto reqs = NfdScript::takeRequests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_FALSE(reqs[0].hasFilter);
    EXPECT_TRUE(parseFormats(reqs[0].filterList, "").empty());
}

TEST(sui_nfd, choosingASaveFormatRewritesTheExtension)
{
    ScopedNfdScript script;
    char* out = nullptr;
    NfdScript::pushAnswer("ok@2:/home/u/model.y3d");
    ASSERT_EQ(NFD_SaveDialog("y3d;obj;stl", nullptr, &out, nullptr, "Tarnivelle 3D (*.y3d);OBJ (*.obj);STL (*.stl)"), NFD_OKAY);
    EXPECT_STREQ(out, "/home/u/model.stl");
    std::free(out);
    // An index outside the format list is ignored.
    NfdScript::pushAnswer("ok@7:/home/u/model.y3d");
    ASSERT_EQ(NFD_SaveDialog("y3d;obj;stl", nullptr, &out, nullptr, "A;B"), NFD_OKAY);
    EXPECT_STREQ(out, "/home/u/model.y3d");
    std::free(out);
}

// Without a display GTK cannot run; the dialogs go to zenity with one argument per value.
TEST(sui_nfd, zenityFallbackGetsAnArgumentVector)
{
    t3dtest::TempDir dir;
    std::string script = dir.file("zenity");
    {
        std::ofstream f(script);
        f << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n--\\n' \"$a\" >> \"" << dir.file("args") << "\"; done\n"
          << "printf '/picked/one.stl\\n/picked/two $(x).obj\\n'\n";
    }
    chmod(script.c_str(), 0755);
    t3dtest::ScopedEnv env;
    env.unset("DISPLAY");
    env.unset("WAYLAND_DISPLAY");
    env.unset("T3D_SCRIPTED_DIALOGS");
    env.set("PATH", dir.path() + ":/usr/bin:/bin");
    nfdpathset_t set {};
    ASSERT_EQ(NFD_OpenDialogMultiple("obj;stl", "/tmp; rm -rf x", &set, "Title \"q\""), NFD_OKAY);
    ASSERT_EQ(NFD_PathSet_GetCount(&set), 2u);
    EXPECT_STREQ(NFD_PathSet_GetPath(&set, 1), "/picked/two $(x).obj");
    NFD_PathSet_Free(&set);
    std::ifstream in(dir.file("args"));
    std::stringstream ss;
    ss << in.rdbuf();
    std::string args = ss.str();
    EXPECT_NE(args.find("--title=Title \"q\"\n--\n"), std::string::npos) << args;
    EXPECT_NE(args.find("--multiple\n"), std::string::npos);
    EXPECT_NE(args.find("--filename=/tmp; rm -rf x/\n"), std::string::npos);
    EXPECT_NE(args.find("--file-filter=All supported files | *.obj *.stl\n"), std::string::npos) << args;
    EXPECT_NE(args.find("--file-filter=STL (*.stl) | *.stl\n"), std::string::npos) << args;

    // Without a title of its own the dialog is titled as GTK's would be, so the user (and a
    // script looking for the window) meets the same dialog whichever back end shows it.
    std::remove(dir.file("args").c_str());
    char* out = nullptr;
    ASSERT_EQ(NFD_SaveDialog("stl", nullptr, &out, nullptr, nullptr), NFD_OKAY);
    std::free(out);
    std::ifstream again(dir.file("args"));
    std::stringstream saved;
    saved << again.rdbuf();
    EXPECT_NE(saved.str().find("--title=Save File\n"), std::string::npos) << saved.str();
}

}  // namespace

// A save answer naming a file that is there is asked about in the application's question, after
// the chooser: Replace keeps the answer, Cancel runs the chooser again in that folder with that
// name, and a name that is free is never asked about.
TEST(sui_nfd, aSaveOverAFileThereIsAskedAboutAfterTheChooser)
{
    struct Case {
        const char* name;
        const char* first;                    // the chooser's first answer (a file name in the folder)
        std::vector<int> questionAnswers;     // 0 Replace, 1 Cancel
        std::vector<const char*> laterAnswers;  // the chooser run again; "" cancels it
        const char* expected;                 // "" for cancelled
        int questions;
        int chooserRuns;
    };
    const Case cases[] = {
        { "free name", "new.stl", {}, {}, "new.stl", 0, 0 },
        { "replace", "old.stl", { 0 }, {}, "old.stl", 1, 0 },
        { "cancel, then a free name", "old.stl", { 1 }, { "other.stl" }, "other.stl", 1, 1 },
        { "cancel, then the chooser cancelled", "old.stl", { 1 }, { "" }, "", 1, 1 },
        { "cancel, the same name again, replace", "old.stl", { 1, 0 }, { "old.stl" }, "old.stl", 2, 1 },
        { "a folder of that name is not a file", "sub", {}, {}, "sub", 0, 0 },
    };
    t3dtest::TempDir dir;
    std::ofstream(dir.file("old.stl")) << "solid old\nendsolid old\n";
    mkdir(dir.file("sub").c_str(), 0700);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gfx::ScopedAlertScript script;
        for (int a : c.questionAnswers)
            gfx::AlertSink::pushAnswer(a);
        DialogRequest request;
        request.kind = DialogKind::Save;
        request.defaultPath = "/elsewhere";
        DialogAnswer first;
        first.result = NFD_OKAY;
        first.paths = { dir.file(c.first) };
        size_t runs = 0;
        std::vector<DialogRequest> seen;
        const DialogAnswer answer = confirmReplacing(request, first, [&](const DialogRequest& r, DialogAnswer& a) {
            seen.push_back(r);
            const std::string next = runs < c.laterAnswers.size() ? c.laterAnswers[runs] : "";
            ++runs;
            a.result = next.empty() ? NFD_CANCEL : NFD_OKAY;
            if (!next.empty())
                a.paths = { dir.file(next) };
            return true;
        });
        const std::vector<gfx::AlertRecord> records = gfx::AlertSink::takeRecords();
        EXPECT_EQ(static_cast<int>(records.size()), c.questions);
        for (const auto& record : records)
            EXPECT_NE(record.message.find("old.stl"), std::string::npos) << record.message;
        EXPECT_EQ(static_cast<int>(runs), c.chooserRuns);
        // The chooser comes back where the user was: the chosen file's folder, with its name.
        for (const DialogRequest& r : seen) {
            EXPECT_EQ(r.defaultPath, dir.path());
            EXPECT_EQ(r.defaultName, "old.stl");
            EXPECT_EQ(r.kind, DialogKind::Save);
        }
        if (*c.expected) {
            ASSERT_EQ(answer.result, NFD_OKAY);
            ASSERT_EQ(answer.paths.size(), 1u);
            EXPECT_EQ(answer.paths.front(), dir.file(c.expected));
        } else {
            EXPECT_EQ(answer.result, NFD_CANCEL);
        }
    }
}

// An open dialog's answer is a file that is there: it is never asked about.
TEST(sui_nfd, anOpenAnswerIsNeverAskedAbout)
{
    t3dtest::TempDir dir;
    std::ofstream(dir.file("old.stl")) << "solid old\nendsolid old\n";
    gfx::ScopedAlertScript script;
    DialogRequest request;
    request.kind = DialogKind::Open;
    DialogAnswer first;
    first.result = NFD_OKAY;
    first.paths = { dir.file("old.stl") };
    bool ran = false;
    const DialogAnswer answer = confirmReplacing(request, first, [&](const DialogRequest&, DialogAnswer&) { return ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_TRUE(gfx::AlertSink::takeRecords().empty());
    ASSERT_EQ(answer.paths.size(), 1u);
    EXPECT_EQ(answer.paths.front(), dir.file("old.stl"));
}
