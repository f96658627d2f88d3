#pragma once
// One daemon per data folder: an exclusive lock on a file in it, held for the life of the process.

#include <filesystem>
#include <optional>

namespace mgd::os::lock {

class DataFolderLock {
public:
    // The lock, or none when another process holds it. Throws when the file cannot be opened.
    static std::optional<DataFolderLock> try_acquire(const std::filesystem::path& file);

    DataFolderLock(DataFolderLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    DataFolderLock& operator=(DataFolderLock&&) = delete;
    ~DataFolderLock();

private:
    explicit DataFolderLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

} // namespace mgd::os::lock
