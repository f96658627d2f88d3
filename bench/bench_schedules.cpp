// One runner pass over 1,000 stored schedules of which 10 are due (their previous runs still
// busy, so the pass moves them on without starting chats), on a real SQLite store. Prints the
// median time per pass as a `name value unit` line.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "mg_proto/domain/session.hpp"
#include "mg_proto/schedule/schedule.hpp"
#include "mgd/app/app.hpp"
#include "mgd/logging/logging.hpp"
#include "mgd/schedules/runner.hpp"

namespace fs = std::filesystem;
namespace sch = mg_proto::schedule;
using Clock = std::chrono::steady_clock;
using mgd::store::Table;

int main() {
    ::setenv("MG_HOST_NAME", "bench", 1);
    // The skips are logged at info; only the figure belongs on the output.
    mgd::logging::install(*mgd::logging::Filter::parse("warn"));
    std::string tmpl = (fs::temp_directory_path() / "mg-bench-schedules-XXXXXX").string();
    if (!::mkdtemp(tmpl.data()))
        return 1;
    fs::path root = tmpl;
    auto app = mgd::app::App::open_at(mgd::core::paths::Paths{root / "data"}, mgd::core::RunArgs{});
    auto busy = mg_proto::domain::new_session("busy", "claude", std::nullopt, std::nullopt, 1);
    busy.activity = mg_proto::domain::AgentActivity::Working;
    app->store.put(Table::Sessions, busy.id, busy);

    const std::int64_t now = mgd::store::now();
    std::vector<sch::Schedule> due;
    for (int i = 0; i < 1000; ++i) {
        sch::Schedule s;
        s.id = "s" + std::to_string(i);
        s.createdAt = i;
        s.settings.name = "schedule " + std::to_string(i);
        s.settings.enabled = true;
        s.settings.frequency = sch::EveryFrequency{60, std::nullopt};
        s.nextRunAt = i % 100 == 0 ? now - 1000 : now + 3'600'000;
        if (i % 100 == 0) {
            s.lastRunSessionId = "busy";
            due.push_back(s);
        }
        app->store.put(Table::Schedules, s.id, s);
    }
    auto zone = mgd::schedules::host_zone();
    const mgd::schedules::Clock clock = [now] { return now; };
    std::vector<double> ms;
    for (int round = 0; round < 15; ++round) {
        for (const auto& s : due)
            app->store.put(Table::Schedules, s.id, s);
        boost::asio::io_context io;
        auto start = Clock::now();
        auto f = boost::asio::co_spawn(io, mgd::schedules::run_due(app, clock, zone), boost::asio::use_future);
        io.run();
        f.get();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("schedules_runner_pass_1000 %.3f ms\n", ms[ms.size() / 2]);
    std::error_code ec;
    fs::remove_all(root, ec);
}
