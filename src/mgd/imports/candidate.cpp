#include "mgd/imports/candidate.hpp"

#include <algorithm>

namespace mgd::imports {

namespace fs = std::filesystem;

bool path_less(const fs::path& a, const fs::path& b) {
    auto ia = a.begin(), ib = b.begin();
    for (; ia != a.end() && ib != b.end(); ++ia, ++ib) {
        // std::string compares as unsigned bytes.
        int c = ia->native().compare(ib->native());
        if (c != 0)
            return c < 0;
    }
    return ia == a.end() && ib != b.end();
}

void sort_candidates(std::vector<Candidate>& candidates) {
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& x, const Candidate& y) {
        bool x_main = x.path == x.repo, y_main = y.path == y.repo;
        if (x_main != y_main)
            return x_main;
        return path_less(x.path, y.path);
    });
}

bool is_folder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

} // namespace mgd::imports
