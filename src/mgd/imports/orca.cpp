#include "mgd/imports/orca.hpp"

#include <sqlite3.h>
#include <stdlib.h>

#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include "mg_proto/json.hpp"
#include "mgd/os/home_paths.hpp"
#include "mgd/os/temp_folder.hpp"

namespace mgd::imports::orca {

namespace dom = mg_proto::domain;
namespace fs = std::filesystem;
using mg_proto::json::Value;

namespace {

class Database {
public:
    explicit Database(const fs::path& file) {
        int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) {
            std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            sqlite3_close(db_);
            throw std::runtime_error(message);
        }
    }
    ~Database() { sqlite3_close(db_); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The payload of one domain's row, parsed.
    Value payload(std::string_view domain) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, "SELECT payload FROM profile_state_documents WHERE domain = ?1", -1, &st,
                               nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
        struct Finalize {
            sqlite3_stmt* st;
            ~Finalize() { sqlite3_finalize(st); }
        } finalize{st};
        sqlite3_bind_text(st, 1, domain.data(), static_cast<int>(domain.size()), SQLITE_TRANSIENT);
        int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE)
            throw std::runtime_error("Query returned no rows");
        if (rc != SQLITE_ROW)
            throw std::runtime_error(sqlite3_errmsg(db_));
        const unsigned char* text = sqlite3_column_text(st, 0);
        std::string_view json(text ? reinterpret_cast<const char*>(text) : "",
                              static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
        return mg_proto::json::parse(json);
    }

private:
    sqlite3* db_ = nullptr;
};

const std::string* string_member(const Value& object, std::string_view key) {
    const Value* v = object.find(key);
    return v && v->is_string() ? &v->as_string() : nullptr;
}

dom::WorkspaceStatus lane(const Value& meta) {
    const std::string* s = string_member(meta, "workspaceStatus");
    if (s && (*s == "done" || *s == "completed"))
        return dom::WorkspaceStatus::Done;
    if (s && (*s == "in-review" || *s == "to-review"))
        return dom::WorkspaceStatus::Review;
    return dom::WorkspaceStatus::Doing;
}

} // namespace

fs::path data_dir() {
    if (const char* v = std::getenv("MG_ORCA_DATA"); v && *v)
        return v;
#ifdef __APPLE__
    return os::paths::home() / "Library/Application Support/orca";
#else
    if (const char* v = std::getenv("XDG_CONFIG_HOME"); v && *v == '/')
        return fs::path(v) / "orca";
    return os::paths::home() / ".config/orca";
#endif
}

fs::path profile() { return data_dir() / "profiles/local-default/profile-state.db"; }

std::vector<Candidate> read(const fs::path& profile_db) {
    // Orca never ran here: an empty copy would only fail on its missing table.
    std::error_code missing;
    if (!fs::exists(profile_db, missing)) throw std::runtime_error(std::string(no_data));
    os::TempFolder temp(fs::temp_directory_path(), "mgd-orca-");
    const fs::path copy = temp.path() / "profile-state.db";
    for (std::string_view suffix : {"", "-wal", "-shm"}) {
        fs::path from = profile_db;
        from += suffix;
        std::error_code ec;
        if (!fs::exists(from, ec))
            continue;
        fs::path to = copy;
        to += suffix;
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    }
    Database db(copy);

    std::map<std::string, std::string> repos;
    std::vector<std::string> plain;
    if (Value payload = db.payload("repos"); payload.is_array()) {
        for (const Value& repo : payload.as_array()) {
            const std::string* id = string_member(repo, "id");
            const std::string* path = string_member(repo, "path");
            if (id && path)
                repos.insert_or_assign(*id, *path);
            const std::string* kind = string_member(repo, "kind");
            if (kind && *kind != "git" && path)
                plain.push_back(*path);
        }
    }

    std::vector<Candidate> out;
    if (Value payload = db.payload("worktreeMeta"); payload.is_object()) {
        for (const auto& [key, meta] : payload.as_object()) {
            const std::string* host = string_member(meta, "hostId");
            if (host && *host != "local")
                continue; // another host's worktree
            auto cut = key.find("::");
            if (cut == std::string::npos)
                continue;
            auto repo = repos.find(key.substr(0, cut));
            if (repo == repos.end())
                continue;
            const Value* pinned = meta.find("isPinned");
            out.push_back(Candidate{repo->second, key.substr(cut + 2), std::nullopt,
                                    pinned && pinned->is_bool() && pinned->as_bool(), lane(meta)});
        }
    }
    const std::size_t worktrees = out.size();
    for (const auto& folder : plain) {
        bool listed = false;
        for (std::size_t i = 0; i < worktrees; ++i)
            listed = listed || out[i].path == fs::path(folder);
        if (!listed)
            out.push_back(Candidate{folder, folder, std::nullopt, false, dom::WorkspaceStatus::Done});
    }
    std::erase_if(out, [](const Candidate& c) { return !is_folder(c.path); });
    sort_candidates(out);
    return out;
}

} // namespace mgd::imports::orca
