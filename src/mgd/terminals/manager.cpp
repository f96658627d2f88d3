/*
 * Keeps the daemon's terminals in a map by id and tells clients about changes through app events.
 * Most calls take a shared pointer out of the map under mutex_, release the lock, and then work on
 * the process, so slow work on one terminal does not hold up the others and a concurrent close
 * cannot free it. Viewers and the driver of each terminal sit behind that process's own
 * viewers_mutex. Where both locks are held, mutex_ comes first.
 */
#include "mgd/terminals/manager.hpp"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <stdexcept>

#include "mg_proto/domain/session.hpp"
#include "mg_proto/domain/workspace.hpp"
#include "mg_proto/messages/event.hpp"
#include "mgd/app/app.hpp"
#include "mgd/os/env.hpp"
#include "mgd/os/home_paths.hpp"
#include "mgd/os/process.hpp"
#include "mgd/terminals/pty.hpp"

namespace mgd::terminals {

namespace ev = mg_proto::messages::events;

namespace {

// An unset and an empty SHELL both fall back to bash.
std::string shell_program() {
    const char* shell = std::getenv("SHELL");
    return shell && *shell ? std::string(shell) : std::string("/bin/bash");
}

// Carriage return or line feed, either of which counts as Enter for a waiting ask.
bool has_line_end(std::span<const std::uint8_t> bytes) {
    return std::any_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 13 || b == 10; });
}

void check_size(std::uint16_t cols, std::uint16_t rows) {
    if (cols > max_cols || rows > max_rows)
        throw std::invalid_argument("a terminal has at most " + std::to_string(max_cols) + " columns and " +
                                    std::to_string(max_rows) + " rows, not " + std::to_string(cols) + " columns and " +
                                    std::to_string(rows) + " rows");
}

} // namespace

TerminalManager::~TerminalManager() { close_all(); }

// Starts a login shell and registers it. The size is checked first, so a refused request starts no
// process. The record returned is the one made here, before the reader could change anything.
dom::Terminal TerminalManager::create(app::App& app, CreateParams params) {
    check_size(params.cols, params.rows);
    pty::Command command;
    command.program = shell_program();
    command.args = {"-l"};
    command.cwd = params.cwd;
    // The daemon's environment without its secrets, as every process it starts gets it.
    command.env = pty::shell_environment(os::environment::child_environment(),
                                         os::environment::mg_variables(app.paths.root, params.workspace_id, std::nullopt));
    auto child = pty::spawn(command, params.rows, params.cols);

    dom::Terminal record;
    record.id = next_id_.fetch_add(1) + 1;
    // Without a title the shell's file name serves: "/bin/bash" gives "bash".
    record.title = params.title ? *params.title : std::filesystem::path(command.program).filename().string();
    record.workspaceId = params.workspace_id;
    record.drivenBy = params.driven_by;
    record.cols = params.cols;
    record.rows = params.rows;

    const auto pid = child.pid;
    auto process = std::make_shared<TerminalProcess>(record, std::move(child.master), pid);
    {
        std::lock_guard lock(mutex_);
        terminals_[record.id] = process;
    }
    // The terminal is in the map by now, so process(id) finds it as soon as its work starts. The
    // app is passed as a weak pointer, so a terminal does not keep it alive.
    process->start(app.weak_from_this(), process);
    app.emit(core::events::make("terminalChanged", record));
    return record;
}

std::vector<dom::Terminal> TerminalManager::list() const {
    std::vector<dom::Terminal> out;
    std::lock_guard lock(mutex_);
    for (const auto& [id, p] : terminals_) out.push_back(p->record());
    return out; // the map keeps ids in order
}

// The returned pointer stays valid after the lock is released, even when the terminal is closed.
// An unknown id throws.
std::shared_ptr<TerminalProcess> TerminalManager::process(std::uint32_t id) const {
    std::lock_guard lock(mutex_);
    auto it = terminals_.find(id);
    if (it == terminals_.end())
        throw std::runtime_error("no terminal " + std::to_string(id));
    return it->second;
}

bool TerminalManager::contains(std::uint32_t id) const {
    std::lock_guard lock(mutex_);
    return terminals_.count(id) > 0;
}

// Leaves the map before it is killed, so later lookups fail at once and of two concurrent closes
// only one gets the process; the other throws. The kill runs outside mutex_.
void TerminalManager::close(app::App& app, std::uint32_t id) {
    std::shared_ptr<TerminalProcess> p;
    {
        std::lock_guard lock(mutex_);
        auto it = terminals_.find(id);
        if (it == terminals_.end())
            throw std::runtime_error("no terminal " + std::to_string(id));
        p = std::move(it->second);
        terminals_.erase(it);
    }
    p->kill();
    app.emit(core::events::make("terminalRemoved", ev::TerminalRemoved{id}));
}

void TerminalManager::close_all() {
    std::map<std::uint32_t, std::shared_ptr<TerminalProcess>> all;
    {
        std::lock_guard lock(mutex_);
        // The swap empties the map under the lock, so a second call, such as the destructor's
        // after an explicit one, finds nothing to do.
        all.swap(terminals_);
    }
    // Every screen and every shell is told to end before any is waited for: one after another,
    // each screen's end and each scan for a shell's session cost a stop with hundreds of
    // terminals seconds.
    std::set<pid_t> sessions;
    std::vector<TerminalProcess*> signalled;
    for (auto& [id, p] : all)
        if (const auto leader = p->begin_kill()) {
            sessions.insert(*leader);
            signalled.push_back(p.get());
        }
    os::process::kill_sessions(sessions);
    // Only processes whose begin_kill gave a session leader were in the set just killed, so only
    // they are told. The kill() after this goes to all of them.
    for (auto* p : signalled) p->session_killed();
    for (auto& [id, p] : all) p->kill();
}

void TerminalManager::resize(app::App& app, std::uint32_t id, std::uint16_t cols, std::uint16_t rows) {
    auto p = process(id);
    check_size(cols, rows);
    // The pty comes before the record: if this throws, the record keeps the old size and no event
    // goes out.
    p->resize(cols, rows);
    auto copy = p->edit([&](dom::Terminal& t) {
        t.cols = cols;
        t.rows = rows;
    });
    app.emit(core::events::make("terminalChanged", copy));
}

void TerminalManager::attach(std::uint32_t id, std::uint64_t connection) {
    auto p = process(id);
    std::lock_guard lock(p->viewers_mutex);
    auto& v = p->viewers.viewers;
    // Attaching twice adds one entry, so a single detach is enough. New viewers go to the back,
    // which matters to reply's choice of the front one.
    if (std::find(v.begin(), v.end(), connection) == v.end())
        v.push_back(connection);
}

// Unlike attach, an unknown id is no error: the terminal may have been closed before its viewer
// left.
void TerminalManager::detach(std::uint32_t id, std::uint64_t connection) {
    std::shared_ptr<TerminalProcess> p;
    {
        std::lock_guard lock(mutex_);
        auto it = terminals_.find(id);
        if (it == terminals_.end())
            return;
        p = it->second;
    }
    std::lock_guard lock(p->viewers_mutex);
    std::erase(p->viewers.viewers, connection);
}

// Holds mutex_ over the whole walk and takes each viewers_mutex inside it. Code holding a
// viewers_mutex must therefore not ask for mutex_, or the two could deadlock.
void TerminalManager::detach_all(std::uint64_t connection) {
    std::lock_guard lock(mutex_);
    for (auto& [id, p] : terminals_) {
        std::lock_guard viewers(p->viewers_mutex);
        std::erase(p->viewers.viewers, connection);
    }
}

std::pair<Chunk, ChunkSubscription> TerminalManager::subscribe(std::uint32_t id,
                                                               std::shared_ptr<mg_client::channels::Doorbell> bell) {
    return process(id)->subscribe(std::move(bell));
}

// Typing makes a connection the driver, but only while it is attached; input from others is still
// written.
void TerminalManager::user_input(app::App& app, std::uint32_t id, std::uint64_t connection,
                                 std::span<const std::uint8_t> bytes) {
    auto p = process(id);
    {
        std::lock_guard lock(p->viewers_mutex);
        auto& v = p->viewers.viewers;
        if (std::find(v.begin(), v.end(), connection) != v.end())
            p->viewers.driver = connection;
    }
    p->write(bytes);
    // The write comes first, so an ask is ended as entered only after the input was handed over.
    if (has_line_end(bytes))
        p->end_asks(app, dom::TerminalAskOutcome::Entered);
}

// Lets just one connection answer the program's queries, since each attached viewer may send its
// own reply. The driver is chosen while attached, else the longest attached viewer. With viewers
// 4, 7 and 9 and driver 7, only 7 answers; once 7 detaches, 4 does. Replies from the rest are
// dropped silently.
void TerminalManager::reply(std::uint32_t id, std::uint64_t connection, std::span<const std::uint8_t> bytes) {
    auto p = process(id);
    bool answering;
    {
        std::lock_guard lock(p->viewers_mutex);
        const auto& v = p->viewers;
        std::optional<std::uint64_t> who;
        if (v.driver && std::find(v.viewers.begin(), v.viewers.end(), *v.driver) != v.viewers.end())
            who = v.driver;
        else if (!v.viewers.empty())
            who = v.viewers.front();
        answering = who && *who == connection;
    }
    if (answering)
        p->answer(bytes);
}

// Gives a chat's terminals that have no workspace the one named. The handles are collected first
// so that mutex_ is free during the edits and events.
void TerminalManager::move_free_chat(app::App& app, std::string_view chat_id, std::string_view workspace_id) {
    std::vector<std::shared_ptr<TerminalProcess>> all;
    {
        std::lock_guard lock(mutex_);
        for (auto& [id, p] : terminals_) all.push_back(p);
    }
    for (auto& p : all) {
        bool moved = false;
        auto copy = p->edit([&](dom::Terminal& t) {
            // Tested inside the edit, on the record being changed rather than on an earlier copy.
            // Only terminals that did change send an event.
            if (!t.workspaceId && t.drivenBy && *t.drivenBy == chat_id) {
                t.workspaceId = std::string(workspace_id);
                moved = true;
            }
        });
        if (moved)
            app.emit(core::events::make("terminalChanged", copy));
    }
}

// Walks a copy from list(), because close takes mutex_ and erases from the map. Terminals that
// already have a workspace are left to close_workspace.
void TerminalManager::close_free_chat(app::App& app, std::string_view chat_id) {
    for (const auto& t : list())
        if (!t.workspaceId && t.drivenBy && *t.drivenBy == chat_id) {
            // Caught for each terminal, so one that is gone does not stop the rest from closing.
            try {
                close(app, t.id);
            } catch (const std::exception&) {
                // closed meanwhile
            }
        }
}

void TerminalManager::close_workspace(app::App& app, std::string_view workspace_id) {
    for (const auto& t : list())
        if (t.workspaceId && *t.workspaceId == workspace_id) {
            try {
                close(app, t.id);
            } catch (const std::exception&) {
                // closed meanwhile
            }
        }
}

// A chat id wins: the workspace passed in is then ignored and the stored session's used. A chat
// that is not stored throws NotFound.
std::optional<std::string> workspace_of(app::App& app, const std::optional<std::string>& workspace_id,
                                        const std::optional<std::string>& chat_id) {
    if (!chat_id)
        return workspace_id;
    return app.store.require<dom::AgentSession>(store::Table::Sessions, *chat_id).workspaceId;
}

// A workspace's terminals start in its worktree, others in the home directory. An unknown
// workspace throws instead of falling back to home.
std::filesystem::path default_cwd(app::App& app, const std::optional<std::string>& workspace_id) {
    if (workspace_id)
        return app.store.require<dom::Workspace>(store::Table::Workspaces, *workspace_id).worktreePath;
    return os::paths::home();
}

} // namespace mgd::terminals
