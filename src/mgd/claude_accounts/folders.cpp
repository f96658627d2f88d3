/*
 * Builds and maintains an added account's configuration folder so that it follows the main
 * configuration while keeping its own state file. prepare() is the way in and can be repeated: it
 * creates what is missing, links shared entries by symbolic link, and copies the main MCP servers
 * into the account's `.claude.json`. Where the main configuration lies depends on the daemon's own
 * CLAUDE_CONFIG_DIR. The state file is rewritten only when its servers differ, through a temporary
 * file and a rename.
 */
#include "mgd/claude_accounts/folders.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "mg_proto/json.hpp"
#include "mg_proto/json/write.hpp"
#include "mgd/agents/registry/files.hpp"
#include "mgd/app/app.hpp"
#include "mgd/core/paths.hpp"
#include "mgd/os/fs_error.hpp"
#include "mgd/os/private_folders.hpp"

namespace mgd::claude_accounts {

namespace fs = std::filesystem;
namespace json = mg_proto::json;

namespace {

// The parts of the main configuration every account shares.
constexpr std::string_view shared_entries[] = {"settings.json", "settings.local.json", "CLAUDE.md",
                                               "skills",        "commands",            "agents",
                                               "plugins",       "projects",            "keybindings.json"};

// Objects compare by their members whatever their order.
bool same(const json::Value& a, const json::Value& b) {
    // Equal sizes plus finding each member of one in the other is enough: {"a":1,"b":2} matches
    // {"b":2,"a":1}. Array order does count, so [1,2] and [2,1] differ.
    if (a.is_object() && b.is_object()) {
        const auto& x = a.as_object();
        const auto& y = b.as_object();
        if (x.size() != y.size())
            return false;
        return std::all_of(x.begin(), x.end(), [&](const json::Member& m) {
            const json::Value* other = b.find(m.key);
            return other && same(m.value, *other);
        });
    }
    if (a.is_array() && b.is_array())
        return std::equal(a.as_array().begin(), a.as_array().end(), b.as_array().begin(), b.as_array().end(), same);
    return a == b;
}

// Appends the value with two spaces per level. The opening bracket gets no indent because the
// caller has already written the indent or key before it; depth applies to the closing bracket and
// depth + 1 to the members. Empty objects and arrays take the last branch and stay on one line.
void write_pretty(std::string& out, const json::Value& v, int depth) {
    auto indent = [&](int d) { out.append(static_cast<std::size_t>(d) * 2, ' '); };
    if (v.is_object() && !v.as_object().empty()) {
        out += "{\n";
        bool first = true;
        for (const auto& m : v.as_object()) {
            if (!first)
                out += ",\n";
            first = false;
            indent(depth + 1);
            json::write_string(out, m.key);
            out += ": ";
            write_pretty(out, m.value, depth + 1);
        }
        out += "\n";
        indent(depth);
        out += "}";
    } else if (v.is_array() && !v.as_array().empty()) {
        out += "[\n";
        bool first = true;
        for (const auto& item : v.as_array()) {
            if (!first)
                out += ",\n";
            first = false;
            indent(depth + 1);
            write_pretty(out, item, depth + 1);
        }
        out += "\n";
        indent(depth);
        out += "]";
    } else {
        json::write_value(out, v);
    }
}

// None when the file does not exist; other read errors throw.
std::optional<std::string> read_file(const fs::path& file) {
    std::error_code ec;
    // exists() reports an error for, say, an unreadable parent folder; that must not pass for a
    // missing file, or callers would carry on with empty defaults.
    if (!fs::exists(file, ec)) {
        if (ec && ec != std::errc::no_such_file_or_directory)
            throw os::FsError(file, ec);
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

std::optional<fs::path> own_config_dir() {
    const char* dir = std::getenv("CLAUDE_CONFIG_DIR");
    // A variable set to the empty string counts as unset.
    if (!dir || !*dir)
        return std::nullopt;
    return fs::path(dir);
}

namespace {

fs::path main_config() {
    if (auto dir = own_config_dir())
        return *dir;
    return core::paths::home() / ".claude";
}

// The two layouts differ: under CLAUDE_CONFIG_DIR the state file lies inside the configuration
// folder, otherwise it lies in the home folder next to `.claude`.
fs::path main_state_file() {
    if (auto dir = own_config_dir())
        return *dir / ".claude.json";
    return core::paths::home() / ".claude.json";
}

void link_shared(const fs::path& dir) {
    fs::path base = main_config();
    for (auto name : shared_entries) {
        std::error_code ec;
        if (!fs::exists(base / name, ec))
            continue;
        // symlink_status looks at the entry itself, so a dangling link or a file of the account's
        // own counts as present and is left alone.
        if (fs::symlink_status(dir / name, ec).type() != fs::file_type::not_found)
            continue;
        fs::create_symlink(base / name, dir / name, ec);
        if (ec)
            throw os::FsError(dir / name, ec);
    }
}

void follow_mcp_servers(const fs::path& dir) {
    // Stays null when the main state file or its "mcpServers" is missing. An account without the
    // member also compares as null below, so in that case nothing is written.
    json::Value servers;
    if (auto text = read_file(main_state_file())) {
        auto doc = json::parse(*text);
        if (const json::Value* found = doc.find("mcpServers"))
            servers = *found;
    }
    fs::path own = dir / ".claude.json";
    json::Value doc = json::Value(json::Object{});
    if (auto text = read_file(own))
        doc = json::parse(*text);
    // Checked before as_object() below; a file of another shape is reported and left as it is.
    if (!doc.is_object())
        throw std::runtime_error(own.string() + " holds no JSON object");
    const json::Value* current = doc.find("mcpServers");
    if (same(current ? *current : json::Value(), servers))
        return;
    auto& members = doc.as_object();
    auto it = std::find_if(members.begin(), members.end(), [](const json::Member& m) { return m.key == "mcpServers"; });
    // Replaces or adds this one member in the parsed document, so the account's other members are
    // written back with it.
    if (it != members.end())
        it->value = servers;
    else
        members.emplace_back("mcpServers", servers);

    std::string out;
    write_pretty(out, doc, 0);
    // Lies in the same folder so that the rename stays within one file system and replaces the old
    // file in one step; a reader sees the old content or the new, not half of it.
    fs::path temporary = dir / ".claude.json.mg";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << out;
        // Flushing here brings out write errors such as a full disk while they can still throw;
        // the destructor would swallow them. The enclosing block closes the file before the
        // rename.
        if (!file.flush())
            throw std::runtime_error("cannot write " + temporary.string());
    }
    // The file may come to hold secrets of its own; it is the account's alone.
    fs::permissions(temporary, fs::perms::owner_read | fs::perms::owner_write);
    std::error_code ec;
    fs::rename(temporary, own, ec);
    if (ec)
        throw os::FsError(own, ec);
}

} // namespace

fs::path folder(app::App& app, std::string_view account_id) {
    // An id that is a path ("..", "a/b") would point the agent at another folder.
    if (!agents::registry::valid_component(account_id))
        throw std::runtime_error(std::string(account_id) + " is not a Claude account id");
    return app.paths.claude_accounts() / account_id;
}

fs::path prepare(app::App& app, std::string_view account_id) {
    fs::path dir = folder(app, account_id);
    try {
        // The parent comes first, as the account's folder is made inside it. Both must exist
        // before links and the state file can be written.
        os::paths::create_private_folder(app.paths.claude_accounts());
        os::paths::create_private_folder(dir);
    } catch (const fs::filesystem_error& e) {
        throw os::FsError(dir, e.code());
    }
    link_shared(dir);
    follow_mcp_servers(dir);
    return dir;
}

} // namespace mgd::claude_accounts
