#pragma once
// The data folder and the paths the daemon derives from it.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace mgd::core::paths {

// The home folder ($HOME); an error when it is not set.
std::filesystem::path home();

// $MG_DATA when set (unchanged); on Linux $XDG_DATA_HOME/mossy.gecko, else
// ~/.local/share/mossy.gecko; on macOS ~/Library/Application Support/mossy.gecko.
std::filesystem::path data_dir();

// An id or name that becomes one path component: refused when empty, ".", "..", or holding
// "/" or NUL. Throws std::invalid_argument naming `what`.
void check_component(std::string_view value, std::string_view what);
bool is_safe_component(std::string_view value) noexcept;

struct Paths {
    std::filesystem::path root;

    // data_dir(), with its "attachments" folder created (and every missing parent).
    static Paths resolve();
    // The same for a given folder (tests, tools).
    static Paths at(std::filesystem::path root);

    std::filesystem::path database() const { return root / "mossygecko.sqlite"; }
    std::filesystem::path host_key() const { return root / "host.key"; }
    std::filesystem::path account_key() const { return root / "account.key"; }
    std::filesystem::path local_token() const { return root / "local.token"; }
    std::filesystem::path local_pairing() const { return root / "local-pairing.json"; }
    std::filesystem::path lock_file() const { return root / "mgd.lock"; }
    std::filesystem::path providers_file() const; // $MG_PROVIDERS_FILE or root/providers.json
    std::filesystem::path acp_catalog() const { return root / "acp-catalog.json"; }
    std::filesystem::path providers() const { return root / "providers"; }
    std::filesystem::path claude_accounts() const { return root / "claude-accounts"; }
    std::filesystem::path attachments() const { return root / "attachments"; }
    std::filesystem::path uploads() const { return root / "uploads"; }
    std::filesystem::path schedule_uploads() const { return root / "schedule-uploads"; }

    // root/uploads/<chat>/<attachment>-<file name>; each part checked with check_component.
    std::filesystem::path upload(std::string_view chat_id, std::string_view attachment_id,
                                 std::string_view file_name) const;
    // root/schedule-uploads/<attachment>-<file name>.
    std::filesystem::path schedule_upload(std::string_view attachment_id, std::string_view file_name) const;
    // root/schedule-state/<schedule>.
    std::filesystem::path schedule_state(std::string_view schedule_id) const;
};

} // namespace mgd::core::paths
