// Any text: parse, write, parse again; what was read must survive the round trip, and a record
// read of it must either succeed or refuse with a positioned error.
#include <cstdlib>
#include <string_view>

#include "mg_proto/json.hpp"
#include "mg_proto/messages/hello.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace json = mg_proto::json;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    json::Value v;
    try {
        v = json::parse(text);
    } catch (const json::Error&) {
        return 0;
    }
    auto written = json::to_text(v);
    auto again = json::parse(written);
    if (!(again == v) || json::to_text(again) != written) std::abort();
    try {
        json::from_parsed<mg_proto::messages::ClientHello>(text, v);
    } catch (const json::Error& e) {
        if (!e.line()) std::abort();
    }
    try {
        json::from_content<mg_proto::messages::HostHello>(v);
    } catch (const json::Error&) {}
    return 0;
}
