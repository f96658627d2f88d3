/*
 * Turns the list of available commands into one JSON text and reads it back from the same form.
 */
#include "mg_proto/domain/modes.hpp"

namespace mg_proto::domain {

std::string write_command_list(const std::vector<AvailableCommand>& commands) { return json::to_text(commands); }

std::vector<AvailableCommand> read_command_list(std::string_view document) {
    return json::from_text<std::vector<AvailableCommand>>(document);
}

} // namespace mg_proto::domain
