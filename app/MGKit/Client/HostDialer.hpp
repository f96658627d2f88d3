#pragma once
// Turns a host record into one live connection. The direct addresses are tried one after another
// with a head start; when it runs out, or every direct address has failed, the relay is tried
// beside them and the first connection wins. A record being paired goes strictly in order,
// relay last. The dialer keeps no state and never retries.

#include <chrono>
#include <string>

#include <qcoro/qcorotask.h>

#include "MGKit/Client/Clock.hpp"
#include "MGKit/Client/HostConnection.hpp"
#include "MGKit/Client/HostRecord.hpp"

namespace mgkit {

struct DialTimings {
    std::chrono::milliseconds headStart{2500};
    std::chrono::milliseconds handshakeTimeout{10000};
    std::chrono::milliseconds pingInterval{10000};
    std::size_t eventBacklog = defaultEventBacklog;
    // Times the head start and every connection's limits.
    Clock* clock = &Clock::system();
};

class HostDialer {
public:
    // The first connection, or the error of the attempt that failed last (`closed` when the
    // record has no address at all). Returns once every attempt it started has ended. `cancel`
    // ends every attempt still running, with ConnectCancelled.
    static QCoro::Task<HostConnection::Pointer> dial(HostRecord record, mg_crypto::KeyPair identity,
                                                     std::string clientName, DialTimings timings = {},
                                                     std::shared_ptr<ConnectCancel> cancel = nullptr);

private:
    static QCoro::Task<HostConnection::Pointer> connectInOrder(std::vector<ConnectOptions> options,
                                                               std::shared_ptr<ConnectCancel> cancel);
};

} // namespace mgkit
