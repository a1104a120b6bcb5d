#pragma once

#include <SDL_timer.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "printing/PSAPrinter.h"
#include "sui/Event.h"

class PrinterManager;

namespace sui {
class Widget;
}

// What a finished check hands to the main thread: the printer's record as the check read it,
// which arming of the check saw it, the G-code send it waited for, whether the work reached the
// printer at all (false: the agent did not take it, so nothing ran), and whether the printer was
// told to stop it (from anywhere: the guide's Cancel, the printer's card) before it was done.
class PrinterFinishedEvent : public sui::TimerEvent {
public:
    PSAPrinter printer;
    std::uint64_t generation { 0 };
    std::uint64_t send { 0 };
    bool sent { true };
    bool stopped { false };
};

// Watches one printer for the end of the G-code a guide sent it. The check runs on SDL's timer
// thread, beside the printer-status poll; it only reads the printing service's state. It knows the
// number of the send it waits for, so a "ready" the printer reported before it took that send is
// never taken as its end. Once the printer has run the send, or the agent refused it, the check
// posts a PrinterFinishedEvent to its widget through the UI engine's timers, so the widget changes
// its pages and buttons on the main thread. A repeating check goes on posting at every interval
// while the printer stands idle, until it is stopped; a single one ends after its first post.
class PrinterFinishedCheck {
public:
    static constexpr Uint32 kIntervalMs = 3000;
    // The interval of the checks started from now on (tests shorten it); main thread only.
    static inline Uint32 interval = kIntervalMs;

    PrinterFinishedCheck() = default;
    ~PrinterFinishedCheck() { stop(); }
    // A copy (the check of a cloned window) starts unarmed: a timer watches for one owner only.
    PrinterFinishedCheck(const PrinterFinishedCheck&) {}
    PrinterFinishedCheck& operator=(const PrinterFinishedCheck& other)
    {
        if (this != &other)
            stop();
        return *this;
    }

    // Stops a check still armed, then arms a new one that waits for the G-code send numbered
    // `send` (PrinterManager::lastGcodeSend; 0 for none); returns its SDL timer id (0 when SDL
    // could not make the timer).
    SDL_TimerID start(PrinterManager& manager, const std::string& printerKey, sui::Widget* target, bool repeat,
                      std::uint64_t send);
    // Removes the timer and waits for a check already running; posts it made before now are
    // recognised as stale by their generation.
    void stop();

    bool armed() const { return m_state != nullptr; }
    // How often the armed check has looked at the printer (tests wait on it); 0 when unarmed.
    std::uint64_t looks() const { return m_state ? m_state->looks.load() : 0; }
    // The generation of the armed check; a post of another generation is stale.
    std::uint64_t generation() const { return m_generation; }

private:
    struct State {
        std::mutex running;
        std::atomic<bool> stopping { false };
        std::atomic<std::uint64_t> looks { 0 };
        PrinterManager* manager { nullptr };
        std::string printerKey;
        sui::Widget* target { nullptr };
        bool repeat { false };
        std::uint64_t send { 0 };
        std::uint64_t generation { 0 };
    };
    static Uint32 tick(Uint32 interval, void* data);

    std::unique_ptr<State> m_state;
    SDL_TimerID m_timer { 0 };
    std::uint64_t m_generation { 0 };
};
