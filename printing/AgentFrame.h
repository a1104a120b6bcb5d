#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

// The frame both ends of the agent link exchange: 4 magic bytes, the payload length as a
// big-endian unsigned 32-bit number, then the payload. One frame each way per connection.
namespace agentframe {

inline constexpr std::array<std::uint8_t, 4> kMagic { 0x39, 0x41, 0x3A, 0x6F };
inline constexpr std::size_t kHeaderSize = 8;
inline constexpr std::uint16_t kDefaultPort = 53151;

inline std::array<std::uint8_t, 4> encodeLength(std::uint32_t length)
{
    return { static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
             static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length) };
}

inline std::uint32_t decodeLength(const std::array<std::uint8_t, 4>& bytes)
{
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16)
        | (std::uint32_t(bytes[2]) << 8) | std::uint32_t(bytes[3]);
}

inline bool hasMagic(const std::array<std::uint8_t, 4>& bytes) { return bytes == kMagic; }

// The whole frame in one buffer, so it leaves in one send call.
inline std::string encodeFrame(const std::string& payload)
{
    std::string frame(kMagic.begin(), kMagic.end());
    auto length = encodeLength(static_cast<std::uint32_t>(payload.size()));
    frame.append(length.begin(), length.end());
    frame += payload;
    return frame;
}

// The port both ends use. T3D_AGENT_PORT overrides it so tests can run side by side; the
// application never sets it, and a value that is not a port number is ignored.
inline std::uint16_t agentPort()
{
    const char* text = std::getenv("T3D_AGENT_PORT");
    if (!text || !*text)
        return kDefaultPort;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (*end != '\0' || value <= 0 || value > 65535)
        return kDefaultPort;
    return static_cast<std::uint16_t>(value);
}

}  // namespace agentframe
