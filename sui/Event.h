#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace IwTween {
class CTween;
}

namespace sui {

class Widget;

// Event type codes: four letters, the lowest byte first ("TOUC" is 0x43554F54), in families of
// a base and offsets. This is the one table of codes for the whole application.
namespace EventCode {
constexpr int fourcc(char a, char b, char c, char d)
{
    return static_cast<int>(static_cast<uint32_t>(static_cast<uint8_t>(a))
        | static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8
        | static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16
        | static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}

constexpr int Action = 0;
constexpr int Scrolled = 1;
constexpr int Opening = 3;
constexpr int MenuChosen = 0;
constexpr int MenuOpening = 3;

constexpr int Touch = fourcc('T', 'O', 'U', 'C');
constexpr int Press = Touch + 0;
constexpr int Move = Touch + 1;
constexpr int Enter = Touch + 2;
constexpr int Leave = Touch + 3;
constexpr int EnterBranch = Touch + 4;
constexpr int LeaveBranch = Touch + 5;
constexpr int Release = Touch + 6;
constexpr int GestureBegin = Touch + 7;
constexpr int GestureMove = Touch + 8;
constexpr int GestureEnd = Touch + 9;
constexpr int DoubleClick = Touch + 11;
constexpr int Click = Touch + 15;
constexpr int Wheel = Touch + 16;

constexpr int Keyboard = fourcc('K', 'E', 'Y', 'B');
constexpr int FocusGained = Keyboard + 0;
constexpr int FocusLost = Keyboard + 1;
constexpr int KeyDown = Keyboard + 2;
constexpr int KeyUp = Keyboard + 3;

constexpr int Text = fourcc('T', 'E', 'X', 'T');
constexpr int TextChanged = Text + 0;
constexpr int TextInput = Text + 1;
constexpr int TextEditing = Text + 2;

constexpr int Timer = fourcc('T', 'I', 'M', 'E');
constexpr int TweenStart = fourcc('T', 'W', 'E', 'E') + 0;
constexpr int TweenComplete = fourcc('T', 'W', 'E', 'E') + 1;
constexpr int WindowClose = fourcc('X', 'I', 'N', 'D');
constexpr int FileDrop = fourcc('F', 'I', 'L', 'D');
constexpr int PrinterCard = fourcc('P', 'R', 'W', 'I');  // + 0 to + 13
constexpr int DataView = fourcc('C', 'L', 'D', 'V');     // + 0, + 1
}  // namespace EventCode

template <class T>
class EventTemplate {
public:
    enum EventPhase { Broadcast = 0, AtTarget = 1, Bubbling = 2 };

    explicit EventTemplate(int type_) : type(type_) {}
    virtual ~EventTemplate() = default;

    T* source { nullptr };
    T* target { nullptr };
    int phase { AtTarget };
    void* data { nullptr };
    int level { 0 };
    bool cancel { false };
    int type { 0 };
};

template <class T>
class EventDispatcherTemplate {
public:
    using Listener = void (*)(EventTemplate<T>&);

    struct Record {
        int type { 0 };
        Listener fn { nullptr };
        void* data { nullptr };
        uint64_t serial { 0 };  // order of registration; lets a walk survive changes to the list
    };

    explicit EventDispatcherTemplate(T* owner_ = nullptr) : owner(owner_) {}

    // A listener registered twice keeps one record, moved to the end.
    void addListener(int type, Listener fn, void* data)
    {
        removeIf([&](const Record& r) { return r.type == type && r.fn == fn && r.data == data; });
        records.push_back(Record { type, fn, data, ++lastSerial });
    }

    template <class Pred>
    void removeIf(Pred pred)
    {
        records.erase(std::remove_if(records.begin(), records.end(), pred), records.end());
    }

    void removeListener(int type, Listener fn)
    {
        removeIf([&](const Record& r) { return r.type == type && r.fn == fn; });
    }

    // Runs the records of the event's type in order. Listeners may add or remove records while
    // the walk is on: each step resumes after the last record run, by registration order, so
    // an appended record is reached and a removed one is skipped.
    void run(EventTemplate<T>& event)
    {
        uint64_t done = 0;
        while (true) {
            size_t i = firstAfter(done);
            if (i >= records.size())
                return;
            Record r = records[i];
            done = r.serial;
            if (r.type != event.type)
                continue;
            event.data = r.data;
            r.fn(event);
            if (event.level > 101)
                return;
        }
    }

    bool empty() const { return records.empty(); }
    bool hasListener(int type) const
    {
        return std::any_of(records.begin(), records.end(), [type](const Record& r) { return r.type == type; });
    }
    size_t size() const { return records.size(); }

    std::vector<Record> records;
    T* owner { nullptr };

private:
    size_t firstAfter(uint64_t serial) const
    {
        auto it = std::upper_bound(records.begin(), records.end(), serial,
            [](uint64_t s, const Record& r) { return s < r.serial; });
        return static_cast<size_t>(it - records.begin());
    }

    uint64_t lastSerial { 0 };

public:
    // A copy of the records (for clones) keeps their order and gets fresh serials.
    void copyRecordsFrom(const EventDispatcherTemplate& other)
    {
        for (const Record& r : other.records)
            records.push_back(Record { r.type, r.fn, r.data, ++lastSerial });
    }
};

using Event = EventTemplate<Widget>;
using EventDispatcher = EventDispatcherTemplate<Widget>;

class TouchEvent : public Event {
public:
    TouchEvent(int type_, int x_, int y_, float value_, Widget* hook_, int buttons_)
        : Event(type_), buttons(buttons_), x(x_), y(y_), value(value_), hook(hook_) {}

    // The widget whose listener runs captures the pointer, unless another already holds it.
    void hookPointer() { if (!hook) hook = target; }
    void releaseHook() { if (hook == target) hook = nullptr; }
    bool isHookedBy(const Widget* w) const { return hook == w; }

    bool hookJustSet { false };
    int buttons { 0 };
    int x { 0 };
    int y { 0 };
    float value { 0.0f };
    Widget* hook { nullptr };
    bool releasePress { false };
};

class KeyboardEvent : public Event {
public:
    KeyboardEvent(int type_, int key_, uint16_t modifiers_, bool repeat_)
        : Event(type_), key(key_), modifiers(modifiers_), repeat(repeat_) {}
    int key { 0 };
    uint16_t modifiers { 0 };
    bool repeat { false };
};

class TextEvent : public Event {
public:
    TextEvent(int type_, std::string text_, int start_ = 0, int length_ = 0)
        : Event(type_), text(std::move(text_)), start(start_), length(length_) {}
    std::string text;
    int start { 0 };
    int length { 0 };
};

class TimerEvent : public Event {
public:
    TimerEvent() : Event(EventCode::Timer) {}
    uint64_t due { 0 };
    std::shared_ptr<Widget> keepAlive;
    // The target as seen when the timer was queued: a timer whose widget is gone is dropped
    // instead of firing on freed memory.
    std::weak_ptr<Widget> watchedTarget;
    bool watched { false };
    // A poll's firing does not by itself ask for a frame (see Engine::addTimer).
    bool poll { false };
};

class TweenEvent : public Event {
public:
    TweenEvent(int type_, IwTween::CTween* tween_) : Event(type_), tween(tween_) {}
    IwTween::CTween* tween { nullptr };
};

class WindowEvent : public Event {
public:
    explicit WindowEvent(int type_ = EventCode::WindowClose) : Event(type_) {}
};

class FileDropEvent : public Event {
public:
    FileDropEvent() : Event(EventCode::FileDrop) {}
    std::vector<std::string> files;
    int x { -1 };
    int y { -1 };
};

}  // namespace sui
