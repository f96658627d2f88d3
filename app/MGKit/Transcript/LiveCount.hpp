#pragma once
// The live objects of a type that holds a reply's built form (its parsed document, its diff), so
// a test sees them go when their rows park or their chat closes. A member of the type counts it.

#include <atomic>

namespace mgkit {

template <class T>
class LiveCount {
public:
    LiveCount() noexcept { ++count(); }
    LiveCount(const LiveCount&) noexcept { ++count(); }
    LiveCount& operator=(const LiveCount&) noexcept { return *this; }
    ~LiveCount() { --count(); }
    static int live() noexcept { return count().load(); }

private:
    static std::atomic<int>& count() noexcept {
        static std::atomic<int> n{0};
        return n;
    }
};

} // namespace mgkit
