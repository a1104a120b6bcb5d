/*
 * Holds the page part of a design as plain records, which keep their in-class defaults until a
 * read replaces them. Scene_page owns the smaller records by value and is the entry point for
 * saving and opening. The calls share one position that is passed by reference, so fields have to
 * be read in the order in which they were written. Saving is told the file version; opening is
 * not, and its private helpers take the start and length of the page record instead.
 */
#pragma once

#include <cstdint>
#include <string>

#include "designformats/trazio/DesignStream.h"

// The page section of a design: the page with its margins and size, the cutting mat, the rulers,
// the registration marks and the rollers. Read and written back; nothing interprets the values.

struct Node_quad {
    bool flag { false };
    float values[4] { 0.0f, 0.0f, 0.0f, 0.0f };

    void SaveToStream(char* buffer, int& position, int& size) const;
    void OpenFromStream(DesignReader& in, int& position, int& limit);
};

// Scene_page holds two of these, so both rulers begin with flag false and value 20.
struct Scene_page_ruler {
    bool flag { false };
    float value { 20.0f };

    void SaveToStream(char* buffer, int& position, int& size) const;
    void OpenFromStream(DesignReader& in, int& position, int& limit);
};

// The cutting mat.
struct Scene_carriersheet {
    std::string name { "12x12" };
    float width { 324.8f };
    float height { 344.8f };
    float value5 { 10.0f };
    float value6 { 20.0f };
    float value7 { 0.0f };
    bool flag8 { true };
    float value9 { 0.0f };
    scolor colour { 0.64f, 0.64f, 0.64f, 1.0f };
    float value11 { 0.0f };
    float value12 { 0.0f };

    void SaveToStream(char* buffer, int& position, int& size) const;
    void OpenFromStream(DesignReader& in, int& position, int& limit);
};

struct Scene_regmarks {
    bool flag1 { false };
    int32_t value1 { 0 };
    bool flag2 { false };
    int32_t value2 { 0 };
    float values[8] {};
    std::string text;
    Node_quad quads[4];
    bool flag3 { false };
    int32_t value3 { 0 };
    Vec2 vector;  // written after the record's fields, never read back

    void SaveToStream(char* buffer, int& position, int& size) const;
    void OpenFromStream(DesignReader& in, int& position, int& limit);
};

struct Scene_rollers {
    float first { 0.0f };
    Vec2 vector;
    float last { 0.0f };

    void SaveToStream(char* buffer, int& position, int& size) const;
    void OpenFromStream(DesignReader& in, int& position, int& limit);
};

// The nested records are members and not pointers, so copying a page copies its mat, rulers, marks
// and rollers with it.
class Scene_page {
public:
    std::string name;
    bool flag3 { false };
    float margins[4] { 15.88f, 15.88f, 15.88f, 15.88f };
    int32_t value8 { 1 };
    int32_t value9 { 1 };
    float value10 { 20.0f };
    float value11 { 1.0f };
    float value12 { 2.0f };
    float width { 210.0f };   // ISO A4 in millimetres
    float height { 297.0f };
    float value15 { 1.0f };
    float value16 { 1.0f };
    float value17 { 0.0f };
    float value18 { 0.0f };
    int32_t value19 { 0 };
    Vec2 vector20;
    float value21 { 0.0f };
    Scene_carriersheet carrierSheet;
    Scene_page_ruler firstRuler;
    Scene_page_ruler secondRuler;
    bool flag25 { false };
    int32_t value27 { 1 };
    float values28[4] { 0.0f, 0.0f, 0.0f, 0.0f };
    int32_t value32 { 0 };
    std::string value33 { "auto:auto" };
    Scene_regmarks regmarks;
    float value35 { 0.0f };
    float value36 { 0.0f };
    Scene_rollers rollers;
    float value38 { 0.0f };
    bool flag39 { false };
    bool flag41 { false };
    Node_quad quad;

    // Items from the mat settings on are only part of version 5 and later.
    void SaveToStream(char* buffer, int& position, int& size, int version) const;
    // The limit comes by value here, while the nested records take theirs by reference, so they
    // must be handed a variable and not a literal or a temporary.
    void OpenFromStream(DesignReader& in, int& position, int limit);

private:
    // Start and length describe the enclosing page record, which lets the helper work out what is
    // left of it: start 100, length 80 and position 150 leave 30 bytes.
    void openOptional(DesignReader& in, int& position, int start, int length, int limit);
    void openVersion5(DesignReader& in, int& position, int start, int length, int limit);
};
