// The read-only Tavix views and the goal field: answers shown by their
// schema, painted record rows, the readiness banner, and a goal chosen across
// an account switch.
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "features/tavix/presentation/widgets/form_goal_field.h"
#include "features/tavix/presentation/widgets/tavix_answer_list.h"
#include "features/tavix/presentation/widgets/tavix_form_readiness.h"
#include "features/tavix/presentation/widgets/tavix_long_text_editor.h"
#include "features/tavix/presentation/widgets/tavix_record_summary_card.h"
#include "features/tavix/presentation/widgets/tavix_ui.h"
#include "tests/features/tavix/presentation/tavix_views_fixture.h"
#include "tests/support/shown_texts.h"

#include <QLabel>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>

#include <stdexcept>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

using TavixViewsCases = TavixViewsTest;

// Two questions over two fields: q1 has a label of its own, while q2 repeats the label of field b
// and is listed as a single-field question.
const Json kGrouped{{"schemaVersion", 2},
                    {"fields", {Json{{"fieldKey", "a"}, {"label", "A"}, {"type", "SHORT_TEXT"}},
                                Json{{"fieldKey", "b"}, {"label", "B"}, {"type", "BOOLEAN"}}}},
                    {"questions", {Json{{"questionKey", "q1"}, {"label", "One"}, {"fieldKeys", {"a"}}},
                                   Json{{"questionKey", "q2"}, {"label", "B"}, {"fieldKeys", {"b"}}}}},
                    {"singleFieldQuestionKeys", {"q2"}}};

QString shownValue(QWidget* list, const char* key) {
    auto* block = list->findChild<QWidget*>(QStringLiteral("tavix-answer-") + key);
    return block ? block->findChild<QLabel*>(QStringLiteral("tavix-answer-value"))->text() : QStringLiteral("<none>");
}

// Goes through four kinds of schema: with questions, with fields only, empty, and of a version the
// list does not show. Each list is searched by itself, so the earlier ones may stay in the column.
TEST_F(TavixViewsCases, AnswerListPanelsAndChangedChips) {
    auto* grouped = place(new TavixAnswerList(TavixFormSchema::fromJson(kGrouped), Json{{"a", "hello"}, {"b", "true"}},
                                              {QStringLiteral("a")}));
    EXPECT_NE(grouped->findChild<QWidget*>(QStringLiteral("tavix-answer-panel-question-q1")), nullptr);
    EXPECT_NE(grouped->findChild<QWidget*>(QStringLiteral("tavix-answer-panel-question-q2")), nullptr);
    // The answer to b is the string "true" and not a JSON boolean, and such a string does not
    // count as a yes.
    EXPECT_EQ(shownValue(grouped, "b"), QStringLiteral("No"));
    // Only a is named as changed, so the whole list holds a single chip although two answers are
    // shown.
    EXPECT_EQ(grouped->findChildren<TavixStatusChip*>().size(), 1);

    auto* flat = place(new TavixAnswerList(TavixFormSchema::fromJson(Json{{"fields", {Json{{"fieldKey", "x"}, {"label", "X"}, {"type", "INTEGER"}}}}}),
                                           Json{{"extra", 1}}));
    // Without questions the panel is named after the field itself. The schema decides what
    // appears: x has no answer but is still listed, while the answer under "extra" belongs to no
    // field and stays out.
    EXPECT_NE(flat->findChild<QWidget*>(QStringLiteral("tavix-answer-panel-x")), nullptr);
    EXPECT_EQ(shownValue(flat, "x"), QStringLiteral("Not provided"));
    EXPECT_EQ(shownValue(flat, "extra"), QStringLiteral("<none>"));

    // With an empty schema there are no fields to go by, so the answer is shown under its own key.
    auto* raw = place(new TavixAnswerList(TavixFormSchema(), Json{{"free", "text"}}));
    EXPECT_EQ(shownValue(raw, "free"), QStringLiteral("text"));

    // Version 3 brings up the notice in place of the answers, so not even the raw value of a is
    // shown.
    auto* unusable = place(new TavixAnswerList(TavixFormSchema::fromJson(Json{{"schemaVersion", 3}}), Json{{"a", "x"}}));
    EXPECT_NE(unusable->findChild<QWidget*>(QStringLiteral("tavix-form-schema-notice")), nullptr);
    EXPECT_EQ(shownValue(unusable, "a"), QStringLiteral("<none>"));
}

// A list's painted record row is the card a widget shows, in the same pixels
// and height; a row whose texts changed is drawn afresh, not from the picture
// of other texts, also once pictures were let go for newer ones.
TEST_F(TavixViewsCases, PaintedRecordRowsShowTheCardOfTheirTexts) {
    // The first two faces differ only in their last detail and the last two share a title, so a
    // picture looked up by title or by part of the texts would be the wrong one.
    const TavixRecordSummaryFace faces[] = {
        {QStringLiteral("2026/1/1 00:00"), {}, {QStringLiteral("当日第 1 次打卡"), QStringLiteral("暂无 AI 反馈")}},
        {QStringLiteral("2026/1/1 00:00"), {}, {QStringLiteral("当日第 1 次打卡"), QStringLiteral("AI 反馈：已完成")}},
        {QStringLiteral("2026/1/2 08:30"), QStringLiteral("Week 2"), {QStringLiteral("Attempt 2")}},
        {QStringLiteral("2026/1/2 08:30"), {}, {}},
    };
    // Four faces go twice through rows built with 2, so the second round returns to faces that
    // newer ones have pushed out and that must be drawn again.
    TavixRecordSummaryRows rows(2);
    for (int round = 0; round < 2; ++round) {
        for (const TavixRecordSummaryFace& face : faces) {
            SCOPED_TRACE((face.title() + u' ' + face.subtitle() + u' ' + face.details().join(u'|')).toStdString());
            auto* card = place(new TavixRecordSummaryCard(face.title(), face.subtitle(), face.details(), {}));
            // The card gets the height it asks for at a fixed width, and both images take their
            // size from it. Otherwise the comparison could fail on size alone.
            card->setFixedSize(420, card->sizeHint().height());
            runPendingEvents();
            QImage shown(card->size(), QImage::Format_ARGB32_Premultiplied);
            shown.fill(Qt::transparent);
            // DrawChildren without DrawWindowBackground leaves the widget's own background out, so
            // pixels the card does not paint stay transparent, as they do in the painted row.
            card->render(&shown, {}, {}, QWidget::DrawChildren);
            QImage painted(card->size(), QImage::Format_ARGB32_Premultiplied);
            painted.fill(Qt::transparent);
            {
                // The painter lives in its own block so that it has finished with the image before
                // the images are compared.
                QPainter painter(&painted);
                rows.paint(painter, face, QRect(QPoint(0, 0), card->size()), card);
            }
            EXPECT_EQ(TavixRecordSummaryRows::height(face, card), card->sizeHint().height());
            EXPECT_EQ(painted, shown);
            // Deleting the card takes it out of the column's layout, so the next face is laid out
            // without it.
            delete card;
        }
    }
}

TEST_F(TavixViewsCases, ReadinessCountsAndListsThree) {
    // Five required fields, f0 to f4, meet an empty set of answers, so each one is an issue.
    Json fields = Json::array();
    for (int i = 0; i < 5; ++i) {
        fields.push_back(Json{{"fieldKey", "f" + std::to_string(i)}, {"label", "F" + std::to_string(i)}, {"type", "SHORT_TEXT"}, {"required", true}});
    }
    const TavixAnswerValidation five = validateTavixAnswers(TavixFormSchema::fromJson(Json{{"fields", fields}}), Json::object());
    bool reviewed = false;
    auto* banner = place(new TavixFormReadiness(five, [&] { reviewed = true; }));
    EXPECT_EQ(banner->findChild<QLabel*>(QStringLiteral("tavix-form-readiness-count"))->text(),
              QStringLiteral("Complete or check 5 remaining fields to submit."));
    // The count covers all five issues, but the banner lists just the first few of them: 5
    // counted, 3 shown.
    EXPECT_EQ(banner->findChildren<QLabel*>(QStringLiteral("tavix-form-readiness-issue")).size(), 3);
    banner->findChild<QPushButton*>(QStringLiteral("tavix-form-readiness-review"))->click();
    EXPECT_TRUE(reviewed);

    // An empty callback leaves the review button in place but disabled, as there is nothing for it
    // to call.
    auto* locked = place(new TavixFormReadiness(five, {}));
    EXPECT_FALSE(locked->findChild<QPushButton*>(QStringLiteral("tavix-form-readiness-review"))->isEnabled());
    // A schema without fields leaves nothing to complete, so the banner hides itself.
    EXPECT_FALSE(place(new TavixFormReadiness(validateTavixAnswers(TavixFormSchema(), Json::object()), {}))->shown());
}

TEST_F(TavixViewsCases, LongTextEditorStopsAtMaxLength) {
    window();
    const TavixFormField field = TavixFormField::fromJson(Json{{"fieldKey", "n"}, {"label", "Note"}, {"type", "LONG_TEXT"},
                                                               {"constraints", {{"maxLength", 200}}}});
    QStringList reported;
    // The text starts at 199, one below the limit of 200, and is then replaced by 201 characters,
    // one above it. This checks text set in one go and not typed.
    auto* editor = new TavixLongTextEditor(field, QString(199, u'x'), [&](const QString& text) { reported.append(text); },
                                           window_.get());
    editor->editor()->setPlainText(QString(201, u'y'));
    EXPECT_EQ(editor->editor()->toPlainText().size(), 200);
    ASSERT_FALSE(reported.isEmpty());
    // Only the last report is checked: whatever was reported on the way, the owner must end up
    // with the shortened text that the editor shows.
    EXPECT_EQ(reported.back().size(), 200);
    // The editor's callback refers to `reported`, which ends with this test body, while the window
    // that owns the editor lives until TearDown. The editor therefore has to go first.
    delete editor;
}

TEST_F(TavixViewsCases, AGoalChosenAfterAnAccountSwitchIsDropped) {
    // Goals are kept by account, and only u1 has one. The pickers below can thus be told apart by
    // their counts: 1 goal for u1, 0 for u2.
    service().setState(QStringLiteral("goals"),
                       Json{{"u1", {{"g1", Json{{"goalId", "g1"}, {"title", "Run"}, {"status", "IN_PROGRESS"}, {"userId", "u1"}}}}}});
    QList<Json> changes;
    auto* field = place(new FormGoalField(TavixGoalAnswer::fromJson(Json{{"goalId", "g0"}}), true, [&](const std::optional<TavixGoalAnswer>& value) { changes.append(tavixGoalAnswerJson(value)); }));
    EXPECT_TRUE(!field->clearButton()->isHidden()) << "an answer without a title still offers clearing";

    // choose() stays pending while its picker is open, so it is started here and finished later.
    // The wait for one row makes sure that u1's goal is loaded before the account changes.
    auto choosing = startTask(field->choose());
    FormGoalPicker* picker = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        picker = field->window()->findChild<FormGoalPicker*>();
        return picker && picker->list()->count() == 1;
    }));
    signIn(QStringLiteral("u2"));
    // The signal is emitted directly in place of a mouse click. The row still belongs to u1 while
    // u2 is signed in, so the choice must end without a report.
    picker->list()->itemClicked(picker->list()->item(0));
    finish(choosing);
    EXPECT_TRUE(changes.isEmpty());

    auto again = startTask(field->choose());
    // The first picker may still be among the window's children, hence the check for visibility.
    // An empty list alone does not show that loading has ended, so the wait also needs a state
    // text that does not start with an ellipsis.
    ASSERT_TRUE(spinUntil([&] {
        picker = field->window()->findChild<FormGoalPicker*>();
        return picker && picker->isVisible() && picker->list()->count() == 0 && !picker->findChild<QLabel*>(QStringLiteral("form-goal-picker-state"))->text().startsWith(u'…');
    }));
    picker->reject();
    finish(again);
    EXPECT_TRUE(changes.isEmpty());
}

TEST_F(TavixViewsCases, AGoalIsChosenAndCleared) {
    service().setState(QStringLiteral("goals"),
                       Json{{"u1", {{"g1", Json{{"goalId", "g1"}, {"title", "Run"}, {"status", "IN_PROGRESS"}}}}}});
    QList<Json> changes;
    auto* field = place(new FormGoalField(std::nullopt, true, [&](const std::optional<TavixGoalAnswer>& value) { changes.append(tavixGoalAnswerJson(value)); }));
    EXPECT_FALSE(!field->clearButton()->isHidden());
    auto choosing = startTask(field->choose());
    FormGoalPicker* picker = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        picker = field->window()->findChild<FormGoalPicker*>();
        return picker && picker->list()->count() == 1;
    }));
    picker->list()->itemClicked(picker->list()->item(0));
    finish(choosing);
    ASSERT_EQ(changes.size(), 1);
    // The answer carries the goal's id and title only; its status stays behind in the stored goal.
    EXPECT_EQ(changes[0], (Json{{"goalId", "g1"}, {"title", "Run"}}));
    // Clearing is reported as well, as an empty answer, which becomes JSON null in `changes`.
    field->clearButton()->click();
    EXPECT_TRUE(changes.back().is_null());

    auto* disabled = place(new FormGoalField(TavixGoalAnswer::fromJson(Json{{"goalId", "g1"}, {"title", "Run"}}), false, [&](const std::optional<TavixGoalAnswer>& v) { changes.append(tavixGoalAnswerJson(v)); }));
    EXPECT_FALSE(disabled->clearButton()->isEnabled());
    // The first picker may still be closing.
    const QList<FormGoalPicker*> before = disabled->window()->findChildren<FormGoalPicker*>();
    // The call must end by itself, as no one closes a picker here. Comparing with the pickers
    // found before it keeps a leftover from the first choice from counting as a new one.
    await(disabled->choose());
    for (FormGoalPicker* shown : disabled->window()->findChildren<FormGoalPicker*>()) {
        EXPECT_TRUE(before.contains(shown)) << "a disabled field opens no picker";
    }
}

}  // namespace
}  // namespace verdane::test

namespace verdane::test {
namespace {

TEST_F(TavixViewsTest, TheAdaptiveActionIsThePlainButtonOutsideTheWideLayout) {
    // At a width of 380 the helper hands back the very button it was given, without a wrapper, and
    // QWIDGETSIZE_MAX shows that no maximum width was put on it.
    window(AppThemePreset::classicLight, {380, 700});
    auto* button = new QPushButton(QStringLiteral("Submit"));
    QWidget* action = place(tavixAdaptiveAction(button, window_.get()));
    EXPECT_EQ(action, button);
    EXPECT_EQ(button->maximumWidth(), QWIDGETSIZE_MAX);
}

// The goal field's words in each language: the tile before a choice, the
// snapshot note, the clear button once answered, and the empty picker.
TEST_F(TavixViewsTest, TheGoalFieldSpeaksEachLanguage) {
    struct Case {
        QLocale locale;
        QString choose, note, clear, none;
    };
    const Case cases[] = {
        {QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("选择我的目标"),
         QStringLiteral("仅列出进行中的目标。提交时保留目标快照，后续修改或完成目标不会改变这份记录。"),
         QStringLiteral("清除选择"),
         QStringLiteral("暂无进行中的目标。你可以先在“目标”中添加；如果本题选填，也可以留空。")},
        {QLocale(QLocale::Chinese, QLocale::Taiwan), QStringLiteral("選擇我的目標"),
         QStringLiteral("僅列出進行中的目標。提交時保留目標快照，後續修改或完成目標不會改變這份紀錄。"),
         QStringLiteral("清除選擇"),
         QStringLiteral("暫無進行中的目標。你可以先在「目標」中新增；如果本題選填，也可以留空。")},
        {QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("Choose my goal"),
         QStringLiteral("Only goals in progress are listed. Submission keeps a snapshot; later edits or completion "
                        "will not change this record."),
         QStringLiteral("Clear selection"),
         QStringLiteral("No goals in progress. Add one in Goals, or leave this field empty if it is optional.")},
    };
    for (const Case& c : cases) {
        // The locale has to be set before the fields are built. They receive the window as their
        // parent straight away, so they inherit its language while their texts are made.
        QWidget* shown = window(AppThemePreset::classicLight, {900, 760}, c.locale);
        auto* empty = place(new FormGoalField(std::nullopt, true, [](const std::optional<TavixGoalAnswer>&) {}, std::nullopt, shown));
        auto* answered = place(new FormGoalField(TavixGoalAnswer::fromJson(Json{{"goalId", "g1"}}), true, [](const std::optional<TavixGoalAnswer>&) {}, std::nullopt, shown));
        runPendingEvents();
        EXPECT_EQ(empty->tileText(), c.choose);
        EXPECT_EQ(answered->tileText(), c.choose) << "an answer without a title";
        EXPECT_TRUE(shownTexts(empty).contains(c.note)) << shownTexts(empty).join(u'|').toStdString();
        EXPECT_TRUE(empty->clearButton()->isHidden());
        EXPECT_EQ(answered->clearButton()->text(), c.clear);

        auto choosing = startTask(empty->choose());
        FormGoalPicker* picker = nullptr;
        QLabel* state = nullptr;
        // The picker can exist before its goals are loaded, so the wait runs until the label holds
        // the expected notice. If it never does, the failure prints the last text seen, which
        // tells a wrong translation from a stuck load.
        ASSERT_TRUE(spinUntil([&] {
            picker = empty->window()->findChild<FormGoalPicker*>();
            state = picker ? picker->findChild<QLabel*>(QStringLiteral("form-goal-picker-state")) : nullptr;
            return state && state->text() == c.none;
        })) << (state ? state->text().toStdString() : std::string());
        EXPECT_TRUE(shownTexts(picker).contains(c.choose));
        EXPECT_TRUE(picker->list()->isHidden()) << "the notice takes the empty list's place";
        // Closing the picker lets the pending choose() end before the next round's window()
        // deletes the field it runs on.
        picker->reject();
        finish(choosing);
    }
}

// The picker opens in the app's dialog: a rounded panel of 640 by 600 where
// the window has room, 16 from its edges where it has not.
TEST_F(TavixViewsTest, TheGoalPickerIsAPanelOfTheAppsDialog) {
    struct Case {
        QSize window, panel;
    };
    // In the narrow case 420 - 2 * 16 = 388 is less than 640, so the window decides the width. In
    // the wide one 1280 - 32 = 1248 leaves room for the full 640. Both heights leave 800 - 32 =
    // 768, enough for 600.
    const Case cases[] = {{{1280, 800}, {640, 600}}, {{420, 800}, {388, 600}}};
    for (const Case& c : cases) {
        window(AppThemePreset::classicLight, c.window);
        auto* field = place(new FormGoalField(std::nullopt, true, [](const std::optional<TavixGoalAnswer>&) {}));
        auto choosing = startTask(field->choose());
        FormGoalPicker* picker = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            picker = field->window()->findChild<FormGoalPicker*>();
            return picker && picker->isVisible();
        }));
        ASSERT_NE(AppDialogRoute::of(picker), nullptr) << "the picker is not a window of its own";
        auto* dialog = qobject_cast<AppAdaptiveAlertDialog*>(AppDialogRoute::of(picker)->page());
        ASSERT_NE(dialog, nullptr);
        // The panel is measured only after the views have settled, as its size could still be
        // changing before that.
        EXPECT_TRUE(viewsSettled());
        EXPECT_EQ(dialog->panel()->size(), c.panel);
        picker->reject();
        finish(choosing);
    }
}

// Looks for one fully opaque pixel of exactly this colour. Smoothed edges are partly transparent,
// so the inside of a stroke has to supply it. QColor::rgb() leaves the alpha out, hence the
// separate check. An empty image gives false.
bool holdsColour(const QImage& image, const QColor& colour) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() == 255 && pixel.rgb() == colour.rgb()) {
                return true;
            }
        }
    }
    return false;
}

// Empty views draw the glyph they name, in the theme's outline colour.
TEST_F(TavixViewsTest, EmptyViewsDrawTheirNamedGlyphInTheOutlineColour) {
    window(AppThemePreset::classicDark);
    auto* history = place(new TavixEmptyView(QStringLiteral("history"), QStringLiteral("t"), QStringLiteral("m")));
    auto* checklist = place(new TavixEmptyView(QStringLiteral("checklist"), QStringLiteral("t"), QStringLiteral("m")));
    runPendingEvents();
    const QImage a = history->findChild<QLabel*>(QStringLiteral("tavix-empty-icon"))->pixmap().toImage();
    const QImage b = checklist->findChild<QLabel*>(QStringLiteral("tavix-empty-icon"))->pixmap().toImage();
    // Two missing pictures would have equal sizes, so the first is checked for content. The equal
    // sizes then make sure that the images differ in what is drawn and not just in their
    // dimensions.
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(a.size(), b.size());
    EXPECT_NE(a, b) << "each name draws its own glyph";
    EXPECT_TRUE(holdsColour(a, AppTheme::of(history)->scheme.outline));
}

// The error view in each language: its retry is an outlined button, its
// cloud-off icon drawn in the theme's error colour.
TEST_F(TavixViewsTest, TheErrorViewOffersAnOutlinedRetryInEachLanguage) {
    struct Case {
        QLocale locale;
        QString retry;
    };
    for (const Case& c : {Case{QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("重试")},
                          Case{QLocale(QLocale::Chinese, QLocale::Taiwan), QStringLiteral("重試")},
                          Case{QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("Retry")}}) {
        QWidget* shown = window(AppThemePreset::classicLight, {600, 700}, c.locale);
        // Counts the calls instead of setting a flag, so a click that retried twice would fail
        // too.
        int retried = 0;
        auto* view = place(
            new TavixErrorView(std::make_exception_ptr(std::runtime_error("down")), [&] { ++retried; }, shown));
        runPendingEvents();
        auto* retry = view->findChild<QPushButton*>(QStringLiteral("tavix-error-retry"));
        ASSERT_NE(retry, nullptr);
        EXPECT_EQ(retry->text(), c.retry);
        EXPECT_EQ(retry->property("buttonRole").toString(), QStringLiteral("outlined"));
        EXPECT_FALSE(retry->icon().isNull());
        retry->click();
        EXPECT_EQ(retried, 1);
        const QImage icon = view->findChild<QLabel*>(QStringLiteral("tavix-error-icon"))->pixmap().toImage();
        ASSERT_FALSE(icon.isNull());
        EXPECT_TRUE(holdsColour(icon, AppTheme::of(view)->scheme.error)) << c.retry.toStdString();
    }
}

}  // namespace
}  // namespace verdane::test
