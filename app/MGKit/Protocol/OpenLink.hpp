#pragma once
// Deep links "mossygecko://open?host=…" to a place on a host: a workspace (or one chat in it) on
// one of four screens, a chat outside workspaces, a project, or an agent panel.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "MGKit/Protocol/LiveActivity.hpp"

namespace mgkit {

struct OpenLink {
    struct Chat {
        std::string workspaceId;
        std::optional<std::string> sessionId;
        LiveActivityPlace place = LiveActivityPlace::Workspace;
        friend bool operator==(const Chat&, const Chat&) = default;
    };
    struct FreeChat {
        std::string sessionId;
        friend bool operator==(const FreeChat&, const FreeChat&) = default;
    };
    struct Project {
        std::string projectId;
        friend bool operator==(const Project&, const Project&) = default;
    };
    struct Panel {
        std::string panelId;
        friend bool operator==(const Panel&, const Panel&) = default;
    };
    using Target = std::variant<Chat, FreeChat, Project, Panel>;

    std::string hostId;
    Target target;

    // An ended entry with a project opens the project; one with a workspace its chat; else the
    // free chat. None for an entry without any of them.
    static std::optional<OpenLink> forEntry(const std::string& hostId, const LiveActivityEntry& entry);
    static OpenLink forGlance(const std::string& hostId, const LiveActivityGlance& glance);
    // The first entry's link, else the first glance's, else none.
    static std::optional<OpenLink> topLink(const std::string& hostId, const LiveActivityState& state);

    std::string url() const;
    static std::optional<OpenLink> parse(std::string_view url);

    friend bool operator==(const OpenLink&, const OpenLink&) = default;
};

// Only web links go to the system to be opened; any other scheme could start a program.
bool mayOpenExternally(std::string_view url);

} // namespace mgkit
