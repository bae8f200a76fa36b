// The create-commitment dialog: what it refuses before saving, the request
// it builds, and how a save that fails leaves the entries and shows why.
#include "features/verdane/presentation/widgets/create_commitment_dialog.h"

#include "core/error/app_exceptions.h"
#include "core/widgets/controls/app_validated_field.h"
#include "core/widgets/dialogs/app_time_picker.h"
#include "core/widgets/feedback/app_form_feedback.h"
#include "core/widgets/feedback/app_form_submission.h"
#include "tests/support/async.h"
#include "tests/support/widget_fixture.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

using domain::CreateCommitmentRequest;

// Tests the dialog that writes a new commitment, from typing through validation to the submit
// callback and the closing result. The fixture opens it over a window with a fixed clock, and the
// callback set in open() stores the outcome in closed_ and result_, which the tests poll. A saved
// promise closes with true, while a dismissed dialog closes with no value. The submit callbacks
// given by the tests stand in for the controller, so each case decides whether the save succeeds,
// answers false or throws.
const QDateTime createCommitmentTestNow = QDateTime(QDate(2026, 3, 10), QTime(9, 30));
// Only the address matters, as the identity of this form's submission. The dialog and
// AppFormSubmission::report must get the same address for a reported failure to reach this dialog.
const int createCommitmentTestKey = 0;

class CreateCommitmentDialogTest : public ::testing::Test {
protected:
    // A dialog left open is dismissed while the fixture still receives its result.
    void TearDown() override {
        // The callback from open() writes to this fixture's members, so the closing has to be
        // waited for before the fixture is destroyed.
        if (AppDialogRoute* route = shownRoute()) {
            dismissAppDialog(route->page());
            EXPECT_TRUE(spinUntil([&] { return closed_; }));
        }
    }

    // Opens the dialog over the window; `result` receives what it closed with.
    CreateCommitmentDialog* open(CreateCommitmentDialog::Submit submit,
                                 std::optional<QString> actionId = std::nullopt) {
        window_.widget.setLocale(QLocale(QLocale::Chinese, QLocale::China));
        // The fixed clock makes the deadline predictable, so a test can compare it exactly. The
        // lambda copies what it needs and does not rely on the arguments of open() staying alive.
        showAppAnchoredDialog(&window_.widget, [submit, actionId, context = &window_.widget] {
            return new CreateCommitmentDialog({.actionId = actionId,
                                               .onSubmit = submit,
                                               .submissionKey = &createCommitmentTestKey,
                                               .clock = [] { return createCommitmentTestNow; },
                                               .context = context});
        }).then([this](std::optional<QVariant> value) {
            closed_ = true;
            result_ = std::move(value);
        });
        EXPECT_TRUE(spinUntil([] { return shownRoute() != nullptr; }));
        return shownRoute()->findChild<CreateCommitmentDialog*>();
    }
    // Inserts at the cursor and does not replace, so calling it twice appends, and a test that
    // wants fresh content clears the field first.
    static void type(CreateCommitmentDialog* dialog, const QString& text) {
        dialog->contentField()->setFocus();
        dialog->contentField()->insertPlainText(text);
    }
    // Collects the messages of the fields that have one, so an empty list means that no field
    // shows an error.
    static QStringList fieldErrors(CreateCommitmentDialog* dialog) {
        QStringList errors;
        for (auto* field : dialog->findChildren<AppValidatedField*>()) {
            if (field->errorText()) {
                errors << *field->errorText();
            }
        }
        return errors;
    }

    ThemedWindow window_{AppThemePreset::classicLight, {900, 700}};
    bool closed_ = false;
    std::optional<QVariant> result_;
};

// Lets a submit callback be an ordinary lambda that returns a task. The answer is a by-value
// parameter, which the coroutine keeps in its own frame, so nothing captured by the lambda has to
// outlive the call.
QCoro::Task<bool> createCommitmentAnswer(bool value) { co_return value; }

TEST(CommitmentContentInputFormatter, KeepsThirtyCharactersWithoutEmoji) {
    const QString thirty(30, QLatin1Char('a'));
    struct Case {
        QString next;
        bool kept;
    };
    // An edit is taken whole or refused whole: 31 characters give back "old", not the first 30.
    // Blanks around the text pass here, because trimming is left to the save.
    for (const Case& c :
         {Case{thirty, true}, Case{thirty + QLatin1Char('b'), false}, Case{QStringLiteral("  早起  "), true},
          Case{QStringLiteral("早起😀"), false}, Case{QString(), true}}) {
        SCOPED_TRACE(c.next.toStdString());
        EXPECT_EQ(CommitmentContentInputFormatter::formatEditUpdate(QStringLiteral("old"), c.next),
                  c.kept ? c.next : QStringLiteral("old"));
    }
}

TEST_F(CreateCommitmentDialogTest, StartsAtFifteenMinutesAndRefusesWhatIsMissing) {
    int calls = 0;
    auto* dialog = open([&](CreateCommitmentRequest) {
        ++calls;
        return createCommitmentAnswer(true);
    });
    EXPECT_EQ(dialog->hours(), 0);
    EXPECT_EQ(dialog->minutes(), 15);
    EXPECT_EQ(dialog->durationPicker()->hours()->count(), 49);  // 0..48
    EXPECT_TRUE(fieldErrors(dialog).isEmpty());                 // nothing is validated before a first try

    struct Case {
        const char* name;
        QString content;
        int hours, minutes;
        QStringList errors;
    };
    const Case cases[] = {
        {"empty", QString(), 0, 15, {QStringLiteral("请输入承诺内容")}},
        {"only blanks", QStringLiteral("   "), 0, 15, {QStringLiteral("请输入承诺内容")}},
        {"zero duration", QStringLiteral("早起"), 0, 0, {QStringLiteral("请选择有效的承诺持续时间")}},
    };
    // The cases share one dialog, so each sets both the content and the duration, and nothing
    // carries over from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialog->contentField()->clear();
        type(dialog, c.content);
        dialog->setDuration(c.hours, c.minutes);
        EXPECT_FALSE(dialog->ready());
        dialog->submitButton()->click();
        runPendingEvents();
        EXPECT_EQ(fieldErrors(dialog), c.errors);
    }
    EXPECT_EQ(calls, 0);
    // The content is still the valid text of the last case, so a single minute is enough to make
    // the form ready.
    dialog->setDuration(0, 1);
    EXPECT_TRUE(dialog->ready());
    EXPECT_TRUE(fieldErrors(dialog).isEmpty());  // validates on every change after the first try
}

TEST_F(CreateCommitmentDialogTest, TheThirtyFirstCharacterIsRefused) {
    auto* dialog = open([](CreateCommitmentRequest) { return createCommitmentAnswer(true); });
    type(dialog, QString(30, QChar(u'早')));
    // The field is already full with 30 characters, so this insertion is undone and the earlier
    // text stays as it was.
    type(dialog, QStringLiteral("起"));
    EXPECT_EQ(dialog->contentField()->toPlainText(), QString(30, QChar(u'早')));
    EXPECT_TRUE(dialog->ready());
}

TEST_F(CreateCommitmentDialogTest, SavesTheTrimmedPromiseWithItsDeadlineAndCloses) {
    std::vector<CreateCommitmentRequest> sent;
    auto* dialog = open(
        [&](CreateCommitmentRequest request) {
            sent.push_back(request);
            return createCommitmentAnswer(true);
        },
        QStringLiteral("a-9"));
    type(dialog, QStringLiteral("  不再熬夜  "));
    // 48 is the last hour the picker offers, since its 49 entries run from 0 to 48.
    dialog->setDuration(48, 59);
    dialog->submitButton()->click();
    // The second click imitates a double press; exactly one request may reach the callback.
    dialog->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return closed_; }));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].content, QStringLiteral("不再熬夜"));
    EXPECT_EQ(sent[0].actionId, QStringLiteral("a-9"));
    // 48 * 60 + 59 is 2939 minutes, or 176340 seconds after the fixed clock.
    EXPECT_EQ(sent[0].deadlineAt, createCommitmentTestNow.addSecs((48 * 60 + 59) * 60));
    EXPECT_FALSE(sent[0].commitmentId);
    EXPECT_FALSE(sent[0].createdAt);
    EXPECT_FALSE(sent[0].timeFrame);
    // First that there is a value at all, then that it is true: a dismissed dialog leaves result_
    // empty.
    ASSERT_TRUE(result_);
    EXPECT_TRUE(result_->toBool());
}

TEST_F(CreateCommitmentDialogTest, EscapeAndAClickOutsideKeepAPromiseBeingWritten) {
    auto* dialog = open([](CreateCommitmentRequest) { return createCommitmentAnswer(true); });
    ASSERT_TRUE(viewsSettled());
    type(dialog, QStringLiteral("早起"));
    QTest::keyClick(shownRoute(), Qt::Key_Escape);
    EXPECT_TRUE(viewsSettled());
    ASSERT_NE(shownRoute(), nullptr);
    // A point in the corner of the route, outside the dialog's panel, so the click lands on the
    // barrier.
    QTest::mouseClick(shownRoute(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(viewsSettled());
    EXPECT_FALSE(closed_);
    ASSERT_EQ(shownRoute()->findChild<CreateCommitmentDialog*>(), dialog);
    EXPECT_EQ(dialog->contentField()->toPlainText(), QStringLiteral("早起"));

    // Once the field is empty there is nothing to lose, and the same Escape key closes the dialog
    // with no value.
    dialog->contentField()->clear();
    QTest::keyClick(shownRoute(), Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return closed_; }));
    EXPECT_FALSE(result_);
}

TEST_F(CreateCommitmentDialogTest, AFailedSaveKeepsTheEntriesAndShowsWhy) {
    struct Case {
        const char* name;
        // The save gets the window as its context because a reported failure is addressed by
        // widget and submission key together.
        std::function<QCoro::Task<bool>(QWidget*)> save;
        QString banner;
    };
    const Case cases[] = {
        {"refused without a reason", [](QWidget*) { return createCommitmentAnswer(false); },
         QStringLiteral("暂时无法保存，已保留填写内容，请重试。")},
        {"the controller's failure routed to the dialog",
         [](QWidget* context) {
             // The reason is reported before the save answers false, and the dialog must then show
             // it in place of the general message of the first case.
             AppFormSubmission::report(context, &createCommitmentTestKey,
                                       std::make_exception_ptr(ServerException(QStringLiteral("承诺数量已达上限"))));
             return createCommitmentAnswer(false);
         },
         QStringLiteral("承诺数量已达上限")},
        {"the save throws",
         [](QWidget*) -> QCoro::Task<bool> { throw NetworkException(QStringLiteral("网络连接失败")); },
         QStringLiteral("网络连接失败")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens its own dialog, so the flag left by the previous one has to be cleared
        // before the waits below.
        closed_ = false;
        QWidget* context = &window_.widget;
        auto save = c.save;
        // The throwing save contains no co_ keyword and so is not a coroutine: its exception
        // leaves this call directly, before any task exists, and the dialog has to catch it there
        // too.
        auto* dialog = open([save, context](CreateCommitmentRequest) { return save(context); });
        type(dialog, QStringLiteral("早起"));
        dialog->setDuration(2, 30);
        dialog->submitButton()->click();
        // submitting() is also false before a save begins, so the error text is needed as well to
        // tell that the save has ended in failure.
        ASSERT_TRUE(spinUntil([&] { return !dialog->submitting() && !dialog->errorText().isEmpty(); }));
        EXPECT_TRUE(dialog->errorText().contains(c.banner)) << dialog->errorText().toStdString();
        EXPECT_EQ(dialog->contentField()->toPlainText(), QStringLiteral("早起"));
        EXPECT_EQ(dialog->hours(), 2);
        EXPECT_EQ(dialog->minutes(), 30);
        EXPECT_FALSE(closed_);
        // Unlike Escape, this closes the dialog although text has been entered, and it still
        // closes with no value.
        dismissAppDialog(dialog);
        ASSERT_TRUE(spinUntil([&] { return closed_; }));
        EXPECT_FALSE(result_);
    }
}

}  // namespace
}  // namespace verdane::test
