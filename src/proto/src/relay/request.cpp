/*
 * Adds a relay request's "method" and, where its params have fields, "params", as text or as
 * object members. The braces and any comma before them are the caller's.
 */
#include "mg_proto/relay/request.hpp"

#include <type_traits>

namespace mg_proto::relay {

void append_request_members(std::string& out, const RelayRequest& r) {
    out.append("\"method\":");
    json::write_string(out, relay_method(r));
    std::visit(
        [&](const auto& params) {
            using P = std::remove_cvref_t<decltype(params)>;
            // Params without fields leave the key out altogether instead of writing an empty
            // object.
            if constexpr (json::RecordCodec<P>::N > 0) {
                out.append(",\"params\":");
                json::RecordCodec<P>::write(out, params);
            }
        },
        r);
}

void add_request_members(json::Object& out, const RelayRequest& r) {
    out.emplace_back("method", json::Value(relay_method(r)));
    std::visit(
        [&](const auto& params) {
            using P = std::remove_cvref_t<decltype(params)>;
            if constexpr (json::RecordCodec<P>::N > 0) out.emplace_back("params", json::RecordCodec<P>::to_value(params));
        },
        r);
}

} // namespace mg_proto::relay
