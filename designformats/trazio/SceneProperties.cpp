/*
 * Reads and writes the document properties, with the media record nested near their front. Both
 * readers take the leading fields unconditionally and then test the room left before each later
 * field, so a shorter record still loads and the missing fields keep fallback values. The
 * fallbacks must therefore be in place before the optional fields are read: resetForReading
 * supplies them for the properties and deriveTool for the media. The writers put out the full set
 * of fields, with constants in the slots whose values the readers drop.
 */
#include "designformats/trazio/SceneProperties.h"

void MediaType::setDefaults()
{
    name = "Print Paper";
    qualifier = "(Light)";
    identifier = "PrintPaperLight";
    description = "Standard light-weight printer or copy paper.";
    tool = "adjustable";
    flag7 = true;
    flag8 = flag9 = false;
    value10 = value11 = 10;
    flag12 = false;
    toolType = "adjustable";
    toolDepthFactor = 0.1f;
}

void MediaType::SaveToStream(char* buffer, int& position, int&) const
{
    int start = beginRecordWrite(buffer, position);
    for (const std::string* s : { &name, &qualifier, &identifier, &description, &tool })
        writestring(buffer, position, *s);
    writebool(buffer, position, flag7);
    writebool(buffer, position, flag8);
    writebool(buffer, position, flag9);
    writelong(buffer, position, value10);
    writelong(buffer, position, value11);
    writebool(buffer, position, flag12);
    writestring(buffer, position, toolType);
    writesingle(buffer, position, toolDepthFactor);
    // The reader takes this last number and discards it, so a constant keeps the layout without a
    // member behind it.
    writesingle(buffer, position, 0.0f);
    endRecordWrite(buffer, start, position);
}

// Gives the tool type and depth that a record without those fields implies. For "yellow" the depth
// becomes 0.2 and the type stays "adjustable". A tool not named here leaves the depth factor as it
// was before the call.
void MediaType::deriveTool()
{
    toolType = "adjustable";
    if (tool == "blue")
        toolDepthFactor = 0.1f;
    else if (tool == "yellow")
        toolDepthFactor = 0.2f;
    else if (tool == "pink")
        toolDepthFactor = 0.3f;
    else if (tool == "sketchpen") {
        toolType = "sketchpen";
        toolDepthFactor = 0.1f;
    }
}

void MediaType::OpenFromStream(DesignReader& in, int& position, int&)
{
    int start = 0, length = 0;
    // endRecord is called on the failure path too, so beginRecord is paired with it whichever way
    // the method leaves.
    if (!in.beginRecord(position, start, length))
        return in.endRecord(position, start, length);
    for (std::string* s : { &name, &qualifier, &identifier, &description, &tool })
        *s = in.readstring(position);
    flag7 = in.readbool(position);
    flag8 = in.readbool(position);
    flag9 = in.readbool(position);
    value10 = in.readlong(position);
    value11 = in.readlong(position);
    // Once the stream has failed this is false for the rest of the record, so no later field is
    // read and the fallbacks stand.
    auto has = [&](int n) { return in.ok() && room(position, start, length, n); };
    flag12 = has(1) ? in.readbool(position) : false;
    // Must come before the two reads below, as stored values take precedence: tool "pink" gives
    // 0.3 here, and a stored 0.25 then replaces it.
    deriveTool();
    if (has(4))
        toolType = in.readstring(position);
    if (has(4))
        toolDepthFactor = in.readsingle(position);
    if (has(4))
        in.readsingle(position);
    in.endRecord(position, start, length);
}

// Leaves flag and media alone. OpenFromStream depends on that, because it has read both by the
// time the defaults are set.
void Scene_properties::setDefaults()
{
    flag5 = flag6 = flag7 = false;
    flag8 = true;
    value10.clear();
    value11 = "default";
    documentName = "Untitled-1";
    flag14 = false;
    value15 = 10.0f;
    value16 = 0;
    flag17 = false;
    identifier.clear();
    value19 = 2;
}

// Fallbacks for fields absent from a record. They differ from those of a new document in three
// places: an empty document name, value15 at 0 instead of 10, and an identifier of 32 zero
// characters.
void Scene_properties::resetForReading()
{
    setDefaults();
    documentName.clear();
    value15 = 0.0f;
    identifier = std::string(32, '0');
}

void Scene_properties::SaveToStream(char* buffer, int& position, int& size) const
{
    int start = beginRecordWrite(buffer, position);
    writebool(buffer, position, flag);
    writesingle(buffer, position, 0.0f);
    // Announces the media record that follows; the reader skips the media when this is false.
    writebool(buffer, position, true);
    media.SaveToStream(buffer, position, size);
    // The fifth value has no member. The reader drops it after flag8, so the list here must stay
    // at five.
    for (bool b : { flag5, flag6, flag7, flag8, false })
        writebool(buffer, position, b);
    writestring(buffer, position, value10);
    writestring(buffer, position, value11);
    writestring(buffer, position, documentName);
    writebool(buffer, position, false);
    writebool(buffer, position, flag14);
    writesingle(buffer, position, value15);
    writelong(buffer, position, value16);
    writebool(buffer, position, flag17);
    writestring(buffer, position, identifier);
    writelong(buffer, position, value19);
    endRecordWrite(buffer, start, position);
}

void Scene_properties::OpenFromStream(DesignReader& in, int& position, int limit)
{
    int start = 0, length = 0;
    if (!in.beginRecord(position, start, length))
        return in.endRecord(position, start, length);
    flag = in.readbool(position);
    in.readsingle(position);
    // Without a media record the media keeps the values it had before the call.
    if (in.readbool(position))
        media.OpenFromStream(in, position, limit);
    // Has to run after the fixed fields and before the first optional one; later, it would wipe
    // values already read.
    resetForReading();
    auto has = [&](int n) { return in.ok() && room(position, start, length, n); };
    for (bool* b : { &flag5, &flag6, &flag7, &flag8 }) {
        if (has(1))
            *b = in.readbool(position);
    }
    if (has(1))
        in.readbool(position);
    // The order of this list is the order in the file and must match the three writestring calls
    // in SaveToStream.
    for (std::string* s : { &value10, &value11, &documentName }) {
        if (has(4))
            *s = in.readstring(position);
    }
    if (has(1))
        in.readbool(position);
    if (has(1))
        flag14 = in.readbool(position);
    if (has(4))
        value15 = in.readsingle(position);
    if (has(4))
        value16 = in.readlong(position);
    if (has(1))
        flag17 = in.readbool(position);
    if (has(4))
        identifier = in.readstring(position);
    if (has(4))
        value19 = in.readlong(position);
    in.endRecord(position, start, length);
}
