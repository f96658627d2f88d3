// Reading the unity tool's output: what counts as a result, and the errors for the rest.
#include <gtest/gtest.h>

#include <fstream>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "mgd/server/error_text.hpp"
#include "mgd/tests/support/temp_dir.hpp"
#include "mgd/unity/cli.hpp"

namespace mgd::unity_testing {
namespace {

namespace fs = std::filesystem;
using namespace mgd::unity;

// A tool that prints `out` and exits with `status`.
fs::path tool(const fs::path& dir, const std::string& out, int status) {
    // One file name per directory: each call overwrites the script of the case before.
    fs::path p = dir / "unity";
    // The quoted EOF keeps the shell from expanding anything in the text, so quotes, dollar signs
    // and backslashes are printed as given. A line break is added after it.
    std::ofstream(p) << "#!/bin/sh\ncat <<'EOF'\n" << out << "\nEOF\nexit " << status << "\n";
    fs::permissions(p, fs::perms(0755));
    return p;
}

// The data's instance count, or the error chain.
std::string status_of(const fs::path& cli) {
    // run() returns once the coroutine has finished, so get() below does not block. An exception
    // from cli_json waits in the future until then, which is why only get() sits inside the try.
    boost::asio::io_context io;
    auto f = boost::asio::co_spawn(io, cli_json<StatusData>(cli, Args{"status"}), boost::asio::use_future);
    io.run();
    try {
        return "instances " + std::to_string(f.get().instances.size());
    } catch (const std::exception& e) {
        // The whole chain is needed, because the last check looks for a cause beneath the outer
        // message.
        return server::error_chain(e);
    }
}

TEST(core::Cli, OutputsAndTheirReadings) {
    testing::TempDir dir;
    // A complete instance record; the cases that must fail to parse leave out its state.
    const std::string instance = R"({"project":"/p","version":"6","pid":7,"state":"idle"})";
    struct Case {
        std::string out;
        int status;
        std::string expected; // a prefix
    };
    // A record that parses can still fail: success false wins over the data beside it, and success
    // true with null data fails too, with an empty error list. Text after the record, or an
    // instance without its state, makes the output unexpected.
    const std::vector<Case> cases{
        // The exit status plays no part: only the printed record does.
        {R"({"success":true,"data":{"instances":[)" + instance + "]},\"errors\":[]}", 3, "instances 1"},
        {R"({"success":false,"data":{"instances":[]},"errors":["no licence"]})", 0,
         R"(unity ["status"] failed: ["no licence"])"},
        {R"({"success":true,"data":null,"errors":[]})", 0, R"(unity ["status"] failed: [])"},
        {R"({"success":true,"errors":[]} trailing)", 0, "unexpected unity CLI output: "},
        {R"({"success":true,"data":{"instances":[{"project":"/p","version":"6","pid":7}]},"errors":[]})", 0,
         "unexpected unity CLI output: "},
        {"not json", 0, "unexpected unity CLI output: not json"},
    };
    for (const auto& c : cases) {
        auto got = status_of(tool(dir.path(), c.out, c.status));
        // Only the start is compared, so a case may leave out the detail that follows. A result
        // shorter than the prefix simply differs.
        EXPECT_EQ(got.substr(0, c.expected.size()), c.expected) << c.out << " -> " << got;
    }
    // Runs the instance without a state again to check the detail the prefix comparison skips: the
    // message names the missing field.
    EXPECT_NE(status_of(tool(dir.path(), R"({"success":true,"data":{"instances":[{"project":"/p","version":"6","pid":7}]},"errors":[]})", 0))
                  .find("missing field `state`"),
              std::string::npos);
}

TEST(core::Cli, APlayModeQueryThatFailsGivesNone) {
    testing::TempDir dir;
    // A context whose run() has returned stays stopped until restarted, so each query gets a new
    // one. get() would rethrow an exception, so an empty result means play_mode itself turned the
    // failure into none.
    auto mode_of = [&](const std::string& out) {
        boost::asio::io_context io;
        auto f = boost::asio::co_spawn(io, play_mode(tool(dir.path(), out, 0), "/p"), boost::asio::use_future);
        io.run();
        return f.get();
    };
    EXPECT_EQ(mode_of(R"({"success":true,"data":{"result":{"playMode":"paused"}},"errors":[]})"),
              mg_proto::domain::UnityPlayMode::Paused);
    // The record is well formed and successful; an unknown mode name alone is enough to give none.
    EXPECT_EQ(mode_of(R"({"success":true,"data":{"result":{"playMode":"rewinding"}},"errors":[]})"), std::nullopt);
    EXPECT_EQ(mode_of(R"({"success":false,"errors":["busy"]})"), std::nullopt);
}

} // namespace
} // namespace mgd::unity_testing
