#pragma once

#include <string>

#include <rapidjson/writer.h>

// The output stream of RapidJSON's writer for JSON written into a string: Put appends one
// character, Flush does nothing.
struct StdStringBuffer {
    using Ch = char;
    void Put(Ch c) { text.push_back(c); }
    void Flush() {}
    std::string text;
};

// A value that writes itself as one JSON value (string, number, array or object): a web-API
// parameter or a usage event.
class SerializableParam {
public:
    virtual ~SerializableParam() = default;
    virtual void Serialize(rapidjson::Writer<StdStringBuffer>& writer) = 0;
};
