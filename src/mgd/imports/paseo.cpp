#include "mgd/imports/paseo.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

#include "mgd/core/paths.hpp"

namespace mgd::imports::paseo {

namespace fs = std::filesystem;

namespace {

template <class T>
std::vector<T> read_list(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::system_error(errno, std::generic_category(), file.string());
    std::stringstream text;
    text << in.rdbuf();
    return mg_proto::json::from_text<std::vector<T>>(text.str());
}

} // namespace

fs::path home() {
    if (const char* v = std::getenv("PASEO_HOME")) {
        std::string_view value(v);
        if (value.starts_with("~/"))
            return core::paths::home() / value.substr(2);
        return fs::path(value);
    }
    return core::paths::home() / ".paseo";
}

std::vector<Candidate> read() { return read_from(home()); }

std::vector<Candidate> read_from(const fs::path& home) {
    auto projects = read_list<PaseoProject>(home / "projects/projects.json");
    auto workspaces = read_list<PaseoWorkspace>(home / "projects/workspaces.json");

    std::map<std::string, PaseoProject> live;
    for (auto& p : projects)
        if (!p.archivedAt)
            live.insert_or_assign(p.projectId, std::move(p));
    std::map<fs::path, bool> pins;
    for (const auto& w : workspaces)
        if (!w.archivedAt)
            pins.insert_or_assign(fs::path(w.cwd), w.pinnedAt.has_value());
    auto pin_of = [&](const fs::path& folder) {
        auto it = pins.find(folder);
        return it != pins.end() && it->second;
    };

    std::vector<Candidate> out;
    for (const auto& [id, p] : live)
        if (is_folder(p.rootPath))
            out.push_back(Candidate{p.rootPath, p.rootPath, p.customName, pin_of(p.rootPath), std::nullopt});
    for (const auto& w : workspaces) {
        if (w.archivedAt)
            continue;
        auto project = live.find(w.projectId);
        if (project == live.end() || !is_folder(w.cwd))
            continue;
        out.push_back(Candidate{project->second.rootPath, w.cwd, project->second.customName, pin_of(w.cwd),
                                std::nullopt});
    }
    sort_candidates(out);
    auto repeat = std::unique(out.begin(), out.end(), [](const Candidate& a, const Candidate& b) {
        return a.path == b.path;
    });
    out.erase(repeat, out.end());
    return out;
}

} // namespace mgd::imports::paseo
