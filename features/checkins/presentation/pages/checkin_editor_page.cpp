/*
 * Shows the editor of one check-in: the form, advice cards, revision history and the notices for
 * quota, recovery, conflict and updated forms. The page draws from the controller's state; a state
 * change leads to render(), which clears the column and builds it again, keeping the form widget
 * between passes. Buttons start controller coroutines through tasks_, and their results come back
 * as new state. One-time events such as snack bars carry serials that showOutcomes() compares with
 * the last ones seen. start() creates the controller and frame the other methods rely on, and runs
 * again when the signed-in user changes.
 */
#include "features/checkins/presentation/pages/checkin_editor_page.h"

#include "core/widgets/diagnostics/diagnostic_error_message.h"
#include "core/widgets/diagnostics/diagnostic_error_snack_bar.h"
#include "core/di/guard.h"
#include "core/localization/app_inline_text.h"
#include "core/localization/date_formatting.h"
#include "core/localization/topic_texts.h"
#include "core/messages/feature_error.h"
#include "core/navigation/app_router.h"
#include "core/navigation/router_view.h"
#include "core/theme/app_theme.h"
#include "core/widgets/controls/ai_read_aloud_button_hook.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "features/agent_center/presentation/agent_plugin.h"
#include "features/auth/application/auth_providers.h"
#include "features/checkins/application/checkin_editor_controller.h"
#include "features/checkins/application/checkin_editor_providers.h"
#include "features/checkins/domain/checkin_availability.h"
#include "features/checkins/presentation/pages/tavix_checkin_record_page.h"
#include "features/checkins/presentation/widgets/checkin_icons.h"
#include "features/checkins/presentation/widgets/checkin_page_frame.h"
#include "features/checkins/presentation/widgets/checkin_section_header.h"
#include "features/messages/presentation/widgets/private_message_content.h"
#include "features/tavix/domain/tavix_texts.h"
#include "features/tavix/presentation/widgets/tavix_answer_list.h"
#include "features/tavix/presentation/widgets/tavix_dynamic_form.h"
#include "features/tavix/presentation/widgets/tavix_form_readiness.h"
#include "features/tavix/presentation/widgets/tavix_ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QUrlQuery>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace verdane {
namespace {

// The key is both the object name and the style selector, so the background applies to this frame
// and not to frames nested in the content. HexArgb keeps the tint's alpha. adviceCard() relies on
// the same selector to add a border.
QFrame* editorCard(const char* key, QWidget* content, const QColor& tint) {
    auto* card = new QFrame;
    card->setObjectName(QString::fromLatin1(key));
    card->setStyleSheet(QStringLiteral("QFrame#%1{background:%2;border-radius:12px;}").arg(QString::fromLatin1(key), tint.name(QColor::HexArgb)));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->addWidget(content);
    return card;
}

// Null children are skipped, so a caller can list an optional part in place: recoveryNotice()
// passes null when there is no error, conflictCard() when there is no session.
QWidget* column(std::initializer_list<QWidget*> children) {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (QWidget* child : children) {
        if (child) {
            layout->addWidget(child);
        }
    }
    return holder;
}

QLabel* wrapped(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// The theme's tonal look: a secondary-container fill.
void makeTonal(QPushButton* button) { button->setProperty("buttonRole", QStringLiteral("elevated")); }

QLabel* glyphLabel(char32_t glyph, const QColor& colour, int size) {
    auto* label = new QLabel;
    label->setPixmap(verdaneGlyphIcon(glyph, colour, size).pixmap(size, size));
    return label;
}

constexpr char32_t kCheckCircleGlyph = 0xE86C;
constexpr char32_t kCancelGlyph = 0xE5C9;
constexpr char32_t kSparkleGlyph = 0xE65F;  // auto_awesome

// Text of one answer for the clipboard. A string comes out without JSON quotes, null or a missing
// answer as an empty string, and other values as their JSON text, so the number 7 is copied as 7.
QString answerText(const Json& value) {
    if (value.is_null()) {
        return {};
    }
    return value.is_string() ? json::toQt(value.get<std::string>()) : json::dump(value);
}

// The updated-form switch and a paid advice round ask first; a dismissed dialog is a no.
QCoro::Task<bool> askCheckinConfirm(QPointer<CheckinEditorPage> page, CheckinConfirmRequest request) {
    if (!page) {
        co_return false;
    }
    const AppLocalizations texts = AppLocalizations::of(page);
    QString title;
    QString body;
    QString label;
    switch (request.kind) {
    case CheckinConfirmRequest::Kind::updatedForm:
        title = v149Text(texts, QStringLiteral("updatedCheckinTitle"));
        body = v149Text(texts, QStringLiteral("updatedCheckinConfirm"));
        label = v149Text(texts, QStringLiteral("useUpdatedCheckin"));
        break;
    // Shares its body text with updatedForm; the title and the accept label are what tell the two
    // questions apart.
    case CheckinConfirmRequest::Kind::updatedAdvice:
        title = v149Text(texts, QStringLiteral("updatedAdviceTitle"));
        body = v149Text(texts, QStringLiteral("updatedCheckinConfirm"));
        label = v149Text(texts, QStringLiteral("useUpdatedAdvice"));
        break;
    case CheckinConfirmRequest::Kind::paidAdvice:
        title = texts.pick(QStringLiteral("确认建议扣费"), QStringLiteral("確認建議扣費"), QStringLiteral("Confirm the charge"));
        body = texts.pick(QStringLiteral("本次建议最多扣除 %1 点，当前余额 %2 点。"),
                          QStringLiteral("本次建議最多扣除 %1 點，目前餘額 %2 點。"),
                          QStringLiteral("This suggestion costs at most %1 points. Your balance is %2 points."))
                   .arg(request.maximum, request.balance);
        label = texts.pick(QStringLiteral("确认并获取建议"), QStringLiteral("確認並取得建議"), QStringLiteral("Confirm and get suggestions"));
        break;
    }
    const QString cancel = texts.pick(QStringLiteral("取消"), QStringLiteral("取消"), QStringLiteral("Cancel"));
    auto asking = showAppAnchoredDialog(page, [title, body, label, cancel] {
        auto* no = new QPushButton(cancel);
        no->setObjectName(QStringLiteral("checkin-confirm-cancel"));
        no->setFlat(true);
        auto* yes = new QPushButton(label);
        yes->setObjectName(QStringLiteral("checkin-confirm-accept"));
        // Each button is the context of its own connection and the widget closeAppDialog() starts
        // from, so the builder needs no pointer to the dialog that does not exist yet.
        QObject::connect(no, &QPushButton::clicked, no, [no] { closeAppDialog(no, false); });
        QObject::connect(yes, &QPushButton::clicked, yes, [yes] { closeAppDialog(yes, true); });
        return new AppAdaptiveAlertDialog({.title = AppDialogTitle(title), .content = wrapped(body), .actions = {no, yes}});
    });
    const std::optional<QVariant> answer = co_await std::move(asking);
    co_return answer && answer->toBool();
}

}  // namespace

// The user listener and the application state handler are set up once here and outlive each
// controller; what belongs to one user is made in start(), which the listener calls again. Both
// handlers therefore go through the members and not through a captured controller.
CheckinEditorPage::CheckinEditorPage(ProviderContainer& container, qint64 checkinId, QWidget* parent)
    : QWidget(parent), container_(container), checkinId_(checkinId) {
    setObjectName(QStringLiteral("checkin-editor-page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    user_ = container_.listen(currentUserIdProvider, [this] {
        // owner_ is the user the current controller was made for. A notification that carries the
        // same id changes nothing here, so the form and its unsaved typing are not thrown away for
        // it.
        if (*container_.read(currentUserIdProvider) != owner_) {
            start();
        }
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState applicationState) {
        if (controller_) {
            controller_->appStateChanged(applicationState);
        }
    });
    start();
}

// As in start(), the controller is closed explicitly before the page lets it go and not left to
// its destructor.
CheckinEditorPage::~CheckinEditorPage() {
    if (controller_) {
        controller_->close();
    }
}

// Sets the page up from nothing for the current user, at construction and after a change of user.
// The old state connection is cut before close(), so a state change raised while closing cannot
// call render() on widgets about to be deleted.
void CheckinEditorPage::start() {
    if (controller_) {
        disconnect(stateConnection_);
        controller_->close();
    }
    owner_ = *container_.read(currentUserIdProvider);
    // The form lives inside the frame and is destroyed with it, hence the reset of form_ below.
    // Generation -1 makes the next pass build a new form, and clearing opened_ keeps one user's
    // expanded sections from carrying over to the next.
    delete frame_;
    delete recordPage_;
    recordPage_ = nullptr;
    form_ = nullptr;
    formGeneration_ = -1;
    opened_.clear();
    controller_ = makeCheckinEditorController(container_, checkinId_);
    // The controller keeps this callback, so it gets a guarded pointer and not this: a question
    // asked after the page is gone then ends as a no instead of reaching a deleted widget.
    const QPointer<CheckinEditorPage> page(this);
    controller_->setConfirm([page](CheckinConfirmRequest request) { return askCheckinConfirm(page, std::move(request)); });
    // Set before the frame is made, because the bar parameters below read shownTitle_. title() in
    // turn needs the new controller, so the three steps have to stay in this order.
    shownTitle_ = title();
    frame_ = new CheckinPageFrame(
        [this]() -> AppRefreshAppBar::Params {
            return {.title = shownTitle_,
                    .refresh = [this] { return controller_->refresh(); },
                    .refreshTooltip = appInlineText(this, "刷新", "重新整理", "Refresh"),
                    .actions = {historyAction()}};
        },
        800, [this] { return controller_->refresh(); });
    layout()->addWidget(frame_);
    // Texts are chosen while the widgets are built, so a change of language needs a new pass over
    // the column.
    connect(frame_, &CheckinPageFrame::localeChanged, this, [this] { render(); });
    stateConnection_ = connect(controller_.get(), &StateNotifierBase::stateChanged, this, [this] { render(); });
    render();
    // Loading starts last. A QCoro task runs at once up to its first suspension, so a state change
    // can reach render() before this function returns, and by then the frame and the connection
    // must be in place.
    tasks_.start(controller_->load());
}

// The session's own name comes first, then the definition's, then a general word. An empty name
// counts as missing: a session with no name over a definition called "Morning" gives "Morning".
// Needs controller_ to be set.
QString CheckinEditorPage::title() const {
    const CheckinEditorState& s = controller_->state();
    if (s.session && !s.session->name().isEmpty()) {
        return s.session->name();
    }
    if (s.definition && !s.definition->checkinName.isEmpty()) {
        return s.definition->checkinName;
    }
    return appInlineText(this, "打卡", "打卡", "Check-ins");
}

// Runs whenever the bar's parameters are asked for, so each call makes a new button and points
// history_ at it. The button takes the busy flag as it is now; later changes are applied by
// render() through history_.
QWidget* CheckinEditorPage::historyAction() {
    auto* button = new QToolButton;
    button->setObjectName(QStringLiteral("checkin-editor-history"));
    button->setAutoRaise(true);
    button->setIcon(verdaneGlyphIcon(0xE8B3, AppTheme::of(this)->scheme.onSurface, 22));
    button->setToolTip(appInlineText(this, "提交记录", "提交記錄", "Submissions"));
    button->setAccessibleName(button->toolTip());
    button->setEnabled(!controller_->state().busy);
    connect(button, &QToolButton::clicked, this, [this] { tasks_.start(openHistory()); });
    history_ = button;
    return button;
}

// The records of this check-in over the editor; back on the editor, it reads again.
QCoro::Task<> CheckinEditorPage::openHistory() {
    // The page may be shown outside a router, and then there is nowhere to push the history.
    RouterView* view = RouterView::of(this);
    if (!view) {
        co_return;
    }
    const CheckinEditorState& s = controller_->state();
    // The name travels as a query item so that the history page can show it without reading the
    // definition. Check-in 42 named "Run 5" gives /practice/checkins/42/history?name=Run%205;
    // without a name the question mark is left out too.
    QUrlQuery query;
    if (s.definition && !s.definition->checkinName.isEmpty()) {
        query.addQueryItem(QStringLiteral("name"), s.definition->checkinName);
    }
    QString location = QStringLiteral("/practice/checkins/") + QString::number(checkinId_) + QStringLiteral("/history");
    if (!query.isEmpty()) {
        location += QStringLiteral("?") + query.toString(QUrl::FullyEncoded);
    }
    // Taken before the wait, because the page can be destroyed while the history is on top of it.
    // After co_await no member may be touched until self has been checked, and a page that is not
    // visible on return does not read again.
    const auto self = guardOf(this);
    auto showing = view->router().pushForResult(location);
    co_await std::move(showing);
    if (self && controller_ && isVisible()) {
        tasks_.start(controller_->refresh());
    }
}

// One pass over the page. A final record replaces the editor and a record to open becomes a route;
// both return before the column is touched. Otherwise the column is emptied and filled from top to
// bottom: notices first, then the form or the closed session, then the history. It runs on each
// state change, so whatever must survive a pass has to live in a member or in the controller.
void CheckinEditorPage::render() {
    const CheckinEditorState& s = controller_->state();
    // The bar is rebuilt only for a new title. The busy flag changes far more often and is set on
    // the existing button just below.
    if (const QString now = title(); now != shownTitle_) {
        shownTitle_ = now;
        frame_->rebuildBar();
    }
    if (history_) {
        history_->setEnabled(!s.busy);
    }
    if (s.finalRecordId) {
        // The record page is made once. Later state changes find recordPage_ set and leave it
        // alone, so its own reading and scroll position are not reset; start() removes it for a
        // new user.
        if (!recordPage_) {
            frame_->hide();
            recordPage_ = new TavixCheckinRecordPage(container_, *s.finalRecordId, false);
            layout()->addWidget(recordPage_);
        }
        return;
    }
    if (s.openRecordId) {
        // The id is encoded as one path segment. The dot is encoded as well, so an id cannot be
        // taken for a relative segment: "a/b.c" becomes "a%2Fb%2Ec".
        const QString path = QStringLiteral("/practice/checkin-records/") +
                             QString::fromLatin1(QUrl::toPercentEncoding(*s.openRecordId, {}, "."));
        // The path is built first because s refers to the controller's live state, which this call
        // may change. Consuming before the push keeps a pass set off by the push from opening the
        // same record twice.
        controller_->consumeOpenRecord();
        if (RouterView* view = RouterView::of(this)) {
            view->router().push(path);
        }
        return;
    }
    QVBoxLayout* list = frame_->column();
    // Taken out of the layout before the column is cleared, so the form widget survives with its
    // focus, cursor and typed text. addFormSection() puts it back at its new place.
    if (form_) {
        list->removeWidget(form_);
    }
    frame_->resetColumn();
    if (s.initialLoading) {
        list->addWidget(new QuietReadPlaceholder, 0, Qt::AlignCenter);
        showOutcomes();
        return;
    }
    // Only an editable check-in gets the quota card: when the state says the quota is used up, or
    // when the loaded definition takes no new submission. Without a definition the first reason
    // alone decides.
    const bool quota = s.editable() && (s.quotaExhausted() || (s.definition && !s.definition->acceptsNewSubmission()));
    if (quota) {
        list->addWidget(quotaCard());
    }
    if (s.error || s.errorText) {
        // A caught error wins over a plain text. The outer condition guarantees that at least one
        // is set, so errorText is read only when it exists.
        const ErrorObject error = s.error ? ErrorObject(s.error) : ErrorObject(*s.errorText);
        list->addWidget(editorCard("checkin-error-card", new DiagnosticErrorMessage(error, {}, Qt::AlignLeading, true),
                                   AppTheme::of(this)->scheme.errorContainer));
    }
    if (s.hasUpdatedForm() || s.needsUpdatedAdviceFlow()) {
        list->addWidget(updatedFormCard());
    }
    if (s.previousDraft) {
        list->addWidget(previousDraftCard());
    }
    // addFormSection() dereferences s.schema(), so the schema is part of this condition and not
    // just the wish to show the form.
    const bool formShown = s.formShown() && s.schema();
    // With the form on the page, addFormSection() places this notice under it, next to the
    // actions. The test on formShown keeps the notice from appearing twice.
    if (s.hasUnconfirmedOperation() && !formShown) {
        list->addWidget(recoveryNotice());
    }
    if (s.legacyRequest) {
        auto* legacy = new QPushButton(appInlineText(this, "恢复升级前已确认的打卡", "恢復升級前已確認的打卡",
                                                     "Recover the check-in confirmed before upgrading"));
        legacy->setObjectName(QStringLiteral("checkin-recover-legacy"));
        makeTonal(legacy);
        legacy->setEnabled(!s.busy);
        connect(legacy, &QPushButton::clicked, this, [this] { tasks_.start(controller_->recoverLegacy()); });
        list->addWidget(legacy);
    }
    // The choice between the two versions waits until the outstanding operation is settled, since
    // its outcome can still change what the service holds.
    if (s.conflict && !s.hasUnconfirmedOperation()) {
        list->addWidget(conflictCard());
    }
    if (formShown) {
        addFormSection(list);
    } else if (s.session) {
        list->addWidget(closedSection());
    }
    if (s.session) {
        list->addWidget(revisionHistory());
    }
    // Comes after the column is filled, because the outcomes may need the form and the advice
    // block that this very pass has made.
    showOutcomes();
}

// Turns events in the state into things that happen once. Each event has a serial, and an action
// runs only when the serial differs from the last one seen. If messageSerial goes from 3 to 4 the
// message is shown, even with the same text as before; the next typed character draws the page
// again with serial 4 and shows nothing.
void CheckinEditorPage::showOutcomes() {
    const CheckinEditorState& s = controller_->state();
    if (s.messageSerial != seenMessage_) {
        seenMessage_ = s.messageSerial;
        if (s.message) {
            diagnosticErrorSnackBar(this, ErrorObject(s.message));
        } else if (s.messageText) {
            diagnosticErrorSnackBar(this, ErrorObject(featureError(AppLocalizations::of(this), *s.messageText)));
        }
    }
    // The serial is marked as seen only when there is a form to show the issue on. Until then the
    // event stays open and a later pass with a form picks it up. The review below waits for the
    // form in the same way.
    if (s.fieldIssueSerial != seenFieldIssue_ && form_ && s.fieldIssue) {
        seenFieldIssue_ = s.fieldIssueSerial;
        tasks_.start(form_->showServerIssue(*s.fieldIssue, s.fieldIssueError));
    }
    if (s.reviewSerial != seenReview_ && form_) {
        seenReview_ = s.reviewSerial;
        if (s.reviewFieldKey) {
            tasks_.start(form_->revealField(*s.reviewFieldKey, s.reviewAllowsIncomplete));
        }
        if (s.fieldIssue) {
            diagnosticErrorSnackBar(this, ErrorObject(tavixFieldIssueText(AppLocalizations::of(this), *s.fieldIssue, true)));
        }
    }
    if (s.insufficientSerial != seenInsufficient_) {
        seenInsufficient_ = s.insufficientSerial;
        AgentPlugin::showInsufficientPointsDialog(this, s.insufficient.balance, s.insufficient.required);
    }
    if (s.revealAdviceSerial != seenReveal_) {
        seenReveal_ = s.revealAdviceSerial;
        const QPointer<CheckinEditorPage> page(this);
        // The widgets of this pass have no final positions until the event loop has laid them out,
        // so the scroll is put off by one turn. The block is looked up again inside, since another
        // pass may have replaced it by then.
        QTimer::singleShot(0, this, [page] {
            if (page && page->adviceBlock_) {
                QScrollArea* area = page->frame_->scrollArea();
                const int y = page->adviceBlock_->mapTo(area->widget(), QPoint(0, 0)).y();
                // Leaves a tenth of the viewport above the block. With the block at 900 and a
                // viewport 600 high the bar goes to 840; a block at 30 would give -30 and is held
                // at 0.
                area->verticalScrollBar()->setValue(std::max(0, y - area->viewport()->height() / 10));
            }
        });
    }
}

// The card can be shown with no definition loaded, when the state alone reports the quota as used
// up; the general sentence then stands in for the availability message, and the opening time is
// left out.
QWidget* CheckinEditorPage::quotaCard() {
    const CheckinEditorState& s = controller_->state();
    const AppLocalizations texts = AppLocalizations::of(this);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(wrapped(s.definition ? checkinAvailabilityMessage(texts, *s.definition)
                                           : appInlineText(this, "可用打卡次数已用完", "可用打卡次數已用完", "No check-ins remaining")));
    if (s.definition && s.definition->nextOpenAt) {
        layout->addWidget(wrapped(v149Text(texts, QStringLiteral("opensAt"),
                                           {s.definition->nextOpenAt->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))})));
    }
    layout->addWidget(wrapped(appFeatureText(this, QStringLiteral("退出页面也会保留本机填写内容。"))));
    auto* refresh = new QPushButton(appInlineText(this, "刷新", "重新整理", "Refresh"));
    refresh->setObjectName(QStringLiteral("checkin-quota-refresh"));
    refresh->setEnabled(!s.busy);
    connect(refresh, &QPushButton::clicked, this, [this] { tasks_.start(controller_->refresh()); });
    layout->addWidget(refresh, 0, Qt::AlignLeading);
    if (s.availabilityError) {
        // The stored exception is wrapped in an exception pointer so that it goes through the same
        // diagnostic widget as a caught error.
        layout->addWidget(new DiagnosticErrorMessage(ErrorObject(std::make_exception_ptr(*s.availabilityError))));
    }
    return editorCard("checkin-quota-notice", content, AppTheme::of(this)->scheme.secondaryContainer);
}

// One card for two cases: a newer form, or a check-in that needs the updated advice flow. When
// both hold, the texts of the newer form are used. The button calls the same controller method
// either way.
QWidget* CheckinEditorPage::updatedFormCard() {
    const CheckinEditorState& s = controller_->state();
    const AppLocalizations texts = AppLocalizations::of(this);
    const bool updated = s.hasUpdatedForm();
    auto* use = new QPushButton(v149Text(texts, updated ? QStringLiteral("useUpdatedCheckin") : QStringLiteral("useUpdatedAdvice")));
    use->setObjectName(QStringLiteral("checkin-use-updated"));
    // Switching can cancel the open session, which is a journaled write, and a check-in may have
    // only one unconfirmed write. So the button waits until nothing is running, unconfirmed, in
    // conflict or still to be recovered, and no advice is being made.
    use->setEnabled(!s.busy && !s.hasUnconfirmedOperation() && !s.legacyRequest && !s.conflict && !s.advicePending());
    connect(use, &QPushButton::clicked, this, [this] { tasks_.start(controller_->useUpdatedForm()); });
    return editorCard("checkin-updated-form",
                      column({checkinSectionLabel(v149Text(texts, updated ? QStringLiteral("updatedCheckinTitle")
                                                                           : QStringLiteral("updatedAdviceTitle")),
                                                  true),
                              wrapped(v149Text(texts, updated ? QStringLiteral("updatedCheckinNotice")
                                                              : QStringLiteral("updatedAdviceNotice"))),
                              use}),
                      AppTheme::of(this)->scheme.tertiaryContainer);
}

// Shows the draft put aside for an updated form, against the form it was filled in with and not
// the current one. Call it only when previousDraft is set. The document is copied out of the state
// because the copy button uses it after this pass. A draft without answers is treated as an empty
// object.
QWidget* CheckinEditorPage::previousDraftCard() {
    const Json previous = *controller_->state().previousDraft;
    const TavixFormSchema schema = TavixFormSchema::fromJson(previous.value("formSnapshot", Json()));
    const Json answers = previous.value("answers", Json::object());
    auto* copy = new QToolButton;
    copy->setObjectName(QStringLiteral("checkin-previous-draft-copy"));
    copy->setText(appInlineText(this, "复制", "複製", "Copy"));
    // Copies in the order of the schema: label, line break, answer, with a blank line between
    // fields, as in "Mood\ngood\n\nSleep\n7". A field without an answer keeps its label, and an
    // answer whose key is not in the schema is not copied.
    connect(copy, &QToolButton::clicked, this, [schema, answers] {
        QStringList parts;
        for (const TavixFormField& field : schema.fields()) {
            parts.append(field.label + u'\n' + answerText(answers.value(json::toStd(field.fieldKey), Json())));
        }
        QGuiApplication::clipboard()->setText(parts.join(QStringLiteral("\n\n")));
    });
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto* toggle = new CheckinSectionHeader(0, v149Text(AppLocalizations::of(this), QStringLiteral("previousCheckinDraft")), {});
    toggle->setObjectName(QStringLiteral("checkin-previous-draft-toggle"));
    row->addWidget(toggle, 1);
    row->addWidget(copy, 0, Qt::AlignVCenter);
    auto* answersList = new TavixAnswerList(schema, answers);
    keepOpenState(toggle, answersList, QStringLiteral("previous-draft"), false);
    return editorCard("checkin-previous-draft", column({header, answersList}), AppTheme::of(this)->scheme.surfaceContainer);
}

// Tells the user where an unconfirmed operation stands. The order of the tests matters: a refusal
// is named even while something is running, then the running check, then the wait that continues
// by itself, and last the case that needs the user.
QWidget* CheckinEditorPage::recoveryNotice() {
    const CheckinEditorState& s = controller_->state();
    QString text;
    if (s.pendingRejected()) {
        text = appFeatureText(this, QStringLiteral("服务器已拒绝，保留答案并刷新核对"));
    } else if (s.busy) {
        text = appInlineText(this, "正在确认上次操作结果，填写内容已保留。", "正在確認上次操作結果，填寫內容已保留。",
                             "Confirming your previous action. Your answers are saved.");
    } else if (s.canAutoRecover()) {
        text = appInlineText(this, "暂时未收到确认，填写内容已保留。联网后会自动继续核对，无需重新填写或提交。",
                             "暫時未收到確認，填寫內容已保留。連線後會自動繼續核對，無需重新填寫或提交。",
                             "No confirmation yet. Your answers are saved. We will automatically check again when "
                             "connected; you do not need to fill in or submit again.");
    } else {
        text = appInlineText(this, "上次操作暂时无法继续，填写内容已保留。请查看提示后重试。",
                             "上次操作暫時無法繼續，填寫內容已保留。請查看提示後重試。",
                             "Your previous action could not continue. Your answers are saved. Review the message "
                             "before trying again.");
    }
    QWidget* details = s.error ? new DiagnosticErrorMessage(ErrorObject(s.error)) : nullptr;
    QPushButton* action = nullptr;
    // A refused operation already has its answer, so its button reads and reviews the outcome. One
    // without an answer is tried again instead.
    if (s.pendingRejected()) {
        action = new QPushButton(appFeatureText(this, QStringLiteral("读取最新状态并核对被拒绝的操作")));
        connect(action, &QPushButton::clicked, this, [this] { tasks_.start(controller_->review()); });
    } else {
        action = new QPushButton(appInlineText(this, "立即重试", "立即重試", "Retry now"));
        connect(action, &QPushButton::clicked, this, [this] { tasks_.start(controller_->recover()); });
    }
    action->setObjectName(QStringLiteral("checkin-recovery-action"));
    action->setEnabled(!s.busy);
    return editorCard("checkin-recovery-notice", column({wrapped(text), details, action}),
                      AppTheme::of(this)->scheme.secondaryContainer);
}

// Lists the answers held by the session, while the local ones stay in the form further down, so
// both versions can be compared on the page. Neither version is given up until one of the buttons
// is pressed.
QWidget* CheckinEditorPage::conflictCard() {
    const CheckinEditorState& s = controller_->state();
    QWidget* server = s.session ? new TavixAnswerList(s.session->schema(), s.session->answers()) : nullptr;
    auto* keep = new QPushButton(appFeatureText(this, QStringLiteral("保留本地答案继续编辑")));
    keep->setObjectName(QStringLiteral("checkin-conflict-keep"));
    auto* adopt = new QPushButton(appFeatureText(this, QStringLiteral("采用云端答案")));
    adopt->setObjectName(QStringLiteral("checkin-conflict-adopt"));
    keep->setEnabled(!s.busy);
    adopt->setEnabled(!s.busy);
    connect(keep, &QPushButton::clicked, this, [this] { tasks_.start(controller_->keepLocal()); });
    connect(adopt, &QPushButton::clicked, this, [this] { tasks_.start(controller_->adoptServer()); });
    auto* buttons = new QWidget;
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(keep);
    row->addWidget(adopt);
    return editorCard("checkin-conflict",
                      column({wrapped(appFeatureText(this, QStringLiteral("云端答案已经变化，本地文字仍保留。请核对两版内容后继续。"))),
                              server, buttons}),
                      AppTheme::of(this)->scheme.errorContainer);
}

// Fills the column with the form and everything that depends on its answers: free feedback, advice
// cards, progress notices, readiness and the action buttons. The caller must have checked that
// s.schema() has a value.
void CheckinEditorPage::addFormSection(QVBoxLayout* list) {
    const CheckinEditorState& s = controller_->state();
    const TavixFormSchema schema = *s.schema();
    const AppLocalizations texts = AppLocalizations::of(this);
    if (s.definition && s.definition->description && !s.definition->description->isEmpty()) {
        list->addWidget(tavixMarkdownBody(*s.definition->description));
    }
    auto* kept = wrapped(appFeatureText(this, QStringLiteral("退出页面也会保留本机填写内容。")));
    QFont small = kept->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    kept->setFont(small);
    list->addWidget(kept);
    if (s.hasAdvice()) {
        list->addWidget(wrapped(texts.pick(QStringLiteral("填写后先获取规范化建议，阅读后可继续修改，再最终提交。"),
                                           QStringLiteral("填寫後先取得規範化建議，閱讀後可繼續修改，再最終提交。"),
                                           QStringLiteral("Get suggestions after filling this in. Review them, make any "
                                                          "changes, then submit your check-in."))));
    }
    // Typing calls changed(), which leads back to render(), so a form built anew on each pass
    // would lose the cursor after every character. The kept form is given the schema and the lock
    // only, never the answers. Answers that change from outside, such as those adopted from the
    // service, therefore reach the fields only together with a new formGeneration.
    if (!form_ || formGeneration_ != s.formGeneration) {
        delete form_;
        // Made inside the page so that its texts take the page's language.
        form_ = new TavixDynamicForm(schema, s.answers,
                                     {.enabled = !s.draftLocked(),
                                      .onChanged = [this](const TavixAnswers& answers) { controller_->changed(answers); },
                                      .requireFilledText = s.canFinalize()},
                                     list->parentWidget());
        form_->setObjectName(QStringLiteral("checkin-form"));
        formGeneration_ = s.formGeneration;
    } else {
        form_->setSchema(schema);
        form_->setFormEnabled(!s.draftLocked());
    }
    list->addWidget(form_);
    // The choice is offered only when feedback is both optional and free. With another mode or
    // pricing the box is absent, and nothing here changes feedbackRequested.
    if (s.definition && s.definition->feedbackMode == QStringLiteral("OPTIONAL") &&
        s.definition->feedbackPricingType == QStringLiteral("FREE")) {
        auto* feedback = new QCheckBox(appFeatureText(this, QStringLiteral("提交后获取免费反馈")));
        feedback->setObjectName(QStringLiteral("checkin-free-feedback"));
        feedback->setChecked(s.feedbackRequested);
        feedback->setEnabled(!s.draftLocked());
        connect(feedback, &QCheckBox::toggled, this, [this](bool on) { controller_->setFeedbackRequested(on); });
        list->addWidget(feedback);
    }
    if (s.session && !s.session->advices().empty()) {
        auto* block = new QWidget;
        block->setObjectName(QStringLiteral("checkin-advice-block"));
        auto* cards = new QVBoxLayout(block);
        cards->setContentsMargins(0, 0, 0, 0);
        // Held in a local so that both reverse iterators belong to the same vector. Walking
        // backwards puts the last advice of the list on top.
        const std::vector<CheckinAdvice> advices = s.session->advices();
        for (auto it = advices.rbegin(); it != advices.rend(); ++it) {
            cards->addWidget(adviceCard(*it));
        }
        // Remembered for showOutcomes(), which scrolls to this block when new advice is to be
        // revealed.
        adviceBlock_ = block;
        list->addWidget(block);
    }
    if (s.hasAdvice() && s.hasAdviceResult()) {
        list->addWidget(wrapped(texts.pick(QStringLiteral("请先阅读建议，再决定是否修改上方内容，确认后最终提交。"),
                                           QStringLiteral("請先閱讀建議，再決定是否修改上方內容，確認後最終提交。"),
                                           QStringLiteral("Review the suggestions, decide whether to edit your answers "
                                                          "above, then submit your check-in."))));
    }
    if (s.loading) {
        list->addWidget(new QuietReadPlaceholder, 0, Qt::AlignCenter);
    }
    // An unconfirmed operation takes precedence over the plain busy line, because recoveryNotice()
    // has its own wording for being busy.
    if (s.hasUnconfirmedOperation()) {
        list->addWidget(recoveryNotice());
    } else if (s.busy) {
        list->addWidget(wrapped(texts.pick(QStringLiteral("正在处理，请稍候。填写内容已保留。"),
                                           QStringLiteral("正在處理，請稍候。填寫內容已保留。"),
                                           QStringLiteral("Processing, please wait. Your answers are saved."))));
    }
    // The rules follow the step the user is at. While the check-in cannot be finalized yet, gaps
    // are allowed; once it can, filled text is required. The readiness panel and the submit button
    // both use this result.
    const TavixAnswerValidation validation = validateTavixAnswers(
        schema, s.answers, {.allowIncomplete = !s.canFinalize(), .requireFilledText = s.canFinalize()});
    if (!s.hasUnconfirmedOperation() && !s.conflict) {
        const bool locked = s.locked();
        const QPointer<TavixDynamicForm> form = form_;
        const bool incomplete = !s.canFinalize();
        std::function<void()> review;
        if (!locked) {
            // Runs on a later click, so the validation is copied and the form is held by a guarded
            // pointer: the next pass may have replaced it. While the state is locked the callback
            // stays empty and the panel gets nothing to call.
            review = [this, form, validation, incomplete] {
                if (form && !validation.issues.isEmpty()) {
                    tasks_.start(form->revealField(validation.issues.first().field.fieldKey, incomplete));
                }
            };
        }
        list->addWidget(new TavixFormReadiness(validation, review, list->parentWidget()));
    }
    // A second check that always allows gaps, used for advice alone. An unfinished answer that
    // blocks submitting need not block asking for suggestions.
    const TavixAnswerValidation draft = validateTavixAnswers(schema, s.answers, {.allowIncomplete = true});
    const bool serverIssues = form_ && form_->hasServerIssues();
    // Common to the first request and the further ones. An issue reported by the service blocks
    // both until the form no longer holds it, even when the local check finds nothing wrong.
    const bool adviceReady = !s.locked() && !s.loading && s.definition && !serverIssues && schema.isUsable() &&
                             draft.issues.isEmpty() && !s.advicePending();
    auto adviceLabel = [&](const char* key) {
        return s.advicePending() ? appFeatureText(this, QStringLiteral("建议生成中")) : v149Text(texts, QString::fromLatin1(key));
    };
    // A check-in with advice goes through two stages. Before there is a result only this button is
    // shown; afterwards it gives way to the submit button and, while rounds remain, the one for
    // more advice. The two advice buttons share an object name but are never on the page together.
    if (s.hasAdvice() && !s.hasAdviceResult()) {
        auto* advice = new QPushButton(adviceLabel("requestCheckinAdvice"));
        advice->setObjectName(QStringLiteral("checkin-advice-action"));
        advice->setProperty("buttonRole", QStringLiteral("filled"));
        // Having no session yet does not block the first request; a session with zero rounds left
        // does.
        advice->setEnabled(adviceReady && !s.needsUpdatedAdviceFlow() && (!s.session || s.session->remainingRounds() != 0));
        connect(advice, &QPushButton::clicked, this, [this] { tasks_.start(controller_->requestAdvice()); });
        auto* row = new QHBoxLayout;
        row->addWidget(checkinAdviceIcon(container_, checkinId_, 20));
        row->addWidget(advice, 1);
        list->addLayout(row);
    }
    // Without advice the check-in can be submitted directly. With advice this button appears only
    // after a result exists, which makes the user pass through the suggestions first.
    if (!s.hasAdvice() || s.hasAdviceResult()) {
        auto* primary = new QPushButton(v149Text(texts, QStringLiteral("directSubmit")));
        primary->setObjectName(QStringLiteral("checkin-primary-action"));
        primary->setProperty("buttonRole", QStringLiteral("filled"));
        primary->setDefault(true);
        // Stricter than the advice buttons: on top of an unlocked, loaded state it needs
        // canFinalize() and a full validation without issues, where advice accepts answers with
        // gaps.
        primary->setEnabled(!s.locked() && !s.loading && s.definition && s.canFinalize() && !serverIssues &&
                            validation.schema.isUsable() && validation.issues.isEmpty());
        connect(primary, &QPushButton::clicked, this, [this] { tasks_.start(controller_->finalize()); });
        list->addWidget(tavixAdaptiveAction(primary, this));
    }
    // Further rounds need a session that still has some. At zero the button is left out and
    // submitting is the only action remaining.
    if (s.hasAdvice() && s.hasAdviceResult() && s.session && s.session->remainingRounds() > 0) {
        auto* more = new QPushButton(adviceLabel("requestMoreCheckinAdvice"));
        more->setObjectName(QStringLiteral("checkin-advice-action"));
        more->setProperty("buttonRole", QStringLiteral("text"));
        more->setIcon(verdaneGlyphIcon(kSparkleGlyph, AppTheme::of(this)->scheme.primary, 18));
        more->setEnabled(adviceReady);
        connect(more, &QPushButton::clicked, this, [this] { tasks_.start(controller_->requestAdvice()); });
        list->addWidget(more, 0, Qt::AlignLeading);
    }
}

// Draws one advice with its status, charge, text and error. The card is used both in the block
// under the form and inside the revision it belongs to, so the same advice can be on the page
// twice, and two cards can share the object name.
QWidget* CheckinEditorPage::adviceCard(const CheckinAdvice& advice) {
    const QString status = advice.status();
    const std::optional<QString> content = advice.content();
    const AppLocalizations texts = AppLocalizations::of(this);
    // The starting label also covers PENDING and any status not named below.
    QString label = appFeatureText(this, QStringLiteral("建议已排队"));
    if (status == QStringLiteral("SUCCEEDED")) {
        label = appFeatureText(this, QStringLiteral("建议已完成"));
    } else if (status == QStringLiteral("FAILED")) {
        label = appFeatureText(this, QStringLiteral("建议失败"));
    } else if (status == QStringLiteral("RUNNING")) {
        label = appFeatureText(this, QStringLiteral("正在生成建议"));
    }
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    // Both the factory and the button it returns may be missing; the row then simply starts with
    // the icon. Text to read is passed only for advice that succeeded, and the button is disabled
    // while the advice is pending or running.
    const AiGeneratedNotice::ReadAloudButtonFactory factory = *container_.read(aiReadAloudButtonFactoryProvider);
    if (factory) {
        const QString text = status == QStringLiteral("SUCCEEDED") && content ? *content : QString();
        if (QWidget* button = factory(AiReadAloudRequest{.text = text,
                                                         .disabled = status == QStringLiteral("PENDING") || status == QStringLiteral("RUNNING")})) {
            row->addWidget(button);
        }
    }
    row->addWidget(checkinAdviceIcon(container_, checkinId_, 22));
    const QString charged = advice.chargedAmount();
    row->addWidget(checkinSectionLabel(label + QStringLiteral(" · ") + appFeatureText(this, QStringLiteral("本次扣费")) +
                                           u' ' + charged + u' ' + appFeatureText(this, QStringLiteral("点")),
                                       true),
                   1);
    auto* body = column({header});
    if (content) {
        body->layout()->addWidget(new PrivateMessageContent(*content, {}));
    }
    if (const std::optional<QString> error = advice.errorMessage()) {
        body->layout()->addWidget(wrapped(featureError(texts, *error)));
    }
    QFrame* card = editorCard("checkin-advice-card", body, AppTheme::of(this)->scheme.primaryContainer);
    // Appended to the sheet made by editorCard(), not set in its place, so the fill and the
    // rounded corners stay and the border is added.
    card->setStyleSheet(card->styleSheet() +
                        QStringLiteral("QFrame#checkin-advice-card{border:1px solid %1;}").arg(AppTheme::of(this)->scheme.primary.name()));
    return card;
}

// Shown in place of the form when there is a session but no form to fill in; s.session must be
// set. FINALIZED gets the submitted heading and every other status the canceled one.
QWidget* CheckinEditorPage::closedSection() {
    const CheckinEditorState& s = controller_->state();
    const bool finalized = s.session->status() == QStringLiteral("FINALIZED");
    const AppColorScheme& scheme = AppTheme::of(this)->scheme;
    auto* status = new QWidget;
    status->setObjectName(QStringLiteral("checkin-closed-status"));
    auto* statusRow = new QHBoxLayout(status);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->addWidget(glyphLabel(finalized ? kCheckCircleGlyph : kCancelGlyph, finalized ? scheme.primary : scheme.onSurfaceVariant, 20));
    statusRow->addWidget(checkinSectionLabel(finalized ? appFeatureText(this, QStringLiteral("已正式提交"))
                                                       : appFeatureText(this, QStringLiteral("已取消草稿")),
                                             true),
                         1);
    auto* body = column({status, new TavixAnswerList(s.session->schema(), s.session->answers())});
    // There are three cases: a readable record gets a button that opens it, a session that knows
    // only the record's id gets a note that it cannot be read now, and a session with neither gets
    // nothing.
    if (const std::optional<TavixCheckinRecord> record = s.session->finalRecord()) {
        auto* open = new QPushButton(appFeatureText(this, QStringLiteral("查看正式记录与最终反馈")));
        open->setObjectName(QStringLiteral("checkin-open-record"));
        makeTonal(open);
        const QString path = QStringLiteral("/practice/checkin-records/") +
                             QString::fromLatin1(QUrl::toPercentEncoding(record->recordId, {}, "."));
        // The path is worked out during this pass and captured by value, so the click does not
        // depend on a state that may have moved on.
        connect(open, &QPushButton::clicked, this, [this, path] {
            if (RouterView* view = RouterView::of(this)) {
                view->router().push(path);
            }
        });
        body->layout()->addWidget(open);
    } else if (s.session->finalRecordId()) {
        body->layout()->addWidget(wrapped(appFeatureText(this, QStringLiteral("正式记录暂不可读，修改与建议历史仍保留。"))));
    }
    return editorCard("checkin-closed-session", body, AppTheme::of(this)->scheme.surfaceContainer);
}

// Lists the session's revisions from the last to the first, each with its own answers and the
// advice given for it. All of them are shown against the session's one schema. Requires s.session.
QWidget* CheckinEditorPage::revisionHistory() {
    const CheckinEditorState& s = controller_->state();
    const AppLocalizations texts = AppLocalizations::of(this);
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("checkin-revision-history"));
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 12, 0, 0);
    auto* toggle = new CheckinSectionHeader(0, appFeatureText(this, QStringLiteral("查看填写历史")), {});
    toggle->setObjectName(QStringLiteral("checkin-revision-history-toggle"));
    layout->addWidget(toggle);
    auto* cards = new QWidget;
    auto* cardLayout = new QVBoxLayout(cards);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    const std::vector<Json> revisions = s.session->revisions();
    const std::vector<CheckinAdvice> advices = s.session->advices();
    for (auto it = revisions.rbegin(); it != revisions.rend(); ++it) {
        const qint64 number = it->value("revisionNo", qint64(0));
        const Json answers = checkinRevisionAnswers(*it);
        // The session id is part of the key, so a section opened for revision 3 of one session
        // does not open revision 3 of another. The key looks like "s1:3".
        const QString key = s.session->id() + u':' + QString::number(number);
        auto* card = new QWidget;
        card->setObjectName(key);
        auto* inner = new QVBoxLayout(card);
        // createdAt is read as milliseconds since the epoch; if it is missing, zero is used and
        // the header shows the epoch's own date.
        auto* header = new CheckinSectionHeader(
            0, appFeatureText(this, QStringLiteral("答案版本")) + u' ' + QString::number(number),
            formatLocalizedDateTime(texts, QDateTime::fromMSecsSinceEpoch(it->value("createdAt", qint64(0)))));
        header->setObjectName(QStringLiteral("checkin-revision-toggle"));
        inner->addWidget(header);
        auto* details = new QWidget;
        details->setObjectName(QStringLiteral("checkin-revision-details"));
        auto* detailLayout = new QVBoxLayout(details);
        detailLayout->setContentsMargins(0, 0, 0, 0);
        detailLayout->addWidget(new TavixAnswerList(s.session->schema(), answers));
        for (const CheckinAdvice& advice : advices) {
            // Advice belongs to the revision it was asked for, so a card appears only under the
            // matching number, and a revision without advice shows its answers alone.
            if (advice.revisionNo() == number) {
                detailLayout->addWidget(adviceCard(advice));
            }
        }
        inner->addWidget(details);
        // The current revision starts open and the others closed. If revision 2 was current and
        // untouched, saving revision 3 closes 2 and opens 3; a section the user has toggled keeps
        // the user's choice.
        keepOpenState(header, details, key, number == s.session->currentRevision());
        cardLayout->addWidget(card);
    }
    layout->addWidget(cards);
    keepOpenState(toggle, cards, QStringLiteral("revisions"), false);
    return section;
}

// The page draws its column anew on every change of its state (each typed
// character among them): what the user opened or closed is kept here.
void CheckinEditorPage::keepOpenState(CheckinSectionHeader* header, QWidget* body, const QString& key, bool openAtFirst) {
    // Nothing is stored until the user toggles the section, so until then openAtFirst is asked
    // again on each pass and may change its answer.
    const bool open = opened_.value(key, openAtFirst);
    // Both are set before the connection is made, so restoring a section is not recorded as a
    // choice of the user.
    header->setChecked(open);
    body->setVisible(open);
    // The body is the context, so the connection ends when the next pass deletes it, while the
    // choice itself stays in opened_.
    connect(header, &QAbstractButton::toggled, body, [this, body, key](bool now) {
        opened_.insert(key, now);
        body->setVisible(now);
    });
}

}  // namespace verdane
