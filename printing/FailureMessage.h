#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// Why a print job failed, as the user reads it. A reason is a message key of the translation
// file with its arguments; the arguments hold numbers as the program writes them, with a point
// ("176.7", "160.0 × 160.0"), and are put into the user's form only when shown, so that a
// reason kept across a change of language reads in the new one.

// The key's text in the user's language with "%1" … "%9" filled by the arguments, each number
// of an argument written in the language's form ("176,7" in German, "176.7" in English).
// `text` gives a key's text in the user's language (the translation file's own lookup).
std::string failureMessage(const std::string& key, const std::vector<std::string>& args, std::string_view languageCode,
                           const std::function<std::string(const std::string&)>& text);

// The lengths a reason names are millimetres. A reader who works in inches reads them in inches:
// a key that names lengths has an inch form, its key followed by "Inches", and every number of its
// arguments is converted (two decimals). Keys naming no lengths read the same in both.
enum class LengthUnit { Millimetres, Inches };
std::string failureMessage(const std::string& key, const std::vector<std::string>& args, std::string_view languageCode,
                           const std::function<std::string(const std::string&)>& text, LengthUnit unit);

// The same for a packed reason (below): a job's end reason as the printer card shows it.
std::string failureMessage(const std::string& packed, std::string_view languageCode,
                           const std::function<std::string(const std::string&)>& text);

// A reason as one string, for a worker to hand back in its answer: the key, then each argument
// after a tab. Neither a key nor a number holds a tab.
std::string packedReason(const std::string& key, std::initializer_list<std::string> args = {});
// The key and the arguments of a packed reason; a reason without a tab is a key alone.
void unpackReason(const std::string& packed, std::string& key, std::vector<std::string>& args);
