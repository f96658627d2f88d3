/*
 * Runs the unity command-line tool and turns its output into JSON, error messages or a play mode.
 * run_tool supplies the raw text, read_output parses it, and failed words the error for a call
 * that reports no success or no data. play_mode goes through the editor_command template, which
 * builds on these.
 */
#include "mgd/unity/cli.hpp"

#include "mgd/logging/logging.hpp"
#include "mgd/os/offload.hpp"
#include "mgd/os/process_output.hpp"
#include "mgd/server/error_text.hpp"
#include "mgd/text/text.hpp"

namespace mgd::unity {

json::Value read_output(const std::string& out) {
    try {
        return json::parse(out);
    } catch (...) {
        // The raw output may hold invalid UTF-8, so it is cleaned before it becomes part of the
        // message.
        std::throw_with_nested(std::runtime_error("unexpected unity CLI output: " + text::utf8_lossy(out)));
    }
}

std::string failed(const Args& args, const std::vector<json::Value>& errors) {
    std::string list = "[";
    // Arguments are written as JSON strings, so spaces and quotes stay readable: unity ["open",
    // "/a b"] failed: [].
    for (std::size_t i = 0; i < args.size(); ++i)
        list += (i ? ", " : "") + json::to_text(json::Value(args[i]));
    list += "]";
    std::string reasons = "[";
    for (std::size_t i = 0; i < errors.size(); ++i)
        reasons += (i ? ", " : "") + json::to_text(errors[i]);
    reasons += "]";
    return "unity " + list + " failed: " + reasons;
}

boost::asio::awaitable<std::string> run_tool(std::filesystem::path cli, Args args) {
    auto job = [cli = std::move(cli), args = std::move(args)] {
        // The fixed flags come before the caller's arguments, and failed does not list them.
        std::vector<std::string> argv{cli.string(), "--json", "--no-banner", "--non-interactive"};
        argv.insert(argv.end(), args.begin(), args.end());
        return os::process::run_captured(argv, &os::process::tool_sessions()).out;
    };
    co_return co_await os::offload::run(std::move(job));
}

boost::asio::awaitable<std::optional<mg_proto::domain::UnityPlayMode>> play_mode(std::filesystem::path cli,
                                                                                  std::filesystem::path folder) {
    std::optional<mg_proto::domain::UnityPlayMode> mode;
    std::string error;
    try {
        std::string name = "editor_status";
        std::optional<std::string> timeout = "2";
        // folder is copied, not moved, because the log line below still needs it.
        auto status = co_await editor_command<EditorStatus>(std::move(cli), folder, std::move(name), std::move(timeout));
        mode = status.playMode;
    } catch (const std::exception& e) {
        error = server::error_chain(e);
    }
    if (!mode)
        logging::get("mgd::unity")->debug("editor status unavailable error={} directory={}", error, folder.string());
    co_return mode;
}

} // namespace mgd::unity
