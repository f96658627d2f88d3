#include "mgd/terminals/screen_process.hpp"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "mgd/terminals/screen.hpp"
#include "mgd/terminals/screen_link.hpp"

namespace mgd::terminals::screen_process {

namespace {

namespace link = screen_link;

constexpr std::size_t read_size = 64 * 1024;

bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

[[noreturn]] void crash_for_a_test() {
    ::signal(SIGSEGV, SIG_DFL);
    ::raise(SIGSEGV);
    ::_exit(139);
}

class Served {
public:
    Served(int fd, bool faults) : fd_(fd), faults_(faults), screen_(std::make_unique<Screen>(1, 1)) {}

    int run() {
        std::vector<char> in(read_size);
        std::size_t have = 0;
        for (;;) {
            const ssize_t n = ::read(fd_, in.data() + have, in.size() - have);
            if (n == 0) return 0; // the daemon let go of it
            if (n < 0) {
                if (errno == EINTR) continue;
                return 1;
            }
            have += static_cast<std::size_t>(n);
            std::size_t pos = 0;
            if (!take(in.data(), have, pos)) return 1;
            std::copy(in.begin() + static_cast<std::ptrdiff_t>(pos), in.begin() + static_cast<std::ptrdiff_t>(have), in.begin());
            have -= pos;
        }
    }

private:
    // The messages in [pos, have), as far as they are whole; output as far as it came. False once
    // the daemon is gone.
    bool take(const char* data, std::size_t have, std::size_t& pos) {
        for (;;) {
            if (output_left_ > 0) {
                const std::size_t n = std::min(output_left_, have - pos);
                if (n == 0) return true;
                output(data + pos, n);
                pos += n;
                output_left_ -= n;
                continue;
            }
            if (have - pos < sizeof(link::Header)) return true;
            link::Header h{};
            std::memcpy(&h, data + pos, sizeof h);
            if (h.kind == link::Kind::feed || h.kind == link::Kind::seed) {
                pos += sizeof h;
                output_left_ = h.size;
                seeding_ = h.kind == link::Kind::seed;
                continue;
            }
            // Every other body is small and fixed.
            if (h.size > read_size / 2) return false;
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
                } else {
                    screen_.reset(); // one screen at a time
                    screen_ = std::make_unique<Screen>(size.rows, size.cols);
                    tail_.clear();
                    crash_on_read_ = false;
                }
                break;
            }
            case link::Kind::read: {
                link::Read read{};
                std::memcpy(&read, body, std::min<std::size_t>(sizeof read, h.size));
                if (!answer(read)) return false;
                break;
            }
            default: return false;
            }
        }
    }

    void output(const char* bytes, std::size_t n) {
        if (faults_) look_for_faults(bytes, n);
        screen_->feed(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes), n));
    }

    bool answer(const link::Read& read) {
        if (crash_on_read_) crash_for_a_test();
        link::Answer a{};
        a.id = read.id;
        a.alternate = screen_->alternate();
        a.application_cursor = screen_->application_cursor();
        std::string text;
        if (read.text || a.alternate) {
            text = screen_->text();
            a.has_text = 1;
        }
        const auto h = link::header(link::Kind::answer, sizeof a + text.size());
        std::string out(sizeof h + sizeof a, '\0');
        std::memcpy(out.data(), &h, sizeof h);
        std::memcpy(out.data() + sizeof h, &a, sizeof a);
        out += text;
        return write_all(fd_, out.data(), out.size());
    }

    // The test faults, found also where output split them; each acts once, where it ends.
    void look_for_faults(const char* bytes, std::size_t n) {
        namespace f = link::test_faults;
        const std::size_t longest = std::max({f::crash.size(), f::crash_always.size(), f::crash_on_read.size()});
        std::string window = tail_;
        const std::size_t fresh = window.size();
        window.append(bytes, n);
        const auto ends_here = [&](std::string_view marker) {
            for (auto at = window.find(marker); at != std::string::npos; at = window.find(marker, at + 1))
                if (at + marker.size() > fresh) return true;
            return false;
        };
        if (ends_here(f::crash_always) || (!seeding_ && ends_here(f::crash))) crash_for_a_test();
        if (!seeding_ && ends_here(f::crash_on_read)) crash_on_read_ = true;
        tail_ = window.substr(window.size() - std::min(window.size(), longest - 1));
    }

    int fd_;
    bool faults_;
    std::unique_ptr<Screen> screen_;
    std::size_t output_left_ = 0; // of the output message being read
    bool seeding_ = false;
    std::string tail_;
    bool crash_on_read_ = false;
};

} // namespace

int serve(int fd, bool faults) { return Served(fd, faults).run(); }

} // namespace mgd::terminals::screen_process
