/*
 * Searches the disk for node and the agent script at each call, and returns a fallback without
 * checking that it exists.
 */
#pragma once
// Where the tests find node and the scripted ACP agent of this tree.

#include <filesystem>
#include <string>

#include "mgd/tests/support/beside_program.hpp"

namespace mgkit::testing {

inline std::string node() {
    namespace fs = std::filesystem;
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"})
        if (fs::exists(fs::path(dir) / "node")) return (fs::path(dir) / "node").string();
    return "node";
}

inline std::filesystem::path agentScript() {
    namespace fs = std::filesystem;
    // Climbs from the program's folder; the second test ends the loop at the root, whose parent is
    // itself.
    for (auto p = fs::path(MGD_BINARY).parent_path(); !p.empty() && p != p.parent_path(); p = p.parent_path())
        if (fs::exists(p / "src/mgd/tests/agents/agent/agent.mjs")) return p / "src/mgd/tests/agents/agent/agent.mjs";
    // Four steps up from this header lead to the folder that holds "app".
    return fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "src/mgd/tests/agents/agent/agent.mjs";
}

} // namespace mgkit::testing
