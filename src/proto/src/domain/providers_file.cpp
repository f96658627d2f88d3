/*
 * Stores the provider list as indented JSON and loads it back. Loading reads the whole file into
 * memory and then parses it. Saving builds the full text first, writes it to a temporary file
 * beside the target, syncs it and renames it over the target, so a reader finds either the old
 * list or the new one.
 */
#include "mg_proto/domain/providers_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

namespace mg_proto::domain {

namespace {

void indent(std::string& out, std::size_t level) { out.append(level * 2, ' '); }

// Two-space pretty form: every element and member on its own line, empty containers as "[]" and "{}".
void write_pretty(std::string& out, const json::Value& v, std::size_t level) {
    switch (v.kind()) {
    case json::Kind::Array: {
        const auto& a = v.as_array();
        if (a.empty()) {
            out.append("[]");
            return;
        }
        out.push_back('[');
        for (std::size_t i = 0; i < a.size(); ++i) {
            out.append(i == 0 ? "\n" : ",\n");
            indent(out, level + 1);
            write_pretty(out, a[i], level + 1);
        }
        out.push_back('\n');
        indent(out, level);
        out.push_back(']');
        return;
    }
    case json::Kind::Object: {
        const auto& o = v.as_object();
        if (o.empty()) {
            out.append("{}");
            return;
        }
        out.push_back('{');
        for (std::size_t i = 0; i < o.size(); ++i) {
            out.append(i == 0 ? "\n" : ",\n");
            indent(out, level + 1);
            json::write_string(out, o[i].key);
            out.append(": ");
            write_pretty(out, o[i].value, level + 1);
        }
        out.push_back('\n');
        indent(out, level);
        out.push_back('}');
        return;
    }
    default: json::write_value(out, v);
    }
}

// Takes the error code from errno, so a caller that cleans up first has to save errno and put it
// back.
[[noreturn]] void fail_io(const char* what, const std::filesystem::path& path) {
    throw std::filesystem::filesystem_error(what, path, std::error_code(errno, std::system_category()));
}

// Together with the process id this gives each save its own temporary name, also when threads save
// at once.
std::atomic<unsigned> temp_counter{0};

} // namespace

std::string write_providers_file(const std::vector<ProviderConfig>& providers) {
    std::string out;
    write_pretty(out, json::to_value(providers), 0);
    return out;
}

std::vector<ProviderConfig> read_providers_file(std::string_view bytes) {
    return json::from_text<std::vector<ProviderConfig>>(bytes);
}

std::vector<ProviderConfig> load_providers_file(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A file that does not exist yet means no providers; other failures to open are thrown.
        if (errno == ENOENT) return {};
        fail_io("cannot open the providers file", path);
    }
    std::string bytes;
    char buf[8192];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            // close may overwrite errno, which fail_io still needs.
            int saved = errno;
            ::close(fd);
            errno = saved;
            fail_io("cannot read the providers file", path);
        }
        if (n == 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return read_providers_file(bytes);
}

void save_providers_file(const std::filesystem::path& path, const std::vector<ProviderConfig>& providers) {
    // Serialised before the disk is touched, so an exception here leaves no temporary file behind.
    const std::string bytes = write_providers_file(providers);
    std::filesystem::path dir = path.parent_path();
    std::filesystem::path temp = path;
    // The suffix is added to the full path, which keeps the temporary file in the target's
    // directory; rename cannot cross file systems.
    temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(temp_counter++);

    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) fail_io("cannot create the providers file", temp);
    // Ends a failed save: closes and removes the temporary file, then throws with the errno of the
    // failed call. It does not return, so the steps below need no else branch.
    auto abandon = [&](const char* what) {
        int saved = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        errno = saved;
        fail_io(what, temp);
    };
    // The umask may only narrow the mode; make it exactly owner read and write.
    if (::fchmod(fd, 0600) != 0) abandon("cannot set the mode of the providers file");
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            abandon("cannot write the providers file");
        }
        // write may take fewer bytes than asked, so the loop goes on from where it stopped.
        done += static_cast<std::size_t>(n);
    }
    // The contents must reach the disk before the rename, or a crash could leave the final name on
    // an incomplete file.
    if (::fsync(fd) != 0) abandon("cannot sync the providers file");
    // abandon is not used here because it would close the descriptor a second time.
    if (::close(fd) != 0) {
        ::unlink(temp.c_str());
        fail_io("cannot write the providers file", temp);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        int saved = errno;
        ::unlink(temp.c_str());
        errno = saved;
        fail_io("cannot replace the providers file", path);
    }
    // Make the rename itself durable.
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new file is already in place, so failing to open the directory is not reported as a
    // failed save.
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

} // namespace mg_proto::domain
