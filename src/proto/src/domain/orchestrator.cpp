/*
 * Reads an Intake from JSON, letting the tags that take no fields arrive with extra array
 * elements. Such input is cut down to its tag before the ordinary codec sees it.
 */
#include "mg_proto/domain/orchestrator.hpp"

namespace mg_proto::domain {

void IntakeCodec::read(const json::Value& v, const json::ReadContext& ctx, Intake& out) {
    if (v.is_array() && v.as_array().size() > 1) {
        const json::Value& tag = v.as_array()[0];
        // The tag may be a name or the number 0 or 1, so ["inbox", null] is read as ["inbox"].
        bool fieldless = (tag.is_string() && (tag.as_string() == "inbox" || tag.as_string() == "mostRecent")) ||
                         (tag.kind() == json::Kind::UInt && tag.as_uint() < 2);
        if (fieldless) {
            json::Value head = v; // keeps the position of the original for refusals
            head.as_array().resize(1);
            json::Codec<Intake>::read(head, ctx, out);
            return;
        }
    }
    json::Codec<Intake>::read(v, ctx, out);
}

} // namespace mg_proto::domain
