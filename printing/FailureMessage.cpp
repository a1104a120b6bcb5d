/*
 * Turns a failure reason, a message key with arguments, into the sentence a reader sees. A packed
 * reason is split by unpackReason and passed to the overload that looks up the key's text and
 * fills its placeholders. The overload taking a unit first converts the arguments and switches to
 * the inch key, if the key names lengths. Numbers keep their point form until argumentInLanguage
 * rewrites them during filling, so conversion to inches has to come before it.
 */
#include "printing/FailureMessage.h"

#include "core/NumberText.h"

namespace {

// ASCII digits only, so the bytes of characters such as × are copied through and never read as
// part of a number.
bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// The argument with each decimal number ("12.5") written in the language's form; whole numbers
// and everything else are left as they are.
std::string argumentInLanguage(const std::string& arg, std::string_view languageCode)
{
    std::string out;
    for (std::size_t i = 0; i < arg.size();) {
        if (!isDecimalDigit(arg[i])) {
            out += arg[i++];
            continue;
        }
        std::size_t end = i;
        while (end < arg.size() && isDecimalDigit(arg[end]))
            ++end;
        // A point counts only with a digit on both sides: in "12." it is copied as ordinary text.
        if (end + 1 < arg.size() && arg[end] == '.' && isDecimalDigit(arg[end + 1])) {
            std::size_t fraction = end + 1;
            while (fraction < arg.size() && isDecimalDigit(arg[fraction]))
                ++fraction;
            double value = 0;
            if (numtext::parse(std::string_view(arg).substr(i, fraction - i), "en", value)) {
                // Keeps as many decimals as were written: for "176.7" end is 3 and fraction 5,
                // which gives one.
                out += numtext::fixed(value, static_cast<int>(fraction - end - 1), languageCode);
                i = fraction;
                continue;
            }
        }
        out.append(arg, i, end - i);
        i = end;
    }
    return out;
}

// The reasons whose arguments are lengths in millimetres, every number of them.
constexpr const char* kLengthKeys[] = { "modelTooTall", "modelsTooWide", "sliceAboveBuildHeight", "sliceOutsideBuildVolume" };

// The match is exact, so a key already ending in "Inches" is not converted again. Each key listed
// above needs a text for its inch form too.
bool namesLengths(const std::string& key)
{
    for (const char* lengths : kLengthKeys)
        if (key == lengths)
            return true;
    return false;
}

// The argument with each number in it ("160.0", "-3", "124") taken as millimetres and written
// in inches with two decimals and a point; everything else is left as it is.
std::string argumentInInches(const std::string& arg)
{
    std::string out;
    for (std::size_t i = 0; i < arg.size();) {
        // A minus is a sign only when no digit stands before it: in "10-20" it stays a separator
        // and both numbers convert as positive.
        const bool negative = arg[i] == '-' && i + 1 < arg.size() && isDecimalDigit(arg[i + 1])
            && (i == 0 || !isDecimalDigit(arg[i - 1]));
        if (!isDecimalDigit(arg[i]) && !negative) {
            out += arg[i++];
            continue;
        }
        std::size_t end = negative ? i + 1 : i;
        while (end < arg.size() && isDecimalDigit(arg[end]))
            ++end;
        if (end + 1 < arg.size() && arg[end] == '.' && isDecimalDigit(arg[end + 1]))
            for (++end; end < arg.size() && isDecimalDigit(arg[end]);)
                ++end;
        double millimetres = 0;
        if (numtext::parse(std::string_view(arg).substr(i, end - i), "en", millimetres))
            out += numtext::fixed(millimetres / 25.4, 2, "en");
        else
            out.append(arg, i, end - i);
        i = end;
    }
    return out;
}

}  // namespace

std::string failureMessage(const std::string& key, const std::vector<std::string>& args, std::string_view languageCode,
                           const std::function<std::string(const std::string&)>& text, LengthUnit unit)
{
    if (unit != LengthUnit::Inches || !namesLengths(key))
        return failureMessage(key, args, languageCode, text);
    std::vector<std::string> inches;
    for (const std::string& arg : args)
        inches.push_back(argumentInInches(arg));
    return failureMessage(key + "Inches", inches, languageCode, text);
}

std::string failureMessage(const std::string& key, const std::vector<std::string>& args, std::string_view languageCode,
                           const std::function<std::string(const std::string&)>& text)
{
    std::string pattern = text ? text(key) : std::string();
    // Without a lookup or a text the key itself is shown.
    if (pattern.empty())
        pattern = key;
    // One pass over the text: an argument is never searched for placeholders of its own.
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
            const std::size_t index = static_cast<std::size_t>(pattern[i + 1] - '1');
            // "%1" takes args[0]; a placeholder beyond the arguments vanishes, while "%0" or a
            // final "%" is copied as it stands.
            out += index < args.size() ? argumentInLanguage(args[index], languageCode) : std::string();
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

std::string packedReason(const std::string& key, std::initializer_list<std::string> args)
{
    std::string packed = key;
    for (const std::string& arg : args)
        packed += '\t' + arg;
    return packed;
}

void unpackReason(const std::string& packed, std::string& key, std::vector<std::string>& args)
{
    args.clear();
    std::size_t tab = packed.find('\t');
    key = packed.substr(0, tab);
    while (tab != std::string::npos) {
        const std::size_t next = packed.find('\t', tab + 1);
        // Two tabs in a row give an empty argument, so later arguments keep their placeholder
        // numbers.
        args.push_back(packed.substr(tab + 1, next == std::string::npos ? std::string::npos : next - tab - 1));
        tab = next;
    }
}

std::string failureMessage(const std::string& packed, std::string_view languageCode,
                           const std::function<std::string(const std::string&)>& text)
{
    std::string key;
    std::vector<std::string> args;
    unpackReason(packed, key, args);
    // No unit is passed, so lengths stay in millimetres.
    return failureMessage(key, args, languageCode, text);
}
