#include "cloud/CloudRequest.h"

#include "cloud/Cloud.h"
#include "cloud/CloudLibrary.h"
#include "core/CloudUtils.h"

void SerializableStringParam::Serialize(rapidjson::Writer<StdStringBuffer>& writer)
{
    writer.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
}

void CloudRequest::AddParam(const char* name, SerializableParam* value)
{
    params.emplace_back(name, value);
}

void CloudRequest::AddParam(const char* name, const std::string& value)
{
    ownedParams.push_back(std::make_unique<SerializableStringParam>(value));
    params.emplace_back(name, ownedParams.back().get());
}

void CloudRequest::AddLibraryMethodParams(CloudLibrary& library)
{
    AddParam("email", library.GetEmail());
    AddParam("password", library.GetPassword());
    AddParam("device_hash", library.GetCloud().GetDeviceHash());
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
    // Where the secret's text lands (after the member's colon and opening quote), as the writer
    // escaped it: the signature takes exactly that place. Searching for the secret instead would
    // find it in the client id ("api") or miss it once escaped (a quote or backslash) and send it
    // in the clear.
    const size_t secretAt = text.text.size() + 2;
    writer.String(signingSecret.c_str(), static_cast<rapidjson::SizeType>(signingSecret.size()));
    const size_t secretLength = text.text.size() - 1 - secretAt;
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

    if (signingSecret.empty())
        return std::move(text.text);
    const std::string signature = CloudUtils::GetHexSha1(text.text);
    text.text.replace(secretAt, secretLength, signature);
    return std::move(text.text);
}
