#include "MGKit/Crypto/SecureChannel.hpp"

namespace mgkit {

QByteArray SecureChannel::seal(std::span<const std::uint8_t> plaintext) {
    buffer_.clear();
    channel_.sealer.seal(plaintext, buffer_);
    return QByteArray(reinterpret_cast<const char*>(buffer_.data()), static_cast<qsizetype>(buffer_.size()));
}

QByteArray SecureChannel::open(std::span<const std::uint8_t> sealed) {
    buffer_.clear();
    channel_.opener.open(sealed, buffer_);
    return QByteArray(reinterpret_cast<const char*>(buffer_.data()), static_cast<qsizetype>(buffer_.size()));
}

} // namespace mgkit
