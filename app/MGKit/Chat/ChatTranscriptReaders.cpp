// Readers of the agent's JSON payloads the transcript fold meets: tool-call updates and their
// contents, media blocks, question schemas and their options, permission options.
#include <algorithm>

#include "MGKit/Chat/ChatTranscript.hpp"
#include "MGKit/Records/StandardCompare.hpp"

namespace mgkit::ChatTranscript {

// A value that is not an object gives null just like a missing key, so lookups can be chained on
// untrusted shapes without type checks. The pointer refers into `value` and lasts no longer than
// it does.
const Json* member(const Json& value, std::string_view key) { return value.is_object() ? value.find(key) : nullptr; }

// A missing key, a null and a non-string all come back as nullopt, while an empty string is a real
// value.
std::optional<std::string> text(const Json& value, std::string_view key) {
    const auto* m = member(value, key);
    if (!m || !m->is_string())
        return std::nullopt;
    return m->as_string();
}

bool hasMembers(const Json& value) { return value.is_object() && !value.as_object().empty(); }

namespace {
bool presentNotNull(const Json* m) { return m && !m->is_null(); }
} // namespace

bool isFinishedStatus(const std::string& status) { return status == "completed" || status == "failed"; }

// Updates are partial: a field that is absent or of the wrong type leaves what `call` already
// holds. A call completed at 50 and then updated to failed at 80 ends as failed with finishedAt
// 50.
void merge(const Json& update, std::int64_t at, ToolCallEntry& call) {
    if (!hasMembers(update))
        return;
    if (auto t = text(update, "title"))
        call.title = std::move(*t);
    if (auto k = text(update, "kind"))
        call.kind = std::move(*k);
    if (const auto* meta = member(update, "_meta"))
        if (const auto* claude = member(*meta, "claudeCode"))
            if (auto name = text(*claude, "toolName"))
                call.toolName = std::move(*name);
    if (auto status = text(update, "status")) {
        // `status` is moved from here, so the check below has to read `call.status`.
        call.status = std::move(*status);
        // The first finish time stays whatever status follows.
        if (isFinishedStatus(call.status) && !call.finishedAt)
            call.finishedAt = at;
    }
    // An explicit null counts as absent and keeps the earlier input.
    if (const auto* raw = member(update, "rawInput"); presentNotNull(raw))
        call.rawInput = JSONValue::fromProto(*raw);
    // An array replaces the whole list instead of adding to it, so an empty one clears it.
    // Elements that toolContent cannot read are dropped.
    if (const auto* content = member(update, "content"); content && content->is_array()) {
        call.contents.clear();
        for (const auto& element : content->as_array())
            if (auto c = toolContent(element))
                call.contents.push_back(std::move(*c));
    }
}

std::optional<ToolContent> toolContent(const Json& element) {
    auto type = text(element, "type");
    if (!type)
        return std::nullopt;
    // `oldText` stays optional, which keeps a diff without old text distinct from one whose old
    // text is empty.
    if (*type == "diff")
        return toolcontent::Diff{text(element, "path").value_or(""), text(element, "oldText"),
                                 text(element, "newText").value_or("")};
    if (*type == "content") {
        static const Json null;
        const auto* inner = member(element, "content");
        if (!inner)
            inner = &null;
        if (text(*inner, "type") == "text")
            return toolcontent::Text{text(*inner, "text").value_or("")};
        if (auto m = media(*inner))
            return *m;
        return std::nullopt;
    }
    return std::nullopt;
}

// An image block carries its fields itself, a resource block in its nested `resource` object.
// Without a string `attachmentId` there is no media, whatever else the block holds.
std::optional<toolcontent::Media> media(const Json& block) {
    auto type = text(block, "type");
    if (!type)
        return std::nullopt;
    const Json* source = nullptr;
    if (*type == "image")
        source = &block;
    else if (*type == "resource") {
        source = member(block, "resource");
        if (source && !source->is_object())
            source = nullptr;
    }
    if (!source)
        return std::nullopt;
    auto attachmentId = text(*source, "attachmentId");
    if (!attachmentId)
        return std::nullopt;
    return toolcontent::Media{std::move(*attachmentId), text(*source, "mimeType").value_or("image/png")};
}

// Each element yields one option, even when its fields are unreadable, so positions match the
// list. {"const":"a"} gives value "a" and title "a"; a title that is present but empty is kept.
std::vector<QuestionOption> options(const Json& list) {
    std::vector<QuestionOption> out;
    if (!list.is_array())
        return out;
    for (const auto& element : list.as_array()) {
        auto value = text(element, "const");
        auto title = text(element, "title");
        out.push_back(QuestionOption{value.value_or(""), title ? *title : value.value_or(""),
                                     text(element, "description")});
    }
    return out;
}

namespace {
// The order of the checks decides: array, then `oneOf`, then `enum`, then boolean, with text as
// the fallback. {"type":"string","enum":["a","b"]} becomes a single choice of two, because `enum`
// is tested before the type could lead to text.
QuestionField::Kind fieldKind(const Json& property) {
    if (!hasMembers(property))
        return QuestionField::Text{};
    if (text(property, "type") == "array") {
        const auto* items = member(property, "items");
        if (!items || !items->is_object())
            return QuestionField::Multiple{};
        // Only a missing or null `anyOf` falls back to `oneOf`; an `anyOf` of another wrong type
        // gives an empty option list.
        const auto* source = member(*items, "anyOf");
        if (!presentNotNull(source))
            source = member(*items, "oneOf");
        return QuestionField::Multiple{source ? options(*source) : std::vector<QuestionOption>{}};
    }
    if (const auto* oneOf = member(property, "oneOf"); presentNotNull(oneOf))
        return QuestionField::Single{options(*oneOf)};
    if (const auto* values = member(property, "enum"); presentNotNull(values)) {
        QuestionField::Single single;
        if (values->is_array())
            for (const auto& v : values->as_array())
                if (v.is_string())
                    single.options.push_back(QuestionOption{v.as_string(), v.as_string(), std::nullopt});
        return single;
    }
    if (text(property, "type") == "boolean")
        return QuestionField::Toggle{};
    return QuestionField::Text{};
}
} // namespace

std::vector<QuestionField> fields(const Json& schema) {
    std::vector<QuestionField> out;
    const auto* properties = member(schema, "properties");
    if (!properties || !properties->is_object())
        return out;
    // Pointers into `schema` are sorted, so the property values are not copied.
    std::vector<const mg_proto::json::Member*> pairs;
    for (const auto& m : properties->as_object())
        pairs.push_back(&m);
    // Fields follow the order of their keys under standardCompare, not the order in the schema;
    // the stable sort keeps schema order for keys that compare equal.
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto* a, const auto* b) {
        return standardCompare(QString::fromStdString(a->key), QString::fromStdString(b->key)) < 0;
    });
    for (const auto* m : pairs)
        out.push_back(QuestionField{m->key, text(m->value, "title"), text(m->value, "description"), fieldKind(m->value)});
    return out;
}

// Unreadable fields become empty strings, so a caller gets an option for any element, even one
// that is not an object.
PermissionOption permissionOption(const Json& element) {
    return PermissionOption{text(element, "optionId").value_or(""), text(element, "name").value_or(""),
                            text(element, "kind").value_or("")};
}

} // namespace mgkit::ChatTranscript
