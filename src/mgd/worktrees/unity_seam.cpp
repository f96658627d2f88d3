/*
 * Keeps the seam in a function-local static, built on first call and returned by reference so its
 * functions can be replaced.
 */
#include "mgd/worktrees/unity_seam.hpp"

namespace mgd::worktrees {

UnitySeam& unity_seam() {
    // The defaults do nothing but are not empty, as calling an empty std::function throws
    // std::bad_function_call.
    static UnitySeam seam{
        [](app::App&, const std::string&) { return false; },
        [](app::App&, const std::string&, const std::function<void(mg_proto::domain::UnityState&)>&) {},
    };
    return seam;
}

} // namespace mgd::worktrees
