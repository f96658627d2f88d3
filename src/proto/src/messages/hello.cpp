/*
 * Formats a protocol number into its reason text: 7 gives "unsupported protocol 7".
 */
#include "mg_proto/messages/hello.hpp"

namespace mg_proto::messages {

std::string reason_unsupported_protocol(std::uint32_t protocol) { return "unsupported protocol " + std::to_string(protocol); }

} // namespace mg_proto::messages
