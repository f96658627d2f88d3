#pragma once
// A project: a folder on the host (a git repository or a plain folder) that the user works in.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "mg_proto/claude_accounts/chat_account.hpp"
#include "mg_proto/json.hpp"

namespace mg_proto::domain {

// Who decided a project's emoji.
enum class EmojiSource { Pending, Host, User };

} // namespace mg_proto::domain

MG_JSON_ENUM(mg_proto::domain::EmojiSource, "pending", "host", "user");

namespace mg_proto::domain {

struct Project {
    std::string id;
    std::string name;
    std::optional<std::string> displayName;
    std::optional<std::string> emoji;
    EmojiSource emojiSource = EmojiSource::Pending;
    std::string repoPath;
    bool isGit = false;
    std::optional<std::string> defaultBranch;
    bool isUnity = false;
    // "" is a Unity project in repoPath itself, distinct from none.
    std::optional<std::string> unityProject;
    std::optional<std::string> folderId;
    bool pinned = false;
    // None: the host's built-in choice; an empty list copies nothing.
    std::optional<std::vector<std::string>> cloneFolders;
    std::optional<claude_accounts::ChatAccount> lastAccount;
    std::int64_t createdAt = 0;

    static constexpr std::string_view json_name = "Project";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("id", &Project::id),
                          required("name", &Project::name),
                          optional("displayName", &Project::displayName),
                          optional("emoji", &Project::emoji),
                          required("emojiSource", &Project::emojiSource),
                          required("repoPath", &Project::repoPath),
                          required("isGit", &Project::isGit),
                          optional("defaultBranch", &Project::defaultBranch),
                          required("isUnity", &Project::isUnity),
                          // Has a default, so a short array form may stop before it.
                          defaulted("unityProject", &Project::unityProject),
                          optional("folderId", &Project::folderId),
                          required("pinned", &Project::pinned),
                          optional("cloneFolders", &Project::cloneFolders),
                          optional("lastAccount", &Project::lastAccount),
                          required("createdAt", &Project::createdAt)};
    }

    // How the host names the project to the user: "[emoji ]displayName-or-name".
    std::string label() const;

    friend bool operator==(const Project&, const Project&) = default;
};

} // namespace mg_proto::domain
