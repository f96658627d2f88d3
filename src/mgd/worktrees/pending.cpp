#include "mgd/worktrees/pending.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <system_error>

#include <fmt/format.h>

#include "mg_proto/domain/workspace.hpp"
#include "mg_proto/json/io.hpp"
#include "mg_proto/json/parse.hpp"
#include "mgd/app/app.hpp"
#include "mgd/git/runner.hpp"
#include "mgd/logging/logging.hpp"
#include "mgd/os/descriptors.hpp"

namespace mgd::worktrees::pending {

namespace fs = std::filesystem;
namespace json = mg_proto::json;

namespace {

const std::shared_ptr<spdlog::logger>& log() {
    static auto l = logging::get("mgd::worktrees");
    return l;
}

fs::path notes_dir(app::App& app) { return app.paths.root / "worktree-creates"; }

bool lstat_exists(const fs::path& p) {
    std::error_code ec;
    auto st = fs::symlink_status(p, ec);
    return !ec && st.type() != fs::file_type::not_found;
}

fs::path normal(const fs::path& p) {
    std::error_code ec;
    auto out = fs::weakly_canonical(p, ec);
    return ec ? p.lexically_normal() : out;
}

struct RegisteredWorktree {
    std::string branch; // "" when detached
    std::optional<std::string> lock;
};

// The worktree git has registered at `folder`, or none.
std::optional<RegisteredWorktree> registered_at(const fs::path& repository, const fs::path& folder) {
    std::string out = git::blocking::git_with_codes(repository, {"worktree", "list", "--porcelain", "-z"}, {});
    const fs::path wanted = normal(folder);
    std::optional<RegisteredWorktree> found;
    bool in_wanted = false;
    std::size_t at = 0;
    while (at < out.size()) {
        auto end = out.find('\0', at);
        if (end == std::string::npos) end = out.size();
        std::string_view field(out.data() + at, end - at);
        at = end + 1;
        if (field.empty()) {
            in_wanted = false; // the end of one worktree's record
        } else if (field.starts_with("worktree ")) {
            fs::path path(std::string(field.substr(9)));
            in_wanted = normal(path) == wanted || path.lexically_normal() == folder.lexically_normal();
            if (in_wanted) found = RegisteredWorktree{};
        } else if (in_wanted && field.starts_with("branch refs/heads/")) {
            found->branch = std::string(field.substr(18));
        } else if (in_wanted && (field == "locked" || field.starts_with("locked "))) {
            found->lock = field.size() > 7 ? std::string(field.substr(7)) : std::string();
        }
    }
    return found;
}

std::optional<std::string> registered_branch(const fs::path& repository, const fs::path& folder) {
    auto found = registered_at(repository, folder);
    if (!found) return std::nullopt;
    return found->branch;
}

// The first path in the create's worktree that the create did not make as it is: a file its HEAD
// does not hold, a change to one it does, or a change staged. Files of HEAD that are missing (a
// checkout cut short) or there before git read its index (the clones) are the create's.
std::optional<std::string> path_not_made(const Create& create) {
    auto files = git::blocking::head_files(create.folder);
    const std::set<std::string> held(files.begin(), files.end());
    std::string out = git::blocking::git_with_codes(
        create.folder,
        {"--no-optional-locks", "status", "--porcelain=v1", "-z", "--untracked-files=all", "--ignored=matching", "--no-renames"},
        {});
    std::size_t at = 0;
    while (at + 3 <= out.size()) {
        auto end = out.find('\0', at);
        if (end == std::string::npos) end = out.size();
        std::string_view entry(out.data() + at, end - at);
        at = end + 1;
        if (entry.size() < 4) continue;
        const char staged = entry[0], worktree = entry[1];
        std::string path(entry.substr(3));
        const bool unindexed = (staged == '?' && worktree == '?') || (staged == '!' && worktree == '!');
        if (unindexed ? !held.count(path) : (worktree != ' ' && worktree != 'D') || (staged != ' ' && staged != 'D'))
            return path;
    }
    return std::nullopt;
}

void unlock_if_ours(const Create& create) {
    if (create.lock.empty()) return;
    try {
        auto found = registered_at(create.repository, create.folder);
        if (found && found->lock == create.lock)
            git::blocking::git(create.repository, {"worktree", "unlock", "--", git::path_text(create.folder)});
    } catch (const std::exception& e) {
        log()->warn("unlocking a new worktree failed path={} error={}", create.folder.string(), e.what());
    }
}

// Whether the branch holds a commit that no other branch, remote branch or tag holds.
bool has_commits_of_its_own(const fs::path& repository, const std::string& branch) {
    std::string own = git::blocking::git(repository, {"rev-list", "--max-count=1", "refs/heads/" + branch, "--not",
                                                      "--exclude=" + branch, "--branches", "--remotes", "--tags"});
    return !own.empty();
}

bool recorded(app::App& app, const fs::path& folder) {
    const fs::path wanted = normal(folder);
    for (const auto& ws : app.store.all<mg_proto::domain::Workspace>(store::Table::Workspaces))
        if (normal(ws.worktreePath) == wanted) return true;
    return false;
}

std::optional<Create> read_note(const fs::path& note) {
    std::ifstream in(note, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto v = json::parse(text.str());
    const auto* repository = v.find("repository");
    const auto* folder = v.find("folder");
    const auto* branch = v.find("branch");
    const auto* existed = v.find("branchExisted");
    const auto* lock = v.find("lock");
    if (!repository || !repository->is_string() || !folder || !folder->is_string() || !branch ||
        !branch->is_string() || !existed || !existed->is_bool())
        return std::nullopt;
    Create c{repository->as_string(), folder->as_string(), branch->as_string(), existed->as_bool(), note, {}};
    if (lock && lock->is_string()) c.lock = lock->as_string();
    return c;
}

// The notes of the creates running in this process. A second create of a folder is refused while
// the first runs: the first, on failing, undoes what is registered at its folder, which would be
// the second's worktree.
std::mutex claims_mutex;
std::set<std::string> claims;

void let_go_of(const fs::path& note) {
    std::lock_guard lock(claims_mutex);
    claims.erase(note.string());
}

void drop_note(const fs::path& note) {
    std::error_code ec;
    fs::remove(note, ec);
    if (ec) log()->warn("removing a worktree create's note failed path={} error={}", note.string(), ec.message());
}

} // namespace

std::optional<Create> begin(app::App& app, const fs::path& repository, const fs::path& folder, std::string branch) {
    if (lstat_exists(folder)) return std::nullopt;
    const bool existed = git::blocking::branch_exists(repository, branch);
    Create c{repository, folder, std::move(branch), existed, {}, {}};
    {
        std::random_device random;
        c.lock = fmt::format("mgd create {:08x}{:08x}", random(), random());
    }
    fs::create_directories(notes_dir(app));
    c.note = notes_dir(app) / fmt::format("{:016x}.json", std::hash<std::string>{}(normal(folder).string()));
    {
        std::lock_guard lock(claims_mutex);
        if (!claims.insert(c.note.string()).second)
            throw std::runtime_error(fmt::format("'{}' already exists", git::path_text(folder)));
    }
    try {
        // Made exclusively; a note no create of this process holds is one a start failed to drop.
        int fd = ::open(c.note.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) {
            drop_note(c.note);
            fd = ::open(c.note.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        }
        if (fd < 0) throw std::system_error(errno, std::generic_category(), "writing " + c.note.string());
        auto text = json::to_text(json::Value::object({{"repository", json::Value(git::path_text(c.repository))},
                                                       {"folder", json::Value(git::path_text(c.folder))},
                                                       {"branch", json::Value(c.branch)},
                                                       {"branchExisted", json::Value(c.branch_existed)},
                                                       {"lock", json::Value(c.lock)}}));
        if (auto ec = os::descriptors::write_all(fd, text)) {
            ::close(fd);
            drop_note(c.note);
            throw std::system_error(ec, "writing " + c.note.string());
        }
        ::close(fd);
    } catch (...) {
        let_go_of(c.note);
        throw;
    }
    return c;
}

void finished(const Create& create) {
    unlock_if_ours(create);
    drop_note(create.note);
    let_go_of(create.note);
}

void let_go(const Create& create) { let_go_of(create.note); }

bool clear(app::App& app, const Create& create) {
    struct LetGo {
        const fs::path& note;
        ~LetGo() { let_go_of(note); }
    } let_go{create.note};
    try {
        if (recorded(app, create.folder)) {
            unlock_if_ours(create); // recorded, then cut before its note went
        } else {
            auto found = registered_at(create.repository, create.folder);
            auto branch = found ? std::optional<std::string>(found->branch) : std::nullopt;
            if (branch && *branch == create.branch && (create.lock.empty() || found->lock != create.lock)) {
                log()->warn("the worktree at the folder of a stopped create is not the one it made (a person's); left "
                            "alone path={}",
                            create.folder.string());
                return false;
            } else if (branch && *branch == create.branch) {
                if (auto other = path_not_made(create)) {
                    log()->warn("the worktree a stopped create left holds what the create did not make; left alone "
                                "path={} file={}",
                                create.folder.string(), *other);
                    return false;
                }
                git::blocking::git(create.repository,
                                   {"worktree", "remove", "--force", "--force", "--", git::path_text(create.folder)});
                log()->info("removed a worktree a stopped create left path={}", create.folder.string());
            } else if (branch) {
                log()->warn("a worktree on another branch is at the folder of a stopped create; left alone path={}",
                            create.folder.string());
                return false;
            } else {
                // Git makes the folder before it registers the worktree; only an empty one is ours.
                std::error_code ec;
                if (fs::is_directory(create.folder, ec) && fs::is_empty(create.folder, ec))
                    fs::remove(create.folder, ec);
                else if (lstat_exists(create.folder))
                    log()->warn("the folder of a stopped create holds files; left alone path={}", create.folder.string());
            }
            if (!create.branch_existed && git::blocking::branch_exists(create.repository, create.branch) &&
                !registered_branch(create.repository, create.folder)) {
                if (has_commits_of_its_own(create.repository, create.branch))
                    log()->warn("the branch of a stopped create holds commits of its own; kept branch={}", create.branch);
                else
                    git::blocking::git(create.repository, {"branch", "-D", "--", create.branch});
            }
            if (registered_branch(create.repository, create.folder)) return false;
        }
        drop_note(create.note);
        return true;
    } catch (const std::exception& e) {
        log()->warn("undoing a stopped worktree create failed path={} error={}", create.folder.string(), e.what());
        return false;
    }
}

void clear_left_over(app::App& app) {
    std::error_code ec;
    fs::directory_iterator it(notes_dir(app), ec);
    if (ec) return; // no note was ever written
    std::vector<fs::path> notes;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        notes.push_back(it->path());
    }
    for (const auto& note : notes) {
        std::optional<Create> create;
        try {
            create = read_note(note);
        } catch (const std::exception& e) {
            log()->warn("unreadable worktree create note path={} error={}", note.string(), e.what());
        }
        // A note that names nothing readable was cut short before its git started.
        if (!create || !clear(app, *create)) drop_note(note);
    }
}

} // namespace mgd::worktrees::pending
