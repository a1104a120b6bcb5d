/*
 * Reads and writes the layer, weed and placeholder sections of a design. Each one is a record: the
 * writer opens it, puts out the fields in a fixed order and closes it, and the reader takes them
 * in the same order and lets endRecord settle the position. Trailing fields are read only while
 * the record has room for them, so shorter records still load. The limit argument is merely passed
 * down; the nested readers do not use it.
 */
#include "designformats/trazio/SceneLayers.h"

void Scene_weed::SaveToStream(char* buffer, int& position, int& size) const
{
    int start = beginRecordWrite(buffer, position);
    // The reader takes this byte into flag first and then overwrites it with the one at the end of
    // the record, so the real value is written there.
    writebool(buffer, position, false);
    writebool(buffer, position, flag2);
    writestring(buffer, position, text);
    writelong(buffer, position, value);
    quad.SaveToStream(buffer, position, size);
    writebool(buffer, position, flag);
    endRecordWrite(buffer, start, position);
}

void Scene_weed::OpenFromStream(DesignReader& in, int& position, int limit)
{
    int start = 0, length = 0;
    if (!in.beginRecord(position, start, length))
        return in.endRecord(position, start, length);
    flag = in.readbool(position);
    flag2 = in.readbool(position);
    text = in.readstring(position);
    value = in.readlong(position);
    quad.OpenFromStream(in, position, limit);
    // A record that ends here keeps the flag read from its first byte.
    if (in.ok() && room(position, start, length, 1))
        flag = in.readbool(position);
    in.endRecord(position, start, length);
}

void Scene_layer_state::SaveToStream(char* buffer, int& position, int&) const
{
    int start = beginRecordWrite(buffer, position);
    writestring(buffer, position, text1);
    writestring(buffer, position, text2);
    writebool(buffer, position, flag1);
    writebool(buffer, position, flag2);
    writebool(buffer, position, flag3);
    writelong(buffer, position, value);
    endRecordWrite(buffer, start, position);
}

void Scene_layer_state::OpenFromStream(DesignReader& in, int& position, int&)
{
    int start = 0, length = 0;
    if (!in.beginRecord(position, start, length))
        return in.endRecord(position, start, length);
    text1 = in.readstring(position);
    text2 = in.readstring(position);
    flag1 = in.readbool(position);
    flag2 = in.readbool(position);
    flag3 = in.ok() && room(position, start, length, 1) ? in.readbool(position) : false;
    // A record without this field gets 1, the same value a newly made state has.
    value = in.ok() && room(position, start, length, 4) ? in.readlong(position) : 1;
    in.endRecord(position, start, length);
}

void Scene_layers::SaveToStream(char* buffer, int& position, int& size) const
{
    int start = beginRecordWrite(buffer, position);
    writelong(buffer, position, value);
    writebool(buffer, position, flag);
    // The highest index goes out, not the count: three layers are written as 2 and an empty map as
    // -1. The reader passes the figure to elementCount to get the number of entries.
    writelong(buffer, position, static_cast<int32_t>(layers.size()) - 1);
    // The map yields its entries sorted by name, so the order they had in a loaded stream is not
    // kept.
    for (const auto& [name, state] : layers) {
        writestring(buffer, position, name);
        state.SaveToStream(buffer, position, size);
    }
    writebool(buffer, position, flag2);
    endRecordWrite(buffer, start, position);
}

void Scene_layers::OpenFromStream(DesignReader& in, int& position, int limit)
{
    int start = 0, length = 0;
    if (!in.beginRecord(position, start, length))
        return in.endRecord(position, start, length);
    value = in.readlong(position);
    flag = in.readbool(position);
    // Each entry is at least a 4-byte name length and a 4-byte state record.
    int n = in.elementCount(in.readlong(position), position, 8);
    // The ok() test ends the loop at the first failed read instead of running through the
    // remaining count.
    for (int i = 0; i < n && in.ok(); ++i) {
        std::string name = in.readstring(position);
        Scene_layer_state state;
        state.OpenFromStream(in, position, limit);
        // When a name occurs twice the later state replaces the earlier one. Entries already in
        // the map stay, so load into an empty object.
        layers[name] = state;
    }
    if (in.ok() && room(position, start, length, 1))
        flag2 = in.readbool(position);
    in.endRecord(position, start, length);
}

void Scene_layer_list::SaveToStream(char* buffer, int& position, int&) const
{
    int start = beginRecordWrite(buffer, position);
    writelong(buffer, position, value);
    writelong(buffer, position, static_cast<int32_t>(names.size()) - 1);
    // The name is cut at its first zero character, so "ab", a zero and "cd" go out as "ab".
    // Without a zero, find gives npos and substr keeps the whole name.
    for (const std::string& n : names)
        writestring(buffer, position, n.substr(0, n.find('\0')));
    endRecordWrite(buffer, start, position);
}

void Scene_layer_list::OpenFromStream(DesignReader& in, int& position, int&)
{
    int start = 0, length = 0;
    if (!in.beginRecord(position, start, length))
        return in.endRecord(position, start, length);
    value = in.readlong(position);
    // The 4 is the least size of an entry, the length that leads a string.
    int n = in.elementCount(in.readlong(position), position, 4);
    for (int i = 0; i < n && in.ok(); ++i)
        names.push_back(in.readstring(position));
    in.endRecord(position, start, length);
}

void Scene_layer_info::SaveToStream(char* buffer, int& position, int& size) const
{
    int start = beginRecordWrite(buffer, position);
    writelong(buffer, position, static_cast<int32_t>(lists.size()) - 1);
    for (const Scene_layer_list& l : lists)
        l.SaveToStream(buffer, position, size);
    endRecordWrite(buffer, start, position);
}

void Scene_layer_info::OpenFromStream(DesignReader& in, int& position, int limit)
{
    int start = 0, length = 0;
    if (!in.beginRecord(position, start, length))
        return in.endRecord(position, start, length);
    int n = in.elementCount(in.readlong(position), position, 4);
    for (int i = 0; i < n && in.ok(); ++i) {
        // A new list for each round is needed because its reader appends to names and would
        // otherwise carry over those of the list before.
        Scene_layer_list list;
        list.OpenFromStream(in, position, limit);
        lists.push_back(std::move(list));
    }
    in.endRecord(position, start, length);
}

void Scene_emptySection::SaveToStream(char* buffer, int& position, int&) const
{
    int start = beginRecordWrite(buffer, position);
    endRecordWrite(buffer, start, position);
}

void Scene_emptySection::OpenFromStream(DesignReader& in, int& position, int)
{
    int start = 0, length = 0;
    // The result can be ignored because no field is read in between; endRecord steps over whatever
    // the record holds.
    in.beginRecord(position, start, length);
    in.endRecord(position, start, length);
}
