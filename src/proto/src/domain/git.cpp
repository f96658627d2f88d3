/*
 * Supplies the arguments for git commands, parses what they print and merges the results into one
 * set of workspace changes. build_changes joins status entries to numstat counts by path, so both
 * parsers must arrive at the same plain spelling of a path; that is why numstat paths are unquoted
 * and renames resolved to their new name. Untracked files are counted from a diff the caller's
 * callback returns. The remaining functions order directory listings and resolve the path to list.
 * Nothing is kept between calls.
 */
#include "mg_proto/domain/git.hpp"

#include <algorithm>
#include <charconv>

namespace mg_proto::domain {

std::string reclaim_skip_line(std::string_view workspace_title, ReclaimSkip why) {
    std::string out(workspace_title);
    switch (why) {
    case ReclaimSkip::WorktreeMissing: out += ": its worktree folder is missing"; break;
    case ReclaimSkip::NoClones: out += ": its volume has no copy-on-write clones"; break;
    case ReclaimSkip::LibraryOpenInUnity: out += ": Library left alone while the project is open in Unity"; break;
    }
    return out;
}

// Full ref names let parse_branches tell a local "refs/heads/origin/x" from a remote
// "refs/remotes/origin/x", which look alike once shortened. The newest commit comes first, and the
// parser keeps that order.
std::vector<std::string> branches_args() {
    return {"for-each-ref", "--sort=-committerdate", "--format=%(refname)", "refs/heads/", "refs/remotes/"};
}
// With -z, entries end in NUL and paths come unquoted, as parse_status expects. Listing all
// untracked files names each file rather than just its folder, so each can be diffed by itself.
std::vector<std::string> status_args() { return {"status", "--porcelain=v1", "-z", "--untracked-files=all"}; }
// Without -z, odd paths come C-quoted and renames are written with an arrow; parse_numstat undoes
// both.
std::vector<std::string> numstat_args() { return {"diff", "HEAD", "--numstat"}; }
std::vector<std::string> diff_args() { return {"diff", "HEAD", "--no-color"}; }
// Comparing with /dev/null shows the whole file as added. With --no-index git exits with 1 when
// the two differ, so that status is the normal outcome here.
std::vector<std::string> untracked_diff_args(const std::string& path) {
    return {"diff", "--no-color", "--no-index", "/dev/null", path};
}

namespace {

// The pieces are views into `text`, which must outlive them. A final separator adds no empty
// piece, but inner ones do: "a,,b," split at commas gives "a", "", "b".
std::vector<std::string_view> split(std::string_view text, char sep) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        auto at = text.find(sep);
        out.push_back(text.substr(0, at));
        if (at == std::string_view::npos) break;
        text.remove_prefix(at + 1);
    }
    return out;
}

std::string_view trim(std::string_view s) {
    auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && ws(s.front())) s.remove_prefix(1);
    while (!s.empty() && ws(s.back())) s.remove_suffix(1);
    return s;
}

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Reads a C-quoted string at the start of `text`; returns the text and the length consumed,
// or none when it is not closed.
std::optional<std::pair<std::string, std::size_t>> read_quoted(std::string_view text) {
    if (text.empty() || text[0] != '"') return std::nullopt;
    std::string out;
    std::size_t i = 1;
    while (i < text.size()) {
        char c = text[i];
        if (c == '"') return std::pair{out, i + 1};
        if (c != '\\') {
            out.push_back(c);
            ++i;
            continue;
        }
        // A backslash as the last character leaves nothing to escape, so the string counts as
        // unclosed.
        if (++i >= text.size()) return std::nullopt;
        char e = text[i];
        switch (e) {
        case 'a': out.push_back('\a'); ++i; break;
        case 'b': out.push_back('\b'); ++i; break;
        case 't': out.push_back('\t'); ++i; break;
        case 'n': out.push_back('\n'); ++i; break;
        case 'v': out.push_back('\v'); ++i; break;
        case 'f': out.push_back('\f'); ++i; break;
        case 'r': out.push_back('\r'); ++i; break;
        default:
            if (e >= '0' && e <= '7') {
                int v = 0;
                std::size_t n = 0;
                // Each octal escape is one byte, not one character: \303\251 yields two bytes that
                // together are a UTF-8 "é". Stopping at three digits keeps a digit that follows as
                // plain text.
                while (n < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7') {
                    v = v * 8 + (text[i] - '0');
                    ++i;
                    ++n;
                }
                out.push_back(static_cast<char>(v & 0xff));
            } else {
                out.push_back(e); // \" and \\ and anything else stand for themselves
                ++i;
            }
        }
    }
    return std::nullopt;
}

// The new path of a numstat rename, if the path is one.
std::optional<std::string> renamed_to(std::string_view raw) {
    static constexpr std::string_view arrow = " => ";
    // Each side is quoted only if it needs it, so the new path after the arrow may be plain even
    // when the old one is quoted.
    if (!raw.empty() && raw[0] == '"') {
        auto first = read_quoted(raw);
        if (!first) return std::nullopt;
        std::string_view rest = raw.substr(first->second);
        if (!starts_with(rest, arrow)) return std::nullopt;
        rest.remove_prefix(arrow.size());
        if (auto second = read_quoted(rest); second && second->second == rest.size()) return second->first;
        return std::string(rest);
    }
    // Git shortens a rename by the parts both paths share: "src/{a => b}/f.c" has prefix "src/",
    // new part "b" and suffix "/f.c", giving "src/b/f.c".
    auto open = raw.find('{');
    if (open != std::string_view::npos) {
        auto mid = raw.find(arrow, open);
        // Without an arrow after the brace, `close` becomes npos too, and the name falls through
        // to the plain form below.
        auto close = mid == std::string_view::npos ? mid : raw.find('}', mid);
        if (close != std::string_view::npos) {
            std::string prefix(raw.substr(0, open));
            std::string_view to = raw.substr(mid + arrow.size(), close - mid - arrow.size());
            std::string_view suffix = raw.substr(close + 1);
            // "dir/{sub => }/f" moves to "dir/f": one separator, not two.
            if (to.empty() && !prefix.empty() && prefix.back() == '/' && starts_with(suffix, "/")) suffix.remove_prefix(1);
            return prefix + std::string(to) + std::string(suffix);
        }
    }
    if (auto mid = raw.find(arrow); mid != std::string_view::npos) {
        std::string_view rest = raw.substr(mid + arrow.size());
        if (auto q = read_quoted(rest); q && q->second == rest.size()) return q->first;
        return std::string(rest);
    }
    return std::nullopt;
}

std::optional<std::uint32_t> parse_count(std::string_view s) {
    std::uint32_t n = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    // from_chars stops quietly at the first character that is no digit, so the end check is what
    // rejects "12x".
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return n;
}

} // namespace

std::string unquote_git_path(std::string_view text) {
    // Text counts as quoted only when the closing quote is its last character; otherwise it is
    // returned unchanged.
    if (auto q = read_quoted(text); q && q->second == text.size()) return q->first;
    return std::string(text);
}

std::vector<GitBranch> parse_branches(std::string_view output) {
    static constexpr std::string_view heads = "refs/heads/", remotes = "refs/remotes/";
    std::vector<GitBranch> out;
    for (auto line : split(output, '\n')) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        // A remote's HEAD only points at another branch, which is listed under its own name.
        if (line.size() >= 5 && line.substr(line.size() - 5) == "/HEAD") continue;
        if (starts_with(line, heads))
            out.push_back({std::string(line.substr(heads.size())), false});
        else
            out.push_back({std::string(starts_with(line, remotes) ? line.substr(remotes.size()) : line), true});
    }
    return out;
}

std::vector<StatusEntry> parse_status(std::string_view output) {
    std::vector<StatusEntry> out;
    auto entries = split(output, '\0');
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::string_view e = entries[i];
        if (e.empty()) continue;
        // Two status columns, a space, then the path: " M a.txt" gives "M" and "a.txt". Trimming
        // drops which column the letter stood in, so staged and unstaged changes look the same.
        std::string status(trim(e.substr(0, 2)));
        // The size check matters because substr throws when its start lies past the end.
        std::string path(e.size() > 3 ? e.substr(3) : std::string_view());
        // A copy or rename is followed by the path it came from.
        if (!status.empty() && (status[0] == 'C' || status[0] == 'R')) ++i;
        out.push_back({std::move(status), std::move(path)});
    }
    return out;
}

std::map<std::string, LineCounts> parse_numstat(std::string_view output) {
    std::map<std::string, LineCounts> out;
    for (auto line : split(output, '\n')) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        auto t1 = line.find('\t');
        if (t1 == std::string_view::npos) continue;
        auto t2 = line.find('\t', t1 + 1);
        if (t2 == std::string_view::npos) continue;
        auto added = parse_count(line.substr(0, t1));
        auto removed = parse_count(line.substr(t1 + 1, t2 - t1 - 1));
        if (!added || !removed) continue; // binary files show "-"
        std::string_view raw = line.substr(t2 + 1);
        LineCounts counts{*added, *removed};
        // Text alone cannot tell a rename from a file whose name contains " => ", so the counts
        // are stored under the whole text as well as under the new path.
        out.insert_or_assign(unquote_git_path(raw), counts);
        if (auto to = renamed_to(raw)) out.insert_or_assign(*to, counts);
    }
    return out;
}

std::uint32_t count_added_lines(std::string_view diff) {
    // Only the "+++" header line is left out: an added line may itself start with "++".
    std::uint32_t n = 0;
    // Before the first "@@", "+++ b/f" is a header; inside a hunk, "+++x" is an added line reading
    // "++x". Content lines in a hunk carry a leading mark, so a bare "diff " can only begin the
    // next file.
    bool in_hunk = false;
    for (auto line : split(diff, '\n')) {
        if (starts_with(line, "@@")) {
            in_hunk = true;
        } else if (starts_with(line, "diff ")) {
            in_hunk = false;
        } else if (starts_with(line, "+") && (in_hunk || !starts_with(line, "+++"))) {
            ++n;
        }
    }
    return n;
}

WorkspaceChanges build_changes(std::string_view status_output, std::string_view numstat_output,
                               std::string_view diff_output,
                               const std::function<std::string(const std::string& path)>& untracked_diff) {
    WorkspaceChanges changes;
    auto counts = parse_numstat(numstat_output);
    changes.diff = std::string(diff_output);
    for (auto& entry : parse_status(status_output)) {
        ChangedFile file{entry.path, entry.status, 0, 0};
        if (entry.status == "??") {
            // A diff against HEAD leaves untracked files out, so both their count and their text
            // come from this callback, called once for each such entry.
            std::string d = untracked_diff(entry.path);
            file.additions = count_added_lines(d);
            changes.diff.push_back('\n');
            changes.diff += d;
        } else if (auto it = counts.find(entry.path); it != counts.end()) {
            file.additions = it->second.additions;
            file.deletions = it->second.deletions;
        }
        // Files without a numstat entry, such as binary ones, are still listed, with 0 and 0.
        changes.files.push_back(std::move(file));
    }
    return changes;
}

// Folds ASCII letters only. Other bytes compare as unsigned, so UTF-8 names sort after ASCII ones,
// and a name sorts before its own extensions: "ab" before "abc".
bool name_less_ignoring_case(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); };
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        auto x = lower(a[i]), y = lower(b[i]);
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

void sort_file_entries(std::vector<FileEntry>& entries) {
    // Directories come first. Names that differ only in case compare equal, and the stable sort
    // keeps them in the order they arrived.
    std::stable_sort(entries.begin(), entries.end(), [](const FileEntry& a, const FileEntry& b) {
        if (a.isDirectory != b.isDirectory) return a.isDirectory;
        return name_less_ignoring_case(a.name, b.name);
    });
}

void sort_directory_entries(std::vector<DirectoryEntry>& entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const DirectoryEntry& a, const DirectoryEntry& b) {
        return name_less_ignoring_case(a.name, b.name);
    });
}

// Only "~" and "~/..." expand: with home "/home/u", "~/src" becomes "/home/u/src", while
// "~bob/src" is returned as it is. No path at all means home.
std::string listing_path(const std::optional<std::string>& path, std::string_view home) {
    if (!path || *path == "~") return std::string(home);
    if (starts_with(*path, "~/")) {
        std::string out(home);
        if (out.empty() || out.back() != '/') out.push_back('/');
        out += path->substr(2);
        return out;
    }
    return *path;
}

} // namespace mg_proto::domain
