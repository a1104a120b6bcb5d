/*
 * Reads and writes the view transform and the zoom record nested in it. Later fields are optional:
 * the readers compare the position with the end of the record and fall back to fixed values when
 * it is too short. The 2D matrix takes no part in either direction. Zoom is either read from its
 * own record or reset, so an old zoom factor does not survive a successful start of a read.
 */
#include "designformats/trazio/SceneTransform.h"

void SceneZoom::reset()
{
    zoom = 1.0f;
    offset = Vec2();
}

void SceneZoom::SaveToStream(char* buffer, int& position, int&) const
{
    int start = beginRecordWrite(buffer, position);
    writesingle(buffer, position, zoom);
    // The highest index is stored and not the count: three levels give 2, and an empty list gives
    // -1.
    writelong(buffer, position, static_cast<int32_t>(levels.size()) - 1);
    for (float l : levels)
        writesingle(buffer, position, l);
    writeVec2(buffer, position, offset);
    endRecordWrite(buffer, start, position);
}

void SceneZoom::OpenFromStream(DesignReader& in, int& position, int)
{
    int start = 0, length = 0;
    if (!in.beginRecord(position, start, length))
        return in.endRecord(position, start, length);
    zoom = in.readsingle(position);
    // The stored index is turned into the loop count, with 4 bytes as the size of one level.
    int n = in.elementCount(in.readlong(position), position, 4);
    for (int i = 0; i < n && in.ok(); ++i)
        levels.push_back(in.readsingle(position));
    offset = in.ok() && room(position, start, length, 8) ? in.readVec2(position) : Vec2();
    in.endRecord(position, start, length);
}

// Returns a copy, so changing the result does not change the member. Zoom and the values stay as
// they are.
Matrix3x3 Scene_transform::reset()
{
    matrix = Matrix3x3();
    return matrix;
}

void Scene_transform::SaveToStream(char* buffer, int& position, int& size) const
{
    int start = beginRecordWrite(buffer, position);
    for (float v : { value2, value3, value4, value5, 0.0f, value7 })
        writesingle(buffer, position, v);
    // Says that a zoom record follows, which is what the reader tests before opening one.
    writebool(buffer, position, true);
    zoom.SaveToStream(buffer, position, size);
    writelong(buffer, position, value9);
    writesingle(buffer, position, value10);
    endRecordWrite(buffer, start, position);
}

void Scene_transform::OpenFromStream(DesignReader& in, int& position, int limit)
{
    int start = 0, length = 0;
    if (!in.beginRecord(position, start, length))
        return in.endRecord(position, start, length);
    int end = start + length;
    value2 = in.readsingle(position);
    value3 = in.readsingle(position);
    value4 = in.readsingle(position);
    value5 = in.readsingle(position);
    in.readsingle(position);
    bool zoomRead = false;
    value7 = 0.0f;
    // With the record ending at 100, a position of 96 still has room for the four bytes and 97
    // does not. The zoom flag is looked for only after value7, so a record without value7 has no
    // zoom either.
    if (position <= end - 4) {
        value7 = in.readsingle(position);
        if (position < end && in.readbool(position)) {
            zoom.OpenFromStream(in, position, limit);
            zoomRead = true;
        }
    }
    if (!zoomRead)
        zoom.reset();
    // A record that lacks this field yields 2, while a newly made object holds 0.
    value9 = in.ok() && room(position, start, length, 4) ? in.readlong(position) : 2;
    value10 = in.ok() && room(position, start, length, 4) ? in.readsingle(position) : 0.0f;
    in.endRecord(position, start, length);
}
