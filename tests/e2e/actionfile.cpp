// The replayer's reading of the recorder's action files: both line forms, widget names with commas,
// and the lines it must not take for actions.
#include <gtest/gtest.h>

#include "tests/support/ActionReplay.h"

namespace {

using t3dtest::parseActions;
using t3dtest::RecordedAction;

TEST(e2e_actionfile, readsClicksAndModelListLines)
{
    const auto actions = parseActions("cubeButton, 131, 438\n"
                                      "(1) Object found (1 meshes, 0 groups, 0 texts)\r\n"
                                      "Save_as, 12, -3\n"
                                      "a, b, 5, 6\n");
    ASSERT_EQ(actions.size(), 4u);
    EXPECT_EQ(actions[0].kind, RecordedAction::Click);
    EXPECT_EQ(actions[0].widget, "cubeButton");
    EXPECT_EQ(actions[0].x, 131);
    EXPECT_EQ(actions[0].y, 438);
    EXPECT_EQ(actions[1].kind, RecordedAction::ModelList);
    EXPECT_EQ(actions[1].line, "(1) Object found (1 meshes, 0 groups, 0 texts)");
    EXPECT_EQ(actions[2].widget, "Save_as");
    EXPECT_EQ(actions[2].y, -3);
    // The coordinates are the last two fields: a name holding ", " stays whole.
    EXPECT_EQ(actions[3].widget, "a, b");
    EXPECT_EQ(actions[3].x, 5);
}

TEST(e2e_actionfile, skipsLinesOfNeitherForm)
{
    const char* lines[] = { "", "okButton", "okButton, 12", "okButton, x, 3", "okButton, 3, 4z", ", 3, 4",
                            "(1) Objects (1 meshes)" };
    for (const char* line : lines)
        EXPECT_TRUE(parseActions(std::string(line) + "\n").empty()) << line;
    // A last line without its line end still counts: the recorder flushes whole lines, but a file
    // cut by a crash ends where it ends.
    EXPECT_EQ(parseActions("okButton, 1, 2").size(), 1u);
}

}  // namespace
