#pragma once
// The `unity` command-line tool: the one way the daemon runs it, the records it prints, and the
// play-mode query built on them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "mg_proto/domain/unity.hpp"
#include "mg_proto/json.hpp"

namespace mgd::unity {

namespace json = mg_proto::json;
using Args = std::vector<std::string>;

// The envelope of every call.
template <class Data>
struct CliOutput {
    bool success = false;
    std::optional<Data> data; // absent and null both mean none
    std::vector<json::Value> errors;

    static constexpr std::string_view json_name = "CliOutput";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("success", &CliOutput::success), optional("data", &CliOutput::data),
                          required("errors", &CliOutput::errors)};
    }
};

// The data of an editor command.
template <class Result>
struct CommandData {
    Result result;

    static constexpr std::string_view json_name = "CommandData";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("result", &CommandData::result)};
    }
};

struct EditorStatus {
    mg_proto::domain::UnityPlayMode playMode = mg_proto::domain::UnityPlayMode::Stopped;

    static constexpr std::string_view json_name = "EditorStatus";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("playMode", &EditorStatus::playMode)};
    }
};

struct EditorInstance {
    std::string project;
    std::string version;
    std::uint32_t pid = 0;
    std::string state;

    static constexpr std::string_view json_name = "EditorInstance";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("project", &EditorInstance::project), required("version", &EditorInstance::version),
                          required("pid", &EditorInstance::pid), required("state", &EditorInstance::state)};
    }
};

struct StatusData {
    std::vector<EditorInstance> instances;

    static constexpr std::string_view json_name = "StatusData";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("instances", &StatusData::instances)};
    }
};

// The tool's printed output, parsed; "unexpected unity CLI output: {}" (the reader's error nested)
// when it is not one such object.
json::Value read_output(const std::string& out);
// "unity [args] failed: [errors]".
std::string failed(const Args& args, const std::vector<json::Value>& errors);

// Runs the tool with "--json", "--no-banner", "--non-interactive" and `args`, standard input
// closed, on the blocking pool; gives its standard output. Throws when it cannot be started.
boost::asio::awaitable<std::string> run_tool(std::filesystem::path cli, Args args);

// The call's data record: the tool's `data` when it reports success with data; throws otherwise.
template <class Data>
boost::asio::awaitable<Data> cli_json(std::filesystem::path cli, Args args) {
    std::string out = co_await run_tool(std::move(cli), args);
    json::Value document = read_output(out);
    CliOutput<Data> output;
    try {
        output = json::from_parsed<CliOutput<Data>>(out, document);
    } catch (...) {
        std::throw_with_nested(std::runtime_error("unexpected unity CLI output: " + out));
    }
    bool present = output.data.has_value();
    if constexpr (std::is_same_v<Data, json::Value>)
        present = present && !output.data->is_null();
    if (!output.success || !present)
        throw std::runtime_error(failed(args, output.errors));
    co_return std::move(*output.data);
}

// "command", name, "--project-path", folder[, "--timeout", timeout]: the command's result.
template <class Result>
boost::asio::awaitable<Result> editor_command(std::filesystem::path cli, std::filesystem::path folder,
                                              std::string name, std::optional<std::string> timeout = std::nullopt) {
    Args args{"command", std::move(name), "--project-path", folder.string()};
    if (timeout) {
        args.push_back("--timeout");
        args.push_back(*timeout);
    }
    auto data = co_await cli_json<CommandData<Result>>(std::move(cli), std::move(args));
    co_return std::move(data.result);
}

// The editor's play mode for the project in `folder`; none (logged at debug level) when the
// query fails.
boost::asio::awaitable<std::optional<mg_proto::domain::UnityPlayMode>> play_mode(std::filesystem::path cli,
                                                                                  std::filesystem::path folder);

} // namespace mgd::unity
