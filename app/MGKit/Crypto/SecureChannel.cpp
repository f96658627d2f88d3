/*
 * Each direction clears a buffer of its own, has its half of the channel fill it, and returns a
 * copy, so the next message cannot change bytes a caller still holds.
 */
#include "MGKit/Crypto/SecureChannel.hpp"

namespace mgkit {

QByteArray SecureChannel::seal(std::span<const std::uint8_t> plaintext) {
    sealBuffer_.clear();
    channel_.sealer.seal(plaintext, sealBuffer_);
    return QByteArray(reinterpret_cast<const char*>(sealBuffer_.data()), static_cast<qsizetype>(sealBuffer_.size()));
}

QByteArray SecureChannel::open(std::span<const std::uint8_t> sealed) {
    openBuffer_.clear();
    channel_.opener.open(sealed, openBuffer_);
    return QByteArray(reinterpret_cast<const char*>(openBuffer_.data()), static_cast<qsizetype>(openBuffer_.size()));
}

} // namespace mgkit
