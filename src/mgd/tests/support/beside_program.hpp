#pragma once
// Programs and folders that a test program or benchmark finds at run time, through paths
// relative to its own folder. Compiled in as absolute paths, they would differ between clones of
// the tree, and no clone's build could reuse another's compiler cache.

#include <filesystem>
#include <string>

namespace mgd::testing {

inline std::string beside_program(const char* relative) {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / relative).lexically_normal().string();
}

} // namespace mgd::testing

// The path, resolved once for each place that names it.
#define MG_BESIDE_PROGRAM(relative)                                                                                    \
    ([]() -> const char* {                                                                                             \
        static const std::string path = ::mgd::testing::beside_program(relative);                                     \
        return path.c_str();                                                                                           \
    }())

// The build tree's daemon, app and test agent, for the programs that the build tells where they are.
#ifdef MGD_BINARY_FROM_PROGRAM
#define MGD_BINARY MG_BESIDE_PROGRAM(MGD_BINARY_FROM_PROGRAM)
#endif
#ifdef MOSSYGECKO_BINARY_FROM_PROGRAM
#define MOSSYGECKO_BINARY MG_BESIDE_PROGRAM(MOSSYGECKO_BINARY_FROM_PROGRAM)
#endif
#ifdef MG_AGENT_DIR_FROM_PROGRAM
#define MG_AGENT_DIR MG_BESIDE_PROGRAM(MG_AGENT_DIR_FROM_PROGRAM)
#endif
