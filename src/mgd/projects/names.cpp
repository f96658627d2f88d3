/*
 * Forwards to the text module's trimming under this namespace's own name.
 */
#include "mgd/projects/names.hpp"

#include "mgd/text/text.hpp"

namespace mgd::projects {

std::string trim_space(std::string_view text) { return mgd::text::trim_space(text); }

} // namespace mgd::projects
