#pragma once
// Requests: the kind list and `Request` (request_kinds.hpp), every parameter record, and the
// request's reader and writers.
//
// On the wire a request is adjacently tagged: "method" holds the kind's wire name and "params" the
// kind's parameter object; a kind without parameters has no "params". Readers take "method" and
// "params" in either order among other members, which they pass over; parameters are read from
// buffered content and never by position.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "mg_proto/json.hpp"
#include "mg_proto/messages/request_kinds.hpp"
#include "mg_proto/messages/requests/account.hpp"
#include "mg_proto/messages/requests/claude_accounts.hpp"
#include "mg_proto/messages/requests/files.hpp"
#include "mg_proto/messages/requests/folders.hpp"
#include "mg_proto/messages/requests/friends.hpp"
#include "mg_proto/messages/requests/host.hpp"
#include "mg_proto/messages/requests/host_tools.hpp"
#include "mg_proto/messages/requests/inbox.hpp"
#include "mg_proto/messages/requests/interface.hpp"
#include "mg_proto/messages/requests/panels.hpp"
#include "mg_proto/messages/requests/projects.hpp"
#include "mg_proto/messages/requests/schedules.hpp"
#include "mg_proto/messages/requests/sessions.hpp"
#include "mg_proto/messages/requests/shared.hpp"
#include "mg_proto/messages/requests/terminals.hpp"
#include "mg_proto/messages/requests/workspaces.hpp"

namespace mg_proto::messages {

// The kind whose wire name is `method`, if any.
std::optional<RequestKind> kind_from_wire(std::string_view method);

// A refusal raised while reading one kind's parameters. It keeps which kind and which of its
// fields failed, so that a refusal can be logged without the value when the kind carries secrets.
// For a nested request the innermost kind is kept, and the refusal counts as secret when any
// enclosing kind carries secrets.
class ParamsReadError : public json::ReadError {
public:
    ParamsReadError(const json::ReadError& e, RequestKind kind, std::string field, bool secret)
        : json::ReadError(e), kind_(kind), field_(std::move(field)), secret_(secret) {}
    RequestKind kind() const noexcept { return kind_; }
    const std::string& field() const noexcept { return field_; }
    bool secret() const noexcept { return secret_; }
    void mark_secret() noexcept { secret_ = true; }

private:
    RequestKind kind_;
    std::string field_;
    bool secret_;
};

// ---- readers (they throw json::ReadError, or ParamsReadError for parameters) ----

// Reads "method" and "params" from the members of an enclosing object (an envelope, a nested
// request object), in their order; every other member is passed over. `holder` is the object,
// which missing-field refusals point at.
Request read_request_members(std::span<const json::Member> members, const json::Value& holder,
                             const json::ReadContext& ctx);

// Reads a request standing on its own: an object as above, or a two-element array of the kind
// (wire name or index) and its parameters.
Request read_nested_request(const json::Value& v, const json::ReadContext& ctx);

// Reads the "params" value of a kind; `params` is null when the member was absent.
Request read_request_params(RequestKind kind, const json::Value* params, const json::Value& holder,
                            const json::ReadContext& ctx);

// ---- writers ----

// {"method":...,"params":...} as compact text.
void write_request(std::string& out, const Request& r);
inline std::string request_to_text(const Request& r) {
    std::string out;
    write_request(out, r);
    return out;
}

// Appends "method" and, for a kind with parameters, "params" to an object the caller has opened;
// `first` tells whether a comma is owed before the next member, as RecordCodec::write_members.
void write_request_members(std::string& out, const Request& r, bool& first);

// The request as an object value: "method" and, for a kind with parameters, "params".
json::Value request_to_value(const Request& r);
void add_request_members(json::Object& o, const Request& r);

// The parameters alone, as compact text and as a value (an empty text / null for a unit kind).
void write_params(std::string& out, const Request& r);
json::Value params_to_value(const Request& r);

} // namespace mg_proto::messages
