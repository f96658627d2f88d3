#pragma once
// Whole reads and writes on a file descriptor: the loops that retry after EINTR and go on after a
// short read or write. Errors come back as the failed call's errno (as a std::error_code), so
// that each caller keeps its own message and clean-up.

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

namespace mgd::os::descriptors {

// Writes all of `data`, waiting for room on a full non-blocking descriptor. Empty on success,
// else the error of the write that failed (part of the data may have been written then).
std::error_code write_all(int fd, std::string_view data) noexcept;
std::error_code write_all(int fd, const void* data, std::size_t size) noexcept;

// Appends what `fd` gives to `into` until the end of the stream, or until more than `limit`
// bytes were read (so that a caller can tell an over-long input). Empty on success, else the
// error of the read that failed; what was read before it stays in `into`. Throws only when
// `into` cannot grow.
std::error_code read_all(int fd, std::string& into, std::size_t limit = std::numeric_limits<std::size_t>::max());

// Marks a descriptor close-on-exec, for those a library opens without the flag (Asio's sockets).
// Every child also closes all but its standard descriptors before it runs (os::process::start).
std::error_code set_close_on_exec(int fd) noexcept;

} // namespace mgd::os::descriptors
