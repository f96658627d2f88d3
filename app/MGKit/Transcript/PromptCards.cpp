/*
 * Turns what is filled in or chosen on a prompt card into an answer, and an answer back into the
 * line that describes it. QuestionCardModel passes input on to QuestionValues, which keeps one
 * JSON value per field id: a string for a text or single choice, an array of strings for a
 * multiple choice, a boolean for a switch. submit hands over that whole map, and summary reads
 * strings and arrays back out of it.
 */
#include "MGKit/Transcript/PromptCards.hpp"

#include <algorithm>

#include <QStringList>

#include "MGKit/Records/Coding.hpp"

namespace mgkit {

namespace promptAnswer = mg_proto::domain::answer;
using Json = mg_proto::json::Value;

PromptAnswer PromptCards::submit(const std::map<std::string, Json>& values) {
    return promptAnswer::Question{QuestionAction::Accept, values};
}

PromptAnswer PromptCards::skip() { return promptAnswer::Question{QuestionAction::Decline, {}}; }

QString PromptCards::summary(const QuestionEntry& question, const PromptAnswer& a) {
    const auto* q = std::get_if<promptAnswer::Question>(&a);
    // An answer of another kind, such as the general Cancelled, reads the same as a cancelled
    // question.
    if (!q || q->action == QuestionAction::Cancel) return QStringLiteral("Cancelled");
    if (q->action == QuestionAction::Decline) return QStringLiteral("Skipped");
    QStringList parts;
    // Walking the fields gives the question's order rather than the map's sorted ids, and leaves
    // out values whose id is no field.
    for (const auto& field : question.fields) {
        auto it = q->content.find(field.id);
        if (it == q->content.end()) continue;
        if (it->second.is_string()) {
            parts << qs(it->second.as_string());
        } else if (it->second.is_array()) {
            QStringList items;
            for (const auto& e : it->second.as_array())
                if (e.is_string()) items << qs(e.as_string());
            // "Red" in one field and ["S", "M"] in the next give "Answered: Red · S, M". Switches
            // add nothing, so an answer of switches alone reads "Answered".
            if (!items.isEmpty()) parts << items.join(QStringLiteral(", "));
        }
    }
    if (parts.isEmpty()) return QStringLiteral("Answered");
    return QStringLiteral("Answered: ") + parts.join(QStringLiteral(" · "));
}

bool PromptCards::showsHeading(const QuestionField& field) {
    if (!field.title) return false;
    return !(std::holds_alternative<QuestionField::Text>(field.kind) && *field.title == "Other");
}

bool PromptCards::showsDetail(const QuestionField& field) {
    // A text field's detail goes into its box instead, through placeholder.
    return field.detail && !std::holds_alternative<QuestionField::Text>(field.kind);
}

QString PromptCards::placeholder(const QuestionField& field) {
    return qs(field.detail ? *field.detail : field.title.value_or(""));
}

QString PromptCards::optionSymbol(bool isSelected, bool isMultiple) {
    if (isMultiple) return isSelected ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square");
    return isSelected ? QStringLiteral("largecircle.fill.circle") : QStringLiteral("circle");
}

PromptAnswer PromptCards::choose(const PermissionOption& option) { return promptAnswer::Permission{option.id}; }

QString PromptCards::resolution(const PermissionEntry& permission, const PromptAnswer& a) {
    const auto* p = std::get_if<promptAnswer::Permission>(&a);
    if (!p) return QStringLiteral("Cancelled");
    // The first option with the id gives the name.
    for (const auto& o : permission.options)
        if (o.id == p->optionId) return qs(o.name);
    return qs(p->optionId);
}

QString PromptCards::optionIdentifier(const PermissionOption& option) {
    return QStringLiteral("permission-option-") + qs(option.id);
}

PromptAnswer PromptCards::terminalDone() { return promptAnswer::Terminal{TerminalAskOutcome::Done}; }
PromptAnswer PromptCards::terminalCancel() { return promptAnswer::Cancelled{}; }

// ---- question values ----

std::vector<std::string> QuestionValues::chosen(const std::string& fieldId) const {
    // A missing value or one that is no array counts as nothing chosen, so toggle can start from
    // either.
    std::vector<std::string> out;
    auto it = values_.find(fieldId);
    if (it == values_.end() || !it->second.is_array()) return out;
    for (const auto& e : it->second.as_array())
        if (e.is_string()) out.push_back(e.as_string());
    return out;
}

void QuestionValues::select(const std::string& fieldId, const std::string& value) { values_[fieldId] = Json(value); }

void QuestionValues::toggle(const std::string& fieldId, const std::string& value) {
    // Works on a copy and stores a new array. Toggling "a" in ["a", "b"] leaves ["b"], and once
    // more gives ["b", "a"]. Removing the last choice leaves an empty array under the field, not a
    // missing value.
    auto list = chosen(fieldId);
    if (std::find(list.begin(), list.end(), value) != list.end())
        std::erase(list, value);
    else
        list.push_back(value);
    mg_proto::json::Array array;
    for (auto& v : list) array.emplace_back(std::move(v));
    values_[fieldId] = Json(std::move(array));
}

void QuestionValues::setText(const std::string& fieldId, const std::string& text) {
    if (text.empty())
        values_.erase(fieldId);
    else
        values_[fieldId] = Json(text);
}

// Off is stored as false, so a switch turned off again is still part of the answer, while one
// never touched is absent.
void QuestionValues::setSwitch(const std::string& fieldId, bool on) { values_[fieldId] = Json(on); }

bool QuestionValues::isSelected(const QuestionField& field, const std::string& value) const {
    // The field's kind decides which stored form is read: membership in the array here, equality
    // with the single string below.
    if (std::holds_alternative<QuestionField::Multiple>(field.kind)) {
        auto list = chosen(field.id);
        return std::find(list.begin(), list.end(), value) != list.end();
    }
    auto it = values_.find(field.id);
    return it != values_.end() && it->second.is_string() && it->second.as_string() == value;
}

std::string QuestionValues::text(const std::string& fieldId) const {
    auto it = values_.find(fieldId);
    // The type is checked before reading, so a value of another type gives an empty text.
    return it != values_.end() && it->second.is_string() ? it->second.as_string() : std::string();
}

bool QuestionValues::isOn(const std::string& fieldId) const {
    auto it = values_.find(fieldId);
    return it != values_.end() && it->second.is_bool() && it->second.as_bool();
}

// ---- the card model ----

QuestionCardModel::QuestionCardModel(QuestionEntry question, QObject* parent) : QObject(parent), question_(std::move(question)) {}

// The pointer leads into question_, so it is good only while the model lives. Null means no field
// has the id.
const QuestionField* QuestionCardModel::field(const std::string& id) const {
    for (const auto& f : question_.fields)
        if (f.id == id) return &f;
    return nullptr;
}

void QuestionCardModel::select(const QString& fieldId, const QString& value) {
    const auto* f = field(fieldId.toStdString());
    if (!f) return;
    // The kind must be looked up here because the view calls the same method for single and
    // multiple choices.
    if (std::holds_alternative<QuestionField::Multiple>(f->kind))
        values_.toggle(f->id, value.toStdString());
    else
        values_.select(f->id, value.toStdString());
    // Raised before the signal, so that whoever reacts to it reads the new number. The getters
    // below are plain calls without a notify signal of their own; a QML binding that also reads
    // revision runs again after each change.
    ++revision_;
    emit changed();
}

void QuestionCardModel::setText(const QString& fieldId, const QString& text) {
    values_.setText(fieldId.toStdString(), text.toStdString());
    ++revision_;
    emit changed();
}

void QuestionCardModel::setSwitch(const QString& fieldId, bool on) {
    values_.setSwitch(fieldId.toStdString(), on);
    ++revision_;
    emit changed();
}

bool QuestionCardModel::isSelected(const QString& fieldId, const QString& value) const {
    const auto* f = field(fieldId.toStdString());
    // An unknown field has nothing selected.
    return f && values_.isSelected(*f, value.toStdString());
}

QString QuestionCardModel::text(const QString& fieldId) const { return qs(values_.text(fieldId.toStdString())); }
bool QuestionCardModel::isOn(const QString& fieldId) const { return values_.isOn(fieldId.toStdString()); }

} // namespace mgkit
