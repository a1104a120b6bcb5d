/*
 * Turns PLY type spellings into value holders and parses text values into them. fromSpelling picks
 * the scalar holder, which a list uses twice, for its count and its items. dataPush_BackASCII
 * appends what parseNumber finds, and a list copies itself through its parts' names, so
 * getTypeAsString and fromSpelling must agree on them.
 */
#include "formats3d/ply/PropertyDataType.h"

#include <cerrno>
#include <cstdlib>
#include <type_traits>

namespace {

// Base-10 parse in the manner of the standard conversions: leading white space, sign, digits;
// stops at the first character that cannot continue the number. Integers keep their low bits.
template <typename T>
bool parseNumber(const char* text, T& value)
{
    char* end = nullptr;
    if constexpr (std::is_floating_point_v<T>) {
        const double parsed = std::strtod(text, &end);
        if (end == text)
            return false;
        // A float target goes through toFloat, so "1e39" becomes infinity instead of an undefined
        // conversion.
        value = sizeof(T) == 4 ? T(PLYDOUBLE::toFloat(parsed)) : static_cast<T>(parsed);
    } else if constexpr (std::is_signed_v<T>) {
        const long long parsed = std::strtoll(text, &end, 10);
        if (end == text)
            return false;
        // "300" read as int8_t keeps 0x2C of 0x12C and gives 44.
        value = static_cast<T>(static_cast<unsigned long long>(parsed));
    } else {
        // strtoull accepts a minus sign and wraps, so "-1" read as uint8_t gives 255.
        const unsigned long long parsed = std::strtoull(text, &end, 10);
        if (end == text)
            return false;
        value = static_cast<T>(parsed);
    }
    return true;
}

}  // namespace

template <typename T, uint32_t Code>
std::string PLYScalar<T, Code>::getTypeAsString() const
{
    static const char* const names[] = { "char", "uchar", "short", "ushort", "int", "uint", "float", "double" };
    // Code is the index, so the order of the names must follow the codes 0 to 7.
    return names[Code];
}

template <typename T, uint32_t Code>
bool PLYScalar<T, Code>::dataPush_BackASCII(const char* text)
{
    T value {};
    if (!text || !parseNumber(text, value))
        return false;
    values.push_back(value);
    return true;
}

// The two members defined above are visible only here, so each scalar type needs its instantiation
// for other files to link.
template class PLYScalar<int8_t, 0>;
template class PLYScalar<uint8_t, 1>;
template class PLYScalar<int16_t, 2>;
template class PLYScalar<uint16_t, 3>;
template class PLYScalar<int32_t, 4>;
template class PLYScalar<uint32_t, 5>;
template class PLYScalar<float, 6>;
template class PLYScalar<double, 7>;

std::shared_ptr<PropertyDataType> PropertyDataType::fromSpelling(const std::string& s)
{
    if (s == "char" || s == "int8")
        return std::make_shared<PLYCHAR>();
    if (s == "uchar" || s == "uint8")
        return std::make_shared<PLYUCHAR>();
    if (s == "short" || s == "int16")
        return std::make_shared<PLYSHORT>();
    if (s == "ushort" || s == "uint16")
        return std::make_shared<PLYUSHORT>();
    if (s == "int" || s == "int32")
        return std::make_shared<PLYINT>();
    if (s == "uint" || s == "uint32")
        return std::make_shared<PLYUINT>();
    if (s == "float" || s == "float32")
        return std::make_shared<PLYFLOAT>();
    if (s == "double" || s == "float64")
        return std::make_shared<PLYDOUBLE>();
    return nullptr;
}

PLYLIST::PLYLIST(const std::string& prefixSpelling, const std::string& itemSpelling)
    : prefix(fromSpelling(prefixSpelling)), item(fromSpelling(itemSpelling))
{
}

std::shared_ptr<PropertyDataType> PLYLIST::getNewPDT() const
{
    // Only the type names are carried over, so the new list starts without values; a null part
    // matches no spelling and stays null.
    return std::make_shared<PLYLIST>(prefix ? prefix->getTypeAsString() : std::string(),
                                     item ? item->getTypeAsString() : std::string());
}
