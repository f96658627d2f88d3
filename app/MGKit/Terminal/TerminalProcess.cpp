#include "MGKit/Terminal/TerminalProcess.hpp"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "MGKit/Terminal/TerminalLink.hpp"
#include "mg/terminal_host/server.hpp"

namespace mgkit::terminal_process {

namespace {

namespace link = terminal_link;
using Clock = std::chrono::steady_clock;

// Read at once: the emulator sends what changed only every few milliseconds, so it takes what
// came in large steps.
constexpr std::size_t readSize = 256 * 1024;
// Updates come at most this often while output streams, a few to a frame.
constexpr auto updateEvery = std::chrono::milliseconds(8);
// Lines that scrolled off go with an update at most this often while output keeps coming (the
// last of them, as many as the scrollback holds), and with the first once it stops: a stream of
// megabytes need not travel twice.
constexpr auto pushedEvery = std::chrono::milliseconds(100);
// Output has stopped once none came for this long.
constexpr auto quietAfter = std::chrono::milliseconds(10);

class Served final : public mg::terminal_host::Server {
public:
    Served(int fd, bool faults) : Server(fd, faults, link::test_faults::markers, readSize) { reset(24, 80); }

private:
    int wait_ms() override {
        if (!dirty_ || inFlight_) return -1;
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(lastSent_ + updateEvery - Clock::now());
        return int(std::max<std::int64_t>(0, wait.count()));
    }

    bool after_wait() override {
        return !(dirty_ && !inFlight_ && Clock::now() - lastSent_ >= updateEvery) || sendUpdate();
    }

    void reset(int rows, int cols) override {
        screen_.reset(); // one screen at a time
        screen_ = std::make_unique<TerminalScreen>(rows, cols);
        screen_->onReply = [this](const QByteArray& bytes) {
            if (!seeding())
                mg::terminal_host::write_all(fd_, link::shared::message(link::code(link::Kind::reply),
                                                                        std::string_view(bytes.constData(), std::size_t(bytes.size()))));
        };
        screen_->onBell = [this] { ++bells_; };
        fresh_ = true;
        dirty_ = true;
        // The app drops an update of the screen before, untaken.
        inFlight_ = false;
        parsed_ = 0;
        pushedSent_ = 0;
        modes_ = 0;
    }

    void resize(int rows, int cols) override {
        screen_->resize(rows, cols);
        dirty_ = true;
    }

    bool control(std::uint8_t kind, std::string_view body) override {
        if (kind != link::code(link::Kind::taken) || body.size() > sizeof(link::shared::Size)) return false;
        inFlight_ = false;
        return true;
    }

    void output(const char* bytes, std::size_t n) override {
        screen_->feed(QByteArray::fromRawData(bytes, qsizetype(n)), seeding());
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
        return mg::terminal_host::write_all(fd_, link::shared::message(link::code(link::Kind::update), std::string_view(body)));
    }

    std::unique_ptr<TerminalScreen> screen_;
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
};

} // namespace

int serve(int fd, bool faults) { return Served(fd, faults).run(); }

} // namespace mgkit::terminal_process
