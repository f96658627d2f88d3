#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace mg_crypto {

// 32 secret bytes that are overwritten with zeros when dropped. Copies are wiped too.
class Secret32 {
public:
    Secret32() noexcept = default;
    explicit Secret32(std::span<const std::uint8_t, 32> bytes) noexcept;
    Secret32(const Secret32& other) noexcept = default;
    Secret32& operator=(const Secret32& other) noexcept = default;
    ~Secret32();

    std::span<const std::uint8_t, 32> bytes() const noexcept { return bytes_; }
    std::span<std::uint8_t, 32> mutable_bytes() noexcept { return bytes_; }

    friend bool operator==(const Secret32& a, const Secret32& b) noexcept;

private:
    std::array<std::uint8_t, 32> bytes_{};
};

} // namespace mg_crypto
