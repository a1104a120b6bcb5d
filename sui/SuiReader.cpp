#include "sui/SuiReader.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "sui/Container.h"
#include "sui/Engine.h"
#include "sui/SuiFile.h"
#include "core/strutil.h"

namespace sui {

const std::shared_ptr<PopupMenuItem> NullPopupMenuItemPtr;

namespace {

// A chain of constants longer than this leads back to itself: its name counts as unknown.
constexpr int kMaxConstantSteps = 16;

const std::string* findConstant(const SuiModule& module, const std::string& name)
{
    auto c = module.constants.find(name);
    if (c != module.constants.end())
        return &c->second;
    auto t = module.themeConstants.find(name);
    return t != module.themeConstants.end() ? &t->second : nullptr;
}

}  // namespace

// ---- base reader ----

bool SuiReader::readColor(CIwColour& out, const char* colourName, const char* alphaName)
{
    // The alpha, opaque unless the file gives one.
    if (!alphaName) {
        out.a = 255;
    } else {
        float a = 0.0f;
        if (readFloat(a, alphaName))
            out.a = static_cast<uint8_t>(std::trunc(std::clamp(a, 0.0f, 1.0f) * 255.0f));
    }
    // The colour text; absent leaves the channels as they are.
    std::string text;
    if (!readString(text, colourName))
        return true;
    for (int step = 0; step < kMaxConstantSteps; ++step) {
        size_t i = text.find_first_not_of(" \t\r\n");
        // A "#rrggbb" text is a colour of its own.
        if (i != std::string::npos && text[i] == '#') {
            const char* digits = text.c_str() + i + 1;
            unsigned long v = std::isxdigit(static_cast<unsigned char>(*digits)) ? std::strtoul(digits, nullptr, 16) : 0;
            out.r = static_cast<uint8_t>((v >> 16) & 255);
            out.g = static_cast<uint8_t>((v >> 8) & 255);
            out.b = static_cast<uint8_t>(v & 255);
            if (out.a == 0)
                out.a = 255;
            return true;
        }
        // A constant, plain before themed, which may name another constant.
        const std::string* value = findConstant(module, text);
        if (!value)
            return false;
        text = *value;
    }
    return false;
}

std::shared_ptr<Widget> SuiReader::createWidget(Container* parent)
{
    // Make the widget from its class, its template, or a class set up from a template.
    const char* cls = readClassName();
    std::shared_ptr<Widget> tmpl = getTemplate();
    std::shared_ptr<Widget> w;
    if (cls) {
        if (Widget* made = Engine::createWidget(cls)) {
            w.reset(made);
            if (tmpl)
                tmpl->copyTo(w.get());
        }
    } else if (tmpl) {
        w = tmpl->clone();
    }
    if (!w)
        return nullptr;
    // Own properties, with the parent already known.
    w->parent = parent;
    w->readProperties(*this);
    // Overrides of the template's named parts.
    if (tmpl) {
        if (w->styles)
            w->styles->normal = tmpl;
        w->readTemplateProperties(*this, true);
    }
    // Number the widget in creation order, so a theme change can restyle in the same order.
    w->creationIndex = ++context.createdWidgets;
    if (context.collectingSources)
        context.sourceTable.push_back(w.get());
    return w;
}

void SuiReader::addTemplate(const std::shared_ptr<Widget>& w)
{
    if (!w)
        return;
    if (!w->id.empty())
        module.widgets[w->id] = w;
    module.widgets["-"] = w;
}

std::shared_ptr<Widget>& SuiReader::getLast() { return module.widgets["-"]; }
void SuiReader::setLast(const std::shared_ptr<Widget>& w) { module.widgets["-"] = w; }

bool SuiReader::readAndResolveLenght(float& value, const char* name)
{
    Unit unit = Unit::Px;
    if (!readLength(value, unit, name))
        return false;
    value = resolveLength(value, unit, 0.0f);
    return true;
}

// ---- file reader ----

const rapidjson::Value* SuiFileReader::findExact(const std::string& name) const
{
    if (!node.IsObject())
        return nullptr;
    for (auto it = node.MemberBegin(); it != node.MemberEnd(); ++it)
        if (it->name.IsString() && name == it->name.GetString())
            return &it->value;
    return nullptr;
}

const rapidjson::Value* SuiFileReader::findProperty(const char* name) const
{
    return findExact(prefix + name);
}

const char* SuiFileReader::readString(const char* name) const
{
    const rapidjson::Value* v = findExact(name);
    return v && v->IsString() ? v->GetString() : nullptr;
}

bool SuiFileReader::hasProperty(const char* name) { return findExact(name) != nullptr; }

bool SuiFileReader::readString(std::string& out, const char* name)
{
    const rapidjson::Value* v = findProperty(name);
    if (!v || !v->IsString())
        return false;
    out.assign(v->GetString(), v->GetStringLength());
    return true;
}

bool SuiFileReader::parseLength(const std::string& text, float& value, Unit& unit)
{
    size_t n = text.find_first_not_of("1234567890.");
    if (n == std::string::npos)
        n = text.size();
    std::string run = text.substr(0, n);
    std::string rest = text.substr(n);
    if (run.empty())
        value = 1.0f;
    else if (!strutil::convertFromString<float>(value, run.c_str()))
        return false;
    static const std::pair<const char*, Unit> suffixes[] = {
        { "", Unit::Px }, { "px", Unit::Px }, { "pt", Unit::Pt }, { "sp", Unit::Sp },
        { "%", Unit::Percent }, { "%s", Unit::PercentOfScreen }, { "?", Unit::Weight },
        { "content", Unit::Content }, { "small", Unit::Small }, { "medium", Unit::Medium }, { "large", Unit::Large },
    };
    for (const auto& [suffix, u] : suffixes) {
        if (rest == suffix) {
            if (u == Unit::Percent || u == Unit::PercentOfScreen)
                value /= 100.0f;
            unit = u;
            return true;
        }
    }
    return false;
}

bool SuiFileReader::readLength(float& value, Unit& unit, const char* name)
{
    const rapidjson::Value* v = findProperty(name);
    if (!v)
        return false;
    if (v->IsInt()) {
        value = static_cast<float>(v->GetInt());
        unit = Unit::Px;
        return true;
    }
    if (v->IsDouble()) {
        value = static_cast<float>(v->GetDouble());
        unit = Unit::Px;
        return true;
    }
    if (!v->IsString())
        return false;
    return parseLength(std::string(v->GetString(), v->GetStringLength()), value, unit);
}

bool SuiFileReader::readVec2(CIwFVec2& out, const char* name)
{
    const rapidjson::Value* v = findProperty(name);
    if (!v || !v->IsArray() || v->Size() < 2 || !(*v)[0].IsNumber() || !(*v)[1].IsNumber())
        return false;
    out = CIwFVec2(static_cast<float>((*v)[0].GetDouble()), static_cast<float>((*v)[1].GetDouble()));
    return true;
}

bool SuiFileReader::readVectorFloat(std::vector<float>& out, const char* name)
{
    const rapidjson::Value* v = findProperty(name);
    if (!v || !v->IsArray())
        return false;
    for (const auto& e : v->GetArray())
        if (e.IsNumber())
            out.push_back(static_cast<float>(e.GetDouble()));
    return true;
}

bool SuiFileReader::readVectorString(std::vector<std::string>& out, const char* name)
{
    const rapidjson::Value* v = findProperty(name);
    if (!v || !v->IsArray())
        return false;
    for (const auto& e : v->GetArray())
        if (e.IsString())
            out.emplace_back(e.GetString(), e.GetStringLength());
    return true;
}

bool SuiFileReader::readAutoVec2(CIwFVec2& out, const char* name)
{
    const rapidjson::Value* v = findProperty(name);
    if (!v)
        return false;
    if (v->IsArray()) {
        if (v->Size() < 2 || !(*v)[0].IsNumber() || !(*v)[1].IsNumber())
            return false;
        out = CIwFVec2(static_cast<float>((*v)[0].GetDouble()), static_cast<float>((*v)[1].GetDouble()));
        return true;
    }
    if (!v->IsString() || strcasecmp(v->GetString(), "auto") == 0)
        return false;
    out = CIwFVec2(FLT_MAX, FLT_MAX);
    return true;
}

bool SuiFileReader::readEnum(int& out, const char* name, const char* const* table)
{
    const rapidjson::Value* v = findProperty(name);
    if (!v || !v->IsString() || !table)
        return false;
    for (int i = 0; table[i]; ++i) {
        if (*table[i] && strcasecmp(table[i], v->GetString()) == 0) {
            out = i;
            return true;
        }
    }
    return false;
}

bool SuiFileReader::readFloat(float& out, const char* name)
{
    const rapidjson::Value* v = findProperty(name);
    if (!v || !v->IsNumber())
        return false;
    out = static_cast<float>(v->GetDouble());
    return true;
}

bool SuiFileReader::readInt(int& out, const char* name)
{
    const rapidjson::Value* v = findProperty(name);
    if (!v || !v->IsInt())
        return false;
    out = v->GetInt();
    return true;
}

bool SuiFileReader::readUint(unsigned& out, const char* name)
{
    const rapidjson::Value* v = findProperty(name);
    if (!v || !v->IsUint())
        return false;
    out = v->GetUint();
    return true;
}

bool SuiFileReader::readBool(bool& out, const char* name)
{
    const rapidjson::Value* v = findProperty(name);
    if (!v)
        return false;
    out = v->IsTrue();
    return true;
}

bool SuiFileReader::readSpaces(Spaces& out)
{
    readLength(out.left, out.leftUnit, "left");
    readLength(out.right, out.rightUnit, "right");
    readLength(out.top, out.topUnit, "top");
    readLength(out.bottom, out.bottomUnit, "bottom");
    return true;
}

bool SuiFileReader::readSpaces(Spaces& out, const char* name)
{
    const rapidjson::Value* v = findProperty(name);
    if (!v || !v->IsObject())
        return false;
    SuiFileReader nested(*v, module, context);
    return nested.readSpaces(out);
}

bool SuiFileReader::readColors(BorderColors& out)
{
    readColor(out.top, "topColor", "topAlpha");
    readColor(out.right, "rightColor", "rightAlpha");
    readColor(out.bottom, "bottomColor", "bottomAlpha");
    readColor(out.left, "leftColor", "leftAlpha");
    return true;
}

bool SuiFileReader::readColors(BorderColors& out, const char* name)
{
    const rapidjson::Value* v = findProperty(name);
    if (!v || !v->IsObject())
        return false;
    SuiFileReader nested(*v, module, context);
    return nested.readColors(out);
}

const char* SuiFileReader::readClassName()
{
    if (context.preferDesignClass)
        if (const char* design = readString("d:class"))
            return design;
    return readString("class");
}

std::unique_ptr<SuiReader> SuiFileReader::readFirstValue(const char* name)
{
    const rapidjson::Value* v = findExact(name);
    cursor = cursorEnd = nullptr;
    if (!v || !v->IsArray() || v->Empty())
        return nullptr;
    cursor = v->Begin();
    cursorEnd = v->End();
    return std::make_unique<SuiFileReader>(*cursor, module, context);
}

std::unique_ptr<SuiReader> SuiFileReader::readNextValue()
{
    if (!cursor || cursor == cursorEnd)
        return nullptr;
    ++cursor;
    if (cursor == cursorEnd)
        return nullptr;
    return std::make_unique<SuiFileReader>(*cursor, module, context);
}

std::shared_ptr<Widget> SuiFileReader::getTemplate()
{
    const char* id = readString("template");
    if (!id)
        return nullptr;
    auto it = module.widgets.find(id);
    return it == module.widgets.end() ? nullptr : it->second;
}

std::shared_ptr<PopupMenuItem> SuiFileReader::getMenuItem(const char* name)
{
    auto it = module.menus.find(name ? name : "");
    return it == module.menus.end() ? nullptr : it->second;
}

bool SuiFileReader::readRefWidget(std::shared_ptr<Widget>& out, const char* name, bool* startsWithDash)
{
    const rapidjson::Value* v = findProperty(name);
    if (!v || !v->IsString())
        return false;
    std::string ref(v->GetString(), v->GetStringLength());
    if (startsWithDash)
        *startsWithDash = !ref.empty() && ref[0] == '-';
    if (ref.empty()) {
        out.reset();
        return true;
    }
    auto it = module.widgets.find(ref);
    if (it == module.widgets.end())
        return false;
    out = it->second;
    return true;
}

std::shared_ptr<Widget> SuiFileReader::externalWidget()
{
    if (!node.IsString() || node.GetStringLength() == 0 || node.GetString()[0] != '#')
        return nullptr;
    auto it = module.widgets.find(node.GetString() + 1);
    return it == module.widgets.end() ? nullptr : it->second;
}

std::shared_ptr<PopupMenuItem> SuiFileReader::externalMenuItem()
{
    if (!node.IsString())
        return nullptr;
    auto it = module.menus.find(node.GetString());
    return it == module.menus.end() ? nullptr : it->second;
}

}  // namespace sui
