#include "printui/PrinterFinishedCheck.h"

#include <SDL_log.h>

#include "printing/PrinterManager.h"
#include "sui/Engine.h"

SDL_TimerID PrinterFinishedCheck::start(PrinterManager& manager, const std::string& printerKey, sui::Widget* target,
                                        bool repeat, std::uint64_t send)
{
    // A guide restarted while its check runs must not leave the old timer behind.
    stop();
    m_state = std::make_unique<State>();
    m_state->manager = &manager;
    m_state->printerKey = printerKey;
    m_state->target = target;
    m_state->repeat = repeat;
    m_state->send = send;
    m_state->generation = ++m_generation;
    m_timer = SDL_AddTimer(interval, &PrinterFinishedCheck::tick, m_state.get());
    if (!m_timer)
        SDL_Log("Cannot start the printer check: %s", SDL_GetError());
    return m_timer;
}

void PrinterFinishedCheck::stop()
{
    if (!m_state)
        return;
    // Removing the timer does not wait for a tick already running on the timer thread: the flag
    // turns it back, and the lock waits for it to leave before its state goes.
    m_state->stopping = true;
    if (m_timer)
        SDL_RemoveTimer(m_timer);
    m_timer = 0;
    { std::lock_guard<std::mutex> wait(m_state->running); }
    m_state.reset();
    // Posts already queued belong to the old generation.
    ++m_generation;
}

Uint32 PrinterFinishedCheck::tick(Uint32 interval, void* data)
{
    auto* state = static_cast<State*>(data);
    std::lock_guard<std::mutex> lock(state->running);
    if (state->stopping || !sui::Engine::running())
        return 0;
    // A printer gone from the registry counts as not finished: the check keeps waiting.
    PrinterManager& manager = *state->manager;
    const PrinterManager::SendEnd end = manager.gcodeSendEnd(state->printerKey, state->send);
    if (end == PrinterManager::SendEnd::Running || !manager.hasPrinter(state->printerKey)) {
        ++state->looks;
        return interval;
    }
    auto event = std::make_shared<PrinterFinishedEvent>();
    event->printer = manager.getPrinter(state->printerKey);
    event->generation = state->generation;
    event->send = state->send;
    event->sent = end != PrinterManager::SendEnd::NotSent;
    event->stopped = end == PrinterManager::SendEnd::Stopped;
    // Due at once, without reading the engine's clock from this thread.
    event->due = 1;
    sui::engine().addTimerEvent(0, state->target, event);
    // Counted once the post is made, so a test that saw the count grow knows it is queued.
    ++state->looks;
    return state->repeat ? interval : 0;
}
