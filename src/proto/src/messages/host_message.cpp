/*
 * Converts host messages to JSON text and back through the generic json helpers.
 */
#include "mg_proto/messages/host_message.hpp"

namespace mg_proto::messages {

std::string write_host_message(const HostMessage& m) { return json::to_text(m); }

HostMessage read_host_message(std::string_view body) { return json::from_text<HostMessage>(body); }

} // namespace mg_proto::messages
