#pragma once

#include <ctime>
#include <string>

#include "sui/Engine.h"
#include "sui/Lang.h"

// Small helpers the library browser's pages share: their texts, trimmed input and relayouts.
namespace cloudui {

// The mouse-button bit of the right button in a touch event's button set.
inline constexpr int kRightButton = 4;
// The message-box kind of a box with one OK button.
inline constexpr int kMessageOk = 0x20;

// The key's text in the current language, or the key itself when it has none.
inline std::string text(const char* key) { return sui::Engine::translated(key); }

// The key's text with its one "%s" replaced by the argument; the bare argument without a language.
inline std::string formatted(const char* key, const std::string& argument)
{
    const Lang* lang = sui::Engine::language();
    return lang ? lang->format(key, argument) : argument;
}

// A date (and, with `withTime`, its time of day) in the form the current language writes it.
inline std::string localDate(const std::tm& when, bool withTime) { return sui::Engine::localDate(when, withTime); }

// The text without the blanks at either end (blanks only: typed names keep their tabs).
inline std::string trimSpaces(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Lays the screen out now and asks for a frame, after a page changed its parts' visibility.
inline void layOutAgain()
{
    if (sui::Engine::instance)
        sui::Engine::instance->update();
    sui::Engine::requestUpdate();
}

}  // namespace cloudui
