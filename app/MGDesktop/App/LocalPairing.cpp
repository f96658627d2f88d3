/*
 * Turns the local daemon's pairing file into a host record the client can connect with. read()
 * checks the file's type, owner and mode, then gives its text to parse(), which accepts it whole
 * or not at all; record() builds the connection data from the result. Each failure on the way
 * yields nullopt, without telling which check failed.
 */
#include "MGDesktop/App/LocalPairing.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <limits>

#include <QFile>

#include "mg_proto/json.hpp"

namespace mgdesktop {

namespace {

const std::string* text(const mg_proto::json::Value& v, std::string_view key) {
    auto* p = v.find(key);
    return p && p->is_string() ? &p->as_string() : nullptr;
}

// Takes both integer kinds of the JSON value; an unsigned one above the int64 maximum is refused
// instead of wrapping to a negative number.
std::optional<std::int64_t> integer(const mg_proto::json::Value& v, std::string_view key) {
    auto* p = v.find(key);
    if (!p) return std::nullopt;
    if (p->kind() == mg_proto::json::Kind::Int) return p->as_int();
    if (p->kind() == mg_proto::json::Kind::UInt && p->as_uint() <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
        return std::int64_t(p->as_uint());
    return std::nullopt;
}

} // namespace

std::optional<LocalPairing> LocalPairing::parse(std::string_view fileText) {
    mg_proto::json::Value v;
    try {
        v = mg_proto::json::parse(fileText);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!v.is_object()) return std::nullopt;
    // These pointers refer to strings inside v, so v must live until the return copies them.
    auto* hostId = text(v, "hostId");
    auto* hostName = text(v, "hostName");
    auto* hostKey = text(v, "hostKey");
    auto* token = text(v, "token");
    auto port = integer(v, "port");
    auto pid = integer(v, "pid");
    if (!hostId || !hostName || !hostKey || !token || !port || !pid) return std::nullopt;
    if (*port < 1 || *port > 65535) return std::nullopt;
    // The upper bound makes the narrowing to int32 below lossless.
    if (*pid < 1 || *pid > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return LocalPairing{*hostId, *hostName, *hostKey, int(*port), *token, std::int32_t(*pid)};
}

std::optional<LocalPairing> LocalPairing::read(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    struct stat st{};
    // Asking the open descriptor, not the path, ties the checks to the very file that is read,
    // even if the path is replaced meanwhile.
    if (::fstat(f.handle(), &st) != 0) return std::nullopt;
    // Mode 0644 passes, 0664 does not: others may read the file but not write it.
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return std::nullopt;
    return parse(f.readAll().toStdString());
}

mgkit::HostRecord LocalPairing::record() const {
    mgkit::HostRecord r;
    // A fixed id; the daemon's own hostId is not carried into the record.
    r.id = "local";
    r.name = hostName;
    r.hostKey = hostKey;
    r.endpoints = {QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port))};
    r.pairingToken = token;
    r.isLocal = true;
    return r;
}

} // namespace mgdesktop
