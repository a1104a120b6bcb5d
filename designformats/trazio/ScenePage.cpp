/*
 * Reads and writes the page settings of a design and the smaller records nested in them: carrier
 * sheet, rulers, registration marks, rollers and quads. A page is read in three steps: the fields
 * up to height, which are required, then openOptional, then openVersion5. The last two test the
 * room left in the record before they read, so a page that stops early still loads, with fallback
 * values for many of the missing fields. Fields are known by position alone, so a change to one
 * side's order has to be made on the other too.
 */
#include "designformats/trazio/ScenePage.h"

void Node_quad::SaveToStream(char* buffer, int& position, int&) const
{
    int start = beginRecordWrite(buffer, position);
    writebool(buffer, position, flag);
    // No count is written, so the size of the array is part of the format.
    for (float v : values)
        writesingle(buffer, position, v);
    endRecordWrite(buffer, start, position);
}

void Node_quad::OpenFromStream(DesignReader& in, int& position, int&)
{
    int start = 0, length = 0;
    if (!in.beginRecord(position, start, length))
        return in.endRecord(position, start, length);
    flag = in.readbool(position);
    for (float& v : values)
        v = in.readsingle(position);
    in.endRecord(position, start, length);
}

void Scene_page_ruler::SaveToStream(char* buffer, int& position, int&) const
{
    int start = beginRecordWrite(buffer, position);
    writebool(buffer, position, flag);
    writesingle(buffer, position, value);
    endRecordWrite(buffer, start, position);
}

void Scene_page_ruler::OpenFromStream(DesignReader& in, int& position, int&)
{
    int start = 0, length = 0;
    if (!in.beginRecord(position, start, length))
        return in.endRecord(position, start, length);
    flag = in.readbool(position);
    // A record shorter than 7 is taken to have no value, and 0 replaces whatever the member held.
    value = length >= 7 ? in.readsingle(position) : 0.0f;
    in.endRecord(position, start, length);
}

void Scene_carriersheet::SaveToStream(char* buffer, int& position, int&) const
{
    int start = beginRecordWrite(buffer, position);
    writestring(buffer, position, name);
    for (float v : { width, height, value5, value6, value7 })
        writesingle(buffer, position, v);
    // The optional tail goes out too: without it a reader would take item 8 from the next record.
    writebool(buffer, position, flag8);
    writesingle(buffer, position, value9);
    writecolor(buffer, position, colour);
    writesingle(buffer, position, value11);
    writesingle(buffer, position, value12);
    endRecordWrite(buffer, start, position);
}

void Scene_carriersheet::OpenFromStream(DesignReader& in, int& position, int&)
{
    int start = 0, length = 0;
    if (!in.beginRecord(position, start, length))
        return in.endRecord(position, start, length);
    name = in.readstring(position);
    width = in.readsingle(position);
    height = in.readsingle(position);
    value5 = in.readsingle(position);
    value6 = in.readsingle(position);
    int end = start + length;
    // Each condition is tested once; the first that fails ends the optional part.
    value7 = 4.9609375f;
    // These fallbacks are set before the tests below, so a record that stops at any of them leaves
    // no colour or values from an earlier load.
    colour = scolor();
    value11 = value12 = 0.0f;
    // The position may be at most end - 4, which means four bytes are left: with end at 100, 96
    // passes and 97 does not.
    if (position <= end - 4) {
        value7 = in.readsingle(position);
        flag8 = in.readbool(position);
        if (position <= end - 4) {
            value9 = in.readsingle(position);
            // The tests are nested because a later field cannot be present without the ones before
            // it. The colour is taken only with 16 bytes left, and the last two values only as a
            // pair.
            if (position <= end - 16) {
                colour = in.readcolor(position);
                if (position <= end - 8) {
                    value11 = in.readsingle(position);
                    value12 = in.readsingle(position);
                }
            }
        }
    }
    in.endRecord(position, start, length);
}

void Scene_regmarks::SaveToStream(char* buffer, int& position, int& size) const
{
    int start = beginRecordWrite(buffer, position);
    writebool(buffer, position, flag1);
    writelong(buffer, position, value1);
    writebool(buffer, position, flag2);
    writelong(buffer, position, value2);
    for (float v : values)
        writesingle(buffer, position, v);
    writestring(buffer, position, text);
    // Each quad is a record of its own. Their number is fixed by the member and not stored, so
    // changing it would shift the fields that follow.
    for (const Node_quad& q : quads)
        q.SaveToStream(buffer, position, size);
    writebool(buffer, position, flag3);
    writelong(buffer, position, value3);
    writeVec2(buffer, position, vector);
    endRecordWrite(buffer, start, position);
}

void Scene_regmarks::OpenFromStream(DesignReader& in, int& position, int& limit)
{
    int start = 0, length = 0;
    if (!in.beginRecord(position, start, length))
        return in.endRecord(position, start, length);
    flag1 = in.readbool(position);
    value1 = in.readlong(position);
    flag2 = in.readbool(position);
    value2 = in.readlong(position);
    for (float& v : values)
        v = in.readsingle(position);
    text = in.readstring(position);
    for (Node_quad& q : quads)
        q.OpenFromStream(in, position, limit);
    flag3 = in.readbool(position);
    value3 = in.readlong(position);
    in.endRecord(position, start, length);
}

void Scene_rollers::SaveToStream(char* buffer, int& position, int&) const
{
    int start = beginRecordWrite(buffer, position);
    writesingle(buffer, position, first);
    // Two zeros hold the places of singles that the reader drops. Without them it would take the
    // vector from the wrong bytes.
    writesingle(buffer, position, 0.0f);
    writesingle(buffer, position, 0.0f);
    writeVec2(buffer, position, vector);
    writesingle(buffer, position, last);
    endRecordWrite(buffer, start, position);
}

void Scene_rollers::OpenFromStream(DesignReader& in, int& position, int&)
{
    int start = 0, length = 0;
    if (!in.beginRecord(position, start, length))
        return in.endRecord(position, start, length);
    int end = start + length;
    first = in.readsingle(position);
    // The value is dropped, but the read is needed to move the position past it.
    in.readsingle(position);
    // Set before the tests so that a record ending after two or three singles gives zeros here.
    vector = Vec2();
    last = 0.0f;
    if (position <= end - 4) {
        in.readsingle(position);
        if (position <= end - 4) {
            vector = in.readVec2(position);
            last = in.readsingle(position);
        }
    }
    in.endRecord(position, start, length);
}

void Scene_page::SaveToStream(char* buffer, int& position, int& size, int version) const
{
    int start = beginRecordWrite(buffer, position);
    writestring(buffer, position, name);
    writebool(buffer, position, flag3);
    for (float v : margins)
        writesingle(buffer, position, v);
    writelong(buffer, position, value8);
    writelong(buffer, position, value9);
    // The first five of these are required by the reader; from value15 on each is tested for room.
    for (float v : { value10, value11, value12, width, height, value15, value16, value17, value18 })
        writesingle(buffer, position, v);
    writelong(buffer, position, value19);
    writeVec2(buffer, position, vector20);
    writesingle(buffer, position, value21);
    // The carrier sheet is a plain member and so is written every time, but the reader still
    // expects the presence byte before it.
    writebool(buffer, position, true);
    carrierSheet.SaveToStream(buffer, position, size);
    // The reader keeps the first ruler record it meets in the second ruler: writing them in that
    // order keeps each ruler in its place across a round trip.
    writebool(buffer, position, true);
    secondRuler.SaveToStream(buffer, position, size);
    writebool(buffer, position, true);
    firstRuler.SaveToStream(buffer, position, size);
    writebool(buffer, position, flag25);
    // Holds the place of a byte the reader takes and drops between flag25 and value27.
    writebool(buffer, position, false);
    writelong(buffer, position, value27);
    for (float v : values28)
        writesingle(buffer, position, v);
    writelong(buffer, position, value32);
    // Below version 5 the record ends here. The reader is not given the version and finds out from
    // the room left.
    if (version >= 5) {
        writestring(buffer, position, value33);
        writebool(buffer, position, true);
        regmarks.SaveToStream(buffer, position, size);
        writesingle(buffer, position, value35);
        writesingle(buffer, position, value36);
        writebool(buffer, position, true);
        rollers.SaveToStream(buffer, position, size);
        writesingle(buffer, position, value38);
        writebool(buffer, position, flag39);
        // A place holder as well: the reader skips this byte between flag39 and flag41.
        writebool(buffer, position, false);
        writebool(buffer, position, flag41);
        writebool(buffer, position, true);
        quad.SaveToStream(buffer, position, size);
    }
    endRecordWrite(buffer, start, position);
}

void Scene_page::OpenFromStream(DesignReader& in, int& position, int limit)
{
    int start = 0, length = 0;
    if (!in.beginRecord(position, start, length))
        return in.endRecord(position, start, length);
    name = in.readstring(position);
    flag3 = in.readbool(position);
    for (float& v : margins)
        v = in.readsingle(position);
    value8 = in.readlong(position);
    value9 = in.readlong(position);
    value10 = in.readsingle(position);
    value11 = in.readsingle(position);
    value12 = in.readsingle(position);
    width = in.readsingle(position);
    height = in.readsingle(position);
    // This has to follow the required fields directly, since it goes on from the position they
    // leave.
    openOptional(in, position, start, length, limit);
    // Bytes after the last field known here are passed over, because the position is settled from
    // the record's start and length.
    in.endRecord(position, start, length);
}

void Scene_page::openOptional(DesignReader& in, int& position, int start, int length, int limit)
{
    // Testing ok() as well means that after a failed read the remaining fields take their
    // fallbacks instead of reading on.
    auto has = [&](int n) { return in.ok() && room(position, start, length, n); };
    auto single = [&](float absent) { return has(4) ? in.readsingle(position) : absent; };
    value15 = single(0.0f);
    // Of the singles read through this helper, this is the one that falls back to 1 and not 0.
    value16 = single(1.0f);
    value17 = single(0.0f);
    value18 = single(0.0f);
    value19 = has(4) ? in.readlong(position) : 0;
    vector20 = has(8) ? in.readVec2(position) : Vec2();
    value21 = single(0.0f);
    // The room test must come before readbool; with no byte left the carrier sheet counts as
    // absent and stays as it was.
    if (has(1) && in.readbool(position))
        carrierSheet.OpenFromStream(in, position, limit);
    if (has(1) && in.readbool(position))
        secondRuler.OpenFromStream(in, position, limit);
    if (has(1) && in.readbool(position))
        firstRuler.OpenFromStream(in, position, limit);
    flag25 = has(1) ? in.readbool(position) : false;
    if (has(1))
        in.readbool(position);
    // With no room the member keeps its present value, unlike value19 and value32, which become 0.
    if (has(4))
        value27 = in.readlong(position);
    // The four singles are taken together or not at all: with 12 bytes left none is read here and
    // all get the fallback.
    if (has(16)) {
        for (float& v : values28)
            v = in.readsingle(position);
    } else {
        for (float& v : values28)
            v = 15.875f;
    }
    value32 = has(4) ? in.readlong(position) : 0;
    // Called for older pages too; their record has no room left, so the tests inside fail and
    // nothing is read.
    openVersion5(in, position, start, length, limit);
}

void Scene_page::openVersion5(DesignReader& in, int& position, int start, int length, int limit)
{
    auto has = [&](int n) { return in.ok() && room(position, start, length, n); };
    // More than four bytes must be left, not just the string's length field: with start 0 and
    // length 100, position 95 is read and 96 gives an empty string.
    value33 = in.ok() && position + 4 - start < length ? in.readstring(position) : std::string();
    if (has(1) && in.readbool(position))
        regmarks.OpenFromStream(in, position, limit);
    value35 = has(4) ? in.readsingle(position) : 0.0f;
    value36 = has(4) ? in.readsingle(position) : 0.0f;
    if (has(1) && in.readbool(position))
        rollers.OpenFromStream(in, position, limit);
    value38 = has(4) ? in.readsingle(position) : 0.0f;
    // The flag keeps its value when the byte is missing, whereas flag41 below is cleared.
    if (has(1))
        flag39 = in.readbool(position);
    if (has(1))
        in.readbool(position);
    flag41 = has(1) ? in.readbool(position) : false;
    // The quad is the last field the writer puts out, and a false or missing byte leaves it
    // unchanged.
    if (has(1) && in.readbool(position))
        quad.OpenFromStream(in, position, limit);
}
