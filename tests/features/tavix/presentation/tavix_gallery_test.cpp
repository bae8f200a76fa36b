// Renders the Tavix views to <build>/gallery/tavix-*.png for a reviewer, in
// the classic light and dark and the liquid-glass light presets: the form
// flat and grouped (errors, a server issue, collapsed summaries), the number
// and integer sliders, choice grids, the goal field and picker, the long-text
// editor, the readiness banner, schema notices, the answer list, record and
// submission cards, chips, and the error and empty views.
#include "features/tavix/application/form_goal_pages.h"
#include "features/tavix/presentation/widgets/form_goal_field.h"
#include "features/tavix/presentation/widgets/tavix_answer_list.h"
#include "features/tavix/presentation/widgets/tavix_dynamic_form.h"
#include "features/tavix/presentation/widgets/tavix_form_readiness.h"
#include "features/tavix/presentation/widgets/tavix_long_text_editor.h"
#include "features/tavix/presentation/widgets/tavix_record_summary_card.h"
#include "features/tavix/presentation/widgets/tavix_ui.h"
#include "core/error/app_exceptions.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "tests/features/tavix/presentation/tavix_views_fixture.h"
#include "tests/support/gallery.h"

#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// The short label becomes the end of each picture's file name.
const std::pair<AppThemePreset, const char*> kPresets[] = {{AppThemePreset::classicLight, "light"},
                                                           {AppThemePreset::classicDark, "dark"},
                                                           {AppThemePreset::liquidGlassLight, "glass"}};

// The single-choice and the multiple-choice field share these options, so both grids show the same
// three labels.
const Json kOptions{{"options", {Json{{"value", "calm"}, {"label", "Calm"}}, Json{{"value", "busy"}, {"label", "Busy"}},
                                 Json{{"value", "tired"}, {"label", "Tired"}}}}};

// Builds a schema with one field of each type the gallery shows. Version 1 leaves the fields flat,
// and version 2 sorts the same fields into four question cards.
Json gallerySchema(int version) {
    Json fields = {Json{{"fieldKey", "focus"}, {"label", "What did you focus on?"}, {"type", "SHORT_TEXT"}, {"required", true}},
                   Json{{"fieldKey", "mood"}, {"label", "Mood"}, {"type", "SINGLE_CHOICE"}, {"constraints", kOptions}},
                   Json{{"fieldKey", "tags"}, {"label", "Tags"}, {"type", "MULTIPLE_CHOICE"}, {"constraints", kOptions}},
                   Json{{"fieldKey", "hours"}, {"label", "Hours"}, {"type", "INTEGER"}, {"constraints", {{"min", 1}, {"max", 8}}}},
                   Json{{"fieldKey", "ratio"}, {"label", "Share of focus"}, {"type", "DECIMAL"}, {"constraints", {{"min", 0}, {"max", 1}}}},
                   Json{{"fieldKey", "done"}, {"label", "Finished?"}, {"type", "BOOLEAN"}},
                   Json{{"fieldKey", "goal"}, {"label", "Goal"}, {"type", "GOAL"}},
                   Json{{"fieldKey", "note"}, {"label", "Note"}, {"type", "LONG_TEXT"}, {"description", "A few lines for later."}}};
    // The sort order is the place in the list above, so fields can be moved there without
    // renumbering.
    for (int i = 0; i < int(fields.size()); ++i) {
        fields[i]["sortOrder"] = i;
    }
    Json schema{{"schemaVersion", version}, {"fields", fields}};
    if (version == 2) {
        schema["questions"] = {Json{{"questionKey", "day"}, {"label", "Your day"}, {"description", "How it went."},
                                    {"fieldKeys", {"focus", "mood", "tags"}}},
                               Json{{"questionKey", "numbers"}, {"label", "Numbers"}, {"fieldKeys", {"hours", "ratio", "done"}}},
                               Json{{"questionKey", "goalQ"}, {"label", "Goal"}, {"fieldKeys", {"goal"}}},
                               Json{{"questionKey", "noteQ"}, {"label", "Notes"}, {"fieldKeys", {"note"}}}};
        // Only goalQ is listed here. The question noteQ also has a single field but is left out,
        // so the picture shows both treatments of a lone field.
        schema["singleFieldQuestionKeys"] = {"goalQ"};
    }
    return schema;
}

// The numbers are given as texts, "3" and "0.4". The note has no answer, which leaves one
// unanswered question in the grouped pictures.
const Json kAnswers{{"focus", "Reading"}, {"mood", "calm"}, {"tags", {"busy", "tired"}}, {"hours", "3"}, {"ratio", "0.4"},
                    {"done", true}, {"goal", {{"goalId", "g1"}, {"title", "Run a half marathon"}}}};

class TavixGalleryTest : public TavixViewsTest {
protected:
    // Closes the column and waits for the views to settle before the picture is taken, since an
    // earlier grab could catch a half-finished layout. A render named "answers" under the dark
    // preset becomes tavix-answers-dark.png.
    void save(const QString& name, const char* preset) {
        endColumn();
        EXPECT_TRUE(viewsSettled());
        // QImage::save reports a failed write only through its return value, so it is checked.
        EXPECT_TRUE(window_->grab().toImage().save(galleryFolder() + QStringLiteral("/tavix-%1-%2.png").arg(name, QLatin1String(preset))));
    }
    template <typename Build>
    void render(const QString& name, QSize size, Build build) {
        // The window comes first, because build() places its widgets in it and may read its theme.
        // build() runs once per preset and has to create new widgets each time.
        for (const auto& [preset, label] : kPresets) {
            window(preset, size);
            build();
            save(name, label);
        }
    }
};

TEST_F(TavixGalleryTest, RendersTheForms) {
    // With an empty folder the paths would begin with "/tavix-" and point at the file system's
    // root, so the test stops before drawing.
    ASSERT_FALSE(galleryFolder().isEmpty());
    render(QStringLiteral("form-flat-errors"), {760, 1500}, [&] {
        // The required focus is missing, and 12 hours lie above the maximum of 8, so the
        // validation that follows has two errors to show.
        auto* form = place(new TavixDynamicForm(TavixFormSchema::fromJson(gallerySchema(1)), Json{{"mood", "calm"}, {"hours", "12"}}));
        form->validateAnswers(false);
        const TavixFormSchema schema = TavixFormSchema::fromJson(gallerySchema(1));
        ServerExceptionFields fields;
        fields.code = 400;
        fields.errorCode = QStringLiteral("TAVIX_FORM_OPTION_INVALID");
        // "calm" is one of the field's own options, so the error drawn at Mood comes from the
        // service's refusal and not from local validation. Validation runs first so that both
        // kinds appear in one picture.
        await(form->showServerIssue({*schema.fieldByKey(QStringLiteral("mood")), TavixFieldIssueKind::choice, std::nullopt},
                                    std::make_exception_ptr(ServerException(QStringLiteral("选项无效"), fields))));
    });
    render(QStringLiteral("form-grouped"), {900, 1500}, [&] {
        place(new TavixDynamicForm(TavixFormSchema::fromJson(gallerySchema(2)), kAnswers));
    });
    render(QStringLiteral("form-grouped-collapsed"), {900, 700}, [&] {
        auto* form = place(new TavixDynamicForm(TavixFormSchema::fromJson(gallerySchema(2)), kAnswers));
        // The cards start open, so this click leaves only their headers and summaries for the
        // picture.
        form->findChild<QPushButton*>(QStringLiteral("tavix-form-toggle-all"))->click();
    });
    render(QStringLiteral("form-narrow-choices"), {380, 900}, [&] {
        Json schema = gallerySchema(1);
        // Keeps fields 1 and 2, Mood and Tags. The new list is built from copies before it
        // replaces the old one, so reading and writing the same key is fine here. At 380 pixels
        // wide the choice grids have little room.
        schema["fields"] = {schema["fields"][1], schema["fields"][2]};
        place(new TavixDynamicForm(TavixFormSchema::fromJson(schema), Json{{"tags", {"calm"}}}, {.enabled = false}));
    });
    render(QStringLiteral("schema-notices"), {700, 360}, [&] {
        // Two schemas with different faults: a version of 3, and an empty list of questions with
        // neither version nor fields.
        place(new TavixFormSchemaNotice(TavixFormSchema::fromJson(Json{{"schemaVersion", 3}})));
        place(new TavixFormSchemaNotice(TavixFormSchema::fromJson(Json{{"questions", Json::array()}})));
        // The banner gets a real validation result: hours holds "x", which is no number, and the
        // required focus is missing.
        place(new TavixFormReadiness(validateTavixAnswers(TavixFormSchema::fromJson(gallerySchema(1)), Json{{"hours", "x"}}),
                                     [] {}));
    });
}

TEST_F(TavixGalleryTest, RendersTheReadViews) {
    ASSERT_FALSE(galleryFolder().isEmpty());
    render(QStringLiteral("answers"), {760, 1300}, [&] {
        place(new TavixAnswerList(TavixFormSchema::fromJson(gallerySchema(2)), kAnswers, {QStringLiteral("mood")}));
    });
    render(QStringLiteral("cards"), {900, 760}, [&] {
        // The submission is decoded from JSON, the way an answer from the service would be. Its
        // time, 1767225600000 milliseconds, is 2026-01-01T00:00:00Z.
        const TavixSubmission submission = TavixSubmission::fromJson(
            Json{{"attemptNo", 2}, {"status", "GRADED"}, {"submittedAt", 1767225600000},
                 {"currentPublishedGrade", {{"score", 85.0}, {"source", "AI"}, {"status", "PUBLISHED"}}}});
        place(new TavixSubmissionRecordCard(submission, [] {}, QStringLiteral("Essay · Term 1"), column_));
        place(new TavixRecordSummaryCard(QStringLiteral("Daily reflection"), {}, {}, [] {}));
        auto* chips = new QWidget;
        auto* row = new QHBoxLayout(chips);
        row->addWidget(new TavixStatusChip(QStringLiteral("Completed"), QColor(0x2e7d32)));
        // This colour is read from the theme of the current window, so it changes with the preset.
        // The other two chips keep fixed colours, which shows how they look on light and dark
        // alike.
        row->addWidget(new TavixStatusChip(QStringLiteral("Changed"), AppTheme::of(window_.get())->scheme.primary));
        row->addWidget(new TavixStatusChip(QStringLiteral("Failed"), QColor(0xc62828)));
        // The stretch takes up the spare width, so the chips stay at their own size on the left.
        row->addStretch();
        place(chips);
        QList<QWidget*> cells;
        for (int i = 1; i <= 3; ++i) {
            cells.append(new TavixContentPanel(new QLabel(QStringLiteral("Cell %1").arg(i)), TavixPanelLook{14, 12, std::nullopt, true}));
        }
        place(new TavixResponsiveGrid(cells));
        // The exception is wrapped without being thrown, as the view takes an exception pointer.
        place(new TavixErrorView(std::make_exception_ptr(NetworkException(QStringLiteral("网络连接失败"))), [] {}));
        place(new TavixEmptyView(QStringLiteral("inbox"), QStringLiteral("No records yet"), QStringLiteral("Check in to see it here.")));
    });
}

TEST_F(TavixGalleryTest, RendersTheGoalPickerAndEditor) {
    ASSERT_FALSE(galleryFolder().isEmpty());
    // Two goals under the user u1, set before the picker opens. The wait further down counts on
    // exactly these two rows.
    service().setState(QStringLiteral("goals"),
                       Json{{"u1", {{"g1", Json{{"goalId", "g1"}, {"title", "Run a half marathon"}, {"description", "Three runs a week."},
                                                {"status", "IN_PROGRESS"}}},
                                    {"g2", Json{{"goalId", "g2"}, {"title", "Read twelve books"}, {"status", "IN_PROGRESS"}}}}}});
    // A loop of its own instead of render(), because each preset needs three pictures, and the
    // picker can be drawn only while its choice is still open.
    for (const auto& [preset, label] : kPresets) {
        window(preset, {760, 700});
        auto* field = place(new FormGoalField(TavixGoalAnswer::fromJson(Json{{"goalId", "g1"}, {"title", "Run a half marathon"}}), true, [](const std::optional<TavixGoalAnswer>&) {},
                                              QStringLiteral("Select Goal")));
        // Started without waiting: choose() ends only after the picker has closed, so awaiting it
        // here would block before the picture is taken.
        auto choosing = startTask(field->choose());
        FormGoalPicker* picker = nullptr;
        // Waits until the picker exists and lists both goals, so the picture does not show it
        // still loading. ASSERT is needed because the lines below use the pointer, which stays
        // null if no picker turns up.
        ASSERT_TRUE(spinUntil([&] {
            picker = field->window()->findChild<FormGoalPicker*>();
            return picker && picker->list()->count() == 2;
        }));
        EXPECT_TRUE(viewsSettled());
        EXPECT_TRUE(AppDialogRoute::of(picker)->grab().toImage().save(galleryFolder() + QStringLiteral("/tavix-goal-picker-%1.png").arg(QLatin1String(label))));
        // Closing the picker lets choose() finish, so the reject has to come before finish(). Only
        // then is the field drawn, without the dialog over it.
        picker->reject();
        finish(choosing);
        save(QStringLiteral("goal-field"), label);

        const TavixFormField note = TavixFormField::fromJson(
            Json{{"fieldKey", "n"}, {"label", "Note"}, {"type", "LONG_TEXT"}, {"constraints", {{"maxLength", 2000}}}});
        // The editor opens as a view of its own and is not placed in the column, so it is sized,
        // shown and grabbed by itself after the field's picture is saved.
        auto* editor = new TavixLongTextEditor(note, QStringLiteral("A calm day with time to read."), [](const QString&) {}, window_.get());
        editor->resize(760, 600);
        editor->show();
        EXPECT_TRUE(viewsSettled());
        EXPECT_TRUE(editor->grab().toImage().save(galleryFolder() + QStringLiteral("/tavix-long-text-%1.png").arg(QLatin1String(label))));
        // Deleted by hand so that it is gone before the next pass sets up another window. Qt takes
        // it out of its parent's children, so it is not deleted twice.
        delete editor;
    }
}

}  // namespace
}  // namespace verdane::test
