/*
 * Saves and loads the styles of shapes: line, cutter line, dash, fill, gradient and effects, plus
 * the further fields of text and letter styles. Save and open methods come in mirrored pairs, so a
 * field added, dropped or moved in one needs the same change in the other. Apart from a single
 * gradient stop, the types wrap their fields in a record of their own. A text or letter style is
 * an outer record that holds the complete base record from saveBase, followed by its own fields.
 * Some trailing fields are read only while the record has room for them, so shorter records still
 * load.
 */
#include "designformats/trazio/ShapeProperties.h"

void CutterLineStyle::SaveToStream(char* buffer, int& position, int&) const
{
    int start = beginRecordWrite(buffer, position);
    writestring(buffer, position, name1);
    writestring(buffer, position, name2);
    writestring(buffer, position, name3);
    writecolor(buffer, position, colour);
    writebool(buffer, position, flag1);
    writebool(buffer, position, flag2);
    endRecordWrite(buffer, start, position);
}

void CutterLineStyle::OpenFromStream(DesignReader& in, int& position, int)
{
    int start = 0, length = 0;
    if (!in.beginRecord(position, start, length))
        return in.endRecord(position, start, length);
    name1 = in.readstring(position);
    name2 = in.readstring(position);
    name3 = in.readstring(position);
    colour = in.readcolor(position);
    flag1 = in.readbool(position);
    // A record may end after flag1; flag2 then keeps the value it had before the load.
    if (room(position, start, length, 1))
        flag2 = in.readbool(position);
    in.endRecord(position, start, length);
}

void DashStyle::SaveToStream(char* buffer, int& position, int&) const
{
    int start = beginRecordWrite(buffer, position);
    // The reader consumes these two numbers and drops them. They have to stay, since value is
    // found behind them.
    writelong(buffer, position, 0);
    writelong(buffer, position, 0);
    writesingle(buffer, position, value);
    // Stored as a last index: two lengths write 1 and an empty list writes -1.
    writelong(buffer, position, static_cast<int32_t>(lengths.size()) - 1);
    for (float l : lengths)
        writesingle(buffer, position, l);
    endRecordWrite(buffer, start, position);
}

// Adds to lengths without clearing it, so loading into a style that already has dashes would join
// both lists. Start from a fresh DashStyle, as setDefault provides.
void DashStyle::OpenFromStream(DesignReader& in, int& position, int)
{
    int start = 0, length = 0;
    if (!in.beginRecord(position, start, length))
        return in.endRecord(position, start, length);
    in.readlong(position);
    in.readlong(position);
    value = in.readsingle(position);
    int n = in.elementCount(in.readlong(position), position, 4);
    for (int i = 0; i < n && in.ok(); ++i)
        lengths.push_back(in.readsingle(position));
    in.endRecord(position, start, length);
}

// A stop has no record frame, so nothing marks its end: GradientColourA counts on a fixed 20 bytes
// per stop, and a new field here would have to change that number too. The stream offset is called
// pos because position is the stop's own member.
void GradientColour::SaveToStream(char* buffer, int& pos, int&) const
{
    writecolor(buffer, pos, colour);
    writesingle(buffer, pos, position);
}

void GradientColour::OpenFromStream(DesignReader& in, int& pos, int)
{
    colour = in.readcolor(pos);
    position = in.readsingle(pos);
}

void GradientColourA::SaveToStream(char* buffer, int& position, int& size) const
{
    int start = beginRecordWrite(buffer, position);
    writelong(buffer, position, static_cast<int32_t>(stops.size()) - 1);
    for (const GradientColour& stop : stops)
        stop.SaveToStream(buffer, position, size);
    endRecordWrite(buffer, start, position);
}

// Stops are added behind those already present, so the list should be empty before a load.
void GradientColourA::OpenFromStream(DesignReader& in, int& position, int limit)
{
    int start = 0, length = 0;
    if (!in.beginRecord(position, start, length))
        return in.endRecord(position, start, length);
    int n = in.elementCount(in.readlong(position), position, 20);
    for (int i = 0; i < n && in.ok(); ++i) {
        GradientColour stop;
        stop.OpenFromStream(in, position, limit);
        stops.push_back(stop);
    }
    in.endRecord(position, start, length);
}

void ShapeProperties_effects::SaveToStream(char* buffer, int& position, int&) const
{
    int start = beginRecordWrite(buffer, position);
    writebyte(buffer, position, kind);
    writestring(buffer, position, text);
    endRecordWrite(buffer, start, position);
}

void ShapeProperties_effects::OpenFromStream(DesignReader& in, int& position, int)
{
    int start = 0, length = 0;
    if (!in.beginRecord(position, start, length))
        return in.endRecord(position, start, length);
    kind = in.readbyte(position);
    text = in.readstring(position);
    in.endRecord(position, start, length);
}

void ShapeProperties_effectsA::SaveToStream(char* buffer, int& position, int& size) const
{
    int start = beginRecordWrite(buffer, position);
    writelong(buffer, position, static_cast<int32_t>(effects.size()) - 1);
    for (const ShapeProperties_effects& e : effects) {
        writebool(buffer, position, true);
        e.SaveToStream(buffer, position, size);
    }
    endRecordWrite(buffer, start, position);
}

void ShapeProperties_effectsA::OpenFromStream(DesignReader& in, int& position, int limit)
{
    int start = 0, length = 0;
    if (!in.beginRecord(position, start, length))
        return in.endRecord(position, start, length);
    int n = in.elementCount(in.readlong(position), position, 1);
    for (int i = 0; i < n && in.ok(); ++i) {
        // A false flag stands for an entry without a record behind it and adds nothing to the
        // list, so fewer effects than the stored count may come out. The writer above sets the
        // flag to true for each effect.
        if (!in.readbool(position))
            continue;
        ShapeProperties_effects e;
        e.OpenFromStream(in, position, limit);
        effects.push_back(e);
    }
    in.endRecord(position, start, length);
}

// The centre is written by its own SaveToStream but read back with readVec2, so those two have to
// agree on the layout inside this record.
void GrabHandle_rotatecentre::SaveToStream(char* buffer, int& position, int& size) const
{
    int start = beginRecordWrite(buffer, position);
    centre.SaveToStream(buffer, position, size);
    endRecordWrite(buffer, start, position);
}

void GrabHandle_rotatecentre::OpenFromStream(DesignReader& in, int& position, int)
{
    int start = 0, length = 0;
    if (!in.beginRecord(position, start, length))
        return in.endRecord(position, start, length);
    centre = in.readVec2(position);
    in.endRecord(position, start, length);
}

ShapeProperties::ShapeProperties()
{
    setDefault();
}

// The fill colour is stored, but fillKind stays at kFillNone from setDefault, and saveBase writes
// the colour only under kFillColour.
ShapeProperties::ShapeProperties(scolor fill, scolor line)
{
    setDefault();
    fillColour = fill;
    lineColour = line;
}

// These values also show through after a load into a new style, because openBase leaves a member
// alone when its field is absent. For example, lineColour stays (1, 0, 0, 1) when the stored line
// colour flag is not 1.
void ShapeProperties::setDefault()
{
    styleKind = 0;
    lineColourFlag = 1;
    lineColour = scolor(1, 0, 0, 1);
    lineWidth = 0.0f;
    lineValue = 0.0f;
    cutterLineStyle = CutterLineStyle();
    flag8 = false;
    joinStyle = "rounded";
    flag10 = true;
    capStyle = "rounded";
    fillKind = kFillNone;
    fillColour = scolor();
    gradient = GradientColourA();
    fillName.clear();
    value14 = value15 = 0.0f;
    flag16 = flag17 = false;
    flag18 = true;
    options = 67110912;
    vector20 = Vec2(1, 1);
    flag21 = false;
    value22 = 0.0f;
    flag23 = true;
    hasMatrix1 = hasMatrix2 = hasMatrix3 = false;
    matrix1 = matrix2 = matrix3 = Matrix3x3();
    flag28 = false;
    value29 = 0;
    vector30 = Vec2();
    byte31 = 0;
    hasDash = false;
    dash = DashStyle();
    value33 = 0.0f;
    effects = ShapeProperties_effectsA();
    layerName = "Default Layer";
    extraColour = scolor(0.58f, 0.64f, 0.66f, 1.0f);
    extraValues[0] = 0.5f;
    extraValues[1] = 1.57f;
    extraValues[2] = 1.14f;
    value38 = 1.0f;
    value39 = 0;
    current = true;
}

std::unique_ptr<ShapeProperties> ShapeProperties::Clone() const
{
    return std::make_unique<ShapeProperties>(*this);
}

// A plain style is the base record alone; the text and letter styles put an outer record around
// it.
void ShapeProperties::OpenFromStream_sub(DesignReader& in, int& position, int limit)
{
    openBase(in, position, limit);
}

void ShapeProperties::SaveToStream_sub(char* buffer, int& position, int& size) const
{
    saveBase(buffer, position, size);
}

void ShapeProperties::openBase(DesignReader& in, int& position, int limit)
{
    int start = 0, length = 0;
    if (!in.beginRecord(position, start, length))
        return in.endRecord(position, start, length);
    styleKind = in.readbyte(position);
    // What a record too short to hold the later fields leaves behind.
    layerName = "Layer\n";
    // These values differ from those of setDefault: extraValues becomes 0.5, 5, -5 here against
    // 0.5, 1.57, 1.14 in a new style. They have to be set before the later reads, which replace
    // them when the record goes that far.
    extraColour = scolor();
    extraValues[0] = 0.5f;
    extraValues[1] = 5.0f;
    extraValues[2] = -5.0f;
    value38 = 1.0f;
    current = true;

    lineColourFlag = in.readbyte(position);
    if (lineColourFlag == 1)
        lineColour = in.readcolor(position);
    lineWidth = in.readsingle(position);
    lineValue = in.readsingle(position);
    // saveBase always writes a 1 here, but a stored 0 is accepted too and leaves cutterLineStyle
    // as it was.
    if (in.readbool(position))
        cutterLineStyle.OpenFromStream(in, position, limit);
    flag8 = in.readbool(position);
    joinStyle = in.readstring(position);
    flag10 = in.readbool(position);
    capStyle = in.readstring(position);
    fillKind = in.readbyte(position);
    // The fill kind decides what follows. The first three kinds carry their own data, and
    // kFillEndsRecord ends the load here, so value14 and the fields after it keep their earlier
    // values. Another kind, such as kFillNone, carries no data and the load goes on with value14.
    if (fillKind == kFillColour)
        fillColour = in.readcolor(position);
    else if (fillKind == kFillGradient)
        gradient.OpenFromStream(in, position, limit);
    else if (fillKind == kFillNamed)
        fillName = in.readstring(position);
    else if (fillKind == kFillEndsRecord)
        return in.endRecord(position, start, length);

    value14 = in.readsingle(position);
    value15 = in.readsingle(position);
    flag16 = in.readbool(position);
    flag17 = in.readbool(position);
    flag18 = in.readbool(position);
    options = in.readlong(position);
    openOptional(in, position, start, length, limit);
    in.endRecord(position, start, length);
}

// Reads the fields that may be missing, in the order in which saveBase writes them, each behind
// its own check for room in the base record. If a record ends right after vector20, no bytes are
// left and the later checks fail: those members keep what they had, except value39, which becomes
// 0.
void ShapeProperties::openOptional(DesignReader& in, int& position, int start, int length, int limit)
{
    auto has = [&](int n) { return in.ok() && room(position, start, length, n); };
    if (has(8))
        vector20 = in.readVec2(position);
    if (has(1))
        flag21 = in.readbool(position);
    if (has(4))
        value22 = in.readsingle(position);
    if (has(1))
        flag23 = in.readbool(position);
    // Read and dropped; saveBase writes false in this place. Without this read the matrix flags
    // would be taken one byte too early.
    if (has(1))
        in.readbool(position);
    // The pairs hold pointers, so the loop fills the members of this style. Each flag is followed
    // directly by its matrix when set, which is why flags and matrices cannot be read in two
    // separate loops.
    for (auto [flag, matrix] : { std::pair { &hasMatrix1, &matrix1 }, std::pair { &hasMatrix2, &matrix2 },
                                 std::pair { &hasMatrix3, &matrix3 } }) {
        if (!has(1))
            continue;
        *flag = in.readbool(position);
        if (*flag)
            matrix->OpenFromStream(in, position, limit);
    }
    if (has(1))
        flag28 = in.readbool(position);
    if (has(4))
        value29 = in.readlong(position);
    if (has(8))
        vector30 = in.readVec2(position);
    if (has(1))
        byte31 = in.readbyte(position);
    // The check covers the flag alone; the dash data behind it is a record with its own start and
    // length.
    if (has(1)) {
        hasDash = in.readbool(position);
        if (hasDash)
            dash.OpenFromStream(in, position, limit);
    }
    if (has(4))
        value33 = in.readsingle(position);
    // The order of the two tests matters: the flag byte is consumed only after the check for room
    // has passed.
    if (has(1) && in.readbool(position))
        effects.OpenFromStream(in, position, limit);
    if (has(4))
        layerName = in.readstring(position);
    if (has(24)) {
        extraColour = in.readcolor(position);
        for (float& v : extraValues)
            v = in.readsingle(position);
    }
    // Both numbers are read or neither, since the check asks for the 16 bytes of the pair.
    if (has(16)) {
        wide1 = in.readuint64(position);
        wide2 = in.readuint64(position);
    }
    if (has(4))
        value38 = in.readsingle(position);
    value39 = has(8) ? in.readuint64(position) : 0;
}

// Writes the trailing fields without condition, so that openOptional finds room for them. The
// parts that depend on a flag or on the fill kind use the same tests as openBase; if the two
// differed, the fields behind them would be read from the wrong place.
void ShapeProperties::saveBase(char* buffer, int& position, int& size) const
{
    int start = beginRecordWrite(buffer, position);
    writebyte(buffer, position, styleKind);
    writebyte(buffer, position, lineColourFlag);
    if (lineColourFlag == 1)
        writecolor(buffer, position, lineColour);
    writesingle(buffer, position, lineWidth);
    writesingle(buffer, position, lineValue);
    writebyte(buffer, position, 1);
    cutterLineStyle.SaveToStream(buffer, position, size);
    writebool(buffer, position, flag8);
    writestring(buffer, position, joinStyle);
    writebool(buffer, position, flag10);
    writestring(buffer, position, capStyle);
    writebyte(buffer, position, fillKind);
    if (fillKind == kFillColour)
        writecolor(buffer, position, fillColour);
    else if (fillKind == kFillGradient)
        gradient.SaveToStream(buffer, position, size);
    else if (fillKind == kFillNamed)
        writestring(buffer, position, fillName);
    writesingle(buffer, position, value14);
    writesingle(buffer, position, value15);
    writebool(buffer, position, flag16);
    writebool(buffer, position, flag17);
    writebool(buffer, position, flag18);
    writelong(buffer, position, options);
    writeVec2(buffer, position, vector20);
    writebool(buffer, position, flag21);
    writesingle(buffer, position, value22);
    writebool(buffer, position, flag23);
    // Holds the place of the flag that openOptional reads and drops.
    writebool(buffer, position, false);
    for (auto [flag, matrix] : { std::pair { hasMatrix1, &matrix1 }, std::pair { hasMatrix2, &matrix2 },
                                 std::pair { hasMatrix3, &matrix3 } }) {
        writebool(buffer, position, flag);
        if (flag)
            matrix->SaveToStream(buffer, position, size);
    }
    writebool(buffer, position, flag28);
    writelong(buffer, position, value29);
    writeVec2(buffer, position, vector30);
    writebyte(buffer, position, byte31);
    // The whole dash record, as the reader expects it, so a dashed style reads back.
    writebool(buffer, position, hasDash);
    if (hasDash)
        dash.SaveToStream(buffer, position, size);
    writesingle(buffer, position, value33);
    // Always true, so an empty effects list is still written as a record with a count of -1.
    writebool(buffer, position, true);
    effects.SaveToStream(buffer, position, size);
    // The trailing fields go out as well, so that a style reads back with the values it had.
    writestring(buffer, position, layerName);
    writecolor(buffer, position, extraColour);
    for (float v : extraValues)
        writesingle(buffer, position, v);
    writeuint64(buffer, position, wide1);
    writeuint64(buffer, position, wide2);
    writesingle(buffer, position, value38);
    writeuint64(buffer, position, value39);
    endRecordWrite(buffer, start, position);
}

// Builds the copy as a ShapeProperties_text, so the alignment and the other text fields come
// along; the base version would copy the base part alone.
std::unique_ptr<ShapeProperties> ShapeProperties_text::Clone() const
{
    return std::make_unique<ShapeProperties_text>(*this);
}

// The start and length here belong to the outer record, while openBase keeps its own pair for the
// nested one. The check for room before value therefore measures against the outer record.
void ShapeProperties_text::OpenFromStream_sub(DesignReader& in, int& position, int limit)
{
    int start = 0, length = 0;
    if (!in.beginRecord(position, start, length))
        return in.endRecord(position, start, length);
    // Holds only until openBase opens the nested record, which stores the style kind again and
    // overwrites this one.
    styleKind = in.readbyte(position);
    openBase(in, position, limit);
    alignment = in.readstring(position);
    value1 = in.readsingle(position);
    value2 = in.readsingle(position);
    // A record may end after value2, and value then stays unchanged.
    if (in.ok() && room(position, start, length, 4))
        value = in.readlong(position);
    in.endRecord(position, start, length);
}

void ShapeProperties_text::SaveToStream_sub(char* buffer, int& position, int& size) const
{
    int start = beginRecordWrite(buffer, position);
    // The outer record gets a fixed 1 for text, whatever styleKind holds; styleKind itself goes
    // into the nested record through saveBase.
    writebyte(buffer, position, 1);
    saveBase(buffer, position, size);
    writestring(buffer, position, alignment);
    writesingle(buffer, position, value1);
    writesingle(buffer, position, value2);
    writelong(buffer, position, value);
    endRecordWrite(buffer, start, position);
}

// As with text styles, the copy has the letter type, so the font name, size and offset are kept.
std::unique_ptr<ShapeProperties> ShapeProperties_letter::Clone() const
{
    return std::make_unique<ShapeProperties_letter>(*this);
}

void ShapeProperties_letter::OpenFromStream_sub(DesignReader& in, int& position, int limit)
{
    int start = 0, length = 0;
    if (!in.beginRecord(position, start, length))
        return in.endRecord(position, start, length);
    styleKind = in.readbyte(position);
    openBase(in, position, limit);
    fontName = in.readstring(position);
    styleName = in.readstring(position);
    flag1 = in.readbool(position);
    flag2 = in.readbool(position);
    flag3 = in.readbool(position);
    size = in.readsingle(position);
    resolution = in.readsingle(position);
    // The offset may be missing in two ways: the record ends before the flag, or the flag is
    // false. In both cases the member keeps its value, so a fresh style should be used for
    // loading.
    if (in.ok() && room(position, start, length, 1) && in.readbool(position))
        offset = in.readVec2(position);
    in.endRecord(position, start, length);
}

// The stream parameter is called sz because size is a member of the style and is written below. A
// parameter named size would hide it, and the wrong number would be stored.
void ShapeProperties_letter::SaveToStream_sub(char* buffer, int& position, int& sz) const
{
    int start = beginRecordWrite(buffer, position);
    // The fixed 2 marks a letter style in the outer record, as the 1 does for text.
    writebyte(buffer, position, 2);
    saveBase(buffer, position, sz);
    writestring(buffer, position, fontName);
    writestring(buffer, position, styleName);
    writebool(buffer, position, flag1);
    writebool(buffer, position, flag2);
    writebool(buffer, position, flag3);
    writesingle(buffer, position, size);
    writesingle(buffer, position, resolution);
    // A NaN component counts as not zero, so such an offset is written out.
    bool zero = offset.x == 0.0f && offset.y == 0.0f;
    // An offset of (0, 0) costs just this false flag, while (3, 0) writes true and then both
    // components.
    writebool(buffer, position, !zero);
    if (!zero)
        writeVec2(buffer, position, offset);
    endRecordWrite(buffer, start, position);
}
