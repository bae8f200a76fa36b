// Form validation and submit feedback: which fields show errors, where the
// form scrolls, and what the submit button does in each state.
#include "core/widgets/feedback/app_form_feedback.h"
#include "core/widgets/controls/app_validated_field.h"
#include "tests/support/async.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace verdane {
namespace {

using Check = AppValidatedField::Check;

// Builds a check that reads the edit each time it is called, so one closure serves repeated
// validations. nullopt means valid, and a single space counts as filled in. Only the pointers are
// captured, so the edit and the error text must outlive the check.
Check requireText(QLineEdit* edit, const char* error) {
    return [edit, error]() -> std::optional<QString> {
        if (edit->text().isEmpty()) {
            return QString::fromUtf8(error);
        }
        return std::nullopt;
    };
}

// A tall scrolling form: a valid field at the top, spacers, then two
// required fields that start empty, far below the viewport.
struct ScrollingForm {
    QScrollArea area;
    // Created without a parent; setWidget() in the constructor passes the form, with the widgets
    // laid out in it, to the scroll area, which deletes them.
    QWidget* form = new QWidget;
    QLineEdit* name = new QLineEdit(QStringLiteral("ok"));
    QLineEdit* title = new QLineEdit;
    QLineEdit* content = new QLineEdit;
    AppValidatedField* nameField;
    AppValidatedField* titleField;
    AppValidatedField* contentField;

    ScrollingForm() {
        auto* layout = new QVBoxLayout(form);
        nameField = new AppValidatedField(name, requireText(name, "请输入名称"));
        layout->addWidget(nameField);
        auto* spacer = new QWidget;
        // Two spacers of 900 make the form at least 1800 high against an area of 300, so neither
        // empty field is visible before validation scrolls.
        spacer->setFixedHeight(900);
        layout->addWidget(spacer);
        titleField = new AppValidatedField(title, requireText(title, "请输入标题"));
        layout->addWidget(titleField);
        auto* spacer2 = new QWidget;
        spacer2->setFixedHeight(900);
        layout->addWidget(spacer2);
        contentField = new AppValidatedField(content, requireText(content, "请输入内容"));
        layout->addWidget(contentField);
        area.setWidget(form);
        // The form follows the viewport's width, while the minimum height from its layout still
        // forces vertical scrolling.
        area.setWidgetResizable(true);
        area.resize(320, 300);
        area.show();
        area.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&area));
    }
};

// Lists the error widgets that exist under the form, hidden ones included, in child order. An
// empty list therefore means they have left the tree, not merely been hidden.
QStringList shownErrors(QWidget* form) {
    QStringList texts;
    for (auto* error : form->findChildren<AppFieldError*>()) {
        texts.append(error->text());
    }
    return texts;
}

TEST(FormFeedbackTest, AFormThatIsGoneIsNotValid) {
    QPointer<QWidget> gone;
    {
        auto* form = new QWidget;
        // QPointer turns null when the form is deleted, so validation receives a null form and not
        // a dangling address.
        gone = form;
        delete form;
    }
    // A focused widget outside the form shows that the early return for a missing form leaves the
    // focus alone, whereas validating a live form with errors takes it from the field being
    // edited.
    QLineEdit focused;
    focused.show();
    focused.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&focused));
    focused.setFocus();
    ASSERT_TRUE(test::spinUntil([&] { return focused.hasFocus(); }));
    EXPECT_FALSE(validateAppForm(gone));
    EXPECT_FALSE(validateAppForm(nullptr));
    EXPECT_TRUE(focused.hasFocus());
}

TEST(FormFeedbackTest, InvalidFieldsShowTheirErrorsAndTheFirstIsScrolledIntoView) {
    ScrollingForm f;
    f.title->setFocus();
    ASSERT_TRUE(test::spinUntil([&] { return f.title->hasFocus(); }));

    EXPECT_FALSE(validateAppForm(f.form));
    EXPECT_EQ(shownErrors(f.form), (QStringList{QStringLiteral("请输入标题"), QStringLiteral("请输入内容")}));
    EXPECT_EQ(f.titleField->errorText(), QStringLiteral("请输入标题"));
    EXPECT_FALSE(f.nameField->errorText());
    EXPECT_FALSE(f.title->hasFocus());

    // The first invalid field is brought near the top of the viewport (its
    // upper part, at about 15 %), not the second one further down.
    QScrollBar* bar = f.area.verticalScrollBar();
    // Measured afresh on each call because the position changes while the area scrolls. Zero is
    // the viewport's top edge and a negative value means the field has gone past it.
    auto fieldTop = [&] { return f.titleField->mapTo(f.area.viewport(), QPoint(0, 0)).y(); };
    const int viewport = f.area.viewport()->height();
    ASSERT_TRUE(test::spinUntil([&] { return fieldTop() >= 0 && fieldTop() < viewport * 3 / 10; }, 2000))
        << fieldTop() << " in " << viewport << " at " << bar->value();
    // The wait above ends the first time the field enters the band, which a moving scroll might
    // only be crossing. Checking again after a pause proves that it comes to rest there; for a
    // viewport of 300 the band is 0 to 89.
    QTest::qWait(300);
    EXPECT_GE(fieldTop(), 0);
    EXPECT_LT(fieldTop(), viewport * 3 / 10);

    // Fixed input clears the errors on the next validation.
    f.title->setText(QStringLiteral("t"));
    f.content->setText(QStringLiteral("c"));
    // The errors must be gone as soon as this returns, since the next check does not run the event
    // loop.
    EXPECT_TRUE(validateAppForm(f.form));
    EXPECT_TRUE(shownErrors(f.form).isEmpty());
}

// The first two flags set up the button; submits and missing are the callback counts expected
// after one click.
struct SubmitCase {
    const char* name;
    bool ready;
    bool submitting;
    int submits;
    int missing;
};

// Submitting takes precedence over ready: while it is set, neither callback runs. Otherwise ready
// chooses between onSubmit and onShowMissing, so one click never calls both.
TEST(FormFeedbackTest, SubmitButtonReactsByItsState) {
    const SubmitCase cases[] = {
        {"ready submits", true, false, 1, 0},
        {"not ready shows what is missing", false, false, 0, 1},
        {"submitting ignores taps", true, true, 0, 0},
        {"submitting and not ready ignores taps", false, true, 0, 0},
    };
    for (const SubmitCase& c : cases) {
        int submits = 0;
        int missing = 0;
        AppFormSubmitButton button(QStringLiteral("保存"), {.ready = c.ready,
                                                            .submitting = c.submitting,
                                                            .onSubmit = [&] { ++submits; },
                                                            .onShowMissing = [&] { ++missing; }});
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        EXPECT_EQ(submits, c.submits) << c.name;
        EXPECT_EQ(missing, c.missing) << c.name;
        // Only the not-ready, idle button explains itself.
        EXPECT_EQ(button.accessibleDescription().isEmpty(), c.ready || c.submitting) << c.name;
    }
}

TEST(FormFeedbackTest, NotReadyHintFollowsTheLocale) {
    const std::pair<QLocale, QString> cases[] = {
        {QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("请填写必填项，点击可查看缺项。")},
        {QLocale(QLocale::Chinese, QLocale::Taiwan), QStringLiteral("請填寫必填項，點擊可查看缺項。")},
        {QLocale(QLocale::English, QLocale::UnitedStates),
         QStringLiteral("Complete the required fields. Activate to show what is missing.")},
    };
    for (const auto& [locale, hint] : cases) {
        AppFormSubmitButton button(QStringLiteral("Save"), {});
        // Default parameters leave the button not ready, so it has a hint from the start, and
        // setting the locale afterwards must replace that text.
        button.setLocale(locale);
        EXPECT_EQ(button.accessibleDescription(), hint) << locale.name().toStdString();
    }
    // Becoming ready removes the hint and the muted look.
    AppFormSubmitButton button(QStringLiteral("Save"), {});
    EXPECT_TRUE(button.property("muted").toBool());
    // The setter has to refresh the description and the muted property together, without the
    // button being rebuilt.
    button.setReady(true);
    EXPECT_TRUE(button.accessibleDescription().isEmpty());
    EXPECT_FALSE(button.property("muted").toBool());
}

}  // namespace
}  // namespace verdane
