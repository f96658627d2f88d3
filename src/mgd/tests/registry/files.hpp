#pragma once
// Files the registry tests lay out: programs, catalogues and settings.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "mgd/tests/support/temp_dir.hpp"

namespace mgd::registry_testing {

namespace fs = std::filesystem;

inline void write_file(const fs::path& p, std::string_view content, fs::perms mode = fs::perms(0644)) {
    fs::create_directories(p.parent_path());
    {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out << content;
    }
    fs::permissions(p, mode);
}

// A shell script that does nothing: enough to count as a program.
inline void write_program(const fs::path& p) { write_file(p, "#!/bin/sh\nexit 0\n", fs::perms(0755)); }

using mgd::testing::slurp;

inline unsigned mode_of(const fs::path& p) {
    struct stat st{};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
}

// acp-catalog.json holding `agents` (the inside of the "agents" array) fetched at `fetched_at`.
inline std::string cached_catalog(std::int64_t fetched_at, std::string_view agents) {
    return R"({"fetchedAt":)" + std::to_string(fetched_at) + R"(,"registry":{"version":"1.0.0","agents":[)" +
           std::string(agents) + R"(],"extensions":[]}})";
}

} // namespace mgd::registry_testing
