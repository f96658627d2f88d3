// The texts of delegated requests and rollovers that need no daemon: slugs, title numbers,
// successor titles, role labels and the orchestrator listing.
#include <gtest/gtest.h>

#include "mgd/orchestrator_roles/requests.hpp"
#include "mgd/orchestrator_roles/roles.hpp"
#include "mgd/orchestrator_roles/rollover.hpp"

namespace {

namespace roles = mgd::orchestrator_roles;
namespace dom = mg_proto::domain;

// Checks the text helpers as tables of input and expected output, without a store or a client. A
// slug keeps lowercase ASCII letters and digits, turns each run of other characters into one dash,
// and has at most 40 characters. The other tests cover how a number is read from a chat title and
// raised for a successor, and how roles are worded.
TEST(RequestTexts, Slugs) {
    const std::string forty(40, 'a');
    struct Case {
        std::string text, slug;
    } cases[] = {{"Fix the login page!", "fix-the-login-page"},
                 {"?!. -- ...", "task"},
                 {"", "task"},
                 {std::string(50, 'b'), std::string(40, 'b')},
                 {std::string(38, 'c') + " next", std::string(38, 'c')},
                 {std::string(35, 'd') + " four more", std::string(35, 'd') + "-four"},
                 {"Über naïve Café 2", "ber-na-ve-caf-2"},
                 {"  UPPER_case  ", "upper-case"}};
    for (const auto& c : cases)
        EXPECT_EQ(roles::slug(c.text), c.slug) << c.text;
}

// The bare name counts as number 1. Otherwise a space and an unsigned 32-bit number must follow,
// with a plus sign allowed; 4294967296 is one too large.
TEST(RequestTexts, TitleNumbersAndSuccessorTitles) {
    struct Number {
        std::string title;
        std::optional<std::uint32_t> n;
    } numbers[] = {{"Inbox", 1},          {"Inbox 3", 3},           {"Inbox +7", 7},   {"Inbox3", std::nullopt},
                   {"Inbox x", std::nullopt}, {"Inbox ", std::nullopt}, {"Inbox 4294967296", std::nullopt},
                   {"Inbox -1", std::nullopt}, {"Outbox 2", std::nullopt}};
    for (const auto& c : numbers)
        EXPECT_EQ(roles::title_number(c.title, "Inbox"), c.n) << c.title;

    // A title whose ending is no valid number gets " 2" appended unchanged, even after a trailing
    // space or an oversized number. "Inbox +9" is read as 9 and becomes "Inbox 10".
    struct Successor {
        std::string title, next;
    } successors[] = {{"Orchestrator", "Orchestrator 2"},
                      {"Orchestrator 2", "Orchestrator 3"},
                      {"Inbox +9", "Inbox 10"},
                      {"Ends in a space ", "Ends in a space  2"},
                      {"Step two", "Step two 2"},
                      {"Big 4294967296", "Big 4294967296 2"}};
    for (const auto& c : successors)
        EXPECT_EQ(roles::successor_title(c.title), c.next) << c.title;
}

TEST(RequestTexts, RoleLabelsAndListing) {
    dom::OrchestratorRole general{std::nullopt, std::nullopt, dom::InboxIntake{}, {20000, dom::RolloverMode::Fork, false}};
    auto payments = general;
    payments.responsibility = "Payments";
    EXPECT_EQ(roles::role_label(std::nullopt), "no orchestrator");
    EXPECT_EQ(roles::role_label(general), "a general orchestrator");
    EXPECT_EQ(roles::role_label(payments), "an orchestrator: Payments");

    dom::Workspace a, b;
    a.branch = "backend";
    a.orchestratorRole = payments;
    b.branch = "main";
    b.orchestratorRole = general;
    // Every entry begins with its own line break, so the list can follow a sentence directly, and
    // an empty list adds nothing.
    EXPECT_EQ(roles::listing({a, b}), "\n  backend \xE2\x80\x94 Payments\n  main \xE2\x80\x94 (general)");
    EXPECT_EQ(roles::listing({}), "");
}

} // namespace
