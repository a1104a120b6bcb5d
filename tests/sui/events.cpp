/*
 * Exercises event delivery in sui: which listeners run, in what order, and what the event carries
 * afterwards. Listeners are plain functions with a data pointer, and most of them append a name to
 * one shared log, so an expected delivery order is written as a list of strings. The log outlives
 * a single test, so it has to be cleared after registration and before the dispatch being checked.
 * The last tests look at the pointer hook, the event's source and phase, and the numeric event
 * codes instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sui/Container.h"

using namespace sui;

namespace {

std::vector<std::string> g_log;

// Passed to addListener by address, so a tag must live until the last dispatch that can reach it.
struct Tag {
    std::string name;
    int level { 0 };
};

// Needs a non-null Tag in e.data, since the pointer is dereferenced unchecked.
void logger(Event& e)
{
    auto* tag = static_cast<Tag*>(e.data);
    g_log.push_back(tag->name);
    // A zero level leaves the event alone. Otherwise "second", running after "first" set 101,
    // would overwrite that level with 0.
    if (tag->level)
        e.level = tag->level;
}

TEST(sui_events, levelsStopDeliveryAtTheRightPlace)
{
    struct Case {
        int level;
        std::vector<std::string> expected;
    };
    // With 101 the remaining listener on the same widget still runs but the parent does not; with
    // 102 even the second listener on the child is skipped.
    const Case cases[] = {
        { 0, { "first", "second", "parent" } },
        { 101, { "first", "second" } },
        { 102, { "first" } },
    };
    for (const auto& c : cases) {
        Container parent;
        auto child = std::make_shared<Widget>();
        parent.addChild(child);
        Tag first { "first", c.level }, second { "second" }, up { "parent" };
        child->addListener(EventCode::Press, logger, &first);
        child->addListener(EventCode::Press, logger, &second);
        parent.addListener(EventCode::Press, logger, &up);
        g_log.clear();
        TouchEvent e(EventCode::Press, 0, 0, 0, nullptr, 1);
        child->dispatchToBranchBubbling(e);
        EXPECT_EQ(g_log, c.expected) << "level " << c.level;
        EXPECT_EQ(e.source, child.get());
    }
}

TEST(sui_events, registeringTwiceKeepsOneRecordAtTheEnd)
{
    Widget w;
    Tag p { "p" }, q { "q" }, other { "other" };
    w.addListener(EventCode::Press, logger, &p);
    w.addListener(EventCode::Press, logger, &other);
    // Registering the same type, function and data again moves the record behind "other" instead
    // of adding a second one, so "p" is logged once.
    w.addListener(EventCode::Press, logger, &p);
    w.addListener(EventCode::Press, logger, &q);
    g_log.clear();
    Event e(EventCode::Press);
    w.dispatch(e, Event::AtTarget);
    EXPECT_EQ(g_log, (std::vector<std::string> { "other", "p", "q" }));
}

// At namespace scope because adder and remover are registered with null data and must reach these
// tags by name.
Tag g_late { "late" };
Tag g_victim { "victim" };

void adder(Event& e)
{
    g_log.push_back("adder");
    e.target->addListener(EventCode::Press, logger, &g_late);
}

void remover(Event& e)
{
    g_log.push_back("remover");
    // Removes itself and the record after it while the walk is on.
    e.target->getEventDispatcher()->removeIf([](const auto& r) { return r.fn == remover || r.data == &g_victim; });
}

TEST(sui_events, listenersMayChangeTheListWhileItIsWalked)
{
    Widget w;
    Tag a { "a" }, b { "b" };
    w.addListener(EventCode::Press, logger, &a);
    w.addListener(EventCode::Press, adder, nullptr);
    // These records are for Move, so the Press dispatch passes over them without logging.
    for (int i = 0; i < 20; ++i)  // enough records to make the vector grow while walking
        w.addListener(EventCode::Move, logger, new Tag { "m" + std::to_string(i) });
    w.addListener(EventCode::Press, remover, nullptr);
    w.addListener(EventCode::Press, logger, &g_victim);
    w.addListener(EventCode::Press, logger, &b);
    g_log.clear();
    Event e(EventCode::Press);
    w.dispatch(e, Event::AtTarget);
    // "late" is appended behind "b" during the walk and still runs in it, while the victim is gone
    // before its turn.
    EXPECT_EQ(g_log, (std::vector<std::string> { "a", "adder", "remover", "b", "late" }));
    // The tags made with new belong to the test, so they are freed through the records that still
    // point to them.
    for (auto& r : w.getEventDispatcher()->records)
        if (r.type == EventCode::Move)
            delete static_cast<Tag*>(r.data);
}

TEST(sui_events, broadcastRespectsLevels)
{
    Container screen;
    auto first = std::make_shared<Container>();
    auto inner = std::make_shared<Widget>();
    first->addChild(inner);
    auto second = std::make_shared<Container>();
    auto secondChild = std::make_shared<Widget>();
    second->addChild(secondChild);
    auto plain = std::make_shared<Widget>();
    screen.addChild(first);
    screen.addChild(second);
    screen.addChild(plain);
    Tag tFirst { "first", 1 }, tInner { "inner" }, tSecond { "second" }, tSecondChild { "secondChild" }, tPlain { "plain" };
    first->addListener(EventCode::Opening, logger, &tFirst);
    inner->addListener(EventCode::Opening, logger, &tInner);
    second->addListener(EventCode::Opening, logger, &tSecond);
    secondChild->addListener(EventCode::Opening, logger, &tSecondChild);
    plain->addListener(EventCode::Opening, logger, &tPlain);
    g_log.clear();
    Event e(EventCode::Opening);
    screen.dispatchToBranch(e);
    // Level 1 keeps the broadcast from inner but not from the siblings. secondChild is missing
    // too, although tSecond has level 0: logger does not clear the 1 that "first" left on the
    // event.
    EXPECT_EQ(g_log, (std::vector<std::string> { "first", "second", "plain" }));

    // The listener holds the tag's address, so the new level applies without registering again. A
    // fresh event follows because the old one may still carry its level.
    tFirst.level = 102;
    g_log.clear();
    Event stop(EventCode::Opening);
    screen.dispatchToBranch(stop);
    EXPECT_EQ(g_log, (std::vector<std::string> { "first" }));
}

void hooker(Event& e) { static_cast<TouchEvent&>(e).hookPointer(); }
void unhooker(Event& e) { static_cast<TouchEvent&>(e).releaseHook(); }

TEST(sui_events, hookKeepsTheFirstHolder)
{
    Widget a, b;
    a.addListener(EventCode::Press, hooker, nullptr);
    b.addListener(EventCode::Press, hooker, nullptr);
    b.addListener(EventCode::Release, unhooker, nullptr);
    TouchEvent e(EventCode::Press, 0, 0, 0, nullptr, 1);
    a.dispatch(e, Event::AtTarget);
    b.dispatch(e, Event::AtTarget);
    EXPECT_TRUE(e.isHookedBy(&a));
    // The same event object is reused so that the hook taken by a is still on it when b tries to
    // release it.
    e.type = EventCode::Release;
    b.dispatch(e, Event::AtTarget);
    EXPECT_TRUE(e.isHookedBy(&a));
}

TEST(sui_events, bubblingFromAWidgetWithoutListenersStillReachesAncestors)
{
    Container parent;
    auto child = std::make_shared<Widget>();
    parent.addChild(child);
    Tag up { "parent" };
    parent.addListener(EventCode::Press, logger, &up);
    g_log.clear();
    Event e(EventCode::Press);
    child->dispatchToBranchBubbling(e);
    EXPECT_EQ(g_log, (std::vector<std::string> { "parent" }));
    // No listener ran on the child, so source stays null, unlike the first test, where the child
    // had listeners and became the source.
    EXPECT_EQ(e.source, nullptr);
    EXPECT_EQ(e.phase, Event::Bubbling);
}

TEST(sui_events, codesSpellTheirLetters)
{
    EXPECT_EQ(EventCode::Press, 0x43554F54);
    EXPECT_EQ(EventCode::Click, 0x43554F63);
    EXPECT_EQ(EventCode::Wheel, 0x43554F64);
    EXPECT_EQ(EventCode::KeyUp, 0x4259454E);
    EXPECT_EQ(EventCode::Timer, 0x454D4954);
    EXPECT_EQ(EventCode::WindowClose, 0x444E4958);
    EXPECT_EQ(EventCode::FileDrop, 0x444C4946);
    EXPECT_EQ(EventCode::TextEditing, 0x54584556);
}

}  // namespace
