/*
 * Turns a path in a worktree into the diff text of a newly added file and its count of added
 * lines. The path is examined without following links, its bytes or link target are hashed into a
 * blob name, and one shared formatter writes the headers and the hunk from the name, mode and
 * content. A file over the size threshold is streamed through the hash, so the formatter gets its
 * name but no content. Git itself runs just for the attribute lookup, which blocks the calling
 * thread and whose results the caller passes back in, one per path.
 */
#include "mgd/git/untracked.hpp"

#include <cerrno>
#include <fcntl.h>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include "mgd/git/runner.hpp"
#include "mgd/text/text.hpp"

namespace mgd::git {

namespace fs = std::filesystem;

namespace {

// git's rules: binary when a NUL byte is among the first few bytes, or the file is past
// core.bigFileThreshold (its default; a repository that changes it is not asked).
constexpr std::size_t first_few_bytes = 8000;
constexpr std::uint64_t big_file_threshold = 512ull * 1024 * 1024;

// Object names as git makes them: the hash of "blob <size>\0" and the content.
class BlobHash {
public:
    // The size is hashed ahead of the content, so it must be known before the first byte is read
    // and must equal the number of bytes added later.
    BlobHash(bool sha256, std::uint64_t size) : ctx_(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
        if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), sha256 ? EVP_sha256() : EVP_sha1(), nullptr) != 1)
            throw std::runtime_error("object hashing is not available");
        std::string header = "blob " + std::to_string(size);
        // A std::string keeps a NUL just past its last character, so size() + 1 takes it in: for 5
        // bytes of content the header is "blob 5" and the NUL, 7 bytes.
        add(std::string_view(header.data(), header.size() + 1)); // with its NUL
    }
    void add(std::string_view bytes) {
        if (EVP_DigestUpdate(ctx_.get(), bytes.data(), bytes.size()) != 1) throw std::runtime_error("object hashing failed");
    }
    // Finishes the digest, so it is called once, after the last add. Each byte gives two digits,
    // high half first: 20 bytes of SHA-1 become 40 characters, 32 of SHA-256 become 64.
    std::string hex() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (EVP_DigestFinal_ex(ctx_.get(), digest, &length) != 1) throw std::runtime_error("object hashing failed");
        static constexpr char digits[] = "0123456789abcdef";
        std::string out;
        for (unsigned i = 0; i < length; ++i) {
            out.push_back(digits[digest[i] >> 4]);
            out.push_back(digits[digest[i] & 15]);
        }
        return out;
    }

private:
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx_;
};

bool needs_quotes(std::string_view path) {
    // Read as unsigned char: with a signed char, UTF-8 bytes would be negative and match the wrong
    // test.
    for (unsigned char c : path)
        if (c < 0x20 || c == '"' || c == '\\' || c >= 0x7f) return true;
    return false;
}

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// The whole file, or (past the threshold) only its object name; false when it cannot be read.
bool read_regular(const fs::path& file, std::string& content, std::string& big_file_id, const DiffStyle& style) {
    // The path may have changed since the caller's lstat. O_NOFOLLOW refuses a link put there
    // meanwhile, and O_NONBLOCK keeps the open of a pipe from waiting for a writer; fstat then
    // checks what was really opened.
    Fd in{::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK)};
    struct stat st {};
    if (in.fd < 0 || ::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    std::optional<BlobHash> hash;
    if (size > big_file_threshold)
        hash.emplace(style.sha256, size);
    else
        content.reserve(size);
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(in.fd, buf, sizeof buf);
        // A signal can interrupt a read before it delivers anything; that is no failure, so it is
        // tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        if (hash)
            hash->add(std::string_view(buf, static_cast<std::size_t>(n)));
        else
            content.append(buf, static_cast<std::size_t>(n));
    }
    if (hash) big_file_id = hash->hex();
    return true;
}

} // namespace

std::string quoted_path(std::string_view prefix, std::string_view path) {
    std::string out(prefix);
    if (!needs_quotes(path)) return out.append(path);
    // The opening quote goes before the prefix, giving "a/..." inside the quotes, not a/"...".
    out.insert(out.begin(), '"');
    for (unsigned char c : path) {
        switch (c) {
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\v': out += "\\v"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default:
            // Other bytes become a backslash and exactly three octal digits, so a digit that
            // follows in the path is not taken into the escape. Byte 0xC3 is 3, 0, 3 and gives
            // \303.
            if (c < 0x20 || c >= 0x7f) {
                out.push_back('\\');
                out.push_back(static_cast<char>('0' + ((c >> 6) & 7)));
                out.push_back(static_cast<char>('0' + ((c >> 3) & 7)));
                out.push_back(static_cast<char>('0' + (c & 7)));
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
    }
    out.push_back('"');
    return out;
}

namespace {

UntrackedDiff format(std::string_view path, std::string_view content, unsigned mode, DiffAttribute attribute,
                     const DiffStyle& style, bool too_big, const std::string& object_id) {
    const std::string a = quoted_path("a/", path), b = quoted_path("b/", path);
    UntrackedDiff out;
    std::string& d = out.diff;
    char mode_text[8];
    // Six octal digits and the NUL fit in the 8 bytes: 0100644 prints as 100644.
    std::snprintf(mode_text, sizeof mode_text, "%06o", mode);
    d += "diff --git " + a + " " + b + "\n";
    d += "new file mode " + std::string(mode_text) + "\n";
    d += "index " + std::string(style.abbrev, '0') + ".." + object_id.substr(0, style.abbrev) + "\n";
    // A too-big file also arrives with empty content, so the flag is what tells it from a file
    // that is really empty.
    if (content.empty() && !too_big) return out; // an empty file has no hunk

    // Past the threshold git does not read the file for a diff; neither is it held here.
    bool binary = too_big || attribute == DiffAttribute::Unset ||
                  (attribute != DiffAttribute::Set && content.substr(0, first_few_bytes).find('\0') != std::string_view::npos);
    if (binary) {
        d += "Binary files /dev/null and " + b + " differ\n";
        return out;
    }
    std::uint32_t lines = 0;
    for (char c : content)
        if (c == '\n') ++lines;
    // The content is not empty here, so back() is valid. "a\nb" has one newline and an open last
    // line, which makes 2 lines.
    const bool last_line_open = content.back() != '\n';
    if (last_line_open) ++lines;
    out.additions = lines;

    d += "--- /dev/null\n";
    // The tab marks where a name containing spaces ends, as git does it.
    d += "+++ " + b + (path.find(' ') != std::string_view::npos ? "\t" : "") + "\n";
    d += lines == 1 ? std::string("@@ -0,0 +1 @@\n") : "@@ -0,0 +1," + std::to_string(lines) + " @@\n";
    d.reserve(d.size() + content.size() + lines + 32);
    std::size_t at = 0;
    // For "a\nb" the pieces end at 1 and 3, and the position then passes the size and stops the
    // loop. A closing newline leaves the position at the size, so no empty extra line is added.
    while (at < content.size()) {
        auto end = content.find('\n', at);
        if (end == std::string_view::npos) end = content.size();
        d.push_back('+');
        d.append(content.substr(at, end - at));
        d.push_back('\n');
        at = end + 1;
    }
    if (last_line_open) d += "\\ No newline at end of file\n";
    return out;
}

} // namespace

UntrackedDiff new_file_diff(std::string_view path, std::string_view content, unsigned mode, DiffAttribute attribute,
                            const DiffStyle& style, bool too_big) {
    BlobHash hash(style.sha256, content.size());
    hash.add(content);
    return format(path, content, mode, attribute, style, too_big, hash.hex());
}

UntrackedDiff untracked_diff(const fs::path& worktree, const std::string& path, DiffAttribute attribute,
                             const DiffStyle& style) {
    const fs::path file = worktree / path;
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) return {};
    std::string content;
    // The stored content of a link is its target text, so a target "lib" shows as the line +lib
    // with the no-newline mark after it.
    if (S_ISLNK(st.st_mode)) {
        std::error_code ec;
        auto target = fs::read_symlink(file, ec);
        if (ec) return {};
        return new_file_diff(path, target.native(), 0120000, attribute, style);
    }
    if (!S_ISREG(st.st_mode)) return {};
    std::string big_file_id;
    if (!read_regular(file, content, big_file_id, style)) return {};
    // Git records one executable bit, taken here from the owner: 0750 gives 100755, 0640 gives
    // 100644.
    const unsigned mode = (st.st_mode & S_IXUSR) ? 0100755 : 0100644;
    // A filled name is the sign that the content was streamed and not kept.
    if (!big_file_id.empty()) return format(path, {}, mode, attribute, style, true, big_file_id);
    return new_file_diff(path, content, mode, attribute, style);
}

std::vector<DiffAttribute> diff_attributes(const fs::path& worktree, const std::vector<std::string>& paths) {
    std::vector<DiffAttribute> out;
    out.reserve(paths.size());
    // Well below the system's limit on one argument list.
    constexpr std::size_t most_bytes = 256 * 1024;
    std::size_t next = 0;
    while (next < paths.size()) {
        Args args{"check-attr", "-z", "diff", "--"};
        std::size_t bytes = 0, first = next;
        // The first path of a run is taken whatever its length; without that, a path over the
        // limit would leave an empty run and the loop would never advance.
        while (next < paths.size() && (next == first || bytes + paths[next].size() < most_bytes)) {
            bytes += paths[next].size() + 1;
            args.push_back(paths[next++]);
        }
        // "<path>\0diff\0<value>\0" for each path, in order.
        std::string listed = blocking::git_with_codes(worktree, args, {});
        std::vector<std::string_view> fields;
        // The fields are views into the output, which has to outlive them.
        for (std::string_view rest = listed; !rest.empty();) {
            auto end = rest.find('\0');
            fields.push_back(rest.substr(0, end));
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        }
        for (std::size_t i = 0; i < next - first; ++i) {
            // Three fields per path put the values at 2, 5, 8 and so on. A missing field, or a
            // value such as a diff driver's name, counts as unspecified, so the result keeps one
            // entry per path.
            std::string_view value = 3 * i + 2 < fields.size() ? fields[3 * i + 2] : "unspecified";
            out.push_back(value == "set" ? DiffAttribute::Set : value == "unset" ? DiffAttribute::Unset
                                                                                 : DiffAttribute::Unspecified);
        }
    }
    return out;
}

} // namespace mgd::git
