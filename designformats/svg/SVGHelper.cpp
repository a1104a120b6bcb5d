#include "designformats/svg/SVGHelper.h"

#include <SDL2/SDL_log.h>

#include <cctype>
#include <charconv>
#include <fstream>
#include <iterator>

#include "designformats/svg/SVGCircle.h"
#include "designformats/svg/SVGEllipse.h"
#include "designformats/svg/SVGLine.h"
#include "designformats/svg/SVGNumbers.h"
#include "designformats/svg/SVGPath.h"
#include "designformats/svg/SVGPolygon.h"
#include "designformats/svg/SVGPolyline.h"
#include "designformats/svg/SVGRect.h"

namespace {

enum TagCode { kCircle = 1, kEllipse, kLine, kPath, kPolygon, kPolyline, kRect, kGroup, kGroupEnd, kUse, kDefs };
enum TransformCode { kScale = 1, kTranslate, kRotate, kSkewX, kSkewY, kMatrix };

// Real drawings nest a few groups deep; a file nested deeper than this is damaged or hostile, and
// walking it recursively would exhaust the stack.
constexpr int kMaxGroupDepth = 256;
// Far beyond any real drawing; keeps a file of mass references from exhausting memory.
constexpr std::size_t kMaxItems = 500000;
// Tolerance of the box check, in user units.
constexpr float kBoxTolerance = 10.0f;

std::string formatFloat(float value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

const std::string* find(const SVGAttributes& attributes, const char* key)
{
    const auto it = attributes.find(key);
    return it == attributes.end() ? nullptr : &it->second;
}

}  // namespace

SVGHelper::SVGHelper(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        fail("cannot open the file");
        return;
    }
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) {
        fail("cannot read the file");
        return;
    }
    load(std::move(text));
}

SVGHelper::SVGHelper(Text text)
{
    load(std::move(text.svg));
}

SVGHelper::~SVGHelper() = default;

void SVGHelper::load(std::string text)
{
    tagCodes = { { "circle", kCircle }, { "ellipse", kEllipse }, { "line", kLine }, { "path", kPath },
        { "polygon", kPolygon }, { "polyline", kPolyline }, { "rect", kRect }, { "g", kGroup },
        { "/g", kGroupEnd }, { "use", kUse }, { "defs", kDefs } };
    transformCodes = { { "scale", kScale }, { "translate", kTranslate }, { "rotate", kRotate },
        { "skewX", kSkewX }, { "skewY", kSkewY }, { "matrix", kMatrix } };
    scanner = std::make_unique<SVGTagScanner>(std::move(text));
    while (std::optional<SVGTag> tag = scanner->next()) {
        if (tag->name == "svg") {
            m_rootFound = true;
            if (tag->selfClosing)
                scanner.reset();  // an empty drawing: nothing to read
            viewBox(tag->attributes);
            return;
        }
    }
    fail(scanner->truncated() ? "the file ends inside its markup" : "no <svg> element");
}

// The viewBox moves the drawing only when its origin is not (0, 0); it never scales it.
void SVGHelper::viewBox(const SVGAttributes& rootAttributes)
{
    CIwFVec2 origin { 0.0f, 0.0f };
    CIwFVec2 size { 0.0f, 0.0f };
    if (const std::string* value = find(rootAttributes, "viewBox")) {
        const std::vector<float> numbers = svgnumbers::numberList(*value);
        if (numbers.size() >= 4) {
            origin = { numbers[0], numbers[1] };
            size = { numbers[2], numbers[3] };
        }
    }
    if ((origin.x == 0.0f && origin.y == 0.0f) || (size.x == 0.0f && size.y == 0.0f)) {
        boxCheckEnabled = false;
        return;
    }
    float width = 0.0f;
    float height = 0.0f;
    if (const std::string* value = find(rootAttributes, "width"))
        width = svgnumbers::leadingNumberOr0(*value);
    if (const std::string* value = find(rootAttributes, "height"))
        height = svgnumbers::leadingNumberOr0(*value);
    if (width == 0.0f)
        width = size.x;
    if (height == 0.0f)
        height = size.y;
    root.matrix = SVGT::identity();
    SVGT::prepareTranslationMatrix(root.matrix, -origin.x, -origin.y);
    // The box is kept in the same moved coordinates as the shapes it is compared with.
    root.box.min = { 0.0f, 0.0f };
    root.box.max = { width, height };
}

void SVGHelper::parse(std::vector<BezierPath>& out)
{
    if (m_parsed)
        return;
    m_parsed = true;
    if (!m_failed && m_rootFound && scanner && !readTags())
        fail(scanner->truncated() ? "the file ends inside its markup" : "the file ends before </svg>");
    if (m_failed) {
        m_errorKey = m_tooComplex ? kTooComplexKey : kErrorKey;
        return;
    }
    convertToRelative(root.children);
    const std::size_t before = out.size();
    outputBeziers(root.children, out);
    if (out.size() == before)
        m_errorKey = kErrorKey;
}

// Handles every tag up to the root's end tag or a nested <svg>; false when the text ran out first.
bool SVGHelper::readTags()
{
    while (std::optional<SVGTag> tag = scanner->next()) {
        if (tag->name == "svg" || tag->name == "/svg")
            return true;
        parsingCommand(*tag);
        if (m_failed)
            return true;
    }
    return false;
}

void SVGHelper::fail(const char* why)
{
    if (!m_failed)
        SDL_Log("SVG reader: %s", why);
    m_failed = true;
}

void SVGHelper::parsingCommand(const SVGTag& tag)
{
    attributes = tag.attributes;
    transformList.clear();
    if (tag.name == "/defs") {
        if (defsDepth > 0)
            --defsDepth;
        return;
    }
    if (defsDepth > 0) {
        // Definitions are drawn only through "use".
        define(tag.name, attributes);
        if (tag.name == "defs" && !tag.selfClosing)
            ++defsDepth;
        return;
    }
    const auto code = tagCodes.find(tag.name);
    if (code == tagCodes.end())
        return;
    switch (code->second) {
    case kGroupEnd:
        // An end tag without its start tag has no group to leave.
        if (currentContainer != &root) {
            currentContainer = currentContainer->parent;
            --m_groupDepth;
        }
        return;
    case kUse:
        use(tag.attributes);
        return;
    case kDefs:
        if (!tag.selfClosing)
            ++defsDepth;
        return;
    default:
        break;
    }
    if (const std::string* id = find(attributes, "id"); id && !id->empty())
        define(tag.name, attributes);
    SVGItem* item = convertToBezier(shapeInitilisation(code->second));
    // A group is entered until its end tag; a self-closing one has no content and no end tag.
    if (item != nullptr && item->isGroup() && !tag.selfClosing) {
        if (++m_groupDepth > kMaxGroupDepth) {
            fail("groups nested too deeply");
            return;
        }
        currentContainer = item;
    }
}

void SVGHelper::define(const std::string& commandType, const SVGAttributes& tagAttributes)
{
    definitions.push_back({ commandType, tagAttributes });
    if (const std::string* id = find(tagAttributes, "id"))
        definitionIds.emplace(*id, definitions.size() - 1);
}

std::unique_ptr<SVGItem> SVGHelper::shapeInitilisation(int code) const
{
    switch (code) {
    case kCircle: return std::make_unique<SVGCircle>();
    case kEllipse: return std::make_unique<SVGEllipse>();
    case kLine: return std::make_unique<SVGLine>();
    case kPath: return std::make_unique<SVGPath>();
    case kPolygon: return std::make_unique<SVGPolygon>();
    case kPolyline: return std::make_unique<SVGPolyline>();
    case kRect: return std::make_unique<SVGRect>();
    case kGroup: return std::make_unique<SVGG>();
    default: return nullptr;
    }
}

// Draws every stored element with the referenced id. The element keeps its own attributes (x and
// y included); the "use" adds only what the element leaves out, such as a fill. Its x and y
// translate the element, inside the use's own transform and outside the element's.
void SVGHelper::use(const SVGAttributes& useAttributes)
{
    const std::string* href = find(useAttributes, "href");
    if (href == nullptr)
        href = find(useAttributes, "xlink:href");
    if (href == nullptr)
        return;
    std::size_t hash = 0;
    while (hash < href->size() && svgnumbers::isBlank((*href)[hash]))
        ++hash;
    if (hash >= href->size() || (*href)[hash] != '#')
        return;
    const std::string key = href->substr(hash + 1);

    float x = 0.0f;
    float y = 0.0f;
    if (const std::string* value = find(useAttributes, "x"))
        x = svgnumbers::leadingNumberOr0(*value);
    if (const std::string* value = find(useAttributes, "y"))
        y = svgnumbers::leadingNumberOr0(*value);
    const std::string* useTransform = find(useAttributes, "transform");

    // Copied: converting may store further definitions and move the vector.
    std::vector<Definition> matches;
    const auto [first, last] = definitionIds.equal_range(key);
    for (auto it = first; it != last; ++it) {
        const Definition& d = definitions[it->second];
        const auto code = tagCodes.find(d.commandType);
        if (code != tagCodes.end() && code->second <= kGroup)
            matches.push_back(d);
    }
    for (const Definition& d : matches) {
        if (m_failed)
            return;
        attributes = d.attributes;
        for (const auto& [name, value] : useAttributes) {
            if (name != "id" && name != "x" && name != "y" && name != "width" && name != "height"
                && name != "href" && name != "xlink:href" && name != "transform")
                attributes.emplace(name, value);
        }
        const std::string* own = find(d.attributes, "transform");
        attributes["transform"] = (useTransform ? *useTransform : std::string()) + " translate(" + formatFloat(x)
            + " " + formatFloat(y) + ") " + (own ? *own : std::string());
        convertToBezier(shapeInitilisation(tagCodes.at(d.commandType)));
    }
}

// Gives the item its full transform and runs it; a path element becomes one item per subpath.
// Returns the first item added, or null when the element lacks what it cannot be drawn without.
SVGItem* SVGHelper::convertToBezier(std::unique_ptr<SVGItem> item)
{
    if (!item)
        return nullptr;
    SVGmatrix own = SVGT::identity();
    transformList.clear();
    if (const std::string* transform = find(attributes, "transform"))
        findTransformations(*transform);
    prepareMatrix(own);
    SVGT::MultMatrix(item->matrix, own, currentContainer->matrix);
    item->parent = currentContainer;
    if (!item->commandCheck(attributes))
        return nullptr;
    SVGItem* first = item.get();
    while (item) {
        item->run(attributes);
        std::unique_ptr<SVGItem> next;
        if (auto* path = dynamic_cast<SVGPath*>(item.get()); path && path->hasMore()) {
            auto following = std::make_unique<SVGPath>();
            following->parent = currentContainer;
            following->matrix = item->matrix;
            following->continueFrom(*path);
            next = std::move(following);
        }
        addItem(std::move(item));
        if (m_failed)
            return nullptr;
        item = std::move(next);
    }
    return first;
}

void SVGHelper::addItem(std::unique_ptr<SVGItem> item)
{
    if (++m_itemCount > kMaxItems) {
        m_tooComplex = !m_failed;
        fail("too many shapes");
        return;
    }
    BezierContour& contour = item->contour;
    if (!item->isGroup() && !contour.anchors.empty() && contour.anchors.front() == contour.anchors.back())
        contour.closed = 1;
    if (boxCheckEnabled)
        boxCheck(*item);
    // Every container above the item widens by it, so a group's box covers all it holds.
    for (SVGItem* container = currentContainer; container != nullptr; container = container->parent) {
        if (item->isGroup())
            break;  // a new group holds nothing yet
        container->box.updateBoundingBox(contour);
    }
    currentContainer->children.push_back(std::move(item));
}

// "rotate(45 10 10) translate(5, 0)": names, blanks allowed before "(", values in SVG's number
// grammar. Reading stops at the first entry that breaks that form, keeping those before it.
void SVGHelper::findTransformations(const std::string& transform)
{
    std::size_t pos = 0;
    while (true) {
        svgnumbers::skipSeparators(transform, pos);
        const std::size_t nameStart = pos;
        while (pos < transform.size() && std::isalpha(static_cast<unsigned char>(transform[pos])))
            ++pos;
        if (pos == nameStart)
            return;
        std::string name = transform.substr(nameStart, pos - nameStart);
        while (pos < transform.size() && svgnumbers::isBlank(transform[pos]))
            ++pos;
        if (pos >= transform.size() || transform[pos] != '(')
            return;
        const std::size_t close = transform.find(')', pos);
        if (close == std::string::npos)
            return;
        transformList.push_back({ std::move(name), svgnumbers::numberList(std::string_view(transform).substr(pos + 1, close - pos - 1)) });
        pos = close + 1;
    }
}

// Each transform goes in front of those before it, so the last one listed acts first on a point,
// as SVG defines. An entry with too few values for its kind is passed over.
void SVGHelper::prepareMatrix(SVGmatrix& m) const
{
    for (const TransformEntry& entry : transformList) {
        const auto code = transformCodes.find(entry.name);
        if (code == transformCodes.end())
            continue;
        const std::vector<float>& v = entry.values;
        switch (code->second) {
        case kScale:
            if (v.size() == 1)
                SVGT::prepareScaleMatrix(m, v[0], v[0]);
            else if (v.size() >= 2)
                SVGT::prepareScaleMatrix(m, v[0], v[1]);
            break;
        case kTranslate:
            if (v.size() == 1)
                SVGT::prepareTranslationMatrix(m, v[0], 0.0f);
            else if (v.size() >= 2)
                SVGT::prepareTranslationMatrix(m, v[0], v[1]);
            break;
        case kRotate:
            if (v.size() == 1 || v.size() == 2)
                SVGT::prepareRotateMatrix(m, v[0]);
            else if (v.size() >= 3)
                SVGT::prepareRotateMatrix(m, v[0], v[1], v[2]);
            break;
        case kSkewX:
            if (!v.empty())
                SVGT::prepareSkewxMatrix(m, v[0]);
            break;
        case kSkewY:
            if (!v.empty())
                SVGT::prepareSkewyMatrix(m, v[0]);
            break;
        case kMatrix:
            if (v.size() >= 6)
                SVGT::prepareMatrix(m, v[0], v[1], v[2], v[3], v[4], v[5]);
            break;
        default:
            break;
        }
    }
}

// While the viewBox is applied, a shape more than the tolerance outside its container keeps its
// place in the tree with an empty contour.
void SVGHelper::boxCheck(SVGItem& item) const
{
    if (item.parent == nullptr)
        return;
    const SVGboundingBox& outer = item.parent->box;
    const SVGboundingBox& inner = item.box;
    const bool inside = outer.min.x <= inner.min.x + kBoxTolerance && outer.min.y <= inner.min.y + kBoxTolerance
        && inner.max.x - kBoxTolerance <= outer.max.x && inner.max.y - kBoxTolerance <= outer.max.y;
    if (!inside)
        item.contour = BezierContour();
}

// Handles become offsets from their anchors, as Bezier contours keep them.
void SVGHelper::convertToRelative(std::list<std::unique_ptr<SVGItem>>& items)
{
    for (std::unique_ptr<SVGItem>& item : items) {
        if (!item->children.empty()) {
            convertToRelative(item->children);
            continue;
        }
        BezierContour& c = item->contour;
        for (std::size_t i = 0; i < c.anchors.size(); ++i) {
            c.inHandles[i] -= c.anchors[i];
            c.outHandles[i] -= c.anchors[i];
        }
    }
}

BezierPath SVGHelper::outputBeziers(const std::list<std::unique_ptr<SVGItem>>& items, std::vector<BezierPath>& out)
{
    for (const std::unique_ptr<SVGItem>& item : items) {
        const SVGboundingBox& b = item->box;
        boundingBox box;
        if (!isUnset(b.min) && !isUnset(b.max))
            box = boundingBox({ b.getX(), b.getY() }, { b.getX() + b.getWidth(), b.getY() + b.getHeight() });
        BezierPath path;
        if (!item->children.empty()) {
            outputBeziers(item->children, out);
            path.box = box;
        } else {
            BezierContour contour = item->contour;
            contour.box = box;
            path.contours.push_back(std::move(contour));
        }
        out.push_back(std::move(path));
    }
    return BezierPath();
}
