/*
 * Shows one commitment in a dialog, with buttons to delete it, mark it fulfilled or open related
 * pages. The controller owns the state; the page throws its widgets away and builds them anew from
 * that state whenever the controller or the signed-in user changes. Button presses start
 * coroutines, which ask for confirmation where needed, pass the write to the controller and close
 * the dialog once it succeeds. Those coroutines can outlast the page, so they check that it still
 * exists before touching it after a wait.
 */
#include "features/verdane/presentation/pages/commitment_detail_page.h"

#include "core/di/guard.h"
#include "core/di/provider.h"
#include "core/error/platform_errors.h"
#include "core/icons/verdane_icons.h"
#include "core/localization/app_inline_text.h"
#include "core/messages/feature_error.h"
#include "core/platform/local_time.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/text/plain_text_label.h"
#include "features/auth/application/auth_providers.h"
#include "features/verdane/application/commitment_detail_controller.h"
#include "features/verdane/presentation/pages/verdane_home_hooks.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace verdane {
namespace {

constexpr char32_t detailScheduleGlyph = 0xEFD6;   // schedule
constexpr char32_t detailEventGlyph = 0xE878;      // event
constexpr char32_t detailHandshakeGlyph = 0xEBCB;  // handshake

// The last status leaves the switch and shares the final return with any value outside the enum.
// Without a default case, compilers can warn when a new status is not handled.
QString detailStatusSource(CommitmentStatus status) {
    switch (status) {
        case CommitmentStatus::pending:
            return QStringLiteral("待履行");
        case CommitmentStatus::fulfilled:
            return QStringLiteral("已履行");
        case CommitmentStatus::expired:
            return QStringLiteral("已过期");
        case CommitmentStatus::unfulfilled:
            break;
    }
    return QStringLiteral("未履行");
}

// Converts to local time before formatting, and drops the seconds: 9:05:40 in the morning shows as
// 09:05.
QString detailTime(const QDateTime& time) {
    return localTime::toLocal(time).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// The label is given as source text and translated here, while the value must arrive ready for
// display. The row has no parent yet, so the caller has to put it into a layout.
QWidget* detailRow(QWidget* context, char32_t glyph, const QString& labelSource, const QString& value) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const auto theme = AppTheme::of(context);
    // A theme may leave the variant colour unset; an invalid colour is replaced by the plain
    // surface text colour.
    const QColor iconColor =
        theme->scheme.onSurfaceVariant.isValid() ? theme->scheme.onSurfaceVariant : theme->scheme.onSurface;
    auto* icon = new QLabel;
    QPixmap pixmap(36, 36);
    pixmap.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is copied into the label.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        paintVerdaneIcon(painter, QRectF(0, 0, 36, 36), VerdaneIcon{glyph}, 36, iconColor);
    }
    // The 36 pixels now count as 18 logical ones, which keeps the icon sharp on dense screens. Set
    // before painting, the ratio would double the painter's coordinates and the 36-unit icon would
    // run off the pixmap.
    pixmap.setDevicePixelRatio(2);
    icon->setPixmap(pixmap);
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto* label = new QLabel(appFeatureText(context, labelSource) + QStringLiteral("  "));
    auto* text = new QLabel(value);
    text->setWordWrap(true);
    for (QLabel* part : {label, text}) {
        setAppTextStyle(part, AppTextStyle::bodySmall);
    }
    layout->addWidget(label, 0, Qt::AlignTop);
    layout->addWidget(text, 1, Qt::AlignTop);
    return row;
}

// The notice's text: what the view shows and the error that caused it.
QString detailNoticeText(QWidget* context, const CommitmentDetailNotice& notice) {
    const AppLocalizations texts = AppLocalizations::of(context);
    switch (notice.reason) {
        case CommitmentDetailNotice::Reason::cachedCopyShown:
            // Here the error's text follows a statement that the cached copy is shown; a failed
            // write, below, yields the error's text alone.
            return featureError(texts, appFeatureText(context, QStringLiteral("当前显示本机缓存")) +
                                           QStringLiteral("：") + featureError(texts, notice.error));
        case CommitmentDetailNotice::Reason::writeFailed:
            break;
    }
    return featureError(texts, errorText(notice.error));
}

// The key becomes the object name, by which the button can be found, and must be Latin-1 text.
QPushButton* detailTextButton(const QString& text, const char* key) {
    auto* button = new QPushButton(text);
    button->setObjectName(QString::fromLatin1(key));
    button->setFlat(true);
    return button;
}

}  // namespace

CommitmentDetailPage::CommitmentDetailPage(ProviderContainer& container, domain::CommitmentEntity commitment,
                                           QWidget* context, QWidget* parent)
    : QWidget(parent),
      container_(container),
      context_(context),
      controller_(std::make_shared<CommitmentDetailController>(container, std::move(commitment))) {
    setObjectName(QStringLiteral("commitment-detail-page"));
    // The state passed in is ignored because rebuild reads the current one from the controller.
    // Listening starts before the refresh below, so its changes reach the view.
    controller_->listen(this, [this](const CommitmentDetailState&) { rebuild(); });
    userWatch_ = std::make_unique<ProviderSubscription>(
        container.listen(currentUserIdProvider, [self = QPointer<CommitmentDetailPage>(this)] {
            if (self) {
                // The rebuild is queued so that the widgets are not replaced in the middle of the
                // provider's notification. The page may vanish before the notice arrives or before
                // the queued call runs, hence a check at each point.
                QMetaObject::invokeMethod(
                    self,
                    [self] {
                        if (self) {
                            self->rebuild();
                        }
                    },
                    Qt::QueuedConnection);
            }
        }));
    if (context) {
        setLocale(context->locale());
    }
    // The commitment passed in is shown at once, without waiting for the refresh.
    rebuild();
    tasks_.start(controller_->refresh());
}

// Texts and theme are looked up from the given context widget, or from the page itself when there
// is none. The cast is needed because this method is const while the lookups take a mutable
// widget.
QWidget* CommitmentDetailPage::look() const {
    return context_ ? context_.data() : const_cast<CommitmentDetailPage*>(this);
}

CommitmentDetailPage::~CommitmentDetailPage() = default;

// These accessors read through to the controller; the page keeps no copy of the state that could
// go stale.
const domain::CommitmentEntity& CommitmentDetailPage::record() const { return controller_->state().record; }
bool CommitmentDetailPage::busy() const { return controller_->state().busy; }
bool CommitmentDetailPage::queued() const { return controller_->state().queued; }
bool CommitmentDetailPage::refreshed() const { return controller_->state().refreshed; }

// Composed by the same helper as the label in the view, so both give the same wording.
std::optional<QString> CommitmentDetailPage::notice() const {
    const auto& notice = controller_->state().notice;
    return notice ? std::optional(detailNoticeText(look(), *notice)) : std::nullopt;
}

void CommitmentDetailPage::rebuild() {
    // A widget accepts a new layout only when it has none. Deleting the layout leaves the widgets
    // it arranged alive, so they are removed separately below.
    delete layout();
    // Later: a button of the old view may be the one whose press rebuilds it.
    for (QWidget* old : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        old->hide();
        // Detaching takes the old view out of the page at once, although its deletion waits for
        // the event loop. Only direct children need this, as deeper widgets go with their parents.
        old->setParent(nullptr);
        old->deleteLater();
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Tested after the old view is gone, so a change of account empties a page that was already
    // filled. If the owner signs in again, the next rebuild fills it.
    if (!controller_->ownerSignedIn()) {
        return;  // another account signed in: nothing of this one is shown
    }
    const auto theme = AppTheme::of(look());
    const CommitmentDetailState& shown = controller_->state();
    const domain::CommitmentEntity& record = shown.record;

    auto* title = new QWidget;
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    auto* heading = new QLabel(appFeatureText(look(), QStringLiteral("承诺详情")));
    QFont headingFont = heading->font();
    headingFont.setPixelSize(18);
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);
    // The stretch gives the heading all spare width and pushes the status to the far edge.
    titleRow->addWidget(heading, 1);
    auto* status = new QLabel(appFeatureText(look(), detailStatusSource(record.status)));
    status->setObjectName(QStringLiteral("commitment-detail-status"));
    status->setStyleSheet(QStringLiteral("color: %1; background: rgba(33, 150, 243, 31); border-radius: 8px; "
                                         "padding: 4px 8px; font-size: 11px;")
                              .arg(theme->scheme.primary.name()));
    titleRow->addWidget(status, 0, Qt::AlignVCenter);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* text = new PlainTextLabel(record.content);
    text->setObjectName(QStringLiteral("commitment-detail-content"));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setAppTextStyle(text, AppTextStyle::bodyLarge);
    column->addWidget(new AppAdaptiveContentPanel(
        text, {.padding = QMargins(16, 16, 16, 16),
               .radii = AppCornerRadii::all(20),
               .fill = appThemeSubtleFillColor(look(), QColor(158, 158, 158, 13)),
               .border = AppBorderSide{appThemeNeutralBorderColor(look(), QColor(158, 158, 158, 51)), 1}}));
    column->addSpacing(18);
    column->addWidget(detailRow(look(), detailScheduleGlyph, QStringLiteral("记录时间"), detailTime(record.timestamp)));
    column->addSpacing(10);
    column->addWidget(
        detailRow(look(), detailEventGlyph, QStringLiteral("截止时间"),
                  record.deadline ? detailTime(*record.deadline) : appFeatureText(look(), QStringLiteral("未设置"))));
    column->addSpacing(10);
    // A missing action id and an empty one both mean that the commitment stands alone; one tied to
    // an action gets no type row.
    if (!record.actionId || record.actionId->isEmpty()) {
        auto* type = detailRow(look(), detailHandshakeGlyph, QStringLiteral("类型"),
                               appFeatureText(look(), QStringLiteral("独立承诺")));
        type->setObjectName(QStringLiteral("commitment-detail-type"));
        column->addWidget(type);
    }
    // The button needs both a usable entry id and a registered opener, otherwise pressing it could
    // lead nowhere.
    if (record.practiceEntryId && !record.practiceEntryId->isEmpty() &&
        *container_.read(verdanePracticeEntryPageProvider)) {
        auto* practice = detailTextButton(appFeatureText(look(), QStringLiteral("查看所属练习")),
                                          "commitment-detail-practice-entry");
        connect(practice, &QPushButton::clicked, this, [this] { tasks_.start(openPracticeEntry()); });
        column->addWidget(practice, 0, Qt::AlignLeft);
    }
    if (shown.notice) {
        auto* notice = new QLabel(detailNoticeText(look(), *shown.notice));
        notice->setObjectName(QStringLiteral("commitment-detail-notice"));
        notice->setWordWrap(true);
        notice->setStyleSheet(QStringLiteral("color: %1;").arg(theme->scheme.error.name()));
        column->addSpacing(10);
        column->addWidget(notice);
    }
    // Offered only while a change to this commitment waits in the queue and a queue page has been
    // registered.
    if (shown.queued && *container_.read(verdaneOfflineQueuePageProvider)) {
        auto* manage = detailTextButton(appFeatureText(look(), QStringLiteral("管理待同步内容／编辑")),
                                        "commitment-detail-manage-queue");
        connect(manage, &QPushButton::clicked, this, [this] { tasks_.start(openOfflineQueue()); });
        column->addWidget(manage, 0, Qt::AlignLeft);
    }
    // Takes up leftover height, so that short content stays at the top.
    column->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, which lets long text wrap instead of scrolling
    // sideways.
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    // Neither the viewport nor the content paints a background, so the dialog's own shows through.
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    // The width lies between 240 and 520 for any non-negative hint: a hint of 200 gives 440, one
    // of 400 gives 520. The height follows the content up to 420, and taller content scrolls.
    scroll->setMinimumSize(std::min(content->sizeHint().width(), 280) + 240,
                           std::min(content->sizeHint().height(), 420));

    QList<QAbstractButton*> actions;
    auto* remove = detailTextButton(appFeatureText(look(), QStringLiteral("删除")), "commitment-detail-delete");
    remove->setStyleSheet(QStringLiteral("color: #F44336;"));
    // Deleting is blocked only during a running write and stays possible for a queued commitment,
    // unlike fulfilling below.
    remove->setEnabled(!shown.busy);
    connect(remove, &QPushButton::clicked, this, [this] { tasks_.start(mutate(true)); });
    actions.append(remove);
    if (record.status == CommitmentStatus::pending) {
        auto* fulfil = detailTextButton(appInlineText(look(), "履行", "履行", "Fulfill"), "commitment-detail-fulfil");
        // A queued commitment cannot be fulfilled from here; the button stays visible but
        // disabled.
        fulfil->setEnabled(!shown.busy && !shown.queued);
        connect(fulfil, &QPushButton::clicked, this, [this] { tasks_.start(mutate(false)); });
        actions.append(fulfil);
    }
    auto* ok = detailTextButton(appInlineText(look(), "确定", "確定", "OK"), "commitment-detail-ok");
    connect(ok, &QPushButton::clicked, this, [this] { dismissAppDialog(this); });
    actions.append(ok);

    layout->addWidget(new AppAdaptiveAlertDialog(
        {.title = AppDialogTitle(title), .content = scroll, .actions = actions, .maxWidth = 900}));
}

// Deletes when `remove` is true, after a confirmation, and otherwise fulfils straight away. The
// guard tells after each wait whether the page still exists.
QCoro::Task<> CommitmentDetailPage::mutate(bool remove) {
    const auto self = guardOf(this);
    if (remove) {
        // The texts are fetched up front and captured by value, so building the dialog does not
        // reach back into the page.
        const QString title = appFeatureText(look(), QStringLiteral("删除承诺？"));
        const QString body = appFeatureText(look(), QStringLiteral("删除将影响对应记录及练习统计。"));
        const QString keep = appFeatureText(look(), QStringLiteral("保留"));
        const QString confirm = appFeatureText(look(), QStringLiteral("删除"));
        auto asking = showAppAnchoredDialog(this, [title, body, keep, confirm] {
            auto* text = new QLabel(body);
            text->setWordWrap(true);
            auto* no = detailTextButton(keep, "commitment-delete-keep");
            auto* yes = detailTextButton(confirm, "commitment-delete-confirm");
            // Each button is its own connection context and closes the dialog it sits in, handing
            // over the answer awaited below.
            QObject::connect(no, &QPushButton::clicked, no, [no] { closeAppDialog(no, false); });
            QObject::connect(yes, &QPushButton::clicked, yes, [yes] { closeAppDialog(yes, true); });
            return new AppAdaptiveAlertDialog(
                {.title = AppDialogTitle(title), .content = text, .actions = {no, yes}, .maxWidth = 560});
        });
        const std::optional<QVariant> answer = co_await std::move(asking);
        // Closing the dialog without an answer counts as keeping the commitment. The page is
        // checked first, because the next step reads one of its members.
        if (!self || !answer || !answer->toBool()) {
            co_return;
        }
    }
    // The local copy of the shared pointer keeps the controller alive through the write, even if
    // the page is destroyed meanwhile.
    const auto controller = controller_;
    auto writing = controller->mutate(remove);
    const bool done = co_await std::move(writing);
    // A write that reports false leaves the dialog open, so the user can still see the commitment
    // and try again.
    if (self && done) {
        dismissAppDialog(self.get());
    }
}

QCoro::Task<> CommitmentDetailPage::openOfflineQueue() {
    const auto builder = *container_.read(verdaneOfflineQueuePageProvider);
    // The builder is read afresh on each press and may be empty by now, even though the button was
    // shown.
    if (!builder) {
        co_return;
    }
    // The lambda captures the container's address rather than the page. Nothing after the wait
    // uses the page, so no guard is taken.
    ProviderContainer* container = &container_;
    auto showing = showAppAnchoredDialog(this, [builder, container] { return builder(*container); });
    co_await std::move(showing);
}

QCoro::Task<> CommitmentDetailPage::openPracticeEntry() {
    const VerdanePracticeEntryOpener opener = *container_.read(verdanePracticeEntryPageProvider);
    // Copied before the opener runs, since a refresh may replace the record while the entry is
    // open.
    const std::optional<QString> entryId = controller_->state().record.practiceEntryId;
    if (!opener || !entryId) {
        co_return;
    }
    auto opening = opener(this, container_, *entryId);
    co_await std::move(opening);
}

}  // namespace verdane
