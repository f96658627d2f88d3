/*
 * Converts byte arrays to and from base64 JSON strings, reporting a non-string and malformed
 * base64 as separate errors.
 */
#include "MGKit/Records/HostSnapshot.hpp"

namespace mgkit {

void Base64Codec::read(const mg_proto::json::Value& v, const mg_proto::json::ReadContext& ctx, QByteArray& out) {
    if (!v.is_string()) ctx.invalid_type(v, expecting());
    const auto& text = v.as_string();
    // fromRawData wraps the JSON text without copying it, which is fine because decoding ends
    // within this statement. The abort flag makes a bad character fail instead of being skipped.
    auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) ctx.invalid_value(v, expecting());
    out = std::move(*decoded);
}

void Base64Codec::write(std::string& out, const QByteArray& bytes) {
    mg_proto::json::write_string(out, bytes.toBase64().toStdString());
}

mg_proto::json::Value Base64Codec::to_value(const QByteArray& bytes) {
    return mg_proto::json::Value(bytes.toBase64().toStdString());
}

} // namespace mgkit
