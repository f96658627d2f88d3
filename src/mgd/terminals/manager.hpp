#pragma once
// The table of live terminals: login shells on PTYs that clients watch and type into and agents
// drive through requests. Kept in memory only; every shell ends with the daemon.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "mgd/terminals/process.hpp"

namespace mgd::terminals {

struct CreateParams {
    std::filesystem::path cwd;
    std::optional<std::string> workspace_id;
    std::optional<std::string> driven_by;
    std::optional<std::string> title;
    std::uint16_t cols = 0;
    std::uint16_t rows = 0;
};

// The largest terminal: the screen emulator holds every cell, so a size from a request must not
// cost gigabytes.
inline constexpr std::uint16_t max_cols = 1000;
inline constexpr std::uint16_t max_rows = 500;

// Longest wait an agent may ask for.
inline constexpr std::uint32_t max_wait_secs = 24 * 3600;

class TerminalManager {
public:
    TerminalManager() = default;
    // Kills every shell still running.
    ~TerminalManager();
    TerminalManager(const TerminalManager&) = delete;
    TerminalManager& operator=(const TerminalManager&) = delete;

    dom::Terminal create(app::App& app, CreateParams params);
    std::vector<dom::Terminal> list() const;
    // "no terminal {id}" when unknown.
    std::shared_ptr<TerminalProcess> process(std::uint32_t id) const;
    bool contains(std::uint32_t id) const;
    void close(app::App& app, std::uint32_t id);
    // Shutdown: every terminal leaves the table and its shell is killed; no event is sent.
    void close_all();
    void resize(app::App& app, std::uint32_t id, std::uint16_t cols, std::uint16_t rows);

    void attach(std::uint32_t id, std::uint64_t connection);
    void detach(std::uint32_t id, std::uint64_t connection);
    void detach_all(std::uint64_t connection);
    std::pair<Chunk, ChunkSubscription> subscribe(std::uint32_t id, std::shared_ptr<mg_client::channels::Doorbell> bell);
    // Keystrokes of a client's terminal view; a line end ends the open asks with "entered".
    void user_input(app::App& app, std::uint32_t id, std::uint64_t connection, std::span<const std::uint8_t> bytes);
    // Answers to the program's queries: written only when `connection` is the answering viewer.
    void reply(std::uint32_t id, std::uint64_t connection, std::span<const std::uint8_t> bytes);

    void move_free_chat(app::App& app, std::string_view chat_id, std::string_view workspace_id);
    void close_free_chat(app::App& app, std::string_view chat_id);
    void close_workspace(app::App& app, std::string_view workspace_id);

    // ---- what agents do ----
    void input(app::App& app, std::uint32_t id, std::string_view text, bool enter);
    void keys(app::App& app, std::uint32_t id, const std::vector<std::string>& names);
    boost::asio::awaitable<dom::TerminalOutput> read(std::uint32_t id, OutputRequest request);
    boost::asio::awaitable<dom::TerminalOutput> wait(std::uint32_t id, WaitCondition condition);
    boost::asio::awaitable<dom::TerminalAskOutcome> ask(app::App& app, std::uint32_t id, std::string message);

private:
    mutable std::mutex mutex_;
    std::map<std::uint32_t, std::shared_ptr<TerminalProcess>> terminals_;
    std::atomic<std::uint32_t> next_id_{0};
};

// The workspace of a new terminal: a driving chat's own (none for a free chat), else the given one.
std::optional<std::string> workspace_of(app::App& app, const std::optional<std::string>& workspace_id,
                                        const std::optional<std::string>& chat_id);
// The workspace's checkout, else the home folder.
std::filesystem::path default_cwd(app::App& app, const std::optional<std::string>& workspace_id);

// The wait condition of a terminalWait request; an invalid pattern throws with RE2's message.
WaitCondition wait_condition(std::uint64_t after, std::optional<std::uint32_t> quiet_ms,
                             const std::optional<std::string>& pattern, bool until_prompt, std::uint32_t timeout_secs,
                             bool screen);

} // namespace mgd::terminals
