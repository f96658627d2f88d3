// The real mgd binary, driven over loopback with the client library.
#include "spawned.hpp"

#include <signal.h>

namespace mgd::testing {
namespace {

TEST(Daemon, ServesALocalClientAndStopsOnSigterm) {
    SpawnedIn d;
    auto pairing = mg_proto::json::parse(slurp(d.dir() / "data/local-pairing.json"));
    auto key = mg_crypto::KeyPair::generate();
    auto c = d->connect(key, d->token(), "e2e");
    EXPECT_EQ(c->host_hello().hostId, pairing.find("hostId")->as_string());
    EXPECT_EQ(c->host_hello().hostStatic, pairing.find("hostKey")->as_string());
    EXPECT_EQ(d->call(c, mg_proto::messages::Request::make<mg_proto::messages::RequestKind::HostInfo>())
                  .find("hostId")
                  ->as_string(),
              d->host_id());

    // Paired for good: no token needed the second time.
    auto again = d->connect(key, std::nullopt, "e2e");
    EXPECT_THROW(d->connect(mg_crypto::KeyPair::generate(), std::nullopt, "x"), mg_client::Rejected);

    d->process().signal(SIGTERM);
    EXPECT_EQ(d->process().wait(), 0);
    run(d->executor(), c->closed());
    run(d->executor(), again->closed());
}

} // namespace
} // namespace mgd::testing
