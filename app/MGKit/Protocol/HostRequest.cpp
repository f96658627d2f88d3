/*
 * Builds the requests whose parameters need more than a plain copy of the arguments, and writes a
 * request as its JSON envelope. It also defines the constants for kinds without parameters, from
 * the list in the header. Several constructors here let `make` build the object first and then
 * replace or erase single members, so they depend on the keys `make` wrote.
 */
#include "MGKit/Protocol/HostRequest.hpp"

namespace mgkit {

namespace json = mg_proto::json;
namespace msg = mg_proto::messages;
using K = RequestKind;

// An entry (hostInfo, HostInfo) becomes the definition of `HostRequest::hostInfo`, made from
// `K::HostInfo`. The constants are built at program start, so a static initialiser in another
// source file cannot count on them being ready.
#define MGKIT_UNIT_DEFINE(name, Kind) const HostRequest HostRequest::name{msg::Request::make<K::Kind>()};
MGKIT_UNIT_REQUESTS(MGKIT_UNIT_DEFINE)
#undef MGKIT_UNIT_DEFINE

HostRequest::HostRequest(const msg::Request& r) : kind_(r.kind()) {
    if (msg::has_params(kind_)) params_ = msg::params_to_value(r);
}

std::optional<JSONValue> HostRequest::params() const {
    if (!params_) return std::nullopt;
    return JSONValue::fromProto(*params_);
}

// `id` is written as an unsigned integer and the method as an escaped JSON string. With id 7 the
// text starts {"id":7,"method": and closes right after the method when `params_` is empty.
void HostRequest::appendEnvelope(std::string& out, std::uint64_t id) const {
    out.append("{\"id\":");
    json::write_uint(out, id);
    out.append(",\"method\":");
    json::write_string(out, method());
    if (params_) {
        out.append(",\"params\":");
        json::write_value(out, *params_);
    }
    out.push_back('}');
}

std::string HostRequest::envelope(std::uint64_t id) const {
    std::string out;
    appendEnvelope(out, id);
    return out;
}

HostRequest HostRequest::attachmentCreate(std::optional<std::string> sessionId, const AttachmentUploadInfo& upload) {
    return make<K::AttachmentCreate>({std::move(sessionId), upload.name, upload.mimeType, upload.size, upload.videoSize});
}

HostRequest HostRequest::workspaceCreate(std::string projectId, std::string branch, std::optional<std::string> baseRef) {
    // The record's fourth field has no argument here and stays empty.
    return make<K::WorkspaceCreate>({std::move(projectId), std::move(branch), std::move(baseRef), std::nullopt});
}

// The role's and the account's objects are spelled out: the host reads their absent members as
// nulls, and an account without an id differs from no account.
HostRequest HostRequest::workspaceSetOrchestratorRole(std::string workspaceId,
                                                      std::optional<mg_proto::domain::OrchestratorRole> role) {
    // Built without the role, so that `make` leaves a `role` member for `setParam` to fill below.
    auto r = make<K::WorkspaceSetOrchestratorRole>({std::move(workspaceId), std::nullopt, std::nullopt});
    if (role) {
        // An absent text becomes an explicit null; the form `make` uses for inner records would
        // leave the key out.
        auto nullable = [](const std::optional<std::string>& s) { return s ? json::Value(*s) : json::Value(); };
        json::Object o;
        o.emplace_back("responsibility", nullable(role->responsibility));
        o.emplace_back("instructions", nullable(role->instructions));
        o.emplace_back("intake", mg_proto::domain::IntakeCodec::to_value(role->intake));
        o.emplace_back("rollover", json::to_value(role->rollover));
        setParam(r, "role", json::Value(std::move(o)));
    }
    return r;
}

HostRequest HostRequest::sessionCreate(std::optional<std::string> workspaceId, std::string agentId,
                                       std::optional<mg_proto::claude_accounts::ChatAccount> account) {
    auto r = make<K::SessionCreate>({std::move(workspaceId), std::move(agentId), std::nullopt});
    if (account) {
        json::Object o;
        // An account without an id goes out as {"accountId":null}, while no account at all skips
        // this block and keeps what `make` wrote.
        o.emplace_back("accountId", account->accountId ? json::Value(*account->accountId) : json::Value());
        setParam(r, "account", json::Value(std::move(o)));
    }
    return r;
}

void HostRequest::setParam(HostRequest& r, std::string_view key, mg_proto::json::Value value) {
    // Dereferences `params_` unchecked, so it is only for requests that came from `make`.
    for (auto& m : r.params_->as_object())
        if (m.key == key) m.value = std::move(value);
}

HostRequest HostRequest::scheduleArchive(std::string scheduleId) {
    auto r = make<K::ScheduleArchive>({std::move(scheduleId), std::nullopt});
    std::erase_if(r.params_->as_object(), [](const json::Member& m) { return m.key == "bySessionId"; });
    return r;
}

HostRequest HostRequest::deviceRevoke(std::string publicKey) { return make<K::DeviceRevoke>({std::move(publicKey)}); }

HostRequest HostRequest::hostLinkAdd(mg_proto::domain::HostLink link) { return make<K::HostLinkAdd>({std::move(link)}); }

} // namespace mgkit
