/*
 * Lets the user describe an error in a score or AI reply and files it as a ticket.
 * showTavixFeedbackDialog() loads the stored draft, opens a FeedbackDialogView anchored to the
 * calling widget and waits for its answer. The view writes each edit to the draft controller it
 * shares with that coroutine; on submit it files the ticket, clears the draft and closes with the
 * ticket inside a QVariant, which the coroutine unwraps. Anything else that ends the dialog comes
 * back as no ticket. Widgets may vanish during any wait, so both coroutines check a guard before
 * touching them.
 */
#include "features/checkins/presentation/widgets/tavix_feedback_dialog.h"

#include "core/di/guard.h"
#include "core/error/platform_errors.h"
#include "core/localization/app_inline_text.h"
#include "core/platform/owned_tasks.h"
#include "core/theme/app_theme.h"
#include "core/utils/one_shot_timers.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "features/checkins/application/checkin_editor_providers.h"
#include "features/checkins/application/checkin_reads.h"
#include "features/tavix/application/tavix_draft_controller.h"
#include "features/tavix/application/tavix_providers.h"
#include "features/tavix/domain/tavix_draft_ids.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

// Lets the ticket travel in a QVariant from submit() to showTavixFeedbackDialog(). The macro has
// to stand outside any namespace and before the first use of the type.
Q_DECLARE_METATYPE(std::shared_ptr<verdane::TavixTicket>)

namespace verdane {
namespace {

// The dialog's scrolling content: 520 wide when there is room, narrower on a
// small window. The dialog takes its insets out of the width its content asks.
class FeedbackScrollArea : public QScrollArea {
public:
    // Asks for 600 pixels, of which the left and right insets of 40 leave 520. The 40 must match
    // insetPadding in make(), and 600 stays below the maxWidth of 620 given there.
    QSize sizeHint() const override { return {520 + 2 * 40, QScrollArea::sizeHint().height()}; }
};

// The dialog's view: the field, the error under it, and the two actions.
class FeedbackDialogView : public AppAdaptiveAlertDialog {
public:
    // `locale` is the calling view's: the dialog is a window of its own and takes its language from it.
    static FeedbackDialogView* make(ProviderContainer& container, std::shared_ptr<TavixDraftController> drafts,
                                    QString targetType, QString targetId, QString title, QString initial,
                                    const QLocale& locale) {
        auto* body = new QWidget;
        // Set before the first appInlineText(body, ...), since those calls take their language
        // from this widget.
        body->setLocale(locale);
        auto* layout = new QVBoxLayout(body);
        auto* heading = new QLabel(title);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        heading->setWordWrap(true);
        layout->addWidget(heading);
        auto* hint = new QLabel(appInlineText(body,
                                              "请说明评分、评语或 AI 回复中的错误。提交后可查看错误报告的处理进度，并在收件箱接收处理结果。",
                                              "請說明評分、評語或 AI 回覆中的錯誤。提交後可查看錯誤報告的處理進度，並在收件匣接收處理結果。",
                                              "Describe the error in the score, comments, or AI response. Track your "
                                              "error report and receive the result in your inbox."));
        hint->setWordWrap(true);
        layout->addWidget(hint);
        layout->addWidget(new QLabel(appInlineText(body, "问题说明", "問題說明", "Issue description")));
        auto* field = new QPlainTextEdit;
        field->setObjectName(QStringLiteral("tavix-feedback-field"));
        field->setPlaceholderText(appInlineText(body, "请指出具体答案、评分或 AI 回复中的错误", "請指出具體答案、評分或 AI 回覆中的錯誤",
                                                "Identify the error in the answer, score, or AI response"));
        // Filled before textChanged is connected below, so restoring a draft does not count as an
        // edit and is not written back.
        field->setPlainText(initial);
        field->setMinimumHeight(140);
        // The description takes the focus once the dialog is up.
        QTimer::singleShot(0, field, [field] { field->setFocus(Qt::OtherFocusReason); });
        layout->addWidget(field);
        auto* error = new QLabel;
        error->setObjectName(QStringLiteral("tavix-feedback-error"));
        error->setWordWrap(true);
        error->hide();
        layout->addWidget(error);
        auto* scroll = new FeedbackScrollArea;
        scroll->setObjectName(QStringLiteral("tavix-feedback-scroll-view"));
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(body);
        auto* cancel = new QPushButton(appInlineText(body, "取消", "取消", "Cancel"));
        cancel->setObjectName(QStringLiteral("tavix-feedback-cancel"));
        cancel->setFlat(true);
        auto* submit = new QPushButton(appInlineText(body, "提交", "提交", "Submit"));
        submit->setObjectName(QStringLiteral("tavix-feedback-submit"));
        auto* view = new FeedbackDialogView({.title = AppDialogTitle(appInlineText(body, "报告错误", "報告錯誤", "Report an error")),
                                             .content = scroll,
                                             .actions = {cancel, submit},
                                             .insetPadding = QMargins(40, 24, 40, 24),
                                             .maxWidth = 620});
        // The texts set later by submit() are looked up through the view itself, so it needs the
        // locale as well as the body.
        view->setLocale(locale);
        view->reads_ = checkinReads(container);
        view->drafts_ = std::move(drafts);
        view->targetType_ = std::move(targetType);
        view->targetId_ = std::move(targetId);
        view->field_ = field;
        view->error_ = error;
        view->submit_ = submit;
        view->cancel_ = cancel;
        QObject::connect(field, &QPlainTextEdit::textChanged, view, [view] { view->edited(); });
        // Cancelling leaves the draft alone, so the description is offered again the next time
        // this target's dialog opens.
        QObject::connect(cancel, &QPushButton::clicked, view, [view] { dismissAppDialog(view); });
        // The view's own task holder keeps the running coroutine, since nobody awaits it here.
        QObject::connect(submit, &QPushButton::clicked, view, [view] { view->tasks_.start(view->submit()); });
        return view;
    }

private:
    using AppAdaptiveAlertDialog::AppAdaptiveAlertDialog;

    // Runs on each change of the field: enforces the length limit, then passes the text,
    // untrimmed, to the draft.
    void edited() {
        QString text = field_->toPlainText();
        // Pasting 300 characters into 9,900 makes 10,200, and the last 200 of the whole text are
        // dropped, wherever the paste went in.
        if (text.size() > kTavixFeedbackMaxLength) {
            text.truncate(kTavixFeedbackMaxLength);
            // setPlainText() would emit textChanged and enter edited() again. It also puts the
            // cursor at the start, hence the move to the end.
            const QSignalBlocker blocker(field_);
            field_->setPlainText(text);
            field_->moveCursor(QTextCursor::End);
        }
        if (drafts_) {
            drafts_->update(Json{{"content", json::toStd(text)}});
        }
    }

    // An empty text hides the line. The colour is set on each call, so it comes from the theme in
    // use at that moment.
    void setError(const QString& text) {
        error_->setText(text);
        error_->setVisible(!text.isEmpty());
        QPalette palette = error_->palette();
        palette.setColor(QPalette::WindowText, AppTheme::of(this)->scheme.error);
        error_->setPalette(palette);
    }

    QCoro::Task<> submit() {
        // Taken before the first wait; afterwards it tells whether the view still exists, and
        // members may be touched only if it does.
        const auto self = guardOf(this);
        const QString description = field_->toPlainText().trimmed();
        // A description of nothing but white space is refused before anything is disabled, so the
        // user can go on typing.
        if (description.isEmpty()) {
            setError(appInlineText(this, "请填写问题说明", "請填寫問題說明", "Enter an issue description"));
            co_return;
        }
        setError({});
        // Locks the form while the ticket is being filed, so a second press cannot file it twice.
        // Only the failure branch unlocks it; success closes the dialog.
        field_->setEnabled(false);
        submit_->setEnabled(false);
        cancel_->setEnabled(false);
        submit_->setText(QStringLiteral("…"));
        // The draft outlives the dialog: the view may be gone after any wait.
        const std::shared_ptr<TavixDraftController> drafts = drafts_;
        try {
            auto filing = reads_.fileTicket(targetType_, targetId_, description);
            const TavixTicket ticket = co_await std::move(filing);
            if (drafts) {
                // Has its own try because a failure here must not reach the outer handler, which
                // would unlock the form and invite a second filing of the same ticket.
                try {
                    auto clearing = drafts->clear();
                    co_await std::move(clearing);
                } catch (...) {
                    // The ticket is filed; a draft left behind is only shown again.
                }
            }
            if (self) {
                // The payload must be exactly this shared pointer type, as
                // showTavixFeedbackDialog() tests for it.
                closeAppDialog(self.get(), QVariant::fromValue(std::make_shared<TavixTicket>(ticket)));
            }
        } catch (const std::exception& failure) {
            // With the view gone there is nowhere to show the failure. The draft has not been
            // cleared at this point, because clearing comes only after a successful filing.
            if (!self) {
                co_return;
            }
            field_->setEnabled(true);
            submit_->setEnabled(true);
            cancel_->setEnabled(true);
            submit_->setText(appInlineText(this, "提交", "提交", "Submit"));
            setError(tavixFeedbackErrorText(errorText(failure)));
        }
    }

    CheckinReads reads_;
    std::shared_ptr<TavixDraftController> drafts_;
    QString targetType_;
    QString targetId_;
    QPlainTextEdit* field_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* submit_ = nullptr;
    QPushButton* cancel_ = nullptr;
    OwnedTasks tasks_;
};

}  // namespace

QString tavixFeedbackErrorText(const QString& text) {
    QString shown = text;
    // Only the first prefix goes, wherever it stands: "AppException: Timed out" becomes "Timed
    // out", and text without it comes back unchanged.
    const qsizetype at = shown.indexOf(QStringLiteral("AppException: "));
    if (at >= 0) {
        shown.remove(at, QStringLiteral("AppException: ").size());
    }
    return shown;
}

QCoro::Task<std::optional<TavixTicket>> showTavixFeedbackDialog(QWidget* context, ProviderContainer& container,
                                                                QString targetType, QString targetId, QString title) {
    // Loading the draft can take longer than the calling widget lives; the pointer turns null when
    // the widget is destroyed.
    const QPointer<QWidget> alive(context);
    ProviderContainer* owner = &container;
    std::shared_ptr<TavixDraftController> drafts;
    // Without a store the dialog still works, just without a draft: drafts stays null, and each
    // use of it is checked.
    if (std::shared_ptr<TavixDraftStore> store = container.read(tavixDraftStoreProvider)) {
        // The id is made from target type and target id, so reports on different targets keep
        // separate drafts.
        drafts = std::make_shared<TavixDraftController>(store, TavixDraftIds::feedback(targetType, targetId),
                                                        container.read(checkinTimersProvider), nullptr);
    }
    QString initial;
    if (drafts) {
        auto loading = drafts->load();
        const std::optional<Json> draft = co_await std::move(loading);
        // A draft with no content, or with content that is not a string, starts the field empty;
        // get<std::string>() would throw on it.
        if (draft && draft->value("content", Json()).is_string()) {
            initial = json::toQt((*draft)["content"].get<std::string>());
        }
    }
    // Nothing is opened if the calling widget went away during the load.
    if (!alive) {
        co_return std::nullopt;
    }
    // Stays empty if showing the dialog throws, so such a failure reaches the caller as a
    // cancelled report.
    std::optional<QVariant> answer;
    try {
        auto showing = showAppAnchoredDialog(
            alive,
            [owner, drafts, targetType, targetId, title, initial, locale = alive->locale()] {
                return FeedbackDialogView::make(*owner, drafts, targetType, targetId, title, initial, locale);
            },
            {.barrierDismissible = false});
        answer = co_await std::move(showing);
    } catch (...) {
    }
    if (drafts) {
        // Ends the draft controller only after the dialog has answered, since the view updates and
        // clears the draft until then.
        drafts->dispose();
    }
    // A dismissed dialog carries no ticket pointer, so it ends here with none.
    if (!answer || !answer->canConvert<std::shared_ptr<TavixTicket>>()) {
        co_return std::nullopt;
    }
    co_return *answer->value<std::shared_ptr<TavixTicket>>();
}

}  // namespace verdane
