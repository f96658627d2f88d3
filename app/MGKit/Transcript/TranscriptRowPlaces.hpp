#pragma once
// The transcript's row ids in order, with each row's place found by its id. Rows put in before
// the ones there (a page of earlier rows) are the only ones indexed anew: indexing every row of
// a long chat again cost a good part of the frame that showed the page.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace mgkit {

class TranscriptRowPlaces {
public:
    // Takes the rows; how many were put in before the ones there, or none when the rows were
    // indexed anew.
    std::optional<std::size_t> set(std::span<const std::string> rowIds);
    std::optional<std::size_t> of(const std::string& rowId) const;
    bool contains(const std::string& rowId) const { return places_.contains(rowId); }
    const std::vector<std::string>& ids() const noexcept { return ids_; }
    std::size_t size() const noexcept { return ids_.size(); }
    void clear();

private:
    std::vector<std::string> ids_;
    // A row's place is its number here plus `origin_`, which rows put in before the others raise.
    std::unordered_map<std::string, std::ptrdiff_t> places_;
    std::ptrdiff_t origin_ = 0;
};

} // namespace mgkit
