#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "designformats/trazio/DesignStream.h"
#include "designformats/trazio/Matrix3x3.h"

// The style records that every shape of a design carries. No value here changes the geometry a
// design yields; the records are read so that shape records stay in step, kept, and written back.
// Fields whose role the format does not reveal are named after their position in the record.

struct CutterLineStyle {
    std::string name1;
    std::string name2;
    std::string name3;
    scolor colour;
    bool flag1 { false };
    bool flag2 { false };
    bool enabled { true };  // not in the file

    void SaveToStream(char* buffer, int& position, int& size) const;
    void OpenFromStream(DesignReader& in, int& position, int limit);
};

struct DashStyle {
    float value { 0.0f };
    std::vector<float> lengths;

    void SaveToStream(char* buffer, int& position, int& size) const;
    void OpenFromStream(DesignReader& in, int& position, int limit);
};

struct GradientColour {
    scolor colour;
    float position { 0.0f };

    void SaveToStream(char* buffer, int& pos, int& size) const;
    void OpenFromStream(DesignReader& in, int& pos, int limit);
};

struct GradientColourA {
    std::vector<GradientColour> stops;

    void SaveToStream(char* buffer, int& position, int& size) const;
    void OpenFromStream(DesignReader& in, int& position, int limit);
};

struct ShapeProperties_effects {
    signed char kind { 0 };
    std::string text;

    void SaveToStream(char* buffer, int& position, int& size) const;
    void OpenFromStream(DesignReader& in, int& position, int limit);
};

struct ShapeProperties_effectsA {
    std::vector<ShapeProperties_effects> effects;

    void SaveToStream(char* buffer, int& position, int& size) const;
    void OpenFromStream(DesignReader& in, int& position, int limit);
};

// The rotation centre of a shape's grab handles.
struct GrabHandle_rotatecentre {
    Vec2 centre;

    void SaveToStream(char* buffer, int& position, int& size) const;
    void OpenFromStream(DesignReader& in, int& position, int limit);
};

struct TexturePicRef {
    std::string name;

    void SaveToStream(char* buffer, int& position, int&) const { writestring(buffer, position, name); }
    void OpenFromStream(DesignReader& in, int& position, int) { name = in.readstring(position); }
};

// Fill kinds of the style record.
enum : signed char { kFillNone = 0, kFillColour = 1, kFillGradient = 2, kFillNamed = 3, kFillEndsRecord = 5 };

class ShapeProperties {
public:
    signed char styleKind { 0 };
    signed char lineColourFlag { 1 };
    scolor lineColour;
    float lineWidth { 0.0f };
    float lineValue { 0.0f };
    CutterLineStyle cutterLineStyle;
    bool flag8 { false };
    std::string joinStyle;
    bool flag10 { true };
    std::string capStyle;
    signed char fillKind { kFillNone };
    scolor fillColour;
    GradientColourA gradient;
    std::string fillName;
    float value14 { 0.0f };
    float value15 { 0.0f };
    bool flag16 { false };
    bool flag17 { false };
    bool flag18 { true };
    int32_t options { 0 };
    Vec2 vector20;
    bool flag21 { false };
    float value22 { 0.0f };
    bool flag23 { true };
    bool hasMatrix1 { false };
    Matrix3x3 matrix1;
    bool hasMatrix2 { false };
    Matrix3x3 matrix2;
    bool hasMatrix3 { false };
    Matrix3x3 matrix3;
    bool flag28 { false };
    int32_t value29 { 0 };
    Vec2 vector30;
    signed char byte31 { 0 };
    bool hasDash { false };
    DashStyle dash;
    float value33 { 0.0f };
    ShapeProperties_effectsA effects;
    std::string layerName;
    scolor extraColour;
    float extraValues[3] { 0.0f, 0.0f, 0.0f };
    uint64_t wide1 { 0 };
    uint64_t wide2 { 0 };
    float value38 { 1.0f };
    uint64_t value39 { 0 };
    bool current { true };  // not in the file

    ShapeProperties();
    ShapeProperties(scolor fill, scolor line);
    ShapeProperties(const ShapeProperties&) = default;
    ShapeProperties& operator=(const ShapeProperties&) = default;
    virtual ~ShapeProperties() = default;

    void setDefault();

    virtual std::unique_ptr<ShapeProperties> Clone() const;
    virtual void OpenFromStream_sub(DesignReader& in, int& position, int limit);
    virtual void SaveToStream_sub(char* buffer, int& position, int& size) const;

protected:
    // The record of the base style alone; the derived styles nest it.
    void openBase(DesignReader& in, int& position, int limit);
    void saveBase(char* buffer, int& position, int& size) const;

private:
    void openOptional(DesignReader& in, int& position, int start, int length, int limit);
};

class ShapeProperties_text : public ShapeProperties {
public:
    int32_t value { 0 };
    std::string alignment { "left" };
    float value1 { 1.0f };
    float value2 { 1.0f };

    std::unique_ptr<ShapeProperties> Clone() const override;
    void OpenFromStream_sub(DesignReader& in, int& position, int limit) override;
    void SaveToStream_sub(char* buffer, int& position, int& size) const override;
};

class ShapeProperties_letter : public ShapeProperties {
public:
    std::string fontName { "Arial" };
    std::string styleName { "regular" };
    bool flag1 { false };
    Vec2 offset;
    bool flag2 { false };
    bool flag3 { false };
    // The glyph size: letter boxes and the text caret reach a quarter of it below the baseline.
    float size { 25.4f };
    float resolution { 72.0f };

    std::unique_ptr<ShapeProperties> Clone() const override;
    void OpenFromStream_sub(DesignReader& in, int& position, int limit) override;
    void SaveToStream_sub(char* buffer, int& position, int& size) const override;
};
