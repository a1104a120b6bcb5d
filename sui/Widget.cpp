/*
 * Implements the behaviour widgets share: resolving lengths, drawing, hit testing, styles, reading
 * properties, copying and events. Drawing records the rounded screen position that hit tests later
 * use, so a hit test reflects the last draw. Style changes copy colours from template widgets into
 * the widget's own fields, which drawing then reads. Copies are deep: children and event
 * dispatchers are duplicated, and listeners that pointed at the original are turned to the copy.
 * Events run through a dispatcher created on demand and may climb the parent chain.
 */
#include "sui/Widget.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "graphics/SR2D.h"
#include "sui/Engine.h"
#include "sui/Screen.h"
#include "sui/SuiReader.h"

namespace sui {

const std::shared_ptr<Widget> NullWidgetPtr;

void WidgetsMap::reportWrongClass(const char* id, const char* wanted)
{
    // The class name arrives mangled. The demangler returns a malloc'ed buffer, or null on
    // failure, in which case the mangled name is logged; free() accepts both.
    int status = 0;
    char* readable = abi::__cxa_demangle(wanted, nullptr, nullptr, &status);
    SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "The widget \"%s\" is not a %s", id ? id : "",
                 status == 0 && readable ? readable : wanted);
    std::free(readable);
}

const char* const gravityEnum[] = { "Start", "Center", "End", nullptr };
// The two empty names hold places 4 and 5, so that "ClippedOverlapping" falls on 6 and "Clipped"
// on 7, their values in the enum.
const char* const visibilityEnum[] = { "Collapsed", "Hidden", "Overlapping", "Visible", "", "", "ClippedOverlapping", "Clipped", nullptr };
const char* const layoutModeEnum[] = { "Horizontal", "Vertical", "HorizontalGrid", "VerticalGrid", nullptr };
const char* const scaleModeEnum[] = { "None", "Stretch", "KeepAspectRatio", nullptr };
const char* const animationEnum[] = { "None", "Single", "Loop", "Yoyo", nullptr };
const char* const inputTypeEnum[] = { "Normal", "Password", "Email", "", "Url", "", "", "", "Number", nullptr };
const char* const textAlignEnum[] = { "Left", "Center", "Right", nullptr };
const char* const textVertAlignEnum[] = { "Top", "Middle", "Bottom", nullptr };

float resolveLength(float value, Unit unit, float reference)
{
    switch (unit) {
    case Unit::Pt: return std::floor(value * Engine::density());
    case Unit::Sp: return std::floor(value * Engine::scaledDensity());
    // Percentages are fractions and are not floored: 0.5 of a reference of 200 gives 100. The
    // screen percentage below gives 0 while no engine is running.
    case Unit::Percent: return value * reference;
    case Unit::PercentOfScreen: return value * static_cast<float>(Engine::running() ? engine().displayMinSide : 0);
    default: return std::floor(value);
    }
}

float Spaces::start(bool vertical, const CIwFVec2& size) const
{
    // A percentage is taken of the size along the same axis: height for top and bottom, width for
    // left and right.
    return vertical ? resolveLength(top, topUnit, size.y) : resolveLength(left, leftUnit, size.x);
}

float Spaces::end(bool vertical, const CIwFVec2& size) const
{
    return vertical ? resolveLength(bottom, bottomUnit, size.y) : resolveLength(right, rightUnit, size.x);
}

// ---- Widgets ----

Widgets::Widgets(const Widgets& other)
    : std::vector<std::shared_ptr<Widget>>()
{
    // Copying the pointers would make two containers share their children, so each child is
    // cloned. Empty slots are kept, which leaves the positions unchanged.
    reserve(other.size());
    for (const auto& w : other) {
        if (!w) {
            push_back(nullptr);
            continue;
        }
        std::shared_ptr<Widget> c = w->clone();
        // clone() clears the id of the copy, so the key must come from the original.
        if (other.map && !w->id.empty())
            other.map->emplace(w->id, c);
        push_back(c);
    }
}

Widgets& Widgets::operator=(const Widgets& other)
{
    if (this == &other)
        return *this;
    // The clones are complete before the old children are released. Unlike the copy constructor,
    // assignment enters nothing in a map.
    Widgets copy;
    for (const auto& w : other)
        copy.push_back(w ? w->clone() : nullptr);
    std::vector<std::shared_ptr<Widget>>::operator=(std::move(copy));
    return *this;
}

// ---- Widget ----

Widget::~Widget() = default;

void Widget::resolve(float& out, float value, Unit unit, bool pending, float reference) const
{
    switch (unit) {
    case Unit::Px:
    case Unit::Pt:
    case Unit::Sp:
    case Unit::PercentOfScreen:
        out = resolveLength(value, unit, reference);
        break;
    case Unit::Percent:
    case Unit::Weight:
        // Here the reference itself is the result and value plays no part, so it has to be the
        // finished share. When not pending, the earlier result stays.
        if (pending)
            out = reference;
        break;
    default:
        // Content and the named sizes take the reference if there is one; a reference of 0 leaves
        // out as it was.
        if (reference != 0.0f)
            out = reference;
        break;
    }
}

bool Widget::calculateSize(int)
{
    // A negative size means "not known yet". autoSize() runs only if each unknown axis is sized by
    // its content: (100, -1) with a Content height qualifies, with a Weight height it does not and
    // the result is false.
    if (visibility != Collapsed && (size.x < 0 || size.y < 0)) {
        bool onlyContent = (size.x >= 0 || widthUnit == Unit::Content) && (size.y >= 0 || heightUnit == Unit::Content);
        if (onlyContent)
            autoSize();
    }
    return size.x >= 0 && size.y >= 0;
}

void PictureSignature::addBytes(const void* bytes, size_t length)
{
    // FNV-1a over the bytes.
    const auto* p = static_cast<const unsigned char*>(bytes);
    // The hash depends on the order of the bytes, so equal pictures match only if their values are
    // added in the same sequence.
    for (size_t i = 0; i < length; ++i) {
        hash ^= p[i];
        hash *= 1099511628211ull;
    }
}

void Widget::addToSignature(PictureSignature& signature) const
{
    // A field that affects the drawing but is not added here could change without changing the
    // signature. Style templates need no entry, as their colours are copied into these fields.
    signature.add(visibility);
    signature.add(pos);
    signature.add(size);
    signature.add(alpha);
    signature.add(color);
    signature.add(backgroundColor);
    signature.add(borderColor);
    signature.add(borderColors);
    signature.add(cornerRadius);
    signature.add(drawOffset);
}

void Widget::draw(const CIwFVec2& offset, float parentAlpha)
{
    // Set before the early return, so a widget that is hidden or has no size still has a current
    // position.
    screenPos = CIwFVec2(std::round(pos.x + offset.x), std::round(pos.y + offset.y));
    if (!isDrawn() || size.x <= 0 || size.y <= 0)
        return;
    // Opacity multiplies down the tree: 0.5 inside a parent at 0.5 draws at 0.25.
    drawAlpha = parentAlpha * alpha;
    // Intersecting only ever shrinks the region, so the old one is kept to be put back after the
    // border is drawn.
    ClipRect saved = Engine::getClippingRegion();
    bool clips = (visibility & VisClips) != 0;
    if (clips)
        Engine::intersectClippingRegion(static_cast<int>(screenPos.x), static_cast<int>(screenPos.y),
            static_cast<int>(size.x), static_cast<int>(size.y));
    if (backgroundColor.a != 0) {
        SR2D::SetColour(backgroundColor, drawAlpha);
        if (cornerRadius > 0.0f) {
            std::vector<CIwFVec2> outline = roundedOutline(screenPos, size, cornerRadius);
            SR2D::FillPolygon(outline.data(), static_cast<int>(outline.size()));
        } else {
            SR2D::FillRect(screenPos, size);
        }
    }
    // The order is the stacking: background, own content, children, and the border over them all.
    draw();
    drawChildren(offset);
    drawBorder();
    if (clips)
        Engine::setClippingRegion(saved.x, saved.y, saved.w, saved.h);
}

// The outline of a rectangle with quarter-circle corners, clockwise from the top-left corner's end;
// a convex polygon, so it fills as one fan.
std::vector<CIwFVec2> Widget::roundedOutline(CIwFVec2 p, CIwFVec2 s, float radius)
{
    constexpr int steps = 6;  // segments per corner: smooth at the small radii controls use
    constexpr float quarter = 1.5707964f;
    // The radius is limited to half the shorter side, so that opposite corners cannot overlap: 40
    // by 10 with radius 8 uses 5.
    const float r = std::max(0.0f, std::min(radius, std::min(s.x, s.y) * 0.5f));
    // Top right, bottom right, bottom left, top left. The loop adds a quarter turn for each, so
    // this order must stay; drawBorder() also relies on the points of a corner being consecutive,
    // 7 for each of the 4.
    const CIwFVec2 centres[4] = { { p.x + s.x - r, p.y + r }, { p.x + s.x - r, p.y + s.y - r }, { p.x + r, p.y + s.y - r },
        { p.x + r, p.y + r } };
    std::vector<CIwFVec2> out;
    out.reserve(4 * (steps + 1));
    for (int corner = 0; corner < 4; ++corner) {
        // Screen y grows downwards: the top-right corner sweeps from straight up to straight right.
        const float start = -quarter + static_cast<float>(corner) * quarter;
        for (int k = 0; k <= steps; ++k) {
            const float a = start + quarter * static_cast<float>(k) / steps;
            out.emplace_back(centres[corner].x + r * std::cos(a), centres[corner].y + r * std::sin(a));
        }
    }
    return out;
}

void Widget::drawBorder()
{
    // Rounded corners need one colour all round; sides of different colours keep square corners.
    const BorderColors& b = borderColors;
    if (cornerRadius > 0.0f && b.top == b.left && b.top == b.right && b.top == b.bottom) {
        // A border that is transparent or has the background's colour would not show, so it is
        // skipped.
        if (b.top.a == 0 || b.top == backgroundColor)
            return;
        // Moved in by half a pixel on each side, so the lines run through pixel centres and stay
        // inside the widget.
        std::vector<CIwFVec2> outline = roundedOutline(screenPos + CIwFVec2(0.5f, 0.5f), size - CIwFVec2(1.0f, 1.0f), cornerRadius);
        SR2D::SetColour(b.top, drawAlpha);
        // The corners as lines, the straight sides as rows and columns of whole pixels: a line
        // drawn through the centres of the last row is left out by some multisampling
        // rasterisers, which took away the bottom edge of a rounded frame in the application's
        // windows. Each pixel is drawn once, so a see-through border keeps one shade all round.
        const float r = std::max(0.0f, std::min(cornerRadius, std::min(size.x, size.y) * 0.5f - 0.5f));
        const float w = std::round(size.x), h = std::round(size.y);
        const int perCorner = static_cast<int>(outline.size()) / 4;
        // With a radius under one pixel there is no real corner to set apart, so the outline is
        // drawn as one closed line.
        if (r < 1.0f || perCorner < 2 || w <= 2.0f * r || h <= 2.0f * r) {
            SR2D::DrawPolygon(outline.data(), static_cast<int>(outline.size()), true);
            return;
        }
        for (int corner = 0; corner < 4; ++corner)
            SR2D::DrawPolygon(outline.data() + corner * perCorner, perCorner, false);
        // The straight strips start where the corners end. For 100 by 40 with radius 8, side is 8:
        // the rows are 84 wide and the columns 24 high.
        const float side = std::floor(r);
        SR2D::FillRect(screenPos + CIwFVec2(side, 0.0f), CIwFVec2(w - 2.0f * side, 1.0f));
        SR2D::FillRect(screenPos + CIwFVec2(side, h - 1.0f), CIwFVec2(w - 2.0f * side, 1.0f));
        SR2D::FillRect(screenPos + CIwFVec2(0.0f, side), CIwFVec2(1.0f, h - 2.0f * side));
        SR2D::FillRect(screenPos + CIwFVec2(w - 1.0f, side), CIwFVec2(1.0f, h - 2.0f * side));
        return;
    }
    // Lines run through pixel centres: at x = 10 with width 5, x0 is 10.5 and x1 is 14.5, the
    // middle of the last column.
    float x0 = screenPos.x + 0.5f;
    float y0 = screenPos.y + 0.5f;
    float x1 = x0 + size.x - 1.0f;
    float y1 = y0 + size.y - 1.0f;
    auto side = [&](const CIwColour& c, CIwFVec2 a, CIwFVec2 b) {
        if (c.a == 0 || c == backgroundColor)
            return;
        SR2D::SetColour(c, drawAlpha);
        SR2D::DrawLine(a, b);
    };
    side(borderColors.top, { x0, y0 }, { x1, y0 });
    side(borderColors.left, { x0, y0 }, { x0, y1 });
    side(borderColors.right, { x1, y0 }, { x1, y1 });
    // One pixel longer than the top line, so that the bottom right corner is covered even where
    // the last pixel of a line is not drawn.
    side(borderColors.bottom, { x0, y1 }, { x1 + 1.0f, y1 });
}

bool Widget::hitTest(int x, int y) const
{
    // Only this widget's own state is tested, not whether its parents are drawn; isReallyVisible()
    // walks the chain for that.
    if (!isDrawn() || size.x <= 0 || size.y <= 0 || !touchEnabled)
        return false;
    float fx = static_cast<float>(x);
    float fy = static_cast<float>(y);
    // The right and bottom edges are excluded, so widgets side by side never both claim a point:
    // at x = 10 with width 5, the points 10 to 14 hit and 15 does not.
    return screenPos.x <= fx && fx < screenPos.x + size.x && screenPos.y <= fy && fy < screenPos.y + size.y;
}

bool Widget::isReallyVisible() const
{
    // The chain must reach a Screen, and the Screen must itself be drawn and have a size. A widget
    // detached from any screen is not visible, whatever its own flags say.
    for (const Widget* w = this; w; w = w->parent) {
        if (!w->isDrawn() || w->size.x <= 0 || w->size.y <= 0)
            return false;
        if (dynamic_cast<const Screen*>(w))
            return true;
    }
    return false;
}

void Widget::enable(bool e)
{
    touchEnabled = e;
    // The disabled and focused looks both depend on touchEnabled, so the style is chosen again
    // after it changes.
    resetStyle();
}

void Widget::resetStyle()
{
    if (!styles)
        return;
    // Disabled goes before focused. A disabled widget without a disabled template falls through to
    // the normal look, because wearsFocusLook() refuses disabled widgets.
    if (!touchEnabled && styles->disabled)
        copyStyleFrom(styles->disabled.get());
    else if (wearsFocusLook())
        copyStyleFrom(styles->focused.get());
    else
        copyStyleFrom(styles->normal.get());
}

bool Widget::wearsFocusLook() const
{
    if (!styles || !styles->focused || !touchEnabled)
        return false;
    // The focus of the window the widget is drawn in, which need not be the current one.
    for (const Widget* w = parent; w; w = w->parent)
        if (const auto* screen = dynamic_cast<const Screen*>(w))
            return screen->focusWidget.get() == this;
    return false;
}

void Widget::copyStyleFrom(Widget* source)
{
    if (!source)
        return;
    // Position, size and visibility are left alone, so a change of style never calls for a new
    // layout.
    backgroundColor = source->backgroundColor;
    borderColor = source->borderColor;
    borderColors = source->borderColors;
    color = source->color;
    creationIndex = source->creationIndex;
}

// ---- reading ----

bool Widget::readProperties(SuiReader& reader)
{
    // A template's part keeps the identity the template gave it; everything else may be overridden.
    if (reader.prefix.empty()) {
        reader.readString(id, "id");
        reader.readString(name, "name");
    }
    // The parent's tip is copied only if this widget has none, read now or set before. It is a
    // copy: a later change of the parent's tip is not followed.
    if (!reader.readString(toolTip, "toolTip") && toolTip.empty() && parent)
        toolTip = parent->toolTip;
    reader.readLength(margins.left, margins.leftUnit, "left");
    reader.readLength(margins.right, margins.rightUnit, "right");
    reader.readLength(margins.top, margins.topUnit, "top");
    reader.readLength(margins.bottom, margins.bottomUnit, "bottom");
    reader.readLength(width, widthUnit, "width");
    reader.readLength(height, heightUnit, "height");
    reader.readAndResolveLenght(maxWidth, "maxWidth");
    reader.readAndResolveLenght(maxHeight, "maxHeight");
    reader.readEnum(gravity, "gravity", gravityEnum);
    reader.readEnum(alignment, "alignment", gravityEnum);
    reader.readEnum(visibility, "visibility", visibilityEnum);
    reader.readColor(color, "color", "alpha");
    // The sides that follow the one border colour follow its change; sides a template set apart stay.
    const CIwColour oldBorder = borderColor;
    reader.readColor(borderColor, "borderColor", "borderAlpha");
    for (CIwColour* side : { &borderColors.top, &borderColors.left, &borderColors.right, &borderColors.bottom })
        if (*side == oldBorder)
            *side = borderColor;
    // Read after the common colour has been spread, so that a colour given for a single side has
    // the last word.
    reader.readColors(borderColors, "border");
    reader.readColor(backgroundColor, "backgroundColor", "backgroundAlpha");
    reader.readAndResolveLenght(cornerRadius, "cornerRadius");

    // The style set is created so the reader has somewhere to write, and dropped again if no
    // template is present; resetStyle() then returns at once. The reference s must not be used
    // after the reset.
    Styles& s = styles.ensure();
    reader.readRefWidget(s.pressed, "pressedTemplate", nullptr);
    reader.readRefWidget(s.over, "overTemplate", nullptr);
    reader.readRefWidget(s.disabled, "disabledTemplate", nullptr);
    reader.readRefWidget(s.focused, "focusTemplate", nullptr);
    if (!s.pressed && !s.over && !s.disabled && !s.focused)
        styles.reset();
    reader.readBool(touchEnabled, "touchEnabled");
    return true;
}

bool Widget::readTemplateProperties(SuiReader& reader, bool)
{
    // Parts are addressed by name: for a part called "title" the property "title.color" sets its
    // colour. A part without a name cannot be addressed, which is not an error.
    if (name.empty())
        return true;
    reader.setPropertyPrefix((name + ".").c_str());
    readProperties(reader);
    // The prefix is cleared again, or later reads from this reader would still look for this
    // part's properties.
    reader.setPropertyPrefix(nullptr);
    return true;
}

// ---- copying ----

void Widget::_copyTo(Widget* target) const
{
    if (target && target != this)
        *target = *this;
}

void Widget::copyTo(Widget* target) const
{
    if (!target)
        return;
    // The assignment overwrites every base field, but the target stays where it is in its own
    // tree, so its parent and dispatcher are saved and put back. The id is cleared so that two
    // widgets do not answer to the same one.
    Widget* keepParent = target->parent;
    EventDispatcher* keepDispatcher = target->eventDispatcher;
    _copyTo(target);
    target->id.clear();
    target->parent = keepParent;
    target->eventDispatcher = keepDispatcher;
}

std::shared_ptr<Widget> Widget::_clone() const
{
    // This builds exactly a Widget; a derived class needs its own version to keep its type and
    // fields.
    return std::make_shared<Widget>(*this);
}

std::shared_ptr<Widget> Widget::clone()
{
    std::shared_ptr<Widget> c = _clone();
    if (!c)
        return nullptr;  // screens own a window and are never copied
    c->id.clear();
    c->parent = nullptr;
    // The copy gets its own dispatcher, so listeners added to it later do not reach the original.
    // If the original owned the dispatcher the copy becomes the owner; a different owner is kept.
    if (eventDispatcher && eventDispatcher->owner) {
        auto copy = std::make_unique<EventDispatcher>(eventDispatcher->owner == this ? c.get() : eventDispatcher->owner);
        copy->copyRecordsFrom(*eventDispatcher);
        c->ownDispatcher.ptr = std::move(copy);
        c->eventDispatcher = c->ownDispatcher.ptr.get();
        c->repointListeners(this, c.get());
    }
    return c;
}

void Widget::repointListeners(const Widget* from, Widget* to)
{
    if (!eventDispatcher)
        return;
    if (eventDispatcher->owner == from)
        eventDispatcher->owner = to;
    // Only records whose data is the original widget are moved to the copy; listeners bound to
    // other objects go on calling those.
    for (auto& r : eventDispatcher->records)
        if (r.data == from)
            r.data = to;
}

// ---- events ----

EventDispatcher* Widget::getEventDispatcher()
{
    // Created on first request, so a widget nobody listens to has none and dispatch() returns at
    // once.
    if (!eventDispatcher) {
        ownDispatcher.ptr = std::make_unique<EventDispatcher>(this);
        eventDispatcher = ownDispatcher.ptr.get();
    }
    return eventDispatcher;
}

void Widget::setEventDispatcher(EventDispatcher* dispatcher)
{
    // A dispatcher of the widget's own is freed with its records when replaced. The new one is
    // kept as a bare pointer, so it must outlive its use here.
    if (eventDispatcher && eventDispatcher == ownDispatcher.ptr.get())
        ownDispatcher.ptr.reset();
    eventDispatcher = dispatcher;
}

void Widget::dispatch(Event& event, int phase)
{
    if (!eventDispatcher)
        return;
    // target changes with each widget the event passes, while source is filled in only once, at
    // the AtTarget step, and then stays during bubbling.
    event.target = this;
    if (phase == Event::AtTarget && !event.source)
        event.source = this;
    event.phase = phase;
    eventDispatcher->run(event);
}

void Widget::dispatchToBranch(Event& event)
{
    dispatch(event, Event::AtTarget);
}

void Widget::dispatchToBranchBubbling(Event& event)
{
    dispatch(event, Event::AtTarget);
    // The level is checked before each ancestor, so a handler that raises it above 100 stops the
    // climb after its own widget. The parent is read after the handlers have run, so they must not
    // destroy the widget they are called on.
    for (Widget* a = parent; a && event.level <= 100; a = a->parent)
        a->dispatch(event, Event::Bubbling);
}

}  // namespace sui
