/*
 * Turns a ReadError into an Error with line and column, or message only when no position is found.
 */
#include "mg_proto/json/io.hpp"

namespace mg_proto::json {

Error located(std::string_view text, const ReadError& e) {
    auto offset = locate(text, e.ordinal(), e.anchor());
    if (!offset) return Error(e.message());
    auto [line, column] = line_column(text, *offset);
    return Error(e.message(), line, column);
}

} // namespace mg_proto::json
