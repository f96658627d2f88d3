/*
 * Builds a project's label from displayName, or name without one, after any emoji.
 */
#include "mg_proto/domain/project.hpp"

namespace mg_proto::domain {

std::string Project::label() const {
    const std::string& shown = displayName ? *displayName : name;
    if (!emoji) return shown;
    return *emoji + " " + shown;
}

} // namespace mg_proto::domain
