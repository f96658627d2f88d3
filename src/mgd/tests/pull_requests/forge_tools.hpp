#pragma once
// Stand-ins for `gh` and `glab` (which cannot reach a forge here) and real git repositories for
// them to run in (made with the shared helpers of tests/workspaces/repo.hpp).
//
// Each tool is a small shell script that logs its working folder and arguments, counts how many
// copies of either tool run at once (a file per started copy in started/), marks itself counted
// (a file in running/), can be held at a gate until the test opens it, and then prints what the test put in its files: `<tool>.<branch>.out`
// or else `<tool>.out` on standard output, `<tool>.err` on standard error, and exits with the
// number in `<tool>.code` (0 when absent).

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "mgd/tests/workspaces/repo.hpp"

namespace mgd::pr_testing {

namespace fs = std::filesystem;
using workspaces_testing::git;
using workspaces_testing::read_file;
using workspaces_testing::write_file;

inline std::vector<std::string> split(const std::string& text, char at) {
    std::vector<std::string> out;
    std::string piece;
    std::istringstream in(text);
    while (std::getline(in, piece, at))
        out.push_back(piece);
    return out;
}

inline void write_script(const fs::path& p, const std::string& body) {
    write_file(p, "#!/bin/sh\n" + body);
    ::chmod(p.c_str(), 0755);
}

// A repository at `dir` with one commit on "main" and, when given, the remote "origin" at
// `remote_url`.
inline void make_repo(const fs::path& dir, const std::string& remote_url) {
    workspaces_testing::make_repo(dir.parent_path(), dir.filename().string());
    if (!remote_url.empty())
        git(dir, {"remote", "add", "origin", remote_url});
}

struct Invocation {
    std::string directory;
    std::vector<std::string> args;
};

class ForgeTools {
public:
    explicit ForgeTools(fs::path dir) : dir_(std::move(dir)) {
        fs::create_directories(dir_ / "started");
        fs::create_directories(dir_ / "running");
        for (const char* name : {"gh", "glab"})
            write_script(dir_ / name, script(name));
    }

    fs::path gh() const { return dir_ / "gh"; }
    fs::path glab() const { return dir_ / "glab"; }

    // What the tool prints for every branch, or for one branch.
    void answer(const std::string& tool, const std::string& out, const std::string& branch = {}) const {
        write_file(dir_ / (branch.empty() ? tool + ".out" : tool + "." + branch + ".out"), out);
    }
    void fail(const std::string& tool, int code, const std::string& err) const {
        write_file(dir_ / (tool + ".code"), std::to_string(code));
        write_file(dir_ / (tool + ".err"), err);
    }
    void succeed(const std::string& tool) const {
        fs::remove(dir_ / (tool + ".code"));
        fs::remove(dir_ / (tool + ".err"));
    }

    // Tools started from now on wait until open_gate().
    void hold() const { write_file(dir_ / "hold", ""); }
    void open_gate() const { write_file(dir_ / "go", ""); }
    // Copies of either tool that have counted the others and not yet answered. A test waits on
    // this, not on their start, before it opens the gate: a copy that has started but not yet
    // counted would otherwise count after the others left.
    std::size_t running() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_ / "running"), fs::directory_iterator()));
    }
    // The most copies one of them saw running, itself included.
    std::size_t most_at_once() const {
        std::size_t most = 0;
        for (const auto& line : split(read_file(dir_ / "counts"), '\n'))
            if (!line.empty())
                most = std::max<std::size_t>(most, std::stoul(line));
        return most;
    }

    std::vector<Invocation> calls(const std::string& tool) const {
        std::vector<Invocation> out;
        for (const auto& line : split(read_file(dir_ / (tool + ".log")), '\n')) {
            auto fields = split(line, '\037');
            if (fields.empty())
                continue;
            Invocation call{fields.front(), {fields.begin() + 1, fields.end()}};
            out.push_back(std::move(call));
        }
        return out;
    }

private:
    std::string script(const std::string& name) const {
        const std::string d = "'" + dir_.string() + "'";
        return "dir=" + d + "\nname=" + name + R"SH(
line=$(printf '%s\037' "$PWD" "$@")
printf '%s\n' "$line" >> "$dir/$name.log"
touch "$dir/started/$$"
ls "$dir/started" | wc -l >> "$dir/counts"
touch "$dir/running/$$"
if [ -e "$dir/hold" ]; then
  while [ ! -e "$dir/go" ]; do sleep 0.02; done
fi
rm -f "$dir/running/$$" "$dir/started/$$"
out="$dir/$name.$4.out"
[ -f "$out" ] || out="$dir/$name.out"
[ -f "$dir/$name.err" ] && cat "$dir/$name.err" >&2
[ -f "$out" ] && cat "$out"
exit "$(cat "$dir/$name.code" 2>/dev/null || echo 0)"
)SH";
    }

    fs::path dir_;
};

// Recorded answers of `gh pr list --json number,url,state,isDraft,mergedAt,closedAt,updatedAt`
// and `glab mr list --output json` (GitLab prints whole merge requests; most keys trimmed here).
inline std::string gh_answer(std::uint64_t number, const std::string& state, bool draft, const std::string& updated,
                             const std::string& merged = "null", const std::string& closed = "null") {
    return "[{\"closedAt\":" + closed + ",\"isDraft\":" + (draft ? "true" : "false") + ",\"mergedAt\":" + merged +
           ",\"number\":" + std::to_string(number) + ",\"state\":\"" + state + "\",\"updatedAt\":\"" + updated +
           "\",\"url\":\"https://github.com/acme/app/pull/" + std::to_string(number) + "\"}]\n";
}

inline std::string glab_answer(std::uint64_t iid, const std::string& state, bool draft, const std::string& updated) {
    return "[{\"id\":90" + std::to_string(iid) + ",\"iid\":" + std::to_string(iid) +
           ",\"project_id\":7,\"title\":\"Feature\",\"state\":\"" + state +
           "\",\"created_at\":\"2024-05-01T08:00:00.000Z\",\"updated_at\":\"" + updated +
           "\",\"merged_at\":null,\"closed_at\":null,\"target_branch\":\"main\",\"source_branch\":\"feature\","
           "\"author\":{\"id\":1,\"username\":\"dev\"},\"draft\":" + (draft ? "true" : "false") +
           ",\"work_in_progress\":" + (draft ? "true" : "false") +
           ",\"web_url\":\"https://gitlab.com/acme/app/-/merge_requests/" + std::to_string(iid) + "\"}]\n";
}

} // namespace mgd::pr_testing
