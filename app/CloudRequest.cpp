/*
 * Builds the JSON envelope of a web-API call. AddParam collects the parameters, and ToString
 * writes them in that order between the authentication block and a newly generated token, then
 * signs the whole text.
 */
#include "app/CloudRequest.h"

#include "core/CloudUtils.h"

void SerializableStringParam::Serialize(rapidjson::Writer<StdStringBuffer>& writer)
{
    writer.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
}

void CloudRequest::AddParam(const char* name, SerializableParam* value)
{
    // The pointer is kept, not the value: the object must live until the last ToString. A null is
    // written as JSON null.
    params.emplace_back(name, value);
}

void CloudRequest::AddParam(const char* name, const std::string& value)
{
    ownedParams.push_back(std::make_unique<SerializableStringParam>(value));
    params.emplace_back(name, ownedParams.back().get());
}

std::string CloudRequest::ToString(const std::string& signingSecret) const
{
    const std::string token = CloudUtils::GenerateUuid(16);
    StdStringBuffer text;
    text.text.reserve(4096);
    rapidjson::Writer<StdStringBuffer> writer(text);
    writer.StartObject();
    writer.Key("authentication");
    writer.StartObject();
    writer.Key("id");
    writer.String(kClientId);
    writer.Key("password");
    writer.String(signingSecret.c_str(), static_cast<rapidjson::SizeType>(signingSecret.size()));
    writer.EndObject();
    writer.Key("method");
    writer.StartObject();
    writer.Key("method_name");
    writer.String(method);
    writer.Key("parameters");
    writer.StartObject();
    for (const auto& [name, value] : params) {
        writer.Key(name);
        if (value)
            value->Serialize(writer);
        else
            writer.Null();
    }
    writer.Key("token");
    writer.String(token.c_str(), static_cast<rapidjson::SizeType>(token.size()));
    writer.EndObject();
    writer.EndObject();
    writer.EndObject();

    // An empty secret would be found at position 0, and the replacement would put the signature
    // before the opening brace.
    if (signingSecret.empty())
        return std::move(text.text);
    // The secret was written right after the client id, so its first occurrence is that one.
    const size_t at = text.text.find(signingSecret);
    // The digest is taken while the secret is still in the text, then overwrites it; hashing after
    // the replacement would give a different signature.
    const std::string signature = CloudUtils::GetHexSha1(text.text);
    if (at != std::string::npos)
        text.text.replace(at, signingSecret.size(), signature);
    return std::move(text.text);
}
