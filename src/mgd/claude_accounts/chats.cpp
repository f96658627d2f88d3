#include "mgd/claude_accounts/chats.hpp"

#include <filesystem>
#include <stdexcept>

#include "mgd/agents/registry/files.hpp"
#include "mgd/app/app.hpp"
#include "mgd/fs_error.hpp"

namespace mgd::claude_accounts {

std::optional<std::string> new_chat_account(app::App&, const std::optional<std::string>&) { return std::nullopt; }

void remember(app::App&, const mg_proto::domain::AgentSession&) {}

std::optional<std::pair<std::string, std::string>> agent_variable(app::App& app,
                                                                  const mg_proto::domain::AgentSession& chat) {
    if (!chat.accountId)
        return std::nullopt;
    // An id that is a path ("..", "a/b") would point the agent at another folder.
    if (!agents::registry::valid_component(*chat.accountId))
        throw std::runtime_error(*chat.accountId + " is not a Claude account id");
    std::filesystem::path folder = app.paths.claude_accounts() / *chat.accountId;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        throw FsError(folder, ec);
    return std::pair<std::string, std::string>{"CLAUDE_CONFIG_DIR", folder.string()};
}

} // namespace mgd::claude_accounts
