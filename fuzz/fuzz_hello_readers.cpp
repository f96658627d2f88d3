// The three hello readers, as both sides meet them on the wire.
#include <string_view>

#include "mg_crypto/keys.hpp"
#include "mg_proto/handshake.hpp"

// Gives each input to the host's side, which admits a hello read without a refusal, then to the
// client's finish.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace hs = mg_proto::handshake;
    // Static, so the keys and the client's start are made once and shared by later inputs.
    static const auto device = mg_crypto::KeyPair::generate();
    static const auto host = mg_crypto::KeyPair::generate();
    static const auto start = hs::start_client(device, "fuzz", std::nullopt);
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        auto in = hs::read_client_hello(text);
        if (!in.refusal) hs::admit(host, "fuzz", in);
    } catch (const hs::HandshakeError&) {}
    // A separate try, so text that made the host's side throw HandshakeError still gets here.
    try {
        hs::finish_client(device, start, text);
    } catch (const hs::HandshakeError&) {
    } catch (const hs::Rejected&) {}
    return 0;
}
