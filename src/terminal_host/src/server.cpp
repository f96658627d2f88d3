/*
 * Runs the screen process's loop: waits for the socket, reads into one fixed buffer, and has
 * `take` cut the bytes into messages for the hooks. Output is passed on in pieces as it arrives,
 * with `output_left_` carrying the rest of its size from one read to the next, while other
 * messages wait until they are whole. The loop ends with status 0 when the host closes the socket
 * and 1 on an error or a refused message.
 */
#include "mg/terminal_host/server.hpp"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace mg::terminal_host {

namespace {

// Every body but output's is small and fixed.
constexpr std::size_t control_limit = 64;

} // namespace

[[noreturn]] void crash_for_a_test() {
    ::signal(SIGSEGV, SIG_DFL);
    ::raise(SIGSEGV);
    ::_exit(139);
}

// Goes on after a partial write or a signal, so true means that every byte was written.
bool write_all(int fd, std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t size = bytes.size();
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

Server::Server(int fd, bool faults, const Faults& markers, std::size_t read_size)
    : fd_(fd), faults_(faults), markers_(markers), read_size_(read_size) {}

int Server::run() {
    // Must be larger than the 71 bytes that can stay behind: an 8-byte header and a 64-byte body,
    // less one. In a full buffer the read would have no room and its 0 would pass for the host's
    // leaving.
    std::vector<char> in(read_size_);
    std::size_t have = 0;
    for (;;) {
        const int timeout = wait_ms();
        bool readable = true;
        // Without a timeout the read itself does the waiting.
        if (timeout >= 0) {
            pollfd p{fd_, POLLIN, 0};
            const int ready = ::poll(&p, 1, timeout);
            if (ready < 0 && errno != EINTR) return 1;
            // An interrupted poll counts as nothing to read, and `after_wait` still gets its turn.
            readable = ready > 0;
        }
        if (readable) {
            const ssize_t n = ::read(fd_, in.data() + have, in.size() - have);
            if (n == 0) return 0; // the host let go of it
            if (n < 0 && errno != EINTR && errno != EAGAIN) return 1;
            if (n > 0) {
                have += static_cast<std::size_t>(n);
                std::size_t pos = 0;
                if (!take(in.data(), have, pos)) return 1;
                // Moves the unfinished message to the front; copying forwards is right here, as
                // the target never lies after the source.
                std::copy(in.begin() + static_cast<std::ptrdiff_t>(pos), in.begin() + static_cast<std::ptrdiff_t>(have),
                          in.begin());
                have -= pos;
            }
        }
        if (!after_wait()) return 1;
    }
}

// The messages in [pos, have), as far as they are whole; output as far as it came. False once
// the host is gone or sent what it never sends.
bool Server::take(const char* data, std::size_t have, std::size_t& pos) {
    for (;;) {
        if (output_left_ > 0) {
            // For a body of 10 of which 4 bytes came, the hook gets 4 now and 6 after a later
            // read.
            const std::size_t n = std::min(output_left_, have - pos);
            if (n == 0) return true;
            if (faults_) look_for_faults(data + pos, n);
            output(data + pos, n);
            pos += n;
            output_left_ -= n;
            continue;
        }
        if (have - pos < sizeof(link::Header)) return true;
        link::Header h{};
        // Copied out, since a header can start at any byte of the buffer, aligned or not.
        std::memcpy(&h, data + pos, sizeof h);
        if (h.kind == link::code(link::Kind::output) || h.kind == link::code(link::Kind::replay)) {
            pos += sizeof h;
            output_left_ = h.size;
            seeding_ = h.kind == link::code(link::Kind::replay);
            continue;
        }
        // Refused before waiting for the body, which might never fit into the buffer.
        if (h.size > control_limit) return false;
        if (have - pos < sizeof h + h.size) return true;
        const std::string_view body(data + pos + sizeof h, h.size);
        pos += sizeof h + h.size;
        if (h.kind == link::code(link::Kind::resize) || h.kind == link::code(link::Kind::reset)) {
            link::Size size{};
            // A short body leaves the fields it does not reach at 1; a longer one is cut to the
            // struct.
            std::memcpy(&size, body.data(), std::min(sizeof size, body.size()));
            if (h.kind == link::code(link::Kind::resize)) {
                resize(size.rows, size.cols);
            } else {
                // Cleared so that a marker cannot be pieced together from output before and after
                // the reset.
                tail_.clear();
                crash_due_ = false;
                reset(size.rows, size.cols);
            }
        } else if (!control(h.kind, body)) {
            return false;
        }
    }
}

// The test faults, found also where output split them; each acts once, where it ends.
void Server::look_for_faults(const char* bytes, std::size_t n) {
    const auto& f = markers_;
    const std::size_t longest = std::max({f.crash.size(), f.crash_always.size(), f.crash_on_answer.size()});
    std::string window = tail_;
    const std::size_t fresh = window.size();
    window.append(bytes, n);
    const auto ends_here = [&](std::string_view marker) {
        if (marker.empty()) return false;
        // Only a match that ends in the new bytes counts. With "ab" kept and "cd" fed, "abc" is
        // found at 0 and ends at 3, past the 2 old bytes; a marker wholly in the old ones was
        // dealt with before.
        for (auto at = window.find(marker); at != std::string::npos; at = window.find(marker, at + 1))
            if (at + marker.size() > fresh) return true;
        return false;
    };
    if (ends_here(f.crash_always) || (!seeding_ && ends_here(f.crash))) crash_for_a_test();
    if (!seeding_ && ends_here(f.crash_on_answer)) crash_due_ = true;
    // With a longest marker of 5 bytes, 4 are kept: enough to complete it with the next piece, too
    // few to hold it whole.
    tail_ = window.substr(window.size() - std::min(window.size(), longest - 1));
}

} // namespace mg::terminal_host
