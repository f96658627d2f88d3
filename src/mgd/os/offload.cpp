#include "mgd/os/offload.hpp"

#include "mgd/logging/logging.hpp"

namespace mgd::os::offload {

boost::asio::thread_pool& pool() {
    // Work on the pool logs; the logging registry is made first so that it is destroyed after
    // the pool has been joined at the end of the program.
    static const auto made_first = logging::get("mgd::os::offload");
    // Its destructor stops the pool and joins the threads.
    static boost::asio::thread_pool threads(pool_threads);
    (void)made_first;
    return threads;
}

} // namespace mgd::os::offload
