/*
 * Lets the user pick two submissions in a dialog and hands their ids back to the awaiting caller.
 * The dialog's body holds the two picked ids; a pick in either field goes through choose, which
 * stores the id and makes both fields again, and that rebuild also switches the confirm button on
 * or off. On confirm the ids are copied into shared state before the dialog closes, and the
 * coroutine reads them from there.
 */
#include "features/courses/presentation/widgets/course_compare_dialog.h"

#include "core/localization/app_inline_text.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "features/courses/domain/course_rules.h"
#include "features/courses/domain/course_submission_rules.h"
#include "features/courses/presentation/widgets/course_page_kit.h"
#include "features/practice/presentation/widgets/calendar_select_field.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

QString compareEntryLabel(const AppLocalizations& texts, const CourseSubmission& entry) {
    return courseAttemptTitle(texts, {entry.termName()}, entry.attemptNumberText());
}

}  // namespace

CourseCompareChoice::CourseCompareChoice(std::vector<CourseSubmission> shown, QPushButton* compare, const QWidget* look,
                                         QWidget* parent)
    : QWidget(parent), shown_(std::move(shown)), compare_(compare), look_(look) {
    setObjectName(QStringLiteral("course-compare-choice"));
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    // With fewer than two submissions both ids stay empty, which keeps the compare button off.
    if (shown_.size() >= 2) {
        first_ = shown_[0].id();
        second_ = shown_[1].id();
    }
    rebuild();
}

void CourseCompareChoice::choose(int field, const QString& submissionId) {
    (field == 1 ? first_ : second_) = submissionId;
    rebuild();
}

void CourseCompareChoice::rebuild() {
    while (QLayoutItem* item = layout()->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // The rebuild can start inside the change callback of one of these fields, so the
            // field is hidden now and deleted only once control is back in the event loop.
            widget->hide();
            widget->deleteLater();
        }
        // An item taken from a layout belongs to the caller, and deleting it does not delete its
        // widget.
        delete item;
    }
    const AppLocalizations texts = AppLocalizations::of(look_);
    std::vector<CalendarChoice> choices;
    for (const CourseSubmission& entry : shown_) {
        choices.push_back({entry.id(), compareEntryLabel(texts, entry)});
    }
    const QString label = texts.pick(QStringLiteral("提交记录"), QStringLiteral("提交紀錄"), QStringLiteral("Submissions"));
    for (int field : {1, 2}) {
        // The callback is kept by the field, so it checks that this body still exists before it
        // calls choose.
        QPointer<CourseCompareChoice> self(this);
        auto* select = new CalendarSelectField(
            {.label = label + u' ' + QString::number(field),
             .value = field == 1 ? first_ : second_,
             .choices = choices,
             .onChanged = [self, field](std::optional<QString> value) {
                 if (self && value) {
                     self->choose(field, *value);
                 }
             },
             .glyph = courseGlyph::assignment});
        select->setObjectName(QStringLiteral("course-compare-field-") + QString::number(field));
        layout()->addWidget(select);
    }
    // Ids A and B turn the button on; picking A in the second field as well turns it off, and so
    // do two empty ids.
    compare_->setEnabled(!first_.isEmpty() && first_ != second_);
}

QCoro::Task<std::optional<std::pair<QString, QString>>> chooseCourseComparison(QWidget* context,
                                                                               std::vector<CourseSubmission> shown) {
    const QString title = appInlineText(context, "选择两次提交", "選擇兩次提交", "Choose two submissions");
    const QString cancelText = appInlineText(context, "取消", "取消", "Cancel");
    const QString compareText = appInlineText(context, "对比", "對比", "Compare");
    // Shared by the click handler, which writes it, and this coroutine, which reads it after the
    // dialog has closed.
    auto chosen = std::make_shared<std::optional<std::pair<QString, QString>>>();
    auto asking = showAppAnchoredDialog(context, [context, shown, title, cancelText, compareText, chosen] {
        auto* cancel = new QPushButton(cancelText);
        cancel->setObjectName(QStringLiteral("course-compare-cancel"));
        auto* compare = new QPushButton(compareText);
        compare->setObjectName(QStringLiteral("course-compare-confirm"));
        auto* body = new CourseCompareChoice(shown, compare, context);
        auto* dialog = new AppAdaptiveAlertDialog(
            {.title = title, .content = body, .actions = {cancel, compare}, .maxWidth = 560}, context);
        QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, false); });
        QObject::connect(compare, &QPushButton::clicked, dialog, [dialog, body, chosen] {
            *chosen = std::make_pair(body->first(), body->second());
            closeAppDialog(dialog, true);
        });
        return dialog;
    });
    const std::optional<QVariant> answer = co_await std::move(asking);
    // No answer and the false of the cancel button both count as cancelled. Only confirm answers
    // true, and it fills the pair first, so the value returned below is set.
    if (!answer || !answer->toBool()) {
        co_return std::nullopt;
    }
    co_return *chosen;
}

}  // namespace verdane
