#pragma once
// The reply of `projectDelegate`: the workspace and the chat that took a delegated request.

#include <string_view>
#include <tuple>

#include "mg_proto/domain/session.hpp"
#include "mg_proto/domain/workspace.hpp"
#include "mg_proto/json.hpp"

namespace mg_proto::domain {

// Written only, into a reply's result.
struct Delegation {
    Workspace workspace;
    AgentSession session; // the chat that actually received it (a rollover's successor)
    bool newWorkspace = false; // a new workspace and chat were made for the request

    static constexpr std::string_view json_name = "Delegation";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("workspace", &Delegation::workspace), required("session", &Delegation::session),
                          required("newWorkspace", &Delegation::newWorkspace)};
    }
};

} // namespace mg_proto::domain
