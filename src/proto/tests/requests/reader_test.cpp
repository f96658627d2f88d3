// How "method" and "params" are found among an object's members, the nested request of
// "hostLinkForward" in both forms, and the envelope around a request.

#include <gtest/gtest.h>

#include "test_support.hpp"

namespace { namespace MG_UNITY_ID {

using namespace request_tests;
using K = RequestKind;

// One table row: the JSON text to read and the result expected for it. That is "ok" or the
// refusal; the hostLinkForward table expects "=" and the parameters written back, and the array
// table uses null where just the start of the refusal is checked.
struct ReadCase {
    const char* text;
    const char* outcome;
};

// Params met before the method have to wait until the kind is known. In
// {"params":5,"method":"projectRemove","method":1} the second member names the kind, and the held
// 5 is refused before the repeated method is. A unit kind takes absent or null params; a struct
// kind needs the object even if nothing in it is required, as deviceRegisterPush shows.
TEST(RequestReader, MembersInAnyOrder) {
    // Method may also be a map with a single key, whose value must be null or {}. Names are
    // matched with case, so "Method" is passed over and the method counts as missing.
    const ReadCase cases[] = {
        {R"({"method":"projectRemove","params":{"projectId":"p"}})", "ok"},
        {R"({"params":{"projectId":"p"},"method":"projectRemove"})", "ok"},
        {R"({"x":1,"params":{"projectId":"p"},"y":[{}],"method":"projectRemove","z":null})", "ok"},
        {R"({"method":"projectsList","params":null})", "ok"},
        {R"({"method":{"projectsList":null}})", "ok"},
        {R"({"method":{"projectsList":{}}})", "ok"},
        {R"({"method":{"projectRemove":{}},"params":{"projectId":"p"}})", "ok"},
        {R"({})", "missing field `method`"},
        {R"({"id":1,"Method":"hostInfo"})", "missing field `method`"},
        {R"({"params":{}})", "missing field `method`"},
        {R"({"params":{},"params":{}})", "duplicate field `params`"},
        {R"({"method":"hostInfo","method":"hostInfo"})", "duplicate field `method`"},
        {R"({"method":"projectRemove","params":{"projectId":"p"},"method":"x"})", "duplicate field `method`"},
        {R"({"method":"projectRemove","params":{"projectId":"p"},"params":5})", "duplicate field `params`"},
        {R"({"params":{"projectId":"p"},"method":"projectRemove","params":1})", "duplicate field `params`"},
        {R"({"params":{"projectId":"p"},"method":"projectRemove","method":1})", "duplicate field `method`"},
        // The first refusal met, in member order, is the one reported.
        {R"({"params":5,"method":"projectRemove","method":1})", "invalid type: integer `5`, expected struct variant Request::ProjectRemove"},
        {R"({"method":"projectRemove","params":{}, "method":1})", "missing field `projectId`"},
        {R"({"method":"projectRemove"})", "missing field `params`"},
        {R"({"method":"deviceRegisterPush"})", "missing field `params`"},
        {R"({"method":"deviceRegisterPush","params":{}})", "ok"},
        {R"({"method":null})", "invalid type: null, expected string or map"},
        {R"({"method":17})", "invalid type: integer `17`, expected string or map"},
        {R"({"method":["hostInfo"]})", "invalid type: sequence, expected string or map"},
        {R"({"method":{}})", "invalid value: map, expected map with a single key"},
        {R"({"method":{"hostInfo":null,"devicesList":null}})", "invalid value: map, expected map with a single key"},
        {R"({"method":{"hostInfo":1}})", "invalid type: integer `1`, expected unit"},
        {R"({"method":{"hostInfo":{"a":1}}})", "invalid type: map, expected unit"},
        {R"({"method":"hostInfo","params":{}})", "invalid type: map, expected unit variant Request::HostInfo"},
        {R"({"method":"projectsList","params":{}})", "invalid type: map, expected unit variant Request::ProjectsList"},
        {R"({"method":"projectAdd","params":null})", "invalid type: null, expected struct variant Request::ProjectAdd"},
        {R"({"method":"projectAdd","params":["/x"]})", "invalid type: sequence, expected struct variant Request::ProjectAdd"},
        {R"("hostInfo")", "invalid type: string \"hostInfo\", expected adjacently tagged enum Request"},
        {R"(null)", "invalid type: null, expected adjacently tagged enum Request"},
    };
    for (const auto& c : cases) EXPECT_EQ(read_outcome(c.text), c.outcome) << c.text;
    // An "ok" row shows only that the text was accepted, so one late-method row is also compared
    // with a request built directly.
    EXPECT_EQ(read(R"({"params":{"projectId":"p"},"method":"projectRemove"})"), Request::make<K::ProjectRemove>({"p"}));
}

// The array form is exactly two elements, the kind and its params, and the kind is an index or a
// name. Indexes run from 0 to 172, so 173 is out of range, while -1 and 1.0 are refused by type.
// The params slot can't be left out: [18] is too short, and a unit kind fills it with null, as in
// [0,null].
TEST(RequestReader, ArrayForm) {
    const ReadCase cases[] = {
        {R"([18,{"projectId":"p1"}])", "ok"},
        {R"(["projectRemove",{"projectId":"p1"}])", "ok"},
        {R"([0,null])", "ok"},
        {R"([172,{"workspaceId":"w","playMode":"paused"}])", "ok"},
        {R"([18,{"projectId":"p1"},null])", "invalid length 3, expected 2 elements in sequence"},
        {R"([])", "invalid length 0, expected adjacently tagged enum Request"},
        {R"([18])", "invalid length 1, expected adjacently tagged enum Request"},
        {R"([173,null])", "invalid value: integer `173`, expected variant index 0 <= i < 173"},
        {R"([-1,null])", "invalid type: integer `-1`, expected variant identifier"},
        {R"([1.0,null])", "invalid type: floating point `1.0`, expected variant identifier"},
        {R"([{"hostInfo":null},null])", "invalid type: map, expected variant identifier"},
        {R"(["nope",null])", nullptr},
        {R"([0,{}])", "invalid type: map, expected unit variant Request::HostInfo"},
        {R"([18,null])", "invalid type: null, expected struct variant Request::ProjectRemove"},
        {R"([18,{}])", "missing field `projectId`"},
    };
    for (const auto& c : cases) {
        // The null has to be caught here, because comparing a std::string with a null char pointer
        // is undefined.
        if (c.outcome)
            EXPECT_EQ(read_outcome(c.text), c.outcome) << c.text;
        else
            EXPECT_TRUE(read_outcome(c.text).starts_with("unknown variant `nope`, expected one of `hostInfo`, "));
    }
    // Index 18 and the name must give equal requests, not merely two accepted ones.
    EXPECT_EQ(read(R"([18,{"projectId":"p1"}])"), read(R"({"method":"projectRemove","params":{"projectId":"p1"}})"));
}

// params_outcome reads each text as the params of hostLinkForward and writes them back. Whichever
// form the nested request came in, it goes out as an object with method first:
// [18,{"projectId":"p"}] becomes {"method":"projectRemove","params":{"projectId":"p"}}, and
// ["devicesList",null] loses its null. Refusals inside the nested request come out under their own
// message.
TEST(RequestReader, HostLinkForwardNestsAWholeRequest) {
    const ReadCase cases[] = {
        {R"({"host":"b","request":{"method":"hostInfo"}})", "={\"host\":\"b\",\"request\":{\"method\":\"hostInfo\"}}"},
        // An "id" inside the nested request is passed over and not written back.
        {R"({"request":{"id":9,"params":{"projectId":"p"},"method":"projectRemove"},"host":"b"})",
         "={\"host\":\"b\",\"request\":{\"method\":\"projectRemove\",\"params\":{\"projectId\":\"p\"}}}"},
        {R"({"host":"b","request":[18,{"projectId":"p"}]})",
         "={\"host\":\"b\",\"request\":{\"method\":\"projectRemove\",\"params\":{\"projectId\":\"p\"}}}"},
        {R"({"host":"a","request":{"method":"hostLinkForward","params":{"host":"b","request":["devicesList",null]}}})",
         "={\"host\":\"a\",\"request\":{\"method\":\"hostLinkForward\",\"params\":{\"host\":\"b\",\"request\":{\"method\":\"devicesList\"}}}}"},
        {R"({})", "missing field `host`"},
        {R"({"host":"b"})", "missing field `request`"},
        {R"({"request":{"method":"hostInfo"}})", "missing field `host`"},
        {R"({"host":"b","request":null})", "invalid type: null, expected adjacently tagged enum Request"},
        {R"({"host":"b","request":"hostInfo"})", "invalid type: string \"hostInfo\", expected adjacently tagged enum Request"},
        {R"({"host":"b","request":{"method":"projectRemove","params":{}}})", "missing field `projectId`"},
        {R"({"host":"b","request":{"params":{}}})", "missing field `method`"},
        {R"({"host":"b","request":[18,{"projectId":"p"},0]})", "invalid length 3, expected 2 elements in sequence"},
        {R"({"host":"b","request":{"method":"hostInfo"},"request":{"method":"hostInfo"}})", "duplicate field `request`"},
    };
    for (const auto& c : cases) EXPECT_EQ(params_outcome("hostLinkForward", c.text), c.outcome) << c.text;
    EXPECT_TRUE(params_outcome("hostLinkForward", R"({"host":"b","request":{"method":"nope"}})")
                    .starts_with("unknown variant `nope`, expected one of `hostInfo`, `providersList`"));

    // The record owns its nested request; copies are deep.
    auto inner = Request::make<K::ProjectAdd>({"/a"});
    auto outer = Request::make<K::HostLinkForward>({"b", inner});
    auto copy = outer;
    // The change goes two levels down. If copies shared the nested request, the write would show
    // up in outer as well.
    copy.params<K::HostLinkForward>().request.params<K::ProjectAdd>().path = "/b";
    // outer still holds /a while copy holds /b, so this check and the next also show that equality
    // looks into the nested request.
    EXPECT_EQ(outer.params<K::HostLinkForward>().request, inner);
    EXPECT_NE(outer, copy);
    EXPECT_EQ(json::to_text(messages::request_to_value(outer)),
              R"({"method":"hostLinkForward","params":{"host":"b","request":{"method":"projectAdd","params":{"path":"/a"}}}})");
}

// The id sits beside method and params, in any order. It must be a whole number that fits u64:
// 18446744073709551615, which is 2^64 - 1, is accepted, whereas -1, 1.5, 1e3 and "1" are not. For
// {} the missing id is reported ahead of the missing method.
TEST(RequestEnvelope, ReadsIdAndFlattenedRequest) {
    // These refusals carry a position. A bad id points at its last character, so {"id":-1 gives
    // column 8; a repeated id points at the closing quote of the second key, column 12; a missing
    // member points at the closing brace. An array is refused at column 0, and trailing text at
    // its first character that isn't a space.
    const ReadCase cases[] = {
        {R"({"id":7,"method":"projectsList"})", "ok"},
        {R"({"method":"projectsList","id":3})", "ok"},
        {R"({"id":0,"trace":"x","method":"projectsList"})", "ok"},
        {R"({"id":18446744073709551615,"method":"projectsList"})", "ok"},
        {" \t\r\n{\"id\":1,\"method\":\"hostInfo\"} \n", "ok"},
        {R"({"id":-1,"method":"projectsList"})", "invalid value: integer `-1`, expected u64 at line 1 column 8"},
        {R"({"id":1.5,"method":"projectsList"})", "invalid type: floating point `1.5`, expected u64 at line 1 column 9"},
        {R"({"id":1e3,"method":"projectsList"})", "invalid type: floating point `1000.0`, expected u64 at line 1 column 9"},
        {R"({"id":"1","method":"projectsList"})", "invalid type: string \"1\", expected u64 at line 1 column 9"},
        {R"({"id":1,"id":2,"method":"projectsList"})", "duplicate field `id` at line 1 column 12"},
        {R"({"method":"projectsList"})", "missing field `id` at line 1 column 25"},
        {R"({})", "missing field `id` at line 1 column 2"},
        {R"([1,"hostInfo"])", "invalid type: sequence, expected struct RequestEnvelope at line 1 column 0"},
        {R"({"id":1})", "missing field `method` at line 1 column 8"},
        {R"({"id":1,"method":"projectsList","params":{}})", "invalid type: map, expected unit variant Request::ProjectsList at line 1 column 44"},
        // Parameter refusals point at the end of the envelope, which buffered them.
        {"{\"id\":1,\n\"method\":\"chatSearch\",\n\"params\":{\"query\":5}\n}",
         "invalid type: integer `5`, expected a string at line 4 column 1"},
        {R"({"id":1,"method":"hostInfo"} {})", "trailing characters at line 1 column 30"},
        {R"({"id":1,"method":"hostInfo"})" "x", "trailing characters at line 1 column 29"},
    };
    for (const auto& c : cases) EXPECT_EQ(envelope_outcome(c.text), c.outcome) << c.text;
    // The id stands between params and method, so the request has to be put together from members
    // on both sides of it.
    auto env = messages::read_envelope(R"({"params":{"path":"/p"},"id":4,"method":"projectAdd"})");
    EXPECT_EQ(env.id, 4u);
    EXPECT_EQ(env.request, Request::make<K::ProjectAdd>({"/p"}));
    // The writer puts id first, then method, and leaves params out for a unit kind rather than
    // writing null.
    EXPECT_EQ(messages::envelope_to_text({7, Request::make<K::ProjectsList>()}), R"({"id":7,"method":"projectsList"})");
    EXPECT_EQ(messages::envelope_to_text({8, Request::make<K::ProjectRemove>({"p1"})}),
              R"({"id":8,"method":"projectRemove","params":{"projectId":"p1"}})");
}

// Refusals of parameters that carry secrets are logged without the value; others whole.
TEST(RequestEnvelope, LogTextKeepsSecretsOut) {
    // What the error must report: the kind whose params were refused, the field at fault and the
    // log line. The field is empty when the params as a whole have the wrong type, such as a
    // string. For the nested row the kind is the inner accountCreate, not the hostLinkForward
    // around it.
    struct LogCase {
        const char* text;
        const char* kind;
        const char* field;
        const char* log;
    } cases[] = {
        {R"({"id":1,"method":"accountCreate","params":{"handle":"h","email":123456789}})", "accountCreate", "email",
         "refused parameters of accountCreate, field `email`: invalid type at line 1 column 75"},
        {R"({"id":1,"method":"accountCreate","params":{"email":"a@b"}})", "accountCreate", "handle",
         "refused parameters of accountCreate, field `handle`: missing field at line 1 column 58"},
        {R"({"id":1,"method":"accountImport","params":"sk-1"})", "accountImport", "",
         "refused parameters of accountImport: invalid type at line 1 column 49"},
        {R"({"id":1,"method":"accountExport","params":"sk-1"})", "accountExport", "",
         "refused parameters of accountExport: invalid type at line 1 column 49"},
        {R"({"id":1,"method":"friendInviteAccept","params":{"token":123456789}})", "friendInviteAccept", "token",
         "refused parameters of friendInviteAccept, field `token`: invalid type at line 1 column 67"},
        {R"({"id":1,"method":"hostLinkForward","params":{"host":"b","request":{"method":"accountCreate","params":{"handle":"sk-1","email":987654321}}}})", "accountCreate", "email",
         "refused parameters of accountCreate, field `email`: invalid type at line 1 column 139"},
        {R"({"id":1,"method":"chatSearch","params":{"query":"q","offset":-3,"limit":1}})", "chatSearch", "offset",
         "invalid value: integer `-3`, expected u32 at line 1 column 75"},
        {R"({"id":1,"method":"folderRename","params":{"folderId":"f"}})", "folderRename", "name",
         "missing field `name` at line 1 column 58"},
    };
    for (const auto& c : cases) {
        try {
            messages::read_envelope(c.text);
            // Reached only if the read was accepted; without it such a row would pass unnoticed,
            // since the checks sit in the handler.
            ADD_FAILURE() << c.text;
        } catch (const messages::EnvelopeError& e) {
            // This check is fatal because the next line dereferences params_kind(). It leaves the
            // test at once, so later rows don't run after a failure.
            ASSERT_TRUE(e.params_kind()) << c.text;
            EXPECT_EQ(messages::wire_name(*e.params_kind()), c.kind) << c.text;
            EXPECT_EQ(e.field(), c.field) << c.text;
            // For accountCreate the email 123456789 turns into a bare "invalid type" with its
            // position, while for chatSearch the -3 stays in the line.
            EXPECT_EQ(e.log_text(), c.log) << c.text;
            if (e.secret()) {
                // Whatever the value was, it is not in the log line.
                for (const char* secret : {"sk-1", "123456789", "987654321"})
                    EXPECT_EQ(e.log_text().find(secret), std::string::npos) << e.log_text();
                // A caller that logged what() for a secret kind would not get the reduced wording.
                EXPECT_NE(std::string(e.what()), e.log_text());
            }
        }
    }
}

// These refusals belong to no kind's params, so the log text is simply what(). Text that ends
// early and text with something after the closing brace both count as Syntax.
TEST(RequestEnvelope, RefusalsOutsideParams) {
    struct ClassCase {
        const char* text;
        messages::RefusalClass refusal;
    } cases[] = {
        {R"({"id":1,"method":"nope"})", messages::RefusalClass::UnknownVariant},
        {R"({"id":1)", messages::RefusalClass::Syntax},
        {R"({"id":1,"method":"hostInfo"} 1)", messages::RefusalClass::Syntax},
        {R"({"method":"hostInfo"})", messages::RefusalClass::MissingField},
        {R"({"id":1,"method":"hostInfo","method":"hostInfo"})", messages::RefusalClass::DuplicateField},
    };
    for (const auto& c : cases) {
        try {
            messages::read_envelope(c.text);
            ADD_FAILURE() << c.text;
        } catch (const messages::EnvelopeError& e) {
            EXPECT_EQ(e.refusal_class(), c.refusal) << c.text;
            // No kind is attached even where a valid method was already read, as in the row that
            // repeats hostInfo.
            EXPECT_FALSE(e.params_kind()) << c.text;
            EXPECT_EQ(e.log_text(), e.what());
        }
    }
}

} } // namespace
