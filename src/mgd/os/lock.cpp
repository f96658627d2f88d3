/*
 * Takes an exclusive flock without waiting and keeps its descriptor open, since the lock lasts
 * only as long as that; a file left behind locks nobody out.
 */
#include "mgd/os/lock.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

namespace mgd::os::lock {

std::optional<DataFolderLock> DataFolderLock::try_acquire(const std::filesystem::path& file) {
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), file.string());
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Kept because close may change errno.
        int saved = errno;
        ::close(fd);
        if (saved == EWOULDBLOCK)
            return std::nullopt;
        throw std::system_error(saved, std::generic_category(), file.string());
    }
    // The holder's pid, for whoever looks.
    if (::ftruncate(fd, 0) == 0) {
        // Written only under the lock, so a process that loses leaves the holder's pid intact.
        auto pid = std::to_string(::getpid()) + "\n";
        [[maybe_unused]] auto n = ::write(fd, pid.data(), pid.size());
    }
    return DataFolderLock(fd);
}

DataFolderLock::~DataFolderLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace mgd::os::lock
