#pragma once
// Orchestrator roles: a workspace whose orchestrator chat takes requests delegated by other chats.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

#include "mg_proto/json.hpp"

namespace mg_proto::domain {

enum class RolloverMode { Fork, Fresh, Compact };

// Which chat of the workspace takes delegated requests.
struct InboxIntake {
    static constexpr std::string_view json_name = "Inbox";
    static auto json_fields() { return std::tuple{}; }
    friend bool operator==(const InboxIntake&, const InboxIntake&) = default;
};
struct MostRecentIntake {
    static constexpr std::string_view json_name = "MostRecent";
    static auto json_fields() { return std::tuple{}; }
    friend bool operator==(const MostRecentIntake&, const MostRecentIntake&) = default;
};
struct ChatIntake {
    std::string sessionId;
    static constexpr std::string_view json_name = "Chat";
    static constexpr std::string_view json_expecting = "struct variant Intake::Chat";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("sessionId", &ChatIntake::sessionId)};
    }
    friend bool operator==(const ChatIntake&, const ChatIntake&) = default;
};
using Intake = std::variant<InboxIntake, MostRecentIntake, ChatIntake>;

} // namespace mg_proto::domain

MG_JSON_ENUM(mg_proto::domain::RolloverMode, "fork", "fresh", "compact");
MG_JSON_UNION(mg_proto::domain::Intake, "Intake", "kind", "inbox", "mostRecent", "chat");

namespace mg_proto::json {
template <>
struct UnknownTagText<mg_proto::domain::Intake> {
    static constexpr std::string_view text = "unknown intake ";
};
} // namespace mg_proto::json

namespace mg_proto::domain {

// Reads an intake like its union does, except that the array form of a kind without fields
// ignores what follows the tag, as its object form ignores other keys.
struct IntakeCodec {
    static std::string_view expecting() { return json::Codec<Intake>::expecting(); }
    static void read(const json::Value& v, const json::ReadContext& ctx, Intake& out);
    static void write(std::string& out, const Intake& i) { json::Codec<Intake>::write(out, i); }
    static json::Value to_value(const Intake& i) { return json::Codec<Intake>::to_value(i); }
};

struct Rollover {
    std::uint64_t atTokens = 0;
    RolloverMode mode = RolloverMode::Fork;
    bool archivePrevious = false;

    static constexpr std::string_view json_name = "Rollover";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("atTokens", &Rollover::atTokens), required("mode", &Rollover::mode),
                          required("archivePrevious", &Rollover::archivePrevious)};
    }
    friend bool operator==(const Rollover&, const Rollover&) = default;
};

struct OrchestratorRole {
    std::optional<std::string> responsibility; // none: the project's general orchestrator
    std::optional<std::string> instructions;
    Intake intake;
    Rollover rollover;

    static constexpr std::string_view json_name = "OrchestratorRole";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{optional("responsibility", &OrchestratorRole::responsibility),
                          optional("instructions", &OrchestratorRole::instructions),
                          required<IntakeCodec>("intake", &OrchestratorRole::intake),
                          required("rollover", &OrchestratorRole::rollover)};
    }
    friend bool operator==(const OrchestratorRole&, const OrchestratorRole&) = default;
};

// The chat that delegated a request.
struct RequestOrigin {
    std::string sessionId;
    std::string chatTitle;
    std::string hostId;
    std::string hostName;

    static constexpr std::string_view json_name = "RequestOrigin";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("sessionId", &RequestOrigin::sessionId),
                          required("chatTitle", &RequestOrigin::chatTitle), required("hostId", &RequestOrigin::hostId),
                          required("hostName", &RequestOrigin::hostName)};
    }
    friend bool operator==(const RequestOrigin&, const RequestOrigin&) = default;
};

} // namespace mg_proto::domain
