// Creates workspaces of a 10,000-file repository through the daemon's worktree creation, side by
// side with a bare `git worktree add` of a branch at the same commit. Prints `name value unit`
// lines and the ratio (daemon time over bare git time; lower is better).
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

void run(const std::string& command) {
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
}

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
    if (!::mkdtemp(tmpl.data())) return 1;
    fs::path root = tmpl, repo = root / "repo";
    fs::create_directories(repo);
    for (int d = 0; d < 100; ++d) {
        fs::path dir = repo / ("module" + std::to_string(d));
        fs::create_directories(dir);
        for (int f = 0; f < 100; ++f) {
            std::ofstream out(dir / ("file" + std::to_string(f) + ".txt"));
            for (int line = 0; line < 20; ++line) out << "module " << d << " file " << f << " line " << line << "\n";
        }
    }
    run("cd '" + repo.string() + "' && git init -q -b main && git add -A && git commit -q -m files");

    auto app = mgd::app::App::open_at(mgd::paths::Paths{root / "data"}, mgd::RunArgs{});
    mg_proto::domain::Project project;
    project.id = "bench";
    project.name = "repo";
    project.repoPath = repo.string();
    project.isGit = true;
    project.defaultBranch = "main";

    const int rounds = 5;
    std::vector<double> ours, bare;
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
    std::error_code ec;
    fs::remove_all(root, ec);

    std::printf("workspace_create_10k_files %.1f ms\n", a);
    std::printf("git_worktree_add_10k_files %.1f ms\n", b);
    std::printf("workspace_create_10k_files_ratio %.2f\n", a / b);
    return 0;
}
