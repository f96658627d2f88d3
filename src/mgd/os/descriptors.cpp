/*
 * Carries whole buffers through a file descriptor on top of system calls that may stop short.
 * write_all goes on until no data is left, and read_all appends chunk after chunk until the stream
 * ends or the limit is passed.
 */
#include "mgd/os/descriptors.hpp"

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace mgd::os::descriptors {

namespace {

// Must run right after the failed call, before another one changes errno.
std::error_code last_error() { return {errno, std::generic_category()}; }

} // namespace

std::error_code write_all(int fd, const void* data, std::size_t size) noexcept {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, at, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // A full non-blocking descriptor holds the writer until there is room, as a
                // blocking one would.
                pollfd p{fd, POLLOUT, 0};
                ::poll(&p, 1, -1);
                // The result of poll is not needed: the next write succeeds, waits again or
                // reports the error itself.
                continue;
            }
            return last_error();
        }
        // If 4 of 10 bytes were taken, the next write starts at the fifth with 6 left.
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return {};
}

std::error_code write_all(int fd, std::string_view data) noexcept { return write_all(fd, data.data(), data.size()); }

std::error_code read_all(int fd, std::string& into, std::size_t limit) {
    char buf[65536];
    std::size_t total = 0;
    // Checked before each read, so the total can pass the limit by up to one buffer.
    while (total <= limit) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return last_error();
        }
        if (n == 0)
            break;
        into.append(buf, static_cast<std::size_t>(n));
        total += static_cast<std::size_t>(n);
    }
    return {};
}

std::error_code set_close_on_exec(int fd) noexcept {
    int flags = ::fcntl(fd, F_GETFD);
    if (flags < 0 || ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC) < 0)
        return last_error();
    return {};
}

} // namespace mgd::os::descriptors
