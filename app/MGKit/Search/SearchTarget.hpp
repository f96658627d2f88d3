#pragma once
// What a search result opens: a workspace, a chat in a workspace (at an item of its journal),
// a free chat, or a setting.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include <QString>

#include "MGKit/Directory/CrossHostItems.hpp"
#include "MGKit/Directory/WorkspaceSelection.hpp"

namespace mgkit {

struct SearchTarget {
    struct Workspace {
        WorkspaceSelection selection;
    };
    struct Chat {
        WorkspaceSelection selection;
        std::string sessionId;
        std::optional<std::int64_t> seq;
    };
    struct FreeChat {
        FreeChatSelection selection;
        std::optional<std::int64_t> seq;
    };
    struct Setting {
        QString id;
    };
    std::variant<Workspace, Chat, FreeChat, Setting> value;
};

} // namespace mgkit
