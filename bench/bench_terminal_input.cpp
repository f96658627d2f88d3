// What the real mgd holds of terminal input, in resident memory. Forty terminals whose programs
// read nothing are each sent the largest input a terminal takes: what mgd holds then is bounded
// by its bound over all terminals, not forty times a terminal's. Then five pastes of that size
// into programs that read them, each terminal closed after: what mgd holds ten seconds later,
// over what it held before the first.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "host_bench.hpp"
#include "mg_proto/domain/terminal.hpp"
#include "mg_proto/frames.hpp"
#include "mg_proto/messages/request.hpp"
#include "mg_proto/terminal.hpp"

namespace {

using namespace host_bench;
namespace req = mg_proto::messages::requests;
using Request = mg_proto::messages::Request;
using K = mg_proto::messages::RequestKind;

constexpr std::size_t paste_bytes = mg_proto::terminal::input_limit;
constexpr std::size_t deaf_terminals = 40;
constexpr std::size_t pastes = 5;

std::vector<std::uint8_t> paste_frame(std::uint32_t id, std::size_t size) {
    std::vector<std::uint8_t> text(size);
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<std::uint8_t>('a' + i % 26);
    std::vector<std::uint8_t> body{static_cast<std::uint8_t>(mg_proto::FrameKind::Terminal)};
    mg_proto::terminal::encode(mg_proto::TerminalOp::Input, id, text, body);
    return body;
}

class InputHost {
public:
    explicit InputHost(const std::string& name)
        : daemon_(name), pool_(2),
          conn_(connect(pool_, daemon_.url(), 1, daemon_.token()).at(0)) {}

    pid_t pid() const { return daemon_.pid(); }

    mg_proto::json::Value call(const Request& r) {
        return wait(boost::asio::co_spawn(pool_, conn_->request_value(r), boost::asio::use_future));
    }

    // A terminal whose program reads its input raw with `reader`, ready for it.
    std::uint32_t terminal(const std::string& reader) {
        auto t = mg_proto::json::from_value<mg_proto::domain::Terminal>(call(Request::make<K::TerminalCreate>(
            req::TerminalCreate{std::nullopt, std::nullopt, std::nullopt, std::nullopt, 80, 24})));
        call(Request::make<K::TerminalInput>(
            req::TerminalInput{t.id, "stty raw -echo; echo RE''ADY; " + reader + "; stty sane; echo TA''KEN", true}));
        wait_for(t.id, "READY");
        return t.id;
    }
    void wait_for(std::uint32_t id, const std::string& pattern) {
        auto out = mg_proto::json::from_value<mg_proto::domain::TerminalOutput>(call(
            Request::make<K::TerminalWait>(req::TerminalWait{id, 0, std::nullopt, pattern, false, 120, false})));
        if (out.reason != mg_proto::domain::TerminalWaitReason::Matched)
            throw std::runtime_error("terminal " + std::to_string(id) + " never showed " + pattern);
    }
    void paste(std::uint32_t id, std::size_t size) {
        if (!conn_->send_frame(paste_frame(id, size))) throw std::runtime_error("the connection ended");
        // Answered once the paste went in or was refused.
        call(Request::make<K::HostInfo>());
    }
    void close(std::uint32_t id) { call(Request::make<K::TerminalClose>(req::TerminalRef{id})); }

private:
    Daemon daemon_;
    boost::asio::thread_pool pool_;
    ConnectionPtr conn_;
};

double mib(long kib) { return static_cast<double>(kib) / 1024.0; }

} // namespace

int main() {
    try {
        {
            InputHost host("terminal-deaf");
            std::vector<std::uint32_t> ids;
            for (std::size_t i = 0; i < deaf_terminals; ++i) ids.push_back(host.terminal("sleep 600"));
            for (auto id : ids) host.paste(id, paste_bytes);
            // What the pastes' frames took on their way goes back a second after the last.
            std::this_thread::sleep_for(std::chrono::seconds(3));
            std::printf("daemon_terminal_deaf_40_rss_mib %.1f MiB\n", mib(settled_kib(host.pid())));
            for (auto id : ids) host.close(id);
        }
        {
            InputHost host("terminal-pastes");
            // The first terminal's start (its threads, the screen) is no paste's.
            host.close(host.terminal("true"));
            const long start = settled_kib(host.pid());
            for (std::size_t i = 0; i < pastes; ++i) {
                auto id = host.terminal("head -c " + std::to_string(paste_bytes) + " > /dev/null");
                host.paste(id, paste_bytes);
                host.wait_for(id, "TAKEN");
                host.close(id);
            }
            std::this_thread::sleep_for(std::chrono::seconds(10));
            std::printf("daemon_terminal_pastes_held_mib %.1f MiB\n", mib(resident_kib(host.pid()) - start));
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_terminal_input: %s\n", e.what());
        return 1;
    }
}
