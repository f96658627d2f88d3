/*
 * Copies files and trees by reflink or by plain reads and writes, merges the storage of equal
 * files, and lists the files that processes hold open for writing. Cloner::probe tries one real
 * clone to choose the mode; clone_tree then recurses through folders and hands other entries to
 * clone_entry, which clones or copies according to that mode and restores the metadata. Failures
 * of system calls surface as std::system_error built from errno, so errno has to survive any
 * cleanup done before the throw.
 */
#include "mgd/cow/clones.hpp"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "mgd/os/descriptors.hpp"
#include "mgd/os/process.hpp"
#include "mgd/text/text.hpp"

namespace mgd::clones {

namespace fs = std::filesystem;

namespace {

// Reads errno, so call it directly after the failed system call or after restoring a saved value.
[[noreturn]] void fail(const fs::path& p) { throw std::system_error(errno, std::generic_category(), p.string()); }

// Owns one descriptor and closes it on scope exit, including when fail() throws. Copying is
// disabled because two owners would close the same number twice; a negative value is held but not
// closed.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

// C calls stop at the first NUL, so a path holding one would silently act on a shorter path.
void check_path(const fs::path& p) {
    if (p.native().find('\0') != std::string::npos)
        throw std::system_error(EINVAL, std::generic_category(), "a path holds a NUL byte");
}

struct stat lstat_of(const fs::path& p) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0)
        fail(p);
    return st;
}

// Opens a regular file for reading without following a link and without waiting: opening a
// named pipe for reading would wait for a writer that never comes.
int open_regular(const fs::path& source, struct stat& st) {
    int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        fail(source);
    if (::fstat(fd, &st) != 0) {
        // close() may overwrite errno, which fail() is about to read.
        int saved = errno;
        ::close(fd);
        errno = saved;
        fail(source);
    }
    // The type comes from fstat on the open descriptor, so it describes the very file that will be
    // read, even if the path is replaced meanwhile.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw std::system_error(EINVAL, std::generic_category(), source.string() + ": not a regular file");
    }
    return fd;
}

// The fallback for volumes without reflinks. O_EXCL refuses an existing destination, and the umask
// may remove bits from the mode given here; clone_entry sets the exact bits afterwards through
// keep_metadata.
void copy_file(const fs::path& source, const fs::path& destination, mode_t mode) {
    struct stat st {};
    Fd in(open_regular(source, st));
    Fd out(::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 07777));
    if (out.fd < 0)
        fail(destination);
    std::vector<char> buf(1 << 20);
    for (;;) {
        ssize_t n = ::read(in.fd, buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(source);
        }
        if (n == 0)
            break;
        if (auto ec = os::descriptors::write_all(out.fd, buf.data(), static_cast<std::size_t>(n)))
            throw std::system_error(ec, destination.string());
    }
}

// Keeps probe names apart within one process, as the pid in the name does between processes;
// atomic so that concurrent probes draw different numbers.
std::atomic<unsigned> probe_count{0};

} // namespace

void clone_file(const fs::path& source, const fs::path& destination) {
    check_path(source);
    check_path(destination);
    struct stat st {};
    Fd in(open_regular(source, st));
    Fd out(::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777));
    if (out.fd < 0)
        fail(destination);
    // FICLONE shares the whole source with the new, empty file. On failure that empty file is
    // removed, which cannot hit an older file because O_EXCL proved that this call created it.
    if (::ioctl(out.fd, FICLONE, in.fd) != 0) {
        int saved = errno;
        ::unlink(destination.c_str());
        errno = saved;
        fail(destination);
    }
}

// Works through the range [0, size) in as many calls as the kernel needs. A false result can
// follow ranges that were already shared; the contents are unchanged even then, since only equal
// bytes are shared. A size of 0 returns true without comparing anything.
bool dedupe_file(const fs::path& source, const fs::path& destination, std::uint64_t size) {
    Fd src(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (src.fd < 0)
        fail(source);
    // Dedupe needs the destination open for writing unless the caller owns it.
    Fd dst(::open(destination.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    if (dst.fd < 0)
        fail(destination);
    // The kernel structure ends in a variable-length array of destinations, so the buffer has room
    // for the header and exactly one entry.
    std::vector<unsigned char> raw(sizeof(file_dedupe_range) + sizeof(file_dedupe_range_info));
    std::uint64_t done = 0;
    // The kernel may cap one call (16 MiB on several file systems); go on from where it stopped.
    while (done < size) {
        // The kernel writes its results into this buffer, so each round starts from zeros. With 40
        // MiB and a cap of 16 MiB per call, the rounds ask for 40, 24 and 8 MiB at offsets 0, 16
        // and 32 MiB.
        std::memset(raw.data(), 0, raw.size());
        auto* range = reinterpret_cast<file_dedupe_range*>(raw.data());
        range->src_offset = done;
        range->src_length = size - done;
        range->dest_count = 1;
        range->info[0].dest_fd = dst.fd;
        range->info[0].dest_offset = done;
        if (::ioctl(src.fd, FIDEDUPERANGE, range) != 0)
            fail(destination);
        if (range->info[0].status == FILE_DEDUPE_RANGE_DIFFERS)
            return false;
        // The ioctl itself can succeed while the single destination fails; that error arrives here
        // as a negated errno.
        if (range->info[0].status < 0) {
            errno = -range->info[0].status;
            fail(destination);
        }
        // Without progress the loop would repeat the same request forever.
        if (range->info[0].bytes_deduped == 0)
            return false;
        done += range->info[0].bytes_deduped;
    }
    return true;
}

// Different devices, or a stat that fails, give Copy without creating a probe file.
Cloner Cloner::probe(const fs::path& sample, const fs::path& folder) {
    struct stat a {}, b {};
    if (::stat(sample.c_str(), &a) != 0 || ::stat(folder.c_str(), &b) != 0 || a.st_dev != b.st_dev)
        return Cloner(Mode::Copy);
    fs::path probe = folder / (".mg-clone-probe-" + std::to_string(::getpid()) + "-" + std::to_string(probe_count++));
    bool ok = true;
    try {
        clone_file(sample, probe);
    } catch (const std::exception&) {
        ok = false;
    }
    // Only a successful clone leaves a probe file to remove: clone_file cleans up after a failed
    // ioctl, and if the name already existed the file belongs to someone else.
    if (ok)
        ::unlink(probe.c_str());
    return Cloner(ok ? Mode::Clone : Mode::Copy);
}

void Cloner::clone_entry(const fs::path& source, const fs::path& destination) const {
    check_path(source);
    check_path(destination);
    struct stat st = lstat_of(source);
    if (S_ISLNK(st.st_mode)) {
        std::error_code ec;
        auto target = fs::read_symlink(source, ec);
        if (ec)
            throw std::system_error(ec, source.string());
        if (::symlink(target.c_str(), destination.c_str()) != 0)
            fail(destination);
        // Returns before keep_metadata, whose calls follow links and would change the file the
        // link points at.
        return;
    }
    if (!S_ISREG(st.st_mode))
        throw std::system_error(EINVAL, std::generic_category(), source.string() + ": not a regular file or link");
    if (mode_ == Mode::Clone)
        clone_file(source, destination);
    else
        copy_file(source, destination, st.st_mode);
    // Runs after the contents are written, because writing would move the modification time again.
    keep_metadata(destination, st);
}

void Cloner::clone_tree(const fs::path& source, const fs::path& destination) const {
    check_path(source);
    check_path(destination);
    struct stat st = lstat_of(source);
    if (!S_ISDIR(st.st_mode)) {
        clone_entry(source, destination);
        return;
    }
    // The folder starts with open permissions (less the umask), so that a read-only source folder
    // can still be filled; its real mode is set at the end. The parent of the destination must
    // already exist.
    if (::mkdir(destination.c_str(), 0777) != 0)
        fail(destination);
    std::error_code ec;
    for (fs::directory_iterator it(source, ec), end; it != end; it.increment(ec)) {
        if (ec)
            break;
        // Pipes, sockets and devices are no build output; a pipe would stall the copy.
        auto type = fs::symlink_status(it->path()).type();
        if (type != fs::file_type::directory && type != fs::file_type::regular && type != fs::file_type::symlink)
            continue;
        clone_tree(it->path(), destination / it->path().filename());
    }
    // A failed increment turns the iterator into the end iterator, so the loop simply stops and
    // the error is picked up here.
    if (ec)
        throw std::system_error(ec, source.string());
    // Creating the children changed this folder's modification time, so it is restored once they
    // are all in place.
    keep_metadata(destination, st);
}

bool same_content(const fs::path& a, const fs::path& b) {
    Fd fa(::open(a.c_str(), O_RDONLY | O_CLOEXEC));
    if (fa.fd < 0)
        fail(a);
    Fd fb(::open(b.c_str(), O_RDONLY | O_CLOEXEC));
    if (fb.fd < 0)
        fail(b);
    struct stat sa {}, sb {};
    if (::fstat(fa.fd, &sa) != 0)
        fail(a);
    if (::fstat(fb.fd, &sb) != 0)
        fail(b);
    if (sa.st_size != sb.st_size)
        return false;
    constexpr std::size_t step = 1 << 20;
    std::vector<char> ba(step), bb(step);
    // read() may return less than asked. Filling the buffer up to its end or the end of the file
    // keeps both sides aligned, so a short read is not mistaken for a difference.
    auto fill = [](int fd, std::vector<char>& buf, const fs::path& p) {
        std::size_t got = 0;
        while (got < buf.size()) {
            ssize_t n = ::read(fd, buf.data() + got, buf.size() - got);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                fail(p);
            }
            if (n == 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        return got;
    };
    // For two equal files of 1.5 MiB the rounds yield 1 MiB, 512 KiB and 0 bytes; the empty round
    // is what confirms equality.
    for (;;) {
        std::size_t na = fill(fa.fd, ba, a), nb = fill(fb.fd, bb, b);
        if (na != nb || std::memcmp(ba.data(), bb.data(), na) != 0)
            return false;
        if (na == 0)
            return true;
    }
}

// Follows links, so pass the path of a real file or folder.
void keep_metadata(const fs::path& path, const struct stat& meta) {
    check_path(path);
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = meta.st_mtim;
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        fail(path);
    if (::chmod(path.c_str(), meta.st_mode & 07777) != 0)
        fail(path);
}

// Each line starts with a letter naming its field. An "a" line sets the access mode for the "n"
// lines after it, until the next "a" line: "aw", "n/x/a", "ar", "n/x/b" yields only "/x/a". Lines
// with other letters are ignored.
std::vector<std::string> parse_lsof(std::string_view output) {
    std::string text = text::utf8_lossy(output);
    std::vector<std::string> out;
    bool writing = false;
    std::size_t start = 0;
    while (start < text.size()) {
        auto nl = text.find('\n', start);
        std::string_view line(text.data() + start, (nl == std::string::npos ? text.size() : nl) - start);
        start = nl == std::string::npos ? text.size() : nl + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;
        if (line[0] == 'a')
            writing = line.size() == 2 && (line[1] == 'w' || line[1] == 'u');
        else if (line[0] == 'n' && writing)
            out.emplace_back(line.substr(1));
    }
    return out;
}

std::vector<std::string> open_for_writing() {
    os::process::Child child = os::process::spawn_reading({"lsof", "-n", "-P", "-w", "-F", "an"});
    std::string out;
    // A failed read ends the listing with what came before it.
    os::descriptors::read_all(child.out, out);
    // The output is read before the child is reaped; waiting first could hang, with lsof blocked
    // on a full pipe.
    os::process::reap(child);
    return parse_lsof(out);
}

} // namespace mgd::clones
