#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "sui/Container.h"
#include "sui/Engine.h"
#include "sui/Event.h"
#include "sui/SuiReader.h"

namespace sui {

// A virtualised grid or list of items of type T: one item widget per item, cloned from an item
// template the first time its row comes into view, so that a listing of thousands of items costs
// an empty child slot each until it is scrolled to. Grid mode lays the items out as equal cells,
// row after row; list mode as one column of rows. The view knows nothing of T: a subclass fills
// each item widget (initChild, refreshChild) and hears when the visible rows or the keyboard's
// highlighted item change. While there are items, child slot i belongs to item i and holds that
// item's widget or nothing; with no items, a clone of the "emptyContent" template is the only
// child. The view scrolls its rows itself (vertical scroll offset, 0 at the top). UI thread only.
template <class T>
class DataView : public Container {
public:
    DataView()
    {
        addListener(EventCode::Release, &DataView::onMouseUpEvent, this);
        addListener(EventCode::KeyDown, &DataView::onKeyDownEvent, this);
    }
    DataView(const DataView&) = default;
    DataView& operator=(const DataView&) = default;
    ~DataView() override = default;

    bool readProperties(SuiReader& reader) override
    {
        Container::readProperties(reader);
        reader.readRefWidget(gridItemTemplate, "gridItemTemplate", nullptr);
        reader.readRefWidget(listItemTemplate, "listItemTemplate", nullptr);
        reader.readRefWidget(emptyContent, "emptyContent", nullptr);
        return true;
    }

    // A new listing: the old item widgets go, and rows are made again as they come into view.
    template <class Iterator>
    void setItems(Iterator first, Iterator last)
    {
        forgetVisibleRange();
        onVisibleRowsChanged();
        items.assign(first, last);
        reset();
        if (Engine::running())
            engine().update();
    }

    // Drops every item widget and makes the child slots anew for the current mode. Callers
    // forget the visible range first (forgetVisibleRange), as the slots it named are gone.
    void reset()
    {
        removeChildren();
        layout = gridMode ? HorizontalGrid : Vertical;
        if (items.empty()) {
            itemTemplate.reset();
            if (emptyContent)
                addChild(emptyContent->clone());
            autoSize();
            return;
        }
        itemTemplate = gridMode ? gridItemTemplate : listItemTemplate;
        if (!itemTemplate)
            return;
        children.resize(items.size());
        itemTemplate = itemTemplate->clone();
        itemTemplate->parent = this;
        refreshAll = true;
    }

    // Switches between grid and list, starting a new listing of the same items.
    void setGridMode(bool grid)
    {
        gridMode = grid;
        forgetVisibleRange();
        onVisibleRowsChanged();
        reset();
        if (Engine::running())
            engine().update();
    }

    void forgetVisibleRange()
    {
        firstVisible = endVisible = prevFirstVisible = prevEndVisible = -1;
    }

    // The layout metrics: cell size, columns, centring and the vertical scroll limits.
    void update() override
    {
        if ((lastSize.x != 0.0f || lastSize.y != 0.0f) && (lastSize.x != size.x || lastSize.y != size.y))
            relayout = true;
        lastSize = size;
        if (!itemTemplate) {
            Container::update();
            return;
        }
        itemTemplate->update();
        const CIwFVec2& s = size;
        rowHeight = itemTemplate->size.y + itemTemplate->margins.start(true, s) + itemTemplate->margins.end(true, s);
        columnWidth = itemTemplate->size.x + itemTemplate->margins.start(false, s) + itemTemplate->margins.end(false, s);
        if (gridMode) {
            const float available = size.x - padding.start(false, s) - padding.end(false, s);
            columns = columnWidth > 0.0f ? std::max(1, static_cast<int>(available / columnWidth)) : 1;
            const float spare = (available - static_cast<float>(columns) * columnWidth) * 0.5f;
            centringOffset = spare > 0.0f ? spare : 0.0f;
        } else {
            columns = 1;
            centringOffset = 0.0f;
        }
        const float rows = std::ceil(static_cast<float>(children.size()) / static_cast<float>(columns));
        scrollMin.x = 0.0f;
        scrollMin.y = std::min(0.0f, size.y - padding.start(true, s) - padding.end(true, s) - rows * rowHeight);
        scrollMax = CIwFVec2(0.0f, 0.0f);
        checkScrollYLimits();
    }

    // A refresh or a move of the highlight asks for a frame like any change of the picture.
    void addToSignature(PictureSignature& signature) const override
    {
        if (!itemTemplate) {
            Container::addToSignature(signature);
        } else {
            // Only the rows in view are drawn: the others cannot change the picture, and a long
            // listing's empty slots are not walked on every frame.
            Widget::addToSignature(signature);
            signature.add(scroll);
            signature.add(children.size());
            const int count = static_cast<int>(children.size());
            for (int i = std::max(firstVisible, 0); i < endVisible && i < count; ++i) {
                const std::shared_ptr<Widget>& c = children[static_cast<size_t>(i)];
                signature.add(c.get());
                if (c && c->isDrawn())
                    c->addToSignature(signature);
            }
        }
        signature.add(refreshAll);
        signature.add(relayout);
        signature.add(scrollToHighlighted);
        signature.add(highlighted);
    }

    // Sizes the view from the item template alone, never from the item widgets.
    bool calculateSize(int flags) override
    {
        if (!itemTemplate)
            return Container::calculateSize(flags);
        Widgets keep;
        keep.swap(children);
        children.push_back(itemTemplate);
        bool result = Container::calculateSize(flags);
        children.swap(keep);
        itemTemplate->parent = this;
        return result;
    }

    void drawChildren(const CIwFVec2& offset) override
    {
        if (!itemTemplate || rowHeight <= 0.0f || columns < 1) {
            Container::drawChildren(offset);
            return;
        }
        // One slot per item; a slot without its item is never drawn.
        const int count = static_cast<int>(std::min(children.size(), items.size()));
        int firstRow = 0;
        int lastRow = 0;
        rowsInView(firstRow, lastRow);
        if (scrollToHighlighted) {
            scrollToHighlighted = false;
            bringHighlightedIntoView(firstRow, lastRow);
        }

        firstVisible = std::max(0, columns * firstRow);
        endVisible = std::min(columns * lastRow, count);
        if (firstVisible != prevFirstVisible && !relayout)
            firstVisibleNode = static_cast<size_t>(std::min(firstVisible, count));
        if (firstVisible != prevFirstVisible || endVisible != prevEndVisible) {
            hideOutside(prevFirstVisible, prevEndVisible);
            onVisibleRowsChanged();
            prevFirstVisible = firstVisible;
            prevEndVisible = endVisible;
        }
        if (relayout) {
            // Rows out of view are sized again when they next come into view.
            zeroWidths(0, firstVisible, count);
            firstVisibleNode = static_cast<size_t>(std::min(firstVisible, count));
        }

        drawRows(offset, firstRow);

        if (relayout) {
            zeroWidths(endVisible, count, count);
            relayout = false;
        }
        // Rows that left the view were hidden as the range changed (hideOutside), so no frame
        // walks the slots after the drawn range.
        refreshAll = false;
    }

    // A release on the view gives it the keyboard, for the arrow keys.
    void onMouseUp(TouchEvent&)
    {
        auto* p = dynamic_cast<Container*>(parent);
        if (p && Engine::running())
            engine().setKeyboardFocus(p->getChildPtr(this));
    }

    // Moves the highlighted item by a key; true when it moved.
    bool onKeyDown(KeyboardEvent& event)
    {
        const int count = static_cast<int>(items.size());
        if (count == 0)
            return false;
        const int page = rowHeight > 0.0f ? columns * static_cast<int>(std::floor(size.y / rowHeight)) : 0;
        int step = 0;
        switch (event.key) {
        case 0x4000004A: step = -count; break;   // Home
        case 0x4000004B: step = -page; break;    // Page Up
        case 0x4000004D: step = count; break;    // End
        case 0x4000004E: step = page; break;     // Page Down
        case 0x4000004F: step = 1; break;        // Right
        case 0x40000050: step = -1; break;       // Left
        case 0x40000051: step = columns; break;  // Down
        case 0x40000052: step = -columns; break; // Up
        default: return false;
        }
        if (step == 0)
            return false;
        const int moved = std::clamp((highlighted < 0 ? 0 : highlighted) + step, 0, count - 1);
        if (moved == highlighted)
            return false;
        highlighted = moved;
        scrollToHighlighted = true;
        onHighlightedItemChanged();
        return true;
    }

    // ---- what the subclass provides ----
    // Once for each newly made item widget; the subclass keeps the index in its user value.
    virtual void initChild(Widget* item, T value, int index) = 0;
    // For an existing item widget while every drawn item is refreshed.
    virtual void refreshChild(Widget*, T, int) {}
    virtual void onVisibleRowsChanged() {}
    virtual void onHighlightedItemChanged() {}

    int columns { 1 };
    float rowHeight { 0.0f };
    float columnWidth { 0.0f };
    float centringOffset { 0.0f };
    std::shared_ptr<Widget> emptyContent;
    bool gridMode { true };
    std::vector<T> items;
    std::shared_ptr<Widget> gridItemTemplate;
    std::shared_ptr<Widget> listItemTemplate;
    std::shared_ptr<Widget> itemTemplate;
    int firstVisible { -1 };
    size_t firstVisibleNode { 0 };
    int endVisible { -1 };
    int highlighted { -1 };
    bool scrollToHighlighted { false };
    CIwFVec2 lastSize { 0.0f, 0.0f };
    bool relayout { false };
    bool refreshAll { false };
    int prevFirstVisible { -1 };
    int prevEndVisible { -1 };

protected:
    // A clone shares the item template of the view it was made from; give it its own.
    void ownTemplateClone()
    {
        if (itemTemplate) {
            itemTemplate = itemTemplate->clone();
            itemTemplate->parent = this;
        }
    }

private:
    // The rows the view shows at its scroll offset: the first (partly) visible one and one past
    // the last, the partly hidden row below the view included.
    void rowsInView(int& firstRow, int& lastRow) const
    {
        firstRow = std::max(0, static_cast<int>(-scroll.y / rowHeight));
        lastRow = static_cast<int>((size.y - scroll.y + rowHeight) / rowHeight);
    }

    // A keyboard move brings the highlighted row to the top edge when it is at or above the first
    // row shown, to the bottom edge when it is in the last drawn row or below; else nothing moves.
    void bringHighlightedIntoView(int& firstRow, int& lastRow)
    {
        if (highlighted < 0)
            return;
        const int row = highlighted / columns;
        if (row <= firstRow)
            scroll.y = -rowHeight * static_cast<float>(row);
        else if (row >= lastRow - 1)
            scroll.y = size.y - padding.start(true, size) - padding.end(true, size) - rowHeight * static_cast<float>(row + 1);
        checkScrollYLimits();
        rowsInView(firstRow, lastRow);
    }

    // Makes, fills, places and draws the item widgets of the visible range, cell by cell.
    void drawRows(const CIwFVec2& offset, int firstRow)
    {
        const float x0 = pos.x + padding.start(false, size) + centringOffset;
        float x = x0;
        float y = pos.y + padding.start(true, size) + static_cast<float>(firstRow) * rowHeight;
        const CIwFVec2 childOffset = offset + scroll;
        int column = 0;
        for (int i = firstVisible; i < endVisible; ++i) {
            if (column == columns) {
                y += rowHeight;
                x = x0;
                column = 0;
            }
            std::shared_ptr<Widget>& slot = children[static_cast<size_t>(i)];
            if (!slot) {
                slot = itemTemplate->clone();
                slot->parent = this;
                initChild(slot.get(), items[static_cast<size_t>(i)], i);
                slot->size.x = 0.0f;
            } else if (refreshAll) {
                refreshChild(slot.get(), items[static_cast<size_t>(i)], i);
            }
            // The subclass may have replaced the slot's widget; hold the one drawn.
            std::shared_ptr<Widget> item = slot;
            const CIwFVec2 cell(x + itemTemplate->margins.start(false, size), y + itemTemplate->margins.start(true, size));
            if (relayout || item->size.x == 0.0f || item->pos.x != cell.x || item->pos.y != cell.y) {
                item->pos = cell;
                item->size = itemTemplate->size;
                item->calculateSize(Recurse);
                item->size = itemTemplate->size;
                item->update();
            }
            item->visibility = Visible;
            item->draw(childOffset + item->drawOffset, drawAlpha);
            x += columnWidth;
            ++column;
        }
    }

    void zeroWidths(int from, int to, int count)
    {
        for (int i = std::max(from, 0); i < to && i < count; ++i)
            if (children[static_cast<size_t>(i)])
                children[static_cast<size_t>(i)]->size.x = 0.0f;
    }

    // Rows that were drawn and are no longer in view stop answering the pointer.
    void hideOutside(int from, int to)
    {
        const int count = static_cast<int>(children.size());
        for (int i = std::max(from, 0); i < to && i < count; ++i)
            if ((i < firstVisible || i >= endVisible) && children[static_cast<size_t>(i)])
                children[static_cast<size_t>(i)]->visibility = Hidden;
    }

    static void onMouseUpEvent(Event& event)
    {
        auto* view = static_cast<DataView*>(event.data);
        auto* touch = dynamic_cast<TouchEvent*>(&event);
        if (view && touch)
            view->onMouseUp(*touch);
    }
    static void onKeyDownEvent(Event& event)
    {
        auto* view = static_cast<DataView*>(event.data);
        auto* key = dynamic_cast<KeyboardEvent*>(&event);
        if (view && key)
            view->onKeyDown(*key);
    }
};

}  // namespace sui
