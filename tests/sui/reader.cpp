/*
 * Feeds small JSON documents to SuiFileReader and checks the return value together with what was
 * written to the out parameter and what was left alone. Doc bundles the parsed text with the
 * module and context the reader is built on, so a test can fill in constants before it asks for a
 * reader. The last test goes further and builds a whole widget from a document.
 */
#include <gtest/gtest.h>

#include <cfloat>

#include <rapidjson/document.h>

#include "sui/Container.h"
#include "sui/Engine.h"
#include "sui/SuiFile.h"
#include "sui/SuiReader.h"

using namespace sui;

namespace {

struct Doc {
    explicit Doc(const char* json) { doc.Parse(json); }
    rapidjson::Document doc;
    SuiModule module;
    SuiModulesContext context;
    SuiFileReader reader() { return SuiFileReader(doc, module, context); }
};

TEST(sui_reader, lengths)
{
    struct Case {
        const char* json;
        bool ok;
        float value;
        Unit unit;
    };
    // Percentages are stored as fractions, so 50% reads as 0.5. A failed read can still have
    // written the number: 12em leaves 12 behind but keeps the unit, while an array or 4294967296,
    // which is 2 to the power 32, leaves both untouched. The return value is what tells success.
    const Case cases[] = {
        { "12", true, 12, Unit::Px },
        { "\"12\"", true, 12, Unit::Px },
        { "\"12px\"", true, 12, Unit::Px },
        { "\"50%\"", true, 0.5f, Unit::Percent },
        { "\"2?\"", true, 2, Unit::Weight },
        { "\"?\"", true, 1, Unit::Weight },
        { "\"content\"", true, 1, Unit::Content },
        { "\"3content\"", true, 3, Unit::Content },
        { "\"12.5pt\"", true, 12.5f, Unit::Pt },
        { "\"4sp\"", true, 4, Unit::Sp },
        { "\"10%s\"", true, 0.1f, Unit::PercentOfScreen },
        { "\"small\"", true, 1, Unit::Small },
        { "\"large\"", true, 1, Unit::Large },
        { "\"12em\"", false, 12, Unit::Medium },
        { "\"12 px\"", false, 12, Unit::Medium },
        { "\"-5px\"", false, 1, Unit::Medium },  // no sign in the string form
        { "\".\"", false, 0, Unit::Medium },
        { "[12]", false, -1, Unit::Medium },
        { "4294967296", false, -1, Unit::Medium },
    };
    for (const auto& c : cases) {
        Doc d((std::string("{\"w\":") + c.json + "}").c_str());
        // No successful row above yields -1 or Medium, so either one still standing shows that it
        // was not written.
        float value = -1;
        Unit unit = Unit::Medium;
        SuiFileReader r = d.reader();
        EXPECT_EQ(r.readLength(value, unit, "w"), c.ok) << c.json;
        EXPECT_FLOAT_EQ(value, c.value) << c.json;
        EXPECT_EQ(unit, c.unit) << c.json;
    }
}

TEST(sui_reader, colours)
{
    struct Case {
        const char* json;
        bool ok;
        CIwColour expected;
    };
    // An alpha of 0.5 gives 127, from 127.5 cut to a whole number, and an alpha of 0 gives 255. A
    // colour that is absent or not a string leaves the channels alone and still succeeds; an
    // unknown name or one that leads back to itself fails.
    const Case cases[] = {
        { R"({"c":"#FF8000"})", true, { 255, 128, 0, 9 } },  // an absent alpha member leaves the alpha
        { R"({"c":"#FF8000","a":0.5})", true, { 255, 128, 0, 127 } },
        { R"({"c":"#FF8000","a":0})", true, { 255, 128, 0, 255 } },
        { R"({"a":0.5})", true, { 9, 9, 9, 127 } },
        { R"({"c":"first"})", true, { 16, 32, 48, 9 } },
        { R"({"c":"panel"})", true, { 0, 0, 0xAA, 9 } },
        { R"({"c":"loop"})", false, { 9, 9, 9, 9 } },
        { R"({"c":"nothing"})", false, { 9, 9, 9, 9 } },
        { R"({"c":12})", true, { 9, 9, 9, 9 } },
    };
    for (const auto& c : cases) {
        Doc d(c.json);
        // Names resolve in steps: first leads to second, then to #102030, which is 16, 32, 48. The
        // module's first wins over the theme's, and panel comes from the theme because the module
        // has none.
        d.module.constants = { { "first", "second" }, { "second", "#102030" }, { "loop", "loop" } };
        d.module.themeConstants = { { "panel", "#0000AA" }, { "first", "#FFFFFF" } };
        CIwColour out { 9, 9, 9, 9 };
        SuiFileReader r = d.reader();
        EXPECT_EQ(r.readColor(out, "c", "a"), c.ok) << c.json;
        EXPECT_EQ(out, c.expected) << c.json;
    }
    // Without an alpha name the colour is opaque.
    Doc d(R"({"c":"#102030"})");
    CIwColour out { 9, 9, 9, 9 };
    SuiFileReader r = d.reader();
    EXPECT_TRUE(r.readColor(out, "c", nullptr));
    EXPECT_EQ(out, (CIwColour { 16, 32, 48, 255 }));
}

TEST(sui_reader, namesBoolsAndNumbers)
{
    Doc d(R"({"layout":"horizontal","input":"Email","num":"Number","bad":"Placeholder","empty":"",
              "visible":"true","yes":true,"f":2.5,"i":7,"neg":-3,"vec":[1,2],"short":[1],"auto":"AUTO","other":"x"})");
    SuiFileReader r = d.reader();
    int v = -1;
    EXPECT_TRUE(r.readEnum(v, "layout", layoutModeEnum));
    EXPECT_EQ(v, Horizontal);
    EXPECT_TRUE(r.readEnum(v, "input", inputTypeEnum));
    EXPECT_EQ(v, 2);
    EXPECT_TRUE(r.readEnum(v, "num", inputTypeEnum));
    EXPECT_EQ(v, 8);
    EXPECT_FALSE(r.readEnum(v, "bad", inputTypeEnum));
    EXPECT_FALSE(r.readEnum(v, "empty", inputTypeEnum));
    bool b = true;
    // The string form counts as present but reads as false; the JSON literal true sets the flag.
    EXPECT_TRUE(r.readBool(b, "visible"));
    EXPECT_FALSE(b);
    EXPECT_TRUE(r.readBool(b, "yes"));
    EXPECT_TRUE(b);
    float f = 0;
    EXPECT_TRUE(r.readFloat(f, "i"));
    EXPECT_FLOAT_EQ(f, 7.0f);
    int i = 0;
    EXPECT_FALSE(r.readInt(i, "f"));  // a mismatched type counts as absent
    unsigned u = 0;
    EXPECT_FALSE(r.readUint(u, "neg"));
    CIwFVec2 p;
    EXPECT_TRUE(r.readVec2(p, "vec"));
    EXPECT_EQ(p, CIwFVec2(1, 2));
    EXPECT_FALSE(r.readVec2(p, "short"));
    // The return value sets AUTO apart from other text, and after both calls p.x no longer holds
    // the 1 read from vec.
    EXPECT_FALSE(r.readAutoVec2(p, "auto"));
    EXPECT_TRUE(r.readAutoVec2(p, "other"));
    EXPECT_EQ(p.x, FLT_MAX);
}

TEST(sui_reader, prefixAppliesToStringsAsToEveryOtherProperty)
{
    Doc d(R"({"text":"outer","part.text":"hello","part.width":"30px"})");
    SuiFileReader r = d.reader();
    // From here text is looked up as part.text, so the outer text is passed over.
    r.setPropertyPrefix("part.");
    std::string s;
    EXPECT_TRUE(r.readString(s, "text"));
    EXPECT_EQ(s, "hello");
    float w = 0;
    Unit u = Unit::Px;
    EXPECT_TRUE(r.readLength(w, u, "width"));
    EXPECT_FALSE(r.hasProperty("width"));  // hasProperty is never prefixed
}

TEST(sui_reader, referencesAndIteration)
{
    Doc d(R"({"last":"-","none":"","ghost":"nobody","arr":[1,2],"emptyArr":[]})");
    auto known = std::make_shared<Widget>();
    SuiFileReader r = d.reader();
    r.addTemplate(known);
    std::shared_ptr<Widget> out;
    bool dash = false;
    // A dash refers to the template just added, and the flag reports that form. The empty string
    // validly clears the target, while an unknown name fails and keeps it.
    EXPECT_TRUE(r.readRefWidget(out, "last", &dash));
    EXPECT_EQ(out, known);
    EXPECT_TRUE(dash);
    EXPECT_TRUE(r.readRefWidget(out, "none", nullptr));
    EXPECT_EQ(out, nullptr);
    out = known;
    EXPECT_FALSE(r.readRefWidget(out, "ghost", nullptr));
    EXPECT_EQ(out, known);

    EXPECT_EQ(r.readFirstValue("missing"), nullptr);
    EXPECT_EQ(r.readFirstValue("emptyArr"), nullptr);
    EXPECT_NE(r.readFirstValue("arr"), nullptr);
    // Goes on from the array readFirstValue() opened last, so the order of these calls matters: 1,
    // then 2, then null.
    EXPECT_NE(r.readNextValue(), nullptr);
    EXPECT_EQ(r.readNextValue(), nullptr);
}

TEST(sui_reader, widgetPropertiesAndBorders)
{
    Engine::registerClass<Widget>("Widget");
    Doc d(R"({"class":"widget","id":"w","width":"50%","left":"4px","gravity":"end","visibility":"Clipped",
              "borderColor":"#112233","border":{"leftAlpha":0},"backgroundColor":"#FFFFFF","backgroundAlpha":0.5,
              "maxWidth":"10%","toolTip":"tipKey"})");
    SuiFileReader r = d.reader();
    std::shared_ptr<Widget> w = r.createWidget(nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->id, "w");
    EXPECT_EQ(w->widthUnit, Unit::Percent);
    EXPECT_FLOAT_EQ(w->width, 0.5f);
    EXPECT_FLOAT_EQ(w->margins.left, 4.0f);
    EXPECT_EQ(w->gravity, End);
    EXPECT_EQ(w->visibility, Clipped);
    // borderColor gives an opaque colour, and the border object then overrides the left alpha
    // without touching the top.
    EXPECT_EQ(w->borderColors.top, (CIwColour { 0x11, 0x22, 0x33, 255 }));
    EXPECT_EQ(w->borderColors.left.a, 0);
    EXPECT_EQ(w->backgroundColor.a, 127);
    EXPECT_FLOAT_EQ(w->maxWidth, 0.0f);  // a percentage of nothing
    EXPECT_EQ(w->toolTip, "tipKey");
    EXPECT_EQ(w->creationIndex, 1);
    Doc unknown(R"({"class":"NoSuchClass"})");
    SuiFileReader ru = unknown.reader();
    EXPECT_EQ(ru.createWidget(nullptr), nullptr);
}

}  // namespace
