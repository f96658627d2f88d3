#include "MGKit/Terminal/TerminalProcess.hpp"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "MGKit/Terminal/TerminalLink.hpp"

namespace mgkit::terminal_process {

namespace {

namespace link = terminal_link;
using Clock = std::chrono::steady_clock;

constexpr std::size_t readSize = 256 * 1024;
// Updates come at most this often while output streams, a few to a frame.
constexpr auto updateEvery = std::chrono::milliseconds(8);
// Lines that scrolled off go with an update at most this often while output keeps coming (the
// last of them, as many as the scrollback holds), and with the first once it stops: a stream of
// megabytes need not travel twice.
constexpr auto pushedEvery = std::chrono::milliseconds(100);
// Output has stopped once none came for this long.
constexpr auto quietAfter = std::chrono::milliseconds(10);

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

[[noreturn]] void crashForATest() {
    ::signal(SIGSEGV, SIG_DFL);
    ::raise(SIGSEGV);
    ::_exit(139);
}

class Served {
public:
    Served(int fd, bool faults) : fd_(fd), faults_(faults) { renew(24, 80); }

    int run() {
        std::vector<char> in(readSize);
        std::size_t have = 0;
        for (;;) {
            int timeout = -1;
            if (dirty_ && !inFlight_) {
                const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(lastSent_ + updateEvery - Clock::now());
                timeout = int(std::max<std::int64_t>(0, wait.count()));
            }
            pollfd p{fd_, POLLIN, 0};
            const int ready = ::poll(&p, 1, timeout);
            if (ready < 0 && errno != EINTR) return 1;
            if (ready > 0) {
                const ssize_t n = ::read(fd_, in.data() + have, in.size() - have);
                if (n == 0) return 0; // the app let go of it
                if (n < 0 && errno != EINTR && errno != EAGAIN) return 1;
                if (n > 0) {
                    have += std::size_t(n);
                    std::size_t pos = 0;
                    if (!take(in.data(), have, pos)) return 1;
                    std::copy(in.begin() + std::ptrdiff_t(pos), in.begin() + std::ptrdiff_t(have), in.begin());
                    have -= pos;
                }
            }
            if (dirty_ && !inFlight_ && Clock::now() - lastSent_ >= updateEvery && !sendUpdate()) return 1;
        }
    }

private:
    void renew(int rows, int cols) {
        screen_.reset(); // one screen at a time
        screen_ = std::make_unique<TerminalScreen>(rows, cols);
        screen_->onReply = [this](const QByteArray& bytes) {
            if (!seeding_) writeAll(fd_, link::message(link::Kind::reply, std::string_view(bytes.constData(), std::size_t(bytes.size()))));
        };
        screen_->onBell = [this] { ++bells_; };
        fresh_ = true;
        dirty_ = true;
        // The app drops an update of the screen before, untaken.
        inFlight_ = false;
        parsed_ = 0;
        pushedSent_ = 0;
        modes_ = 0;
        tail_.clear();
    }

    bool writeAll(int fd, const std::string& bytes) { return terminal_process::writeAll(fd, bytes.data(), bytes.size()); }

    // The messages in [pos, have), as far as they are whole; output as far as it came. False once
    // the app is gone or sent what it never sends.
    bool take(const char* data, std::size_t have, std::size_t& pos) {
        for (;;) {
            if (outputLeft_ > 0) {
                const std::size_t n = std::min(outputLeft_, have - pos);
                if (n == 0) return true;
                output(data + pos, n);
                pos += n;
                outputLeft_ -= n;
                continue;
            }
            if (have - pos < sizeof(link::Header)) return true;
            link::Header h{};
            std::memcpy(&h, data + pos, sizeof h);
            if (h.kind == link::Kind::output || h.kind == link::Kind::replay) {
                pos += sizeof h;
                outputLeft_ = h.size;
                seeding_ = h.kind == link::Kind::replay;
                continue;
            }
            if (h.size > sizeof(link::Size)) return false;
            if (have - pos < sizeof h + h.size) return true;
            const char* body = data + pos + sizeof h;
            pos += sizeof h + h.size;
            switch (h.kind) {
            case link::Kind::resize:
            case link::Kind::reset: {
                link::Size size{};
                std::memcpy(&size, body, std::min<std::size_t>(sizeof size, h.size));
                if (h.kind == link::Kind::resize) {
                    screen_->resize(size.rows, size.cols);
                    dirty_ = true;
                } else {
                    renew(size.rows, size.cols);
                }
                break;
            }
            case link::Kind::taken: inFlight_ = false; break;
            default: return false;
            }
        }
    }

    void output(const char* bytes, std::size_t n) {
        if (faults_) lookForFaults(bytes, n);
        screen_->feed(QByteArray::fromRawData(bytes, qsizetype(n)), seeding_);
        parsed_ += n;
        dirty_ = true;
        lastOutput_ = Clock::now();
    }

    bool sendUpdate() {
        link::Update head;
        head.fresh = std::exchange(fresh_, false);
        head.parsed = parsed_;
        head.bells = std::exchange(bells_, 0);
        head.modes = screen_->inputModes();
        if (head.modes) modes_ = head.modes;
        else head.modes = modes_;
        const auto now = Clock::now();
        const bool idle = now - lastOutput_ >= quietAfter;
        int pushed = 0;
        if (head.fresh || idle || now - lastPushedSent_ >= pushedEvery) {
            pushed = int(std::min<std::int64_t>(screen_->linesPushed() - pushedSent_, TerminalScreen::scrollbackLimit));
            pushedSent_ = screen_->linesPushed();
            lastPushedSent_ = now;
        }
        auto damage = screen_->takeDamage();
        // A new screen is sent whole: the app's rows are those of the screen before.
        if (head.fresh) damage = std::pair(0, screen_->rows() - 1);
        const auto body = link::encodeUpdate(head, *screen_, pushed, damage);
        dirty_ = pushedSent_ != screen_->linesPushed();
        inFlight_ = true;
        lastSent_ = now;
        return writeAll(fd_, link::message(link::Kind::update, body));
    }

    // The test faults, found also where output split them; each acts once, where it ends.
    void lookForFaults(const char* bytes, std::size_t n) {
        namespace f = link::test_faults;
        const std::size_t longest = std::max(f::crash.size(), f::crashAlways.size());
        std::string window = tail_;
        const std::size_t fresh = window.size();
        window.append(bytes, n);
        const auto endsHere = [&](std::string_view marker) {
            for (auto at = window.find(marker); at != std::string::npos; at = window.find(marker, at + 1))
                if (at + marker.size() > fresh) return true;
            return false;
        };
        if (endsHere(f::crashAlways) || (!seeding_ && endsHere(f::crash))) crashForATest();
        tail_ = window.substr(window.size() - std::min(window.size(), longest - 1));
    }

    int fd_;
    bool faults_;
    std::unique_ptr<TerminalScreen> screen_;
    std::size_t outputLeft_ = 0; // of the output message being read
    bool seeding_ = false;
    bool fresh_ = true;
    bool dirty_ = true;
    bool inFlight_ = false;
    std::uint64_t parsed_ = 0;
    std::uint32_t bells_ = 0;
    std::optional<std::uint32_t> modes_;
    std::int64_t pushedSent_ = 0;
    Clock::time_point lastSent_{};
    Clock::time_point lastPushedSent_{};
    Clock::time_point lastOutput_{};
    std::string tail_;
};

} // namespace

int serve(int fd, bool faults) { return Served(fd, faults).run(); }

} // namespace mgkit::terminal_process
