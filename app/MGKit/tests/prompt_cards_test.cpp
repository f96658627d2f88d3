// What the question, permission and terminal-ask cards answer with and say once answered.
#include <gtest/gtest.h>

#include "MGKit/Transcript/PromptCards.hpp"

namespace mgkit {
namespace { namespace MG_UNITY_ID {

namespace cardAnswer = mg_proto::domain::answer;
using Json = mg_proto::json::Value;

// Holds one field of each kind, so a test can reach each value rule through a single card. The
// tests index `fields` by position, 0 being the single choice and 2 the text field, so reordering
// them changes what is checked.
QuestionEntry cardsQuestion() {
    QuestionEntry q;
    q.id = "q1";
    q.message = "Which?";
    q.fields = {
        {"color", "Color", "Pick one", QuestionField::Single{{{"red", "Red", {}}, {"blue", "Blue", {}}}}},
        {"tags", "Tags", {}, QuestionField::Multiple{{{"a", "A", {}}, {"b", "B", {}}}}},
        {"note", "Other", "Say more", QuestionField::Text{}},
        {"ok", "Sure?", {}, QuestionField::Toggle{}},
    };
    return q;
}

TEST(QuestionCard, ValuesFollowTheFieldKinds) {
    const auto q = cardsQuestion();
    QuestionCardModel card(q);
    // Submitting doesn't require any field: an untouched card still accepts, with empty content.
    EXPECT_EQ(card.submit(), PromptAnswer(cardAnswer::Question{QuestionAction::Accept, {}})); // nothing touched
    card.select("color", "red");
    card.select("color", "blue"); // replaces
    card.select("tags", "a");
    card.select("tags", "b");
    // In a multiple field a second select of the same option takes it out, so a, b, a leaves just
    // b, whereas in the single field above the later choice displaces the earlier one.
    card.select("tags", "a"); // deselects
    card.setText("note", "hello");
    card.setText("note", "");  // emptied: no value
    card.select("nope", "x");  // no such field
    EXPECT_TRUE(card.isSelected("color", "blue"));
    EXPECT_FALSE(card.isSelected("color", "red"));
    EXPECT_TRUE(card.isSelected("tags", "b"));
    EXPECT_FALSE(card.isSelected("tags", "a"));
    // `std::get` throws if the answer holds another alternative, so a wrong kind of answer fails
    // the test here.
    auto a = std::get<cardAnswer::Question>(card.submit());
    EXPECT_EQ(a.action, QuestionAction::Accept);
    // The two entries are color and tags: the emptied note, the untouched ok and the unknown nope
    // add none.
    EXPECT_EQ(a.content.size(), 2u); // no text, no untouched switch
    EXPECT_EQ(a.content.at("color"), Json("blue"));
    EXPECT_EQ(a.content.at("tags"), Json(mg_proto::json::Array{Json("b")}));
    // Deselecting the last option keeps the key with an empty array, unlike an emptied text, which
    // loses its key.
    card.select("tags", "b");
    EXPECT_EQ(std::get<cardAnswer::Question>(card.submit()).content.at("tags"), Json(mg_proto::json::Array{}));
    // A switch set to false is sent as false, which keeps it distinct from one never touched.
    card.setSwitch("ok", false);
    EXPECT_EQ(std::get<cardAnswer::Question>(card.submit()).content.at("ok"), Json(false));
    EXPECT_FALSE(card.isOn("ok"));
    // Skip sends nothing of what was filled in.
    EXPECT_EQ(card.skip(), PromptAnswer(cardAnswer::Question{QuestionAction::Decline, {}}));
}

TEST(QuestionCard, FieldTextsAndSummaries) {
    const auto q = cardsQuestion();
    EXPECT_TRUE(PromptCards::showsHeading(q.fields[0]));
    EXPECT_FALSE(PromptCards::showsHeading(q.fields[2])); // a text field titled "Other"
    // A copy differing from the field above only in the title's case: the match on "Other" is
    // case-sensitive.
    auto lower = q.fields[2];
    lower.title = "other";
    EXPECT_TRUE(PromptCards::showsHeading(lower));
    EXPECT_TRUE(PromptCards::showsDetail(q.fields[0]));
    EXPECT_FALSE(PromptCards::showsDetail(q.fields[2])); // a text field's detail is its placeholder
    EXPECT_EQ(PromptCards::placeholder(q.fields[2]), "Say more");
    EXPECT_EQ(PromptCards::optionSymbol(true, true), "checkmark.square.fill");
    EXPECT_EQ(PromptCards::optionSymbol(false, false), "circle");

    std::map<std::string, Json> content{{"color", Json("red")},
                                        {"tags", Json(mg_proto::json::Array{Json("a"), Json(3), Json("b")})},
                                        {"ok", Json(true)},
                                        {"stray", Json("x")}};
    // The summary shows option values, not labels ("red", not "Red"). The number inside tags, the
    // boolean and the key that names no field add no text.
    EXPECT_EQ(PromptCards::summary(q, cardAnswer::Question{QuestionAction::Accept, content}), "Answered: red · a, b");
    // With no text to show, the colon goes too.
    EXPECT_EQ(PromptCards::summary(q, cardAnswer::Question{QuestionAction::Accept, {{"ok", Json(true)}}}), "Answered");
    EXPECT_EQ(PromptCards::summary(q, PromptCards::skip()), "Skipped");
    EXPECT_EQ(PromptCards::summary(q, cardAnswer::Question{QuestionAction::Cancel, {}}), "Cancelled");
    // A question can be cancelled through its own action or through the shared alternative, and
    // both read the same.
    EXPECT_EQ(PromptCards::summary(q, cardAnswer::Cancelled{}), "Cancelled");
}

TEST(PermissionCard, AnswersAndResolutions) {
    PermissionEntry p;
    p.id = "p1";
    // The third option's empty kind checks that only an allowing kind, not merely a non-rejecting
    // one, is prominent.
    p.options = {{"no", "Reject", "reject_once"}, {"yes", "Allow once", "allow_once"}, {"e", "Empty", ""}};
    EXPECT_EQ(PromptCards::choose(p.options[1]), PromptAnswer(cardAnswer::Permission{"yes"}));
    EXPECT_FALSE(PromptCards::isProminent(p.options[0]));
    EXPECT_TRUE(PromptCards::isProminent(p.options[1]));
    EXPECT_FALSE(PromptCards::isProminent(p.options[2]));
    EXPECT_EQ(PromptCards::optionIdentifier(p.options[0]), "permission-option-no");
    // The chosen id is looked up among the options to give its label; an id that matches none, as
    // in the next check, is shown as it is.
    EXPECT_EQ(PromptCards::resolution(p, cardAnswer::Permission{"yes"}), "Allow once");
    EXPECT_EQ(PromptCards::resolution(p, cardAnswer::Permission{"gone"}), "gone");
    EXPECT_EQ(PromptCards::resolution(p, cardAnswer::Cancelled{}), "Cancelled");
}

TEST(TerminalAskCard, DoneAndCancel) {
    EXPECT_EQ(PromptCards::terminalDone(), PromptAnswer(cardAnswer::Terminal{TerminalAskOutcome::Done}));
    // Cancelling gives the shared alternative rather than a terminal outcome.
    EXPECT_EQ(PromptCards::terminalCancel(), PromptAnswer(cardAnswer::Cancelled{}));
}

} } // namespace
} // namespace mgkit
