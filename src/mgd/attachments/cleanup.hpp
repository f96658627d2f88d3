#pragma once
// The hourly clean-up of old uploads: chat uploads 30 days after they were announced, schedule
// uploads that no schedule lists a day after. Files the daemon stored itself are kept.

#include <cstdint>
#include <memory>

#include <boost/asio/awaitable.hpp>

namespace mgd::app {
class App;
}

namespace mgd::attachments {

inline constexpr std::int64_t upload_expiry_ms = 2'592'000'000;
inline constexpr std::int64_t abandoned_schedule_upload_ms = 86'400'000;

// One pass each; `now` in milliseconds. A record whose file is already gone is removed, and a
// record that cannot be removed is logged and passed over.
void remove_expired_uploads(app::App& app, std::int64_t now);
void remove_abandoned_schedule_uploads(app::App& app, std::int64_t now);

// Every hour, the first pass at once; never ends.
boost::asio::awaitable<void> run_cleanup(std::shared_ptr<app::App> app);

} // namespace mgd::attachments
