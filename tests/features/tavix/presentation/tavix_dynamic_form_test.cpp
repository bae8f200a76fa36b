// The dynamic form as its pages use it: drafts while typing, validation and
// the service's refusals, revealing fields, schema changes and read-only use.
#include "features/tavix/presentation/widgets/tavix_dynamic_form.h"

#include "features/tavix/presentation/widgets/form_goal_field.h"
#include "features/tavix/presentation/widgets/tavix_form_controls.h"
#include "tests/features/tavix/presentation/tavix_views_fixture.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// The key doubles as the label, which keeps the schemas short. The field is optional unless the
// caller says otherwise.
Json textField(const char* key, bool required = false, Json constraints = Json::object()) {
    return Json{{"fieldKey", key}, {"label", key}, {"type", "SHORT_TEXT"}, {"required", required}, {"constraints", constraints}};
}

// Two cards: q1 holds the text fields a and b, q2 the yes/no field c. The constraints go to field
// a alone, so a test can alter the structure in a single place.
Json groupedJson(Json constraints = Json::object()) {
    return Json{{"schemaVersion", 2},
                {"fields", {textField("a", false, constraints), textField("b"), Json{{"fieldKey", "c"}, {"label", "c"}, {"type", "BOOLEAN"}}}},
                {"questions", {Json{{"questionKey", "q1"}, {"label", "One"}, {"fieldKeys", {"a", "b"}}},
                               Json{{"questionKey", "q2"}, {"label", "Two"}, {"fieldKeys", {"c"}}}}}};
}

// No version and no questions, so the fields stand without cards. Field b is required, which
// matters to the tests that validate.
Json flatJson() { return Json{{"fields", {textField("a"), textField("b", true)}}}; }

class TavixDynamicFormTest : public TavixViewsTest {
protected:
    // Builds the form in the fixture's window and runs the pending events, so that work the form
    // has queued is done before a test looks at it.
    TavixDynamicForm* form(const Json& schema, Json answers = Json::object(), TavixDynamicFormOptions options = {}) {
        auto* made = place(new TavixDynamicForm(TavixFormSchema::fromJson(schema), std::move(answers), std::move(options)));
        runPendingEvents();
        return made;
    }
    // Finds the editor by its object name, the prefix plus the field key. The result is null when
    // the form shows no such text field.
    static QPlainTextEdit* input(TavixDynamicForm* form, const char* key) {
        return form->findChild<QPlainTextEdit*>(QStringLiteral("tavix-form-input-") + key);
    }
    // Replaces the whole text in one step, which sends the editor's change signal as typing does.
    // A failed ASSERT here returns from this helper only, and the calling test goes on.
    static void type(TavixDynamicForm* form, const char* key, const QString& text) {
        QPlainTextEdit* editor = input(form, key);
        ASSERT_NE(editor, nullptr) << key;
        editor->setPlainText(text);
    }
};

TEST_F(TavixDynamicFormTest, TypedThenDeletedTextStaysEmptyOnlyWhenGrouped) {
    QList<Json> reported;
    TavixDynamicForm* grouped = form(groupedJson(), Json::object(), {.onChanged = [&](const TavixAnswers& a) { reported.append(a); }});
    type(grouped, "a", QStringLiteral("abc"));
    type(grouped, "a", QString());
    // In a grouped form a field that was typed in and then cleared stays in the draft as an empty
    // text.
    EXPECT_EQ(grouped->currentDraftAnswers(), (Json{{"a", ""}}));
    ASSERT_FALSE(reported.isEmpty());
    EXPECT_EQ(reported.back(), (Json{{"a", ""}}));

    TavixDynamicForm* flat = form(flatJson());
    type(flat, "a", QStringLiteral("abc"));
    type(flat, "a", QString());
    // The flat form drops the key of a cleared field instead, so the draft is an empty object.
    EXPECT_EQ(flat->currentDraftAnswers(), Json::object());
    // Spaces at both ends survive in the draft: it holds what was typed, untrimmed.
    type(flat, "a", QStringLiteral("  kept as typed "));
    EXPECT_EQ(flat->currentDraftAnswers(), (Json{{"a", "  kept as typed "}}));
}

TEST_F(TavixDynamicFormTest, AServerIssueBlocksValidationUntilItsFieldChanges) {
    TavixDynamicForm* shown = form(flatJson(), Json{{"a", "x"}, {"b", "y"}});
    // The answers pass before the refusal, so the failed validation further down can only come
    // from the service's issue.
    ASSERT_TRUE(shown->validateAnswers(false));
    const TavixFormSchema schema = TavixFormSchema::fromJson(flatJson());
    // The limit in the issue, 1, ends up in the message the field shows. The schema in this test
    // sets no maxLength itself.
    const TavixFieldIssue issue{*schema.fieldByKey(QStringLiteral("b")), TavixFieldIssueKind::maxLength,
                                TavixNumber::integer(1)};
    await(shown->showServerIssue(issue, std::make_exception_ptr(std::runtime_error("refused"))));
    EXPECT_TRUE(shown->hasServerIssues());
    EXPECT_EQ(shown->fieldError(QStringLiteral("b")), QStringLiteral("Enter no more than 1 characters"));
    EXPECT_FALSE(shown->validateAnswers(false));

    type(shown, "a", QStringLiteral("other field"));
    EXPECT_TRUE(shown->hasServerIssues()) << "another field's edit keeps it";
    // Editing the refused field clears its issue whatever the new text is. The service has not
    // judged the new value yet, so the old refusal no longer applies.
    type(shown, "b", QStringLiteral("z"));
    EXPECT_FALSE(shown->hasServerIssues());
    const auto answers = shown->validateAnswers(false);
    ASSERT_TRUE(answers);
    EXPECT_EQ(*answers, (Json{{"a", "other field"}, {"b", "z"}}));
}

TEST_F(TavixDynamicFormTest, ARefusalOfAnUnknownFieldChangesNothing) {
    TavixDynamicForm* shown = form(flatJson());
    TavixFormField other;
    other.fieldKey = QStringLiteral("missing");
    // The refusal names a field this form does not have and carries an empty exception pointer.
    // Neither an issue nor the display of errors may be switched on by it.
    await(shown->showServerIssue({other, TavixFieldIssueKind::required, std::nullopt}, {}));
    EXPECT_FALSE(shown->hasServerIssues());
    EXPECT_FALSE(shown->showsErrors());
}

TEST_F(TavixDynamicFormTest, RevealFieldOpensACollapsedCard) {
    TavixDynamicForm* shown = form(groupedJson());
    // The cards start open, so one click on this button collapses both.
    shown->findChild<QPushButton*>(QStringLiteral("tavix-form-toggle-all"))->click();
    EXPECT_TRUE(shown->isSectionCollapsed(QStringLiteral("question:q2")));
    EXPECT_EQ(shown->card(QStringLiteral("question:q2"))->summaryText(), QStringLiteral("Open to answer"));
    // Revealing c opens only the card that holds it. The card of q1 stays collapsed, as checked
    // below.
    await(shown->revealField(QStringLiteral("c")));
    EXPECT_FALSE(shown->isSectionCollapsed(QStringLiteral("question:q2")));
    EXPECT_TRUE(shown->isSectionCollapsed(QStringLiteral("question:q1")));
    EXPECT_TRUE(shown->card(QStringLiteral("question:q2"))->body()->isVisible());
}

TEST_F(TavixDynamicFormTest, SchemaChangesKeepTypedText) {
    TavixDynamicForm* shown = form(groupedJson(), Json{{"c", true}});
    type(shown, "a", QStringLiteral("typed"));
    shown->findChild<QPushButton*>(QStringLiteral("tavix-form-toggle-all"))->click();
    // The generation goes up when the form is rebuilt, which makes it the test for whether
    // setSchema replaced the fields.
    const int generation = shown->generation();
    // An equal schema parsed a second time is a different object with the same structure. It must
    // not cause a rebuild, or the cards would spring open and the editors be replaced while
    // someone types.
    shown->setSchema(TavixFormSchema::fromJson(groupedJson()));
    EXPECT_EQ(shown->generation(), generation) << "the same structure parsed again";
    EXPECT_TRUE(shown->isSectionCollapsed(QStringLiteral("question:q1")));
    EXPECT_EQ(input(shown, "a")->toPlainText(), QStringLiteral("typed"));

    // One new maxLength on field a is enough to count as another structure. The form is rebuilt
    // once and its cards are open again.
    shown->setSchema(TavixFormSchema::fromJson(groupedJson({{"maxLength", 20}})));
    runPendingEvents();
    EXPECT_EQ(shown->generation(), generation + 1);
    EXPECT_FALSE(shown->isSectionCollapsed(QStringLiteral("question:q1")));
    EXPECT_EQ(input(shown, "a")->toPlainText(), QStringLiteral("typed"));
    // The typed text and the answer given at the start both come through the rebuild.
    EXPECT_EQ(shown->currentDraftAnswers(), (Json{{"a", "typed"}, {"c", true}}));
}

TEST_F(TavixDynamicFormTest, AnUnusableSchemaKeepsAnswersVerbatim) {
    // One key that no schema here knows, and a text with spaces around it: both would show any
    // tidying of the answers.
    const Json answers{{"anything", {1, 2}}, {"a", "  x "}};
    TavixDynamicForm* shown = form(Json{{"schemaVersion", 7}}, answers);
    EXPECT_EQ(shown->currentDraftAnswers(), answers);
    // Validation gives no answers for such a schema, so nothing can be submitted, while the draft
    // above keeps every value.
    EXPECT_FALSE(shown->validateAnswers(false));
    EXPECT_NE(shown->findChild<QWidget*>(QStringLiteral("tavix-form-schema-notice")), nullptr);
}

TEST_F(TavixDynamicFormTest, ADisabledFormIsReadOnly) {
    TavixDynamicForm* shown = form(groupedJson(), Json{{"a", "x"}}, {.enabled = false});
    // The editor is read-only and not judged by isEnabled(), unlike the buttons below.
    EXPECT_TRUE(input(shown, "a")->isReadOnly());
    auto* yes = shown->findChild<QPushButton*>(QStringLiteral("tavix-choice-true"));
    ASSERT_NE(yes, nullptr);
    EXPECT_FALSE(yes->isEnabled());
    EXPECT_FALSE(shown->findChild<QPushButton*>(QStringLiteral("tavix-form-expand-a"))->isEnabled());
    // Collapsing and opening cards changes no answer, so that button keeps working in a disabled
    // form.
    EXPECT_TRUE(shown->findChild<QPushButton*>(QStringLiteral("tavix-form-toggle-all"))->isEnabled());
}

TEST_F(TavixDynamicFormTest, ChoosingTheChosenOptionAgainStillNotifies) {
    int changes = 0;
    TavixDynamicForm* shown = form(groupedJson(), Json::object(), {.onChanged = [&](const TavixAnswers&) { ++changes; }});
    // Field c is the only yes/no field in this schema, so the name finds its "no" button.
    auto* no = shown->findChild<QPushButton*>(QStringLiteral("tavix-choice-false"));
    no->click();
    no->click();
    // Two clicks on one option give two notifications, though the second leaves the value as it
    // was. The second click does not clear the choice either.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(shown->currentDraftAnswers(), (Json{{"c", false}}));
    // Progress counts questions, not fields: q2 is answered through c, q1 has nothing yet, which
    // makes 1 of 2 although the schema has three fields.
    EXPECT_EQ(shown->progressText(), QStringLiteral("1/2 questions answered"));
}

}  // namespace
}  // namespace verdane::test
