#include "MGKit/Terminal/TerminalEmulator.hpp"

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

#include <QLoggingCategory>

#include "MGKit/Terminal/TerminalProcess.hpp"

namespace mgkit {

Q_LOGGING_CATEGORY(lcTerminalEmulator, "orvel.mossy.gecko.terminal", QtInfoMsg)

namespace {

namespace link = terminal_link;
namespace hostLink = terminal_link::shared;

constexpr mg::terminal_host::Bounds emulatorBounds{
    // Later than the daemon's screens: an emulator also encodes every changed cell of its screen
    // and the lines that scrolled off, which for a screen of hostile output on a loaded machine
    // can take seconds, and nothing waits on it but the view.
    std::chrono::seconds(10),
    // The largest update: every line of the scrollback and a screen of 1000 by 500 cells.
    256 * 1024 * 1024,
};

[[gnu::constructor]] void terminalEmulatorHook(int argc, char** argv, char**) {
    mg::terminal_host::serve_if_child(argc, argv, link::child, terminal_process::serve);
}

} // namespace

TerminalEmulator::TerminalEmulator(int rows, int cols, std::function<void()> ready)
    : Host(link::child, emulatorBounds, "mg-term-screen"), ready_(std::move(ready)), rows_(std::max(rows, 1)),
      cols_(std::max(cols, 1)) {}

TerminalEmulator::~TerminalEmulator() { stop(); }

std::vector<std::string> TerminalEmulator::environment() const {
    // The device's key stays with the app.
    return mg::terminal_host::environment_without("MG_DEVICE_KEY");
}

void TerminalEmulator::warn(Event event, int code, std::string_view error) {
    switch (event) {
    case Event::not_started:
        qCWarning(lcTerminalEmulator, "terminal emulator not started: %.*s", int(error.size()), error.data());
        break;
    case Event::crashed: qCWarning(lcTerminalEmulator, "terminal emulator crashed signal=%d", code); break;
    case Event::ended: qCWarning(lcTerminalEmulator, "terminal emulator ended status=%d", code); break;
    case Event::stuck: qCWarning(lcTerminalEmulator, "terminal emulator stuck"); break;
    }
}

TerminalEmulator::Message TerminalEmulator::outputMessage(hostLink::Kind kind, const Chunk& chunk) {
    return carrying(kind, chunk, std::string_view(chunk->constData(), std::size_t(chunk->size())), true);
}

void TerminalEmulator::feed(const QByteArray& bytes, bool replaying) {
    if (bytes.isEmpty()) return;
    auto chunk = std::make_shared<const QByteArray>(bytes);
    std::lock_guard lock(mutex_);
    if (replaying) {
        history_.clear();
        historySize_ = 0;
    }
    history_.push_back(chunk);
    ++historyPushed_;
    historySize_ += std::size_t(bytes.size());
    while (historySize_ > historyLimit && history_.size() > 1) {
        historySize_ -= std::size_t(history_.front()->size());
        history_.pop_front();
    }
    fed_ += std::size_t(bytes.size());
    if (behind_ || stopping_) return; // the rebuild takes it from the history
    if (queued_output_ + std::size_t(bytes.size()) > behindLimit) {
        behind_ = true;
        ring_locked();
        return;
    }
    queue_locked(outputMessage(replaying ? hostLink::Kind::replay : hostLink::Kind::output, chunk));
}

void TerminalEmulator::resize(int rows, int cols) {
    std::lock_guard lock(mutex_);
    rows_ = std::max(rows, 1);
    cols_ = std::max(cols, 1);
    if (!behind_ && !stopping_) queue_locked(control(hostLink::size_message(hostLink::Kind::resize, rows_, cols_)));
}

TerminalEmulator::Taken TerminalEmulator::take() {
    std::lock_guard lock(mutex_);
    woken_ = false;
    Taken out = std::exchange(taken_, {});
    if (!out.updates.empty() && !behind_ && !stopping_) queue_locked(control(hostLink::message(link::code(link::Kind::taken), {})));
    return out;
}

std::uint64_t TerminalEmulator::fedSinceReset() const {
    std::lock_guard lock(mutex_);
    return fed_;
}

void TerminalEmulator::catch_up() {
    // Further behind than is worth catching up: the same process starts over from what is held.
    renew(Renewal::rebuild);
}

void TerminalEmulator::renew(Renewal how) {
    std::lock_guard lock(mutex_);
    if (how == Renewal::first) {
        // The first process: what was fed before it started follows its screen's size.
        queue_.push_front(control(hostLink::size_message(hostLink::Kind::reset, rows_, cols_)));
        return;
    }
    // What the process has half read stays whole; nothing else of the old stream goes.
    std::optional<Message> inFlight;
    if (written_ > 0 && !queue_.empty()) inFlight = std::move(queue_.front());
    queue_.clear();
    queued_output_ = 0;
    if (inFlight) queue_.push_back(std::move(*inFlight));
    else written_ = 0;
    behind_ = false;
    taken_.updates.clear();
    queue_locked(control(hostLink::size_message(hostLink::Kind::reset, rows_, cols_)));
    if (how == Renewal::fresh) {
        // What the failed rebuild read goes; output that came while it ran is still to show.
        while (!history_.empty() && historyPushed_ - history_.size() < rebuildUpTo_) {
            historySize_ -= std::size_t(history_.front()->size());
            history_.pop_front();
        }
        history_.push_front(std::make_shared<const QByteArray>(QByteArray(resetNote.data(), qsizetype(resetNote.size())) + "\r\n"));
        historySize_ += std::size_t(history_.front()->size());
        ++historyPushed_;
        rebuildUpTo_ = 0;
        for (const auto& chunk : history_) queue_locked(outputMessage(hostLink::Kind::output, chunk));
        rebuilding_ = false;
    } else {
        for (const auto& chunk : history_) queue_locked(outputMessage(hostLink::Kind::replay, chunk));
        rebuildSize_ = historySize_;
        rebuildUpTo_ = historyPushed_;
        rebuilding_ = true;
    }
    fed_ = historySize_;
}

bool TerminalEmulator::expects(std::uint8_t kind) const {
    return kind == link::code(link::Kind::reply) || kind == link::code(link::Kind::update);
}

bool TerminalEmulator::take(std::uint8_t kind, std::string_view body) {
    if (kind == link::code(link::Kind::reply)) {
        std::lock_guard lock(mutex_);
        taken_.replies.emplace_back(body.data(), qsizetype(body.size()));
        return true;
    }
    // Read without the lock, which the GUI thread takes to feed.
    auto update = link::decodeUpdate(body);
    if (!update) return false;
    if (rebuilding_ && update->parsed >= rebuildSize_) rebuilding_ = false;
    if (!rebuilding_) failures_ = 0;
    std::lock_guard lock(mutex_);
    taken_.updates.push_back(std::move(*update));
    return true;
}

void TerminalEmulator::took() {
    bool call = false;
    {
        std::lock_guard lock(mutex_);
        call = !std::exchange(woken_, true);
    }
    if (call && ready_) ready_();
}

} // namespace mgkit
