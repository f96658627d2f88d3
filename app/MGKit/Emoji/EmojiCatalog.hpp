#pragma once
// The project emoji picker's data: a fixed catalogue of emojis with names and keywords, read
// once from the emojis.json resource, cut into sections for an empty search and ranked for a
// typed one. Immutable once read, so any thread may search it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <QByteArray>
#include <QString>

#include "mg_proto/json.hpp"

namespace mgkit {

struct EmojiEntry {
    std::string emoji;
    std::string name;
    std::vector<std::string> keywords; // searched as stored, not case-folded

    static constexpr std::string_view json_name = "EmojiEntry";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace mg_proto::json::fields;
        return std::tuple{required("emoji", &EmojiEntry::emoji), required("name", &EmojiEntry::name),
                          required("keywords", &EmojiEntry::keywords)};
    }
    friend bool operator==(const EmojiEntry&, const EmojiEntry&) = default;
};

struct EmojiSection {
    std::string name;
    std::vector<EmojiEntry> emojis;

    static constexpr std::string_view json_name = "EmojiSection";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace mg_proto::json::fields;
        return std::tuple{required("name", &EmojiSection::name), required("emojis", &EmojiSection::emojis)};
    }
    friend bool operator==(const EmojiSection&, const EmojiSection&) = default;
};

class EmojiQuery {
public:
    // Best first.
    enum class Rank : std::uint8_t { name, nameWord, keyword, nameWordPrefix, keywordWordPrefix };

    // Lower-cased, trimmed of spaces and tabs; the words are split at spaces only.
    explicit EmojiQuery(const std::string& text);

    const std::string& text() const noexcept { return text_; }
    const std::vector<std::string>& words() const noexcept { return words_; }
    // None when some query word matches nothing; else the worst rank of its words.
    std::optional<Rank> rank(const EmojiEntry& entry) const;

    // Split at " ", "-" and ":", empty pieces dropped.
    static std::vector<std::string> words(const std::string& text);

private:
    std::string text_;
    std::vector<std::string> words_;
};

struct EmojiCatalog {
    std::vector<std::string> common; // offered first, in this order
    std::vector<EmojiSection> groups;

    static constexpr const char* commonTitle = "Common";
    static constexpr const char* resultsTitle = "Results";
    static constexpr const char* resourcePath = ":/mgkit/emojis.json";

    // Read from the resource on first use and kept. A resource that does not read leaves the
    // picker empty, with the reason logged.
    static const EmojiCatalog& shared();
    // Throws Error naming emojis.json for text that does not decode. An emoji repeated across
    // entries keeps its first entry, and a common emoji that no group holds is dropped.
    static EmojiCatalog decode(const QByteArray& json);
    static EmojiCatalog read(const QString& path);

    // The common section and every group for a blank query; one section of results, or none.
    std::vector<EmojiSection> sections(const std::string& query) const;
    std::vector<EmojiEntry> search(const std::string& text) const;

    static constexpr std::string_view json_name = "EmojiCatalog";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace mg_proto::json::fields;
        return std::tuple{required("common", &EmojiCatalog::common), required("groups", &EmojiCatalog::groups)};
    }
    friend bool operator==(const EmojiCatalog&, const EmojiCatalog&) = default;
};

} // namespace mgkit
