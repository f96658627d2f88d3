#pragma once
// A relay service for tests, on 127.0.0.1, with or without TLS: the host's control socket with
// challenge and proof (checked against the host key and the host id of the path), clients'
// connect path, the host's accept path spliced to the waiting client, relay requests answered by
// its own friends service or a handler the test sets, and every push and live-activity message kept for the test to read.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "mg_proto/json.hpp"

namespace mgd::relay_testing {

using namespace std::chrono_literals;

class FakeRelay {
public:
    enum class Tls { Off, On };
    explicit FakeRelay(Tls tls = Tls::Off);
    ~FakeRelay();
    FakeRelay(const FakeRelay&) = delete;
    FakeRelay& operator=(const FakeRelay&) = delete;

    // "ws://127.0.0.1:<port>" or "wss://127.0.0.1:<port>".
    std::string url() const;
    // The PEM file of the test certificate (TLS only): what MG_CA_FILE names.
    std::filesystem::path ca_file() const;

    // Accepted proofs so far for the host id (each control socket that registered counts once).
    int registrations(const std::string& host_id) const;
    bool wait_registered(const std::string& host_id, int times = 1, std::chrono::milliseconds limit = 20s) const;
    // Control sockets closed because their proof was wrong.
    int rejected_proofs() const;
    // While held, a control socket waits before its challenge, so no host can register: what the
    // host sends meanwhile meets a link that is not registered, whatever the machine's load.
    void hold_challenges(bool held);
    // Closes the host's control socket, as a relay restart would.
    void drop_host(const std::string& host_id);
    // Sends one raw text message on the host's control socket; false when it has none.
    bool send_to_host(const std::string& host_id, std::string text);

    // Every "push" and "liveActivity" message, as received, in order.
    std::vector<mg_proto::json::Value> pushes() const;
    bool wait_pushes(std::size_t count, std::chrono::milliseconds limit = 20s) const;

    // The answer to a relay request: a result, or an error text. None: no answer at all.
    using Answer = std::optional<std::variant<mg_proto::json::Value, std::string>>;
    using Handler = std::function<Answer(const std::string& host_id, const mg_proto::json::Value& request)>;
    // Default: the relay's own friends service (accounts with proofs checked against the
    // control socket's challenge, search, friend requests and friend lists, "friends" pushes).
    void on_request(Handler handler);
    // Every request object as received.
    std::vector<mg_proto::json::Value> requests() const;

    // Whether `proof` (standard base64) proves `key` (standard base64) for the host's current challenge.
    bool proves(const std::string& host_id, const std::string& key, const std::string& proof) const;

    // Clients spliced to a host so far.
    int spliced() const;

    // Announces `count` clients that are not there ("incoming" with fresh ids), as a relay that
    // misbehaves or is abused would, and holds each accept socket the host opens for them without
    // a byte until the host closes it.
    void flood(const std::string& host_id, int count);
    struct Held {
        int open = 0;   // the host has not closed them yet
        int dialled = 0; // accepted so far
    };
    Held held() const;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

} // namespace mgd::relay_testing
