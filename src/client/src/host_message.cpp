/*
 * Writes replies straight into the caller's string, after what it already holds, without building
 * a HostMessage. Id 7 with message "no" adds {"type":"error","id":7,"message":"no"}.
 */
#include "mg_client/host_message.hpp"

namespace mg_client::wire {

void append_response(std::string& out, std::uint64_t id, const mg_proto::json::Value& result) {
    out += R"({"type":"response","id":)";
    mg_proto::json::write_uint(out, id);
    out += R"(,"result":)";
    mg_proto::json::write_value(out, result);
    out += '}';
}

void append_error(std::string& out, std::uint64_t id, std::string_view message) {
    out += R"({"type":"error","id":)";
    mg_proto::json::write_uint(out, id);
    out += R"(,"message":)";
    mg_proto::json::write_string(out, message);
    out += '}';
}

} // namespace mg_client::wire
