// Creates workspaces of a 10,000-file repository through the daemon's worktree creation, side by
// side with a bare `git worktree add` of a branch at the same commit; then asks for the changes of
// a worktree with 1,500 untracked files, beside a bare `git status` of it. Prints `name value
// unit` lines and the ratios (daemon time over bare git time; lower is better).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "mg_proto/domain/project.hpp"
#include "mgd/app/app.hpp"
#include "mgd/git/runner.hpp"
#include "mgd/worktrees/worktrees.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Ends the whole program on any non-zero status, whether the shell failed to start or the command
// itself failed, because every later step needs the repository this builds.
void run(const std::string& command) {
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
}

// Takes its samples by value, so sorting leaves the caller's vector in its order. The vector must
// not be empty. With five rounds it returns v[2], the third smallest, so one slow first round does
// not move the figure; an even count would give the upper of the two middle values.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main() {
    ::setenv("GIT_AUTHOR_NAME", "Bench", 1);
    ::setenv("GIT_AUTHOR_EMAIL", "bench@example.com", 1);
    ::setenv("GIT_COMMITTER_NAME", "Bench", 1);
    ::setenv("GIT_COMMITTER_EMAIL", "bench@example.com", 1);
    ::setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
    ::setenv("MG_HOST_NAME", "bench", 1);

    std::string tmpl = (fs::temp_directory_path() / "mg-bench-workspace-XXXXXX").string();
    // mkdtemp replaces the X's inside tmpl itself, so root may only be taken from tmpl after this
    // call.
    if (!::mkdtemp(tmpl.data())) return 1;
    fs::path root = tmpl, repo = root / "repo";
    fs::create_directories(repo);
    // 100 folders of 100 files make the 10,000 files that the printed names promise.
    for (int d = 0; d < 100; ++d) {
        fs::path dir = repo / ("module" + std::to_string(d));
        fs::create_directories(dir);
        for (int f = 0; f < 100; ++f) {
            std::ofstream out(dir / ("file" + std::to_string(f) + ".txt"));
            for (int line = 0; line < 20; ++line) out << "module " << d << " file " << f << " line " << line << "\n";
        }
    }
    // The branch is named explicitly because defaultBranch and both kinds of worktree below start
    // from "main", whatever git's own default is.
    run("cd '" + repo.string() + "' && git init -q -b main && git add -A && git commit -q -m files");

    auto app = mgd::app::App::open_at(mgd::core::paths::Paths{root / "data"}, mgd::core::RunArgs{});
    mg_proto::domain::Project project;
    project.id = "bench";
    project.name = "repo";
    project.repoPath = repo.string();
    project.isGit = true;
    project.defaultBranch = "main";

    const int rounds = 5;
    std::vector<double> ours, bare;
    // Each round times one of each kind, so a drift in disk or cache state falls on both sides.
    // The round number keeps branches and folders distinct, as git refuses to create a branch that
    // already exists.
    for (int i = 0; i < rounds; ++i) {
        std::string branch = "bench/ours-" + std::to_string(i);
        auto t0 = Clock::now();
        mgd::worktrees::add_blocking(*app, project, branch, "main");
        ours.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());

        fs::path folder = root / ("bare-" + std::to_string(i));
        t0 = Clock::now();
        mgd::git::blocking::git(repo, {"worktree", "add", "-q", "-b", "bench/bare-" + std::to_string(i), folder.string(), "main"});
        bare.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    double a = median(ours), b = median(bare);

    // The changes of a worktree with 1,500 untracked files of 20 lines each.
    fs::path worktree = mgd::git::worktree_path(repo, "bench/ours-0");
    for (int f = 0; f < 1500; ++f) {
        // Spreads the files over 30 new folders of 50 each: file 31 becomes new1/untracked31.txt.
        fs::path dir = worktree / ("new" + std::to_string(f % 30));
        fs::create_directories(dir);
        std::ofstream out(dir / ("untracked" + std::to_string(f) + ".txt"));
        for (int line = 0; line < 20; ++line) out << "untracked " << f << " line " << line << "\n";
    }
    std::vector<double> changes, status;
    std::size_t listed = 0;
    for (int i = 0; i < rounds; ++i) {
        auto t0 = Clock::now();
        listed = mgd::git::blocking::changes(worktree).files.size();
        changes.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        t0 = Clock::now();
        // With --untracked-files=all git lists every file; by default it would report each new
        // folder as a single entry, 30 instead of 1,500, and do less work than the call it is
        // compared with.
        mgd::git::blocking::git(worktree, {"status", "--porcelain=v1", "-z", "--untracked-files=all"});
        status.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    // Checked before anything is printed, so a time for an incomplete list is never reported as a
    // result.
    if (listed != 1500) {
        std::fprintf(stderr, "changes listed %zu files, not 1500\n", listed);
        return 1;
    }
    double c = median(changes), s = median(status);
    std::error_code ec;
    // The error_code overload does not throw on a failed removal, so the figures still get
    // printed.
    fs::remove_all(root, ec);

    std::printf("workspace_create_10k_files %.1f ms\n", a);
    std::printf("git_worktree_add_10k_files %.1f ms\n", b);
    std::printf("workspace_create_10k_files_ratio %.2f\n", a / b);
    std::printf("workspace_changes_1500_untracked %.1f ms\n", c);
    std::printf("git_status_1500_untracked %.1f ms\n", s);
    std::printf("workspace_changes_1500_untracked_ratio %.2f\n", c / s);
    return 0;
}
