#pragma once
// One workspace of one host, and its text form "host id/workspace id" that sidebar items,
// list selections and notification targets carry.

#include <optional>
#include <string>
#include <string_view>

namespace mgkit {

struct WorkspaceSelection {
    std::string hostId;
    std::string workspaceId;

    std::string itemId() const { return hostId + "/" + workspaceId; }
    // Split at the first "/" only, so a workspace id may hold "/"; an empty part gives none.
    static std::optional<WorkspaceSelection> fromItemId(std::string_view text) {
        auto at = text.find('/');
        if (at == std::string_view::npos || at == 0 || at + 1 == text.size()) return std::nullopt;
        return WorkspaceSelection{std::string(text.substr(0, at)), std::string(text.substr(at + 1))};
    }

    friend bool operator==(const WorkspaceSelection&, const WorkspaceSelection&) = default;
    friend auto operator<=>(const WorkspaceSelection&, const WorkspaceSelection&) = default;
};

} // namespace mgkit
