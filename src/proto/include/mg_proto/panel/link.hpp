#pragma once
// Where a click in a panel leads: a file, a chat, a workspace or a web address.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "mg_proto/json.hpp"

namespace mg_proto::panel {

struct PanelFileLink {
    std::string path;
    std::optional<std::uint32_t> line;

    static constexpr std::string_view json_name = "File";
    static constexpr std::string_view json_expecting = "struct variant PanelLink::File";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("path", &PanelFileLink::path), optional("line", &PanelFileLink::line)};
    }
    friend bool operator==(const PanelFileLink&, const PanelFileLink&) = default;
};

struct PanelChatLink {
    std::string sessionId;
    std::optional<std::int64_t> seq;

    static constexpr std::string_view json_name = "Chat";
    static constexpr std::string_view json_expecting = "struct variant PanelLink::Chat";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("sessionId", &PanelChatLink::sessionId), optional("seq", &PanelChatLink::seq)};
    }
    friend bool operator==(const PanelChatLink&, const PanelChatLink&) = default;
};

struct PanelWorkspaceLink {
    std::string workspaceId;

    static constexpr std::string_view json_name = "Workspace";
    static constexpr std::string_view json_expecting = "struct variant PanelLink::Workspace";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("workspaceId", &PanelWorkspaceLink::workspaceId)};
    }
    friend bool operator==(const PanelWorkspaceLink&, const PanelWorkspaceLink&) = default;
};

struct PanelUrlLink {
    std::string url;

    static constexpr std::string_view json_name = "Url";
    static constexpr std::string_view json_expecting = "struct variant PanelLink::Url";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("url", &PanelUrlLink::url)};
    }
    friend bool operator==(const PanelUrlLink&, const PanelUrlLink&) = default;
};

// Tagged by "kind". Links are stored and passed on unchanged; nothing resolves them here.
using PanelLink = std::variant<PanelFileLink, PanelChatLink, PanelWorkspaceLink, PanelUrlLink>;

// True for texts that begin with "http://" or "https://" (bytes, case-sensitive, no trimming).
bool is_web_url(std::string_view text) noexcept;

} // namespace mg_proto::panel

MG_JSON_UNION(mg_proto::panel::PanelLink, "PanelLink", "kind", "file", "chat", "workspace", "url");
