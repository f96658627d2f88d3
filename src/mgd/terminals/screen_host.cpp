#include "mgd/terminals/screen_host.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "mgd/logging/logging.hpp"
#include "mgd/os/process.hpp"
#include "mgd/terminals/screen_link.hpp"
#include "mgd/terminals/screen_process.hpp"

namespace mgd::terminals {

namespace {

namespace link = screen_link;
namespace host_link = screen_link::shared;

auto host_log() { return logging::get("mgd::terminals"); }

// Output waiting for the screen past which it is dropped and the screen rebuilt from the
// history instead: that holds no more than this, and catching up would cost more.
constexpr std::size_t behind_limit = 2 * 1024 * 1024;
// Output waiting at the end of the queue past which a read goes ahead of it: a screen process
// parses this much in a few milliseconds.
constexpr std::size_t read_ahead_limit = 128 * 1024;
// What of the history a screen that fell behind starts over from: the last screenfuls, many
// times over for the largest screens, so the output skipped is none a screen could show.
constexpr std::size_t behind_seed_bytes = 256 * 1024;
constexpr std::size_t behind_seed_per_cell = 32;
constexpr mg::terminal_host::Bounds screen_bounds{
    // Sooner than the app's screens: a read waits for the screen, and one stuck is ended and
    // rebuilt well within the bound a read waits (the screen's answers are small and quick).
    std::chrono::seconds(3),
    // The largest answer: a screen of 1000 by 500 cells, each a few characters.
    64 * 1024 * 1024,
};

[[gnu::constructor]] void screen_process_hook(int argc, char** argv, char**) {
    mg::terminal_host::serve_if_child(argc, argv, link::child, screen_process::serve);
}

} // namespace

ScreenHost::ScreenHost(std::uint32_t terminal, std::uint16_t rows, std::uint16_t cols, History history)
    : Host(link::child, screen_bounds, "mgd-term-screen"), terminal_(terminal), history_(std::move(history)), rows_(rows),
      cols_(cols) {}

ScreenHost::~ScreenHost() { stop(); }

void ScreenHost::stopping() { answered_.notify_all(); }

std::vector<std::string> ScreenHost::environment() const { return os::process::child_environment_texts(); }

void ScreenHost::warn(Event event, int code, std::string_view error) {
    switch (event) {
    case Event::not_started: host_log()->warn("terminal screen not started id={} error={}", terminal_, error); break;
    case Event::crashed: host_log()->warn("terminal screen crashed id={} signal={}", terminal_, code); break;
    case Event::ended: host_log()->warn("terminal screen ended id={} status={}", terminal_, code); break;
    case Event::stuck: host_log()->warn("terminal screen stuck id={}", terminal_); break;
    }
}

ScreenHost::Message ScreenHost::read_message(std::uint64_t ticket, bool text) const {
    return control(host_link::fixed_message(link::code(link::Kind::read), link::Read{ticket, text ? std::uint8_t(1) : std::uint8_t(0)}));
}

void ScreenHost::feed(Output bytes) {
    if (!bytes || bytes->empty()) return;
    std::lock_guard lock(mutex_);
    if (behind_ || stopping_) return; // the rebuild takes it from the history
    if (queued_output_ + bytes->size() > behind_limit) {
        behind_ = true;
        ring_locked();
        return;
    }
    const std::string_view body(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    queue_locked(carrying(host_link::Kind::output, std::move(bytes), body, true));
}

void ScreenHost::resize(std::uint16_t rows, std::uint16_t cols) {
    std::lock_guard lock(mutex_);
    rows_ = rows;
    cols_ = cols;
    if (!behind_ && !stopping_) queue_locked(control(host_link::size_message(host_link::Kind::resize, rows, cols)));
}

std::uint64_t ScreenHost::ask(bool text) {
    std::lock_guard lock(mutex_);
    const auto ticket = ++next_ticket_;
    pending_[ticket] = Pending{text, std::nullopt};
    if (behind_ || stopping_) return ticket; // the renewal queues it
    if (queued_output_ <= read_ahead_limit) {
        queue_locked(read_message(ticket, text));
        return ticket;
    }
    // Only the thread moves messages within the queue, between its writes.
    ahead_.push_back(read_message(ticket, text));
    ring_locked();
    return ticket;
}

void ScreenHost::before_wait_locked() {
    if (ahead_.empty()) return;
    // Past the message half written and whatever is not output: a resize, a reset, a rebuild.
    auto at = queue_.end();
    const auto first = written_ > 0 ? std::next(queue_.begin()) : queue_.begin();
    while (at != first && std::prev(at)->output > 0) --at;
    queue_.insert(at, std::make_move_iterator(ahead_.begin()), std::make_move_iterator(ahead_.end()));
    ahead_.clear();
}

bool ScreenHost::waiting_locked() const {
    if (sync_ticket_ != 0) return true;
    for (const auto& [ticket, read] : pending_)
        if (!read.answer) return true;
    return false;
}

std::optional<ScreenHost::State> ScreenHost::wait(std::uint64_t ticket, std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    auto it = pending_.find(ticket);
    if (it == pending_.end()) return std::nullopt;
    answered_.wait_for(lock, bound, [&] { return stopping_ || !started_ || it->second.answer.has_value(); });
    auto answer = std::move(it->second.answer);
    pending_.erase(it);
    return answer;
}

void ScreenHost::queue_reads_locked() {
    for (const auto& [ticket, read] : pending_)
        if (!read.answer) queue_locked(read_message(ticket, read.text));
}

void ScreenHost::restart(bool same_process, std::vector<std::uint8_t>* history) {
    // What the process has half read stays whole; nothing else of the old stream goes.
    std::optional<Message> in_flight;
    if (same_process && written_ > 0 && !queue_.empty()) in_flight = std::move(queue_.front());
    queue_.clear();
    ahead_.clear();
    queued_output_ = 0;
    if (in_flight) {
        queue_.push_back(std::move(*in_flight));
    } else {
        written_ = 0;
    }
    behind_ = false;
    // The same process answers the reads waiting with the screen it has, at once.
    if (same_process) queue_reads_locked();
    queue_locked(control(host_link::size_message(host_link::Kind::reset, rows_, cols_)));
    if (history && same_process) {
        const std::size_t keep = std::max(behind_seed_bytes, std::size_t(rows_) * cols_ * behind_seed_per_cell);
        if (history->size() > keep) history->erase(history->begin(), history->end() - static_cast<std::ptrdiff_t>(keep));
    }
    if (history) {
        auto held = std::make_shared<const std::vector<std::uint8_t>>(std::move(*history));
        const std::string_view body(reinterpret_cast<const char*>(held->data()), held->size());
        queue_locked(carrying(host_link::Kind::replay, std::move(held), body, false));
        // Its answer tells that the history is in.
        sync_ticket_ = ++next_ticket_;
        queue_locked(read_message(sync_ticket_, false));
    } else {
        auto note = std::make_shared<const std::string>(std::string(reset_note) + "\r\n");
        const std::string_view body(*note);
        queue_locked(carrying(host_link::Kind::output, std::move(note), body, false));
        sync_ticket_ = 0;
    }
    if (!same_process) queue_reads_locked();
}

void ScreenHost::renew(Renewal how) {
    if (how == Renewal::fresh) {
        std::lock_guard lock(mutex_);
        restart(false, nullptr);
        rebuilding_ = false;
        return;
    }
    history_([&](std::vector<std::uint8_t> history) {
        std::lock_guard lock(mutex_);
        restart(false, &history);
    });
    // Only a rebuild after a death that dies too ends in an empty screen.
    rebuilding_ = how == Renewal::rebuild;
}

void ScreenHost::catch_up() {
    // Further behind than the history holds: the same process starts over from it, and is
    // rebuilt again should it fall behind again.
    history_([&](std::vector<std::uint8_t> history) {
        std::lock_guard lock(mutex_);
        restart(true, &history);
    });
    rebuilding_ = false;
}

bool ScreenHost::expects(std::uint8_t kind) const { return kind == link::code(link::Kind::answer); }

bool ScreenHost::take(std::uint8_t, std::string_view body) {
    if (body.size() < sizeof(link::Answer)) return false;
    link::Answer a{};
    std::memcpy(&a, body.data(), sizeof a);
    State state{a.alternate != 0, a.application_cursor != 0, std::nullopt};
    if (a.has_text) state.text.emplace(body.substr(sizeof a));
    failures_ = 0;
    if (a.id == sync_ticket_) {
        rebuilding_ = false;
        sync_ticket_ = 0;
    }
    std::lock_guard lock(mutex_);
    if (auto it = pending_.find(a.id); it != pending_.end() && !it->second.answer) {
        it->second.answer = std::move(state);
        answered_.notify_all();
    }
    return true;
}

} // namespace mgd::terminals
