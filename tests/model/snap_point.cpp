/*
 * Pins down the state a connector starts with, the form of its generated ids, and what a plain
 * copy carries over, ids included.
 */
#include <regex>

#include <gtest/gtest.h>

#include "model/snapPoint.h"

TEST(model_snap_point, defaults)
{
    const snapPoint p;
    EXPECT_EQ(p.kind, 0);
    EXPECT_EQ(p.size, 0.5f);
    EXPECT_EQ(p.colour, 0xff0000ffu);
    EXPECT_EQ(p.frame.direction, CIwFVec3(0, 1, 0));
    EXPECT_EQ(p.frame.axis1, CIwFVec3(0, 0, 1));
    EXPECT_EQ(p.frame.axis2, CIwFVec3(-1, 0, 0));
    EXPECT_TRUE(p.uniqueId.empty());
    EXPECT_TRUE(p.partnerId.empty());
    EXPECT_FALSE(p.boxMarker);
    EXPECT_TRUE(p.reservedFlags[0]);
    EXPECT_FALSE(p.reservedFlags[1] || p.reservedFlags[2] || p.reservedFlags[3]);
    // -1 stands for no pairing. A drag stores a target's list position as it is and a moving
    // connector's as -(position + 2), so position 0 becomes -2 and stays distinct from -1.
    EXPECT_EQ(p.candidateModel, -1);
    EXPECT_EQ(p.markerScale, 1.0f);
}

TEST(model_snap_point, uniqueIdsAre40LowerHexDigitsAndDiffer)
{
    snapPoint p;
    p.createUniqueID();
    // Copied by value because the second call overwrites the id in place.
    const std::string first = p.uniqueId;
    p.createUniqueID();
    const std::regex hex40("^[0-9a-f]{40}$");
    EXPECT_TRUE(std::regex_match(first, hex40)) << first;
    EXPECT_TRUE(std::regex_match(p.uniqueId, hex40)) << p.uniqueId;
    EXPECT_NE(first, p.uniqueId);
}

TEST(model_snap_point, copyKeepsEveryFieldAndTheIds)
{
    snapPoint p("#snap1", "lid", { 1, 2, 3 }, { 0, 0, 1 }, 0.75f, 0xff00ff00);
    p.partnerId = std::string(40, 'a');
    // This flag starts out false, so finding it true in the copy proves it was carried over.
    p.reservedFlags[2] = true;
    const snapPoint copy = p;
    EXPECT_EQ(copy.uniqueId, p.uniqueId);
    EXPECT_EQ(copy.partnerId, p.partnerId);
    EXPECT_EQ(copy.name, "#snap1");
    EXPECT_EQ(copy.groupName, "lid");
    EXPECT_EQ(copy.frame.origin, CIwFVec3(1, 2, 3));
    EXPECT_EQ(copy.frame.axis1, CIwFVec3(0, 1, 0));
    EXPECT_EQ(copy.frame.axis2, CIwFVec3(0, 0, 1));
    // The test sets neither this nor the vector below, so both expectations depend on what
    // construction leaves there.
    EXPECT_EQ(copy.reservedInt, 7);
    EXPECT_EQ(copy.reservedVectors[2], CIwFVec3(1, 1, 1));
    EXPECT_TRUE(copy.reservedFlags[2]);
    EXPECT_EQ(copy.size, 0.75f);
}
