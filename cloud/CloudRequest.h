#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/SerializableParam.h"

class CloudLibrary;

// A string parameter of a web-API call.
class SerializableStringParam : public SerializableParam {
public:
    explicit SerializableStringParam(std::string text) : value(std::move(text)) {}
    void Serialize(rapidjson::Writer<StdStringBuffer>& writer) override;

    std::string value;
};

// One call of the maker's web API: a method name and its parameters in order. ToString writes
// the envelope the web API expects: the client id, the method, the parameters followed by a
// fresh random token, and a signature over the whole text.
class CloudRequest {
public:
    static constexpr const char* kClientId = "vor_api";

    // The method name is not copied: callers pass string literals.
    explicit CloudRequest(const char* methodName) : method(methodName) {}
    CloudRequest(const CloudRequest&) = delete;
    CloudRequest& operator=(const CloudRequest&) = delete;

    // A borrowed value: the caller keeps it alive until ToString has run.
    void AddParam(const char* name, SerializableParam* value);
    // A copied text, owned by the request.
    void AddParam(const char* name, const std::string& value);
    // The account's e-mail as typed, its password and this device's hash.
    void AddLibraryMethodParams(CloudLibrary& library);

    // The envelope signed with `signingSecret`, the secret of the cloud root that sends it
    // (Cloud::GetSigningSecret). The signature is the SHA-1 of the text written with the secret
    // in its place; the web API checks it by putting the secret back. Without a configured
    // secret the text goes unsigned (an empty signature). Each call makes a new token and
    // signature.
    std::string ToString(const std::string& signingSecret) const;

private:
    const char* method;
    std::vector<std::pair<const char*, SerializableParam*>> params;
    std::vector<std::unique_ptr<SerializableStringParam>> ownedParams;
};
