#include "mgd/claude_accounts/chats.hpp"

#include <filesystem>
#include <stdexcept>

#include "mgd/agents/registry/files.hpp"
#include "mgd/app/app.hpp"
#include "mgd/private_folders.hpp"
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
    try {
        paths::create_private_folder(app.paths.claude_accounts());
        paths::create_private_folder(folder);
    } catch (const std::filesystem::filesystem_error& e) {
        throw FsError(folder, e.code());
    }
    return std::pair<std::string, std::string>{"CLAUDE_CONFIG_DIR", folder.string()};
}

} // namespace mgd::claude_accounts
