#pragma once
// The table helpers of HostModel, shared by the files that make up the class.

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

template <class K, class T>
void HostModel::assignTable(std::map<K, T>& table, std::map<K, T> value, void (HostModel::*signal)(),
                            RecordList<T>* list, std::optional<typename RecordList<T>::Prepared> rows) {
    if (table == value) return;
    table = std::move(value);
    if (list && rows) {
        list->setPrepared(std::move(*rows)); // made from `value`, in its order
    } else if (list) {
        std::vector<T> rows;
        rows.reserve(table.size());
        for (const auto& [k, v] : table) rows.push_back(v);
        list->setRecords(rows);
    }
    emit(this->*signal)();
}

template <class K, class T>
void HostModel::upsert(std::map<K, T>& table, const K& key, const T& value, void (HostModel::*signal)(),
                       RecordList<T>* list) {
    table.insert_or_assign(key, value);
    if (list) list->put(value);
    emit(this->*signal)();
}

template <class K, class T>
void HostModel::removeEntry(std::map<K, T>& table, const K& key, void (HostModel::*signal)(), RecordList<T>* list) {
    if (!table.erase(key)) return;
    if (list) {
        if constexpr (std::is_same_v<K, std::string>)
            list->remove(qs(key));
        else
            list->remove(QString::number(key));
    }
    emit(this->*signal)();
}

template <class T>
QCoro::Task<T> HostModel::request(HostRequest r) {
    auto v = co_await send(std::move(r));
    co_return decodeRecord<T>(v.toProto());
}

// A list reply or field read record by record: one that does not decode is logged and skipped.
template <class T>
std::vector<T> decodeEach(const mg_proto::json::Value& v, std::string_view what) {
    if (!v.is_array()) return decodeRecord<std::vector<T>>(v); // throws the type error
    std::vector<T> out;
    out.reserve(v.as_array().size());
    for (const auto& e : v.as_array()) {
        try {
            out.push_back(decodeRecord<T>(e));
        } catch (const std::exception& x) {
            qCWarning(lcHostModel, "Skipped a record of %.*s that does not read: %s", static_cast<int>(what.size()),
                      what.data(), x.what());
        }
    }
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

} // namespace mgkit
