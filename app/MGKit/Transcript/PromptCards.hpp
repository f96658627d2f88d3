#pragma once
// What the cards of open prompts answer with and say once answered: questions (values the person
// fills in, then submit or skip), permission requests (one answer per offered option) and
// terminal asks (done or cancel). The cards send nothing themselves; the answer goes to the chat.

#include <map>
#include <optional>
#include <string>

#include <QObject>
#include <QString>
#include <QVariant>

#include "MGKit/Chat/ChatEntry.hpp"

namespace mgkit {

namespace PromptCards {

// Question cards.
inline constexpr const char* questionSymbol = "questionmark.bubble.fill";
inline constexpr const char* submitText = "Submit";
inline constexpr const char* skipText = "Skip";
PromptAnswer submit(const std::map<std::string, mg_proto::json::Value>& values);
PromptAnswer skip();
// "Answered: a · b", "Answered", "Skipped" or "Cancelled".
QString summary(const QuestionEntry& question, const PromptAnswer& answer);
// A text field titled exactly "Other" shows only its box.
bool showsHeading(const QuestionField& field);
bool showsDetail(const QuestionField& field);
QString placeholder(const QuestionField& field);
QString optionSymbol(bool isSelected, bool isMultiple);

// Permission cards.
inline constexpr const char* permissionSymbol = "hand.raised.fill";
inline constexpr const char* resolvedSymbol = "checkmark.seal";
PromptAnswer choose(const PermissionOption& option);
// Options that allow are the prominent buttons.
inline bool isProminent(const PermissionOption& option) { return option.kind.starts_with("allow"); }
// The name of the option taken, the raw option id when no option has it, else "Cancelled".
QString resolution(const PermissionEntry& permission, const PromptAnswer& answer);
QString optionIdentifier(const PermissionOption& option);

// Terminal-ask cards.
PromptAnswer terminalDone();
PromptAnswer terminalCancel();

} // namespace PromptCards

// The values a question card holds while it is open, and its answers.
class QuestionValues {
public:
    using Json = mg_proto::json::Value;

    // Single choice: the option replaces any earlier one.
    void select(const std::string& fieldId, const std::string& value);
    // Multiple choice: a chosen option is removed (every copy), another appended.
    void toggle(const std::string& fieldId, const std::string& value);
    // An emptied text is no value.
    void setText(const std::string& fieldId, const std::string& text);
    void setSwitch(const std::string& fieldId, bool on);

    bool isSelected(const QuestionField& field, const std::string& value) const;
    std::string text(const std::string& fieldId) const;
    bool isOn(const std::string& fieldId) const;
    const std::map<std::string, Json>& values() const noexcept { return values_; }

private:
    std::vector<std::string> chosen(const std::string& fieldId) const;
    std::map<std::string, Json> values_;
};

// A question card for QML: the view sets nothing but calls these as the person fills it in.
class QuestionCardModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(int revision READ revision NOTIFY changed)
public:
    explicit QuestionCardModel(QuestionEntry question, QObject* parent = nullptr);

    int revision() const noexcept { return revision_; }
    Q_INVOKABLE void select(const QString& fieldId, const QString& value);
    Q_INVOKABLE void setText(const QString& fieldId, const QString& text);
    Q_INVOKABLE void setSwitch(const QString& fieldId, bool on);
    Q_INVOKABLE bool isSelected(const QString& fieldId, const QString& value) const;
    Q_INVOKABLE QString text(const QString& fieldId) const;
    Q_INVOKABLE bool isOn(const QString& fieldId) const;

    PromptAnswer submit() const { return PromptCards::submit(values_.values()); }
    PromptAnswer skip() const { return PromptCards::skip(); }
    const QuestionValues& values() const noexcept { return values_; }

signals:
    void changed();

private:
    const QuestionField* field(const std::string& id) const;

    QuestionEntry question_;
    QuestionValues values_;
    int revision_ = 0;
};

} // namespace mgkit
