#pragma once
// What an agent does besides talking: how full its context is, the subagents it runs and the
// background tasks it started.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "mg_proto/json.hpp"

namespace mg_proto::domain {

struct SessionUsage {
    std::uint64_t used = 0;
    std::uint64_t size = 0;
    std::optional<double> costUsd;
    std::optional<std::string> model;

    static constexpr std::string_view json_name = "SessionUsage";
    static auto json_fields() {
        using namespace json::fields;
        // The array form may stop after size.
        return std::tuple{required("used", &SessionUsage::used), required("size", &SessionUsage::size),
                          defaulted("costUsd", &SessionUsage::costUsd), defaulted("model", &SessionUsage::model)};
    }
    friend bool operator==(const SessionUsage&, const SessionUsage&) = default;
};

struct RunningSubagent {
    std::string id;
    std::string title;

    static constexpr std::string_view json_name = "RunningSubagent";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("id", &RunningSubagent::id), required("title", &RunningSubagent::title)};
    }
    friend bool operator==(const RunningSubagent&, const RunningSubagent&) = default;
};

struct BackgroundTask {
    std::string id;
    std::string name;
    std::string taskType;
    std::string description;
    std::optional<std::string> toolCallId;
    std::optional<std::string> outputFilePath;
    std::int64_t startedAt = 0;
    std::optional<std::int64_t> expiresAt;

    static constexpr std::string_view json_name = "BackgroundTask";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("id", &BackgroundTask::id),
                          required("name", &BackgroundTask::name),
                          required("taskType", &BackgroundTask::taskType),
                          required("description", &BackgroundTask::description),
                          optional("toolCallId", &BackgroundTask::toolCallId),
                          optional("outputFilePath", &BackgroundTask::outputFilePath),
                          required("startedAt", &BackgroundTask::startedAt),
                          optional("expiresAt", &BackgroundTask::expiresAt)};
    }
    friend bool operator==(const BackgroundTask&, const BackgroundTask&) = default;
};

// "150k tokens": the count divided by 1000, rounded down.
std::string tokens_label(std::uint64_t tokens);

// The usage after an agent's "usage_update" report. "used" and "size" come from the report alone:
// missing or not non-negative integers, they are 0. "cost"."amount" replaces the cost when it is a
// number, else the previous cost stays; "_meta"."_claude/model" gives the model.
SessionUsage apply_usage_report(const std::optional<SessionUsage>& previous, const json::Value& report);

} // namespace mg_proto::domain
