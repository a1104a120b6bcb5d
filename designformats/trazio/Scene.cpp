/*
 * Reads and writes a design document as one outer record holding a run of sections, each led by a
 * byte that tells whether its record follows. Loading and saving must keep the same section order,
 * since nothing in the stream names a section. Drawing hands the shape list to the visitor's walk.
 */
#include "designformats/trazio/Scene.h"

#include "designformats/trazio/PointAction.h"

void Scene_grid::SaveToStream(char* buffer, int& position, int&) const
{
    int start = beginRecordWrite(buffer, position);
    writesingle(buffer, position, value1);
    writelong(buffer, position, value2);
    writelong(buffer, position, value3);
    writebool(buffer, position, flag1);
    writebool(buffer, position, flag2);
    writestring(buffer, position, text);
    writecolor(buffer, position, colour);
    endRecordWrite(buffer, start, position);
}

void Scene_grid::OpenFromStream(DesignReader& in, int& position, int)
{
    int start = 0, length = 0;
    // When the record cannot be opened no field is read, but endRecord still runs to settle the
    // position.
    if (!in.beginRecord(position, start, length))
        return in.endRecord(position, start, length);
    value1 = in.readsingle(position);
    value2 = in.readlong(position);
    value3 = in.readlong(position);
    flag1 = in.readbool(position);
    flag2 = in.readbool(position);
    text = in.readstring(position);
    colour = in.readcolor(position);
    in.endRecord(position, start, length);
}

void Scene::draw_gl(PointAction& visitor)
{
    // The walk starts from the visitor's own box and view matrix, so both must be set before this
    // call.
    shapes.draw_gl(visitor, visitor.box, visitor.viewMatrix);
}

void Scene::OpenFromStream(DesignReader& in, int& position, int, int)
{
    int start = 0, length = 0;
    if (!in.beginRecord(position, start, length))
        return in.endRecord(position, start, length);
    int end = start + length;
    // The ok() test comes first so that after a failed read no further presence byte is taken from
    // the stream.
    auto section = [&](bool& flag, auto& record) {
        if (in.ok() && in.readbool(position)) {
            record.OpenFromStream(in, position, end);
            flag = true;
        }
    };
    section(hasGrid, grid);
    section(hasPage, page);
    section(hasTransform, transform);
    section(hasProperties, properties);
    // The later sections are optional: each is looked at only while three bytes remain.
    auto optional = [&](bool& flag, auto& record) {
        // With end at 100, a section is looked at from position 97 but not from 98.
        if (in.ok() && position < end - 2)
            section(flag, record);
    };
    optional(hasShapes, shapes);
    optional(hasWeed, weed);
    optional(hasLayers, layers);
    optional(hasLayerInfo, layerInfo);
    optional(hasShape, shape);
    optional(hasNesting, nesting);
    optional(hasSpelling, spelling);
    optional(hasPhotoscan, photoscan);
    // The position stays where the last section left it: readers of the document go on from there.
    if (in.failed())
        position = in.length();
}

void Scene::SaveToStream(char* buffer, int& position, int& size, int version) const
{
    int start = beginRecordWrite(buffer, position);
    // The byte goes out even for an absent section, because the reader expects one in that place.
    auto section = [&](bool flag, const auto& record) {
        writebool(buffer, position, flag);
        if (flag)
            record.SaveToStream(buffer, position, size);
    };
    section(hasGrid, grid);
    // The page is written by hand because its SaveToStream also takes the version, which the
    // section helper does not pass.
    writebool(buffer, position, hasPage);
    if (hasPage)
        page.SaveToStream(buffer, position, size, version);
    section(hasTransform, transform);
    section(hasProperties, properties);
    // An empty list writes nothing, so it goes out as absent.
    section(hasShapes && shapes.hasWritableShapes(), shapes);
    endRecordWrite(buffer, start, position);
}
