/*
 * Declares the parameter records for the life of an agent panel: creating it, changing it, giving
 * it an owner or scope, acting on its nodes and reading what its web nodes serve. Apart from
 * PanelCreate, which has no id to give yet, each record names its panel by panelId, and those
 * aimed at a node add nodeId. PanelUpdate and PanelPatch also take an expected version, which
 * guards a change against one made in between. Larger payloads come from the carried namespace and
 * are read by their own codecs.
 */
#pragma once
// Parameters of the agent panel kinds.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "mg_proto/json/record.hpp"
#include "mg_proto/messages/requests/records.hpp"

namespace mg_proto::messages::requests {

struct PanelCreate {
    carried::NewPanel panel;

    static constexpr std::string_view json_name = "PanelCreate";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("panel", &PanelCreate::panel)};
    }
    friend bool operator==(const PanelCreate&, const PanelCreate&) = default;
};

// Changes a panel; with expectedVersion only when the panel is at that version.
struct PanelUpdate {
    std::string panelId;
    // With 7 here and the panel already at 8, the change isn't made. An optional holding 0 still
    // asks for version 0, so test has_value() and not the number; none drops the condition.
    std::optional<std::uint64_t> expectedVersion;
    // The carried:: prefix is needed: inside this struct the bare name PanelUpdate means the
    // request itself, and a class can't hold a member of its own type.
    carried::PanelUpdate update;

    static constexpr std::string_view json_name = "PanelUpdate";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("panelId", &PanelUpdate::panelId), optional("expectedVersion",
                                  &PanelUpdate::expectedVersion), required("update", &PanelUpdate::update)};
    }
    friend bool operator==(const PanelUpdate&, const PanelUpdate&) = default;
};

// Changes a panel through a list of operations, where PanelUpdate carries one update record.
struct PanelPatch {
    std::string panelId;
    std::optional<std::uint64_t> expectedVersion;
    // A vector keeps the operations in the order they were sent, and == respects it: the same two
    // operations swapped make a different request.
    std::vector<carried::PanelPatchOp> ops;

    static constexpr std::string_view json_name = "PanelPatch";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("panelId", &PanelPatch::panelId), optional("expectedVersion",
                                  &PanelPatch::expectedVersion), required("ops", &PanelPatch::ops)};
    }
    friend bool operator==(const PanelPatch&, const PanelPatch&) = default;
};

// Makes a chat the panel's owner.
struct PanelAdopt {
    std::string panelId;
    std::string sessionId;

    static constexpr std::string_view json_name = "PanelAdopt";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("panelId", &PanelAdopt::panelId), required("sessionId", &PanelAdopt::sessionId)};
    }
    friend bool operator==(const PanelAdopt&, const PanelAdopt&) = default;
};

// Takes both ids because the event is addressed by panel and node; the record has no event id, so
// it can't single out one of several events on the same node.
struct PanelEventDiscard {
    std::string panelId;
    std::string nodeId;

    static constexpr std::string_view json_name = "PanelEventDiscard";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("panelId", &PanelEventDiscard::panelId), required("nodeId",
                                  &PanelEventDiscard::nodeId)};
    }
    friend bool operator==(const PanelEventDiscard&, const PanelEventDiscard&) = default;
};

struct PanelPin {
    std::string panelId;
    // Carries the wanted state and not a toggle, so sending true twice asks for the same result as
    // sending it once.
    bool pinned = false;

    static constexpr std::string_view json_name = "PanelPin";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("panelId", &PanelPin::panelId), required("pinned", &PanelPin::pinned)};
    }
    friend bool operator==(const PanelPin&, const PanelPin&) = default;
};

struct PanelGlance {
    std::string panelId;
    // Also a state to set, not a flip; the JSON key is required, so the false default matters just
    // for records built in code.
    bool glance = false;

    static constexpr std::string_view json_name = "PanelGlance";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("panelId", &PanelGlance::panelId), required("glance", &PanelGlance::glance)};
    }
    friend bool operator==(const PanelGlance&, const PanelGlance&) = default;
};

struct PanelSetScope {
    std::string panelId;
    carried::PanelScope scope;

    static constexpr std::string_view json_name = "PanelSetScope";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("panelId", &PanelSetScope::panelId), required("scope", &PanelSetScope::scope)};
    }
    friend bool operator==(const PanelSetScope&, const PanelSetScope&) = default;
};

// A user action on a node; value is any JSON, null included, and must be present.
struct PanelAct {
    std::string panelId;
    std::string nodeId;
    // A json::Value and not an optional, because null is a legitimate value here: making the key
    // required keeps "sent null" apart from "sent nothing".
    json::Value value;

    static constexpr std::string_view json_name = "PanelAct";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("panelId", &PanelAct::panelId), required("nodeId", &PanelAct::nodeId),
                                  required("value", &PanelAct::value)};
    }
    friend bool operator==(const PanelAct&, const PanelAct&) = default;
};

// Reloads one web node, or every web node of the panel.
struct PanelWebReload {
    std::string panelId;
    // None selects every web node. An optional holding "" is not none, so it must not be taken as
    // a request to reload them all.
    std::optional<std::string> nodeId;

    static constexpr std::string_view json_name = "PanelWebReload";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("panelId", &PanelWebReload::panelId), optional("nodeId",
                                  &PanelWebReload::nodeId)};
    }
    friend bool operator==(const PanelWebReload&, const PanelWebReload&) = default;
};

// Up to length bytes from offset of a file that a web node serves.
struct PanelWebRead {
    std::string panelId;
    std::string nodeId;
    std::string path;
    // Counted in bytes from 0: offset 4096 with length 1024 covers bytes 4096 to 5119. If the file
    // ends at byte 4999, just 904 bytes are left to return, so a reader must go by the size it got
    // and not by length.
    std::uint64_t offset = 0;
    std::uint64_t length = 0;

    static constexpr std::string_view json_name = "PanelWebRead";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("panelId", &PanelWebRead::panelId), required("nodeId", &PanelWebRead::nodeId),
                                  required("path", &PanelWebRead::path), required("offset", &PanelWebRead::offset),
                                  required("length", &PanelWebRead::length)};
    }
    friend bool operator==(const PanelWebRead&, const PanelWebRead&) = default;
};

} // namespace mg_proto::messages::requests
