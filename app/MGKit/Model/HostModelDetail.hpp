#pragma once
// The table helpers of HostModel, shared by the files that make up the class.

#include <type_traits>

#include <QLoggingCategory>

#include "MGKit/Model/HostModel.hpp"

namespace mgkit {

Q_DECLARE_LOGGING_CATEGORY(lcHostModel)

// Keys of the records whose replies must not overwrite what a later event brought.
inline std::string sessionKey(const std::string& id) { return "session:" + id; }
inline std::string projectKey(const std::string& id) { return "project:" + id; }
inline std::string layoutKey(const std::string& scopeId) { return "layout:" + scopeId; }
inline std::string terminalKey(std::uint32_t id) { return "terminal:" + std::to_string(id); }

template <class T>
void HostModel::assign(T& field, T value, void (HostModel::*signal)()) {
    if (field == value) return;
    field = std::move(value);
    emit(this->*signal)();
}

// The chat table's index follows each of its changes: a chat leaves it before it changes or goes
// and comes in once it changed.
template <class K, class T>
void HostModel::assignTable(std::map<K, T>& table, std::map<K, T> value, void (HostModel::*signal)()) {
    if (table == value) return;
    table = std::move(value);
    if constexpr (std::is_same_v<T, AgentSession>)
        if (&table == &sessions_) chatsReplaced();
    emit(this->*signal)();
}

template <class K, class T>
void HostModel::upsert(std::map<K, T>& table, const K& key, const T& value, void (HostModel::*signal)()) {
    if constexpr (std::is_same_v<T, AgentSession>)
        if (&table == &sessions_) {
            auto [at, added] = table.try_emplace(key, value);
            if (!added) {
                chatGoing(at->second);
                at->second = value;
            }
            chatCame(at->second);
            emit(this->*signal)();
            return;
        }
    table.insert_or_assign(key, value);
    emit(this->*signal)();
}

template <class K, class T>
void HostModel::removeEntry(std::map<K, T>& table, const K& key, void (HostModel::*signal)()) {
    if constexpr (std::is_same_v<T, AgentSession>)
        if (&table == &sessions_)
            if (auto at = table.find(key); at != table.end()) chatGoing(at->second);
    if (!table.erase(key)) return;
    emit(this->*signal)();
}

template <class T>
QCoro::Task<T> HostModel::request(HostRequest r) {
    auto v = co_await send(std::move(r));
    co_return decodeRecord<T>(v.toProto());
}

// One record of a list reply or field: one that does not decode is logged and skipped.
template <class T>
std::optional<T> decodeListed(const mg_proto::json::Value& e, std::string_view what) {
    try {
        return decodeRecord<T>(e);
    } catch (const std::exception& x) {
        qCWarning(lcHostModel, "Skipped a record of %.*s that does not read: %s", static_cast<int>(what.size()),
                  what.data(), x.what());
        return std::nullopt;
    }
}

// A list reply or field read record by record.
template <class T>
std::vector<T> decodeEach(const mg_proto::json::Value& v, std::string_view what) {
    if (!v.is_array()) return decodeRecord<std::vector<T>>(v); // throws the type error
    std::vector<T> out;
    out.reserve(v.as_array().size());
    for (const auto& e : v.as_array())
        if (auto r = decodeListed<T>(e, what)) out.push_back(std::move(*r));
    return out;
}

template <class K, class T, class KeyOf>
std::map<K, T> keyed(std::vector<T> list, KeyOf keyOf) {
    std::map<K, T> out;
    for (auto& r : list) {
        auto k = keyOf(r);
        out.emplace(std::move(k), std::move(r));
    }
    return out;
}

// One record of a list into its table, if it reads.
template <class K, class T, class KeyOf>
void putListed(std::map<K, T>& table, const mg_proto::json::Value& e, std::string_view what, KeyOf keyOf) {
    if (auto r = decodeListed<T>(e, what)) {
        auto k = keyOf(*r);
        table.emplace(std::move(k), std::move(*r));
    }
}

// The same keyed, into `out`, taking each element apart as it is read, so that a large list is
// not held twice, as a parsed value and as records.
template <class K, class T, class KeyOf>
std::map<K, T> takeKeyed(mg_proto::json::Value& v, std::string_view what, KeyOf keyOf, std::map<K, T> out = {}) {
    if (!v.is_array()) return keyed<K>(decodeRecord<std::vector<T>>(v), keyOf); // throws the type error
    for (auto& e : v.as_array()) {
        putListed(out, e, what, keyOf);
        e = mg_proto::json::Value();
    }
    mg_proto::json::Array().swap(v.as_array());
    return out;
}

} // namespace mgkit
