#pragma once
// The ways a daemon is stopped from outside, for tables of tests that go over each.

#include <signal.h>

#include <functional>
#include <ostream>
#include <string>

#include "client.hpp"

namespace mgd::rpc_testing {

struct Stop {
    const char* name;
    std::function<void(Host&, Client&)> stop;
};

inline void PrintTo(const Stop& s, std::ostream* os) { *os << s.name; }

inline Stop signal_stop(const char* name, int sig) {
    return Stop{name, [sig](Host& h, Client&) { h.process().signal(sig); }};
}
inline Stop shutdown_request() {
    return Stop{"daemonShutdown", [](Host&, Client& c) {
                    c.call(Request::make<mg_proto::messages::RequestKind::DaemonShutdown>());
                }};
}

// The test name of a case: the stop's.
inline std::string stop_name(const ::testing::TestParamInfo<Stop>& info) { return info.param.name; }

} // namespace mgd::rpc_testing
