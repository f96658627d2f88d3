/*
 * Describes the opening exchange as plain JSON records: the client's hello, the host's hello, and
 * the rejection with its reasons. None of them has a tag member, so only their keys tell them
 * apart.
 */
#pragma once
// The hello messages that open every connection, one text message each way.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "mg_proto/json.hpp"

namespace mg_proto::messages {

// Both hello structs start out with this number, so raising it changes what each side announces
// unless the field is set explicitly.
inline constexpr std::uint32_t protocol_version = 1;

struct ClientHello {
    std::uint32_t protocol = protocol_version;
    std::string clientStatic;
    std::string clientEphemeral;
    std::string clientName;
    // The only optional key of the exchange; a hello without it still reads, with the member
    // empty.
    std::optional<std::string> pairingToken;

    static constexpr std::string_view json_name = "ClientHello";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("protocol", &ClientHello::protocol), required("clientStatic", &ClientHello::clientStatic),
                          required("clientEphemeral", &ClientHello::clientEphemeral),
                          required("clientName", &ClientHello::clientName),
                          optional("pairingToken", &ClientHello::pairingToken)};
    }
    friend bool operator==(const ClientHello&, const ClientHello&) = default;
};

struct HostHello {
    std::uint32_t protocol = protocol_version;
    std::string hostId;
    std::string hostName;
    std::string hostStatic;
    std::string hostEphemeral;

    static constexpr std::string_view json_name = "HostHello";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("protocol", &HostHello::protocol), required("hostId", &HostHello::hostId),
                          required("hostName", &HostHello::hostName), required("hostStatic", &HostHello::hostStatic),
                          required("hostEphemeral", &HostHello::hostEphemeral)};
    }
    friend bool operator==(const HostHello&, const HostHello&) = default;
};

// Shares no key with HostHello, so a "reason" marks a rejection.
struct HandshakeRejected {
    std::string reason;

    static constexpr std::string_view json_name = "HandshakeRejected";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("reason", &HandshakeRejected::reason)};
    }
    friend bool operator==(const HandshakeRejected&, const HandshakeRejected&) = default;
};

// Part of the wire format: a client may compare against this exact text.
inline constexpr std::string_view reason_unpaired = "unpaired";
// A function, unlike the constant above, because the text depends on the number passed in; the
// caller owns the result.
std::string reason_unsupported_protocol(std::uint32_t protocol);

} // namespace mg_proto::messages
