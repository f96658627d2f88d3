#include "MGKit/Terminal/TerminalBridge.hpp"

#include <malloc.h>

#include <deque>
#include <mutex>

#include <QLoggingCategory>

namespace mgkit {

Q_LOGGING_CATEGORY(lcTerminal, "orvel.mossy.gecko.terminal", QtInfoMsg)

namespace {

// The host calls of a view leave nothing on screen when they fail.
QCoro::Task<void> dropTerminalFailure(QCoro::Task<void> task, const char* what) {
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        qCDebug(lcTerminal, "%s failed: %s", what, e.what());
    }
}

} // namespace

// Shared with the handler the host connection holds, which may run on any thread and may outlive
// the bridge: it queues frames and wakes the bridge once per batch.
struct TerminalBridge::Inbox {
    std::mutex lock;
    std::deque<TerminalFrame> frames;
    TerminalBridge* receiver = nullptr; // cleared under the lock when the bridge stops reading
    bool woken = false;

    void put(const TerminalFrame& frame) {
        std::lock_guard g(lock);
        if (!receiver) return;
        frames.push_back(frame);
        if (woken) return;
        woken = true;
        // Queued calls to an object that is gone by then are dropped by Qt.
        QMetaObject::invokeMethod(receiver, [r = receiver] { r->drain(); }, Qt::QueuedConnection);
    }
    std::deque<TerminalFrame> take() {
        std::lock_guard g(lock);
        woken = false;
        return std::exchange(frames, {});
    }
    void close() {
        std::lock_guard g(lock);
        receiver = nullptr;
        frames.clear();
    }
};

TerminalBridge::TerminalBridge(HostModel* host, std::uint32_t terminalId, int rows, int cols, QObject* parent)
    : QObject(parent), host_(host), terminalId_(terminalId), screen_(rows, cols),
      emulator_(rows, cols, [this] { QMetaObject::invokeMethod(this, [this] { takeScreen(); }, Qt::QueuedConnection); }) {
    screen_.onInput = [this](const QByteArray& bytes) { sendInput(bytes); };
    // A screen started over drops its whole scrollback on this thread, while the emulator's thread
    // allocated it: that thread's malloc arena keeps the freed pages (tens of MiB a rebuild)
    // unless asked, once the rebuild's updates have stopped coming.
    trim_.setSingleShot(true);
    trim_.setInterval(1000);
    connect(&trim_, &QTimer::timeout, this, [this] {
        trimPending_ = false;
        ::malloc_trim(0);
    });
    emulator_.start();
}

TerminalBridge::~TerminalBridge() {
    detach();
    emulator_.stop();
}

// What the emulator sent since the last time: its answers go to the host, its screen to the view.
void TerminalBridge::takeScreen() {
    auto taken = emulator_.take();
    for (const auto& reply : taken.replies) sendReply(reply);
    if (taken.updates.empty()) return;
    std::uint32_t bells = 0;
    for (auto& update : taken.updates) {
        trimPending_ = trimPending_ || update.fresh;
        bells += screen_.apply(std::move(update));
    }
    if (trimPending_) trim_.start();
    if (bells > 0) emit bell();
    emit screenChanged();
}

void TerminalBridge::attach() {
    if (inbox_ || !host_) return;
    inbox_ = std::make_shared<Inbox>();
    inbox_->receiver = this;
    host_->showTerminal(terminalId_, viewer_);
    // The host's terminal takes the size of this view, before its snapshot is drawn.
    sendSize();
    HostConnection::TerminalHandler handler = [weak = std::weak_ptr<Inbox>(inbox_)](const TerminalFrame& frame) {
        if (auto inbox = weak.lock()) inbox->put(frame);
    };
    dropTerminalFailure(host_->attachTerminal(terminalId_, std::move(handler)), "terminalAttach");
}

void TerminalBridge::detach() {
    if (!inbox_) return;
    inbox_->close();
    inbox_.reset();
    if (host_) host_->detachTerminal(terminalId_, viewer_);
}

void TerminalBridge::drain() {
    if (!inbox_) return;
    auto frames = inbox_->take();
    if (frames.empty()) return;
    // A run of output frames goes to the emulator in one piece: feeding and flushing it once per
    // batch rather than once per PTY read. A snapshot stays on its own (its answers are dropped).
    QByteArray run;
    auto flush = [&] {
        if (run.isEmpty()) return;
        emulator_.feed(run, false);
        run.clear();
    };
    for (auto& f : frames) {
        if (f.op == TerminalFrame::Op::Refused) {
            setRefusal(QString::fromUtf8(f.payload));
            continue;
        }
        if (f.op == TerminalFrame::Op::Snapshot) {
            flush();
            emulator_.feed(f.payload, true);
        } else if (run.isEmpty()) {
            run = std::move(f.payload);
        } else {
            run += f.payload;
        }
        ++framesFed_;
    }
    flush();
}

void TerminalBridge::feed(const TerminalFrame& frame) {
    if (frame.op == TerminalFrame::Op::Refused) {
        setRefusal(QString::fromUtf8(frame.payload));
        return;
    }
    emulator_.feed(frame.payload, frame.op == TerminalFrame::Op::Snapshot);
    ++framesFed_;
}

void TerminalBridge::sendInput(const QByteArray& bytes) {
    if (!host_) return;
    try {
        if (auto words = host_->sendTerminalInput(terminalId_, bytes)) setRefusal(QString::fromStdString(*words));
    } catch (const std::exception& e) {
        qCDebug(lcTerminal, "terminal input lost: %s", e.what());
    }
}

void TerminalBridge::setRefusal(QString words) {
    if (refusal_ == words) return;
    refusal_ = std::move(words);
    emit refusalChanged();
}

void TerminalBridge::dismissRefusal() { setRefusal({}); }

void TerminalBridge::sendReply(const QByteArray& bytes) {
    if (!host_) return;
    try {
        host_->sendTerminalReply(terminalId_, bytes);
    } catch (const std::exception& e) {
        qCDebug(lcTerminal, "terminal reply lost: %s", e.what());
    }
}

void TerminalBridge::claim() {
    if (!host_) return;
    try {
        host_->claimTerminal(terminalId_);
    } catch (const std::exception& e) {
        qCDebug(lcTerminal, "terminal claim lost: %s", e.what());
    }
}

void TerminalBridge::resize(int rows, int cols) {
    if (rows < 1 || cols < 1) return;
    if (rows == screen_.rows() && cols == screen_.cols()) return;
    screen_.resize(rows, cols);
    emulator_.resize(rows, cols);
    emit screenChanged();
    sendSize();
}

void TerminalBridge::sendSize() {
    const int rows = screen_.rows();
    const int cols = screen_.cols();
    if (!host_ || rows > 0xffff || cols > 0xffff) return;
    dropTerminalFailure(host_->resizeTerminal(terminalId_, std::uint16_t(cols), std::uint16_t(rows)), "terminalResize");
}

} // namespace mgkit
