// What the daemon's benchmarks share, compiled once into a precompiled header for all of them:
// the protocol's messages, asio and Beast take most of each benchmark's compile.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/json.hpp>

#include "mg_client/connection.hpp"
#include "mg_crypto/keys.hpp"
#include "mg_proto/json.hpp"
#include "mg_proto/messages/host_message.hpp"
#include "mg_proto/messages/request.hpp"
