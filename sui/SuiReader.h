/*
 * Separates widgets from the format their properties are stored in. SuiReader is the abstract
 * side: typed reads by property name that report success as a bool, plus a walk over child
 * elements that hands out a new reader for an element. SuiFileReader is the rapidjson side and
 * holds references into a parsed document, so the document, the module and the context have to
 * outlive the reader. A walk starts with a first call and goes on with next calls on the same
 * reader, which keeps the position between them.
 */
#pragma once

#include <rapidjson/document.h>

#include <memory>
#include <string>
#include <vector>

#include "core/CIwFVec2.h"
#include "graphics/CIwColour.h"
#include "sui/Units.h"

namespace sui {

// Forward declarations are enough here, because references and shared_ptr may name incomplete
// types; the widget headers stay out of this one.
class Container;
class PopupMenuItem;
class Widget;
struct SuiModule;
struct SuiModulesContext;

extern const std::shared_ptr<PopupMenuItem> NullPopupMenuItemPtr;

// What widgets and menus read their properties through; they never see JSON.
class SuiReader {
public:
    SuiReader(SuiModule& module_, SuiModulesContext& context_) : module(module_), context(context_) {}
    // Readers are handed out as unique_ptr<SuiReader>, so a derived one is destroyed through this
    // base.
    virtual ~SuiReader() = default;

    virtual bool hasProperty(const char* name) = 0;
    virtual bool readString(std::string& out, const char* name) = 0;
    virtual bool readLength(float& value, Unit& unit, const char* name) = 0;
    virtual bool readVec2(CIwFVec2& out, const char* name) = 0;
    virtual bool readVectorFloat(std::vector<float>& out, const char* name) = 0;
    virtual bool readVectorString(std::vector<std::string>& out, const char* name) = 0;
    virtual bool readAutoVec2(CIwFVec2& out, const char* name) = 0;
    virtual bool readEnum(int& out, const char* name, const char* const* table) = 0;
    // Not pure like the reads around it: SuiFileReader does not override it and inherits the
    // shared body.
    virtual bool readColor(CIwColour& out, const char* colourName, const char* alphaName);
    virtual bool readFloat(float& out, const char* name) = 0;
    virtual bool readInt(int& out, const char* name) = 0;
    virtual bool readUint(unsigned& out, const char* name) = 0;
    virtual bool readBool(bool& out, const char* name) = 0;
    virtual bool readSpaces(Spaces& out) = 0;
    virtual bool readSpaces(Spaces& out, const char* name) = 0;
    virtual bool readColors(BorderColors& out) = 0;
    virtual bool readColors(BorderColors& out, const char* name) = 0;
    virtual const char* readClassName() = 0;
    virtual std::unique_ptr<SuiReader> readFirstChild() = 0;
    virtual std::unique_ptr<SuiReader> readNextChild() = 0;
    // readNextValue takes no name, so it depends on the readFirstValue call made before it on the
    // same reader.
    virtual std::unique_ptr<SuiReader> readFirstValue(const char* name) = 0;
    virtual std::unique_ptr<SuiReader> readNextValue() = 0;
    virtual std::shared_ptr<Widget> getTemplate() = 0;
    virtual std::shared_ptr<PopupMenuItem> getMenuItem(const char* name) = 0;
    virtual bool readRefWidget(std::shared_ptr<Widget>& out, const char* name, bool* startsWithDash) = 0;
    virtual std::shared_ptr<Widget> externalWidget() = 0;
    virtual std::shared_ptr<PopupMenuItem> externalMenuItem() = 0;

    // A null pointer clears the prefix; the text is copied, so the caller's buffer need not stay
    // alive.
    void setPropertyPrefix(const char* p) { prefix = p ? p : ""; }
    std::shared_ptr<Widget> createWidget(Container* parent);
    void addTemplate(const std::shared_ptr<Widget>& w);
    std::shared_ptr<Widget>& getLast();
    void setLast(const std::shared_ptr<Widget>& w);
    // Yields one plain number where readLength hands back value and unit separately. TextButton
    // and TextField read minWidth and minHeight through it and ignore the result, so they count on
    // the field's default when the property is absent.
    bool readAndResolveLenght(float& value, const char* name);

    SuiModule& module;
    SuiModulesContext& context;
    std::string prefix;
};

// Reads one JSON value of a UI description file. A member of another JSON type than the one
// asked for counts as absent.
class SuiFileReader : public SuiReader {
public:
    // Keeps a reference to the JSON value, not a copy: a temporary passed here would leave the
    // reader dangling after the statement.
    SuiFileReader(const rapidjson::Value& node_, SuiModule& module_, SuiModulesContext& context_)
        : SuiReader(module_, context_), node(node_) {}

    bool hasProperty(const char* name) override;
    bool readString(std::string& out, const char* name) override;
    bool readLength(float& value, Unit& unit, const char* name) override;
    bool readVec2(CIwFVec2& out, const char* name) override;
    bool readVectorFloat(std::vector<float>& out, const char* name) override;
    bool readVectorString(std::vector<std::string>& out, const char* name) override;
    bool readAutoVec2(CIwFVec2& out, const char* name) override;
    bool readEnum(int& out, const char* name, const char* const* table) override;
    bool readFloat(float& out, const char* name) override;
    bool readInt(int& out, const char* name) override;
    bool readUint(unsigned& out, const char* name) override;
    bool readBool(bool& out, const char* name) override;
    bool readSpaces(Spaces& out) override;
    bool readSpaces(Spaces& out, const char* name) override;
    bool readColors(BorderColors& out) override;
    bool readColors(BorderColors& out, const char* name) override;
    const char* readClassName() override;
    // Children are the elements of the "children" member and use the same walk as other values, so
    // one reader cannot be in the middle of both walks at once.
    std::unique_ptr<SuiReader> readFirstChild() override { return readFirstValue("children"); }
    std::unique_ptr<SuiReader> readNextChild() override { return readNextValue(); }
    std::unique_ptr<SuiReader> readFirstValue(const char* name) override;
    std::unique_ptr<SuiReader> readNextValue() override;
    std::shared_ptr<Widget> getTemplate() override;
    std::shared_ptr<PopupMenuItem> getMenuItem(const char* name) override;
    bool readRefWidget(std::shared_ptr<Widget>& out, const char* name, bool* startsWithDash) override;
    std::shared_ptr<Widget> externalWidget() override;
    std::shared_ptr<PopupMenuItem> externalMenuItem() override;

    const rapidjson::Value* findProperty(const char* name) const;
    const char* readString(const char* name) const;

    // A length string: number and unit suffix; false for an unknown suffix or a bad number.
    static bool parseLength(const std::string& text, float& value, Unit& unit);

private:
    const rapidjson::Value* findExact(const std::string& name) const;

    const rapidjson::Value& node;
    // Raw pointers into the JSON document's memory, null at first; changing the document during a
    // walk could invalidate them.
    const rapidjson::Value* cursor { nullptr };
    const rapidjson::Value* cursorEnd { nullptr };
};

}  // namespace sui
