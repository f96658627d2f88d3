#pragma once
// State kept beside an App rather than in it, one T per App: made on first use, and made anew for
// an App at an address whose earlier App has ended.

#include <map>
#include <memory>
#include <mutex>

namespace mgd::core {

template <class T, class App>
T& beside_app(App& app) {
    struct Entry {
        std::weak_ptr<App> owner;
        std::unique_ptr<T> value;
    };
    static std::mutex mutex;
    static std::map<const App*, Entry> all;
    std::lock_guard lock(mutex);
    auto& e = all[&app];
    if (!e.value || e.owner.expired()) e = Entry{app.weak_from_this(), std::make_unique<T>()};
    return *e.value;
}

} // namespace mgd::core
