#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// The type of one PLY property and, as a value holder, the values read for it. The header's
// property lines become prototypes; each element instance read from the data gets fresh
// holders from them (getNewPDT), which collect the value (or a list's items) from text or raw
// little-endian bytes and hand them on as floats.
class PropertyDataType {
public:
    virtual ~PropertyDataType() = default;

    virtual uint32_t getType() const = 0;
    virtual std::string getTypeAsString() const = 0;
    // One binary value's size; for a list, one item's.
    virtual int getTypeSizeInBytes() const = 0;
    // A list's count size; 0 for scalars.
    virtual int getPrefixSizeInBytes() const = 0;
    virtual std::shared_ptr<PropertyDataType> getNewPDT() const = 0;
    // Parses one value from the start of the text and appends it; false (nothing appended) when
    // the text does not begin with a number.
    virtual bool dataPush_BackASCII(const char* text) = 0;
    // Appends one value from getTypeSizeInBytes() bytes in little-endian order.
    virtual void dataPush_BackBinary(const char* bytes) = 0;
    // Stores a list's count from getPrefixSizeInBytes() bytes; nothing for scalars.
    virtual void passDataToPrefix(const char* bytes) = 0;
    virtual std::vector<float> getConvertedPrefixData() const = 0;
    virtual std::vector<float> convertData() const = 0;

    static constexpr uint32_t kListType = 8;

    // A new prototype for a scalar spelling of a PLY header ("uchar", "uint8", "float32", ...);
    // null for any other spelling.
    static std::shared_ptr<PropertyDataType> fromSpelling(const std::string& spelling);
};

// One scalar PLY type: its element type, type code and canonical name.
template <typename T, uint32_t Code>
class PLYScalar final : public PropertyDataType {
public:
    uint32_t getType() const override { return Code; }
    std::string getTypeAsString() const override;
    int getTypeSizeInBytes() const override { return int(sizeof(T)); }
    int getPrefixSizeInBytes() const override { return 0; }
    std::shared_ptr<PropertyDataType> getNewPDT() const override { return std::make_shared<PLYScalar>(); }
    bool dataPush_BackASCII(const char* text) override;
    void dataPush_BackBinary(const char* bytes) override
    {
        T value;
        std::memcpy(&value, bytes, sizeof value);
        values.push_back(value);
    }
    void passDataToPrefix(const char*) override {}
    std::vector<float> getConvertedPrefixData() const override { return {}; }
    std::vector<float> convertData() const override
    {
        std::vector<float> out;
        out.reserve(values.size());
        for (T v : values)
            out.push_back(toFloat(v));
        return out;
    }

    // Doubles beyond the float range become infinities rather than undefined conversions.
    static float toFloat(T v)
    {
        if constexpr (sizeof(T) == 8) {
            if (v > static_cast<T>(FLT_MAX))
                return HUGE_VALF;
            if (v < -static_cast<T>(FLT_MAX))
                return -HUGE_VALF;
        }
        return static_cast<float>(v);
    }

    std::vector<T> values;
};

using PLYCHAR = PLYScalar<int8_t, 0>;
using PLYUCHAR = PLYScalar<uint8_t, 1>;
using PLYSHORT = PLYScalar<int16_t, 2>;
using PLYUSHORT = PLYScalar<uint16_t, 3>;
using PLYINT = PLYScalar<int32_t, 4>;
using PLYUINT = PLYScalar<uint32_t, 5>;
using PLYFLOAT = PLYScalar<float, 6>;
using PLYDOUBLE = PLYScalar<double, 7>;

// A list property: the count's type (prefix) and the items' type (item, which holds the items).
class PLYLIST final : public PropertyDataType {
public:
    // From the header's spellings; an unknown spelling leaves that part null and the list unusable.
    PLYLIST(const std::string& prefixSpelling, const std::string& itemSpelling);

    bool usable() const { return prefix && item; }

    uint32_t getType() const override { return kListType; }
    std::string getTypeAsString() const override { return "list"; }
    int getTypeSizeInBytes() const override { return item ? item->getTypeSizeInBytes() : 0; }
    int getPrefixSizeInBytes() const override { return prefix ? prefix->getTypeSizeInBytes() : 0; }
    std::shared_ptr<PropertyDataType> getNewPDT() const override;
    bool dataPush_BackASCII(const char* text) override { return item && item->dataPush_BackASCII(text); }
    void dataPush_BackBinary(const char* bytes) override
    {
        if (item)
            item->dataPush_BackBinary(bytes);
    }
    void passDataToPrefix(const char* bytes) override
    {
        if (prefix)
            prefix->dataPush_BackBinary(bytes);
    }
    std::vector<float> getConvertedPrefixData() const override
    {
        return prefix ? prefix->convertData() : std::vector<float> {};
    }
    std::vector<float> convertData() const override { return item ? item->convertData() : std::vector<float> {}; }

    std::shared_ptr<PropertyDataType> prefix;
    std::shared_ptr<PropertyDataType> item;
};
