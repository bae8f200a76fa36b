/*
 * Builds the whole card once in the constructor from a snapshot of one operation; nothing updates
 * it later, so a changed record needs a new card. The buttons do no work themselves: each click
 * goes out as a signal, and the owner of the card acts on it. Which buttons appear depends on the
 * caller's edit decision and on whether the record was never sent or was refused after sending.
 */
#include "features/offline_records/presentation/offline_queue_card.h"

#include "core/widgets/diagnostics/error_details_button.h"
#include "core/localization/app_inline_text.h"
#include "core/messages/feature_error.h"
#include "core/messages/feature_message.h"
#include "core/platform/local_time.h"
#include "core/theme/app_theme.h"
#include "features/offline_records/presentation/offline_queue_texts.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace verdane {

namespace {

// The button has no parent yet; adding it to the card's layout hands it to the card.
QPushButton* offlineQueueCardButton(const QString& text, const char* objectName) {
    auto* button = new QPushButton(text);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

// Language and theme come from the context because the card is not yet placed in the page while
// its constructor runs.
OfflineQueueCard::OfflineQueueCard(const OfflineOperation& operation, qint64 nowMs, bool canEdit,
                                   const QWidget* context, QWidget* parent)
    : QFrame(parent), operationId_(operation.operationId) {
    // The style sheet below matches this name, which keeps the border off the labels, as they are
    // QFrames too.
    setObjectName(QStringLiteral("offline-queue-card"));
    setProperty("operationId", operation.operationId);
    const AppLocalizations texts = AppLocalizations::of(context);
    const auto theme = AppTheme::of(context);
    setStyleSheet(QStringLiteral("QFrame#offline-queue-card { background: %1; border: 1px solid %2; border-radius: "
                                 "12px; }")
                      .arg(theme->scheme.surfaceContainerLow.name(), theme->scheme.outlineVariant.name()));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 8);
    layout->setSpacing(4);

    auto* title = new QLabel(offlineQueueRecordTitle(operation));
    title->setObjectName(QStringLiteral("offline-queue-card-title"));
    title->setWordWrap(true);
    QFont titleFont = title->font();
    // A 10 point font becomes 11 points.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.1);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    layout->addWidget(title);

    // The wording holds for nowMs and does not move on with the clock.
    auto* status = new QLabel(featureText(texts, offlineQueueStatusText(operation, nowMs)));
    status->setObjectName(QStringLiteral("offline-queue-card-status"));
    status->setWordWrap(true);
    status->setStyleSheet(QStringLiteral("color: %1;").arg(theme->scheme.onSurfaceVariant.name()));
    layout->addWidget(status);

    auto* created = new QLabel(featureMessage(
        texts, QStringLiteral("记录于 {p0}"),
        {localTime::fromMSecsSinceEpoch(operation.createdAtMs).toString(QStringLiteral("yyyy-MM-dd HH:mm"))}));
    created->setObjectName(QStringLiteral("offline-queue-card-created"));
    created->setStyleSheet(QStringLiteral("color: %1;").arg(theme->scheme.onSurfaceVariant.name()));
    layout->addWidget(created);

    // The message decides whether the error part appears: a diagnostic without a message is not
    // shown.
    if (operation.errorMessage) {
        auto* error = new QLabel(featureError(texts, *operation.errorMessage));
        error->setObjectName(QStringLiteral("offline-queue-card-error"));
        error->setWordWrap(true);
        error->setStyleSheet(QStringLiteral("color: %1;").arg(theme->scheme.error.name()));
        layout->addWidget(error);
        // The diagnostic is preferred, and the plain message stands in when there is none.
        auto* details = operation.diagnostic ? new ErrorDetailsButton(*operation.diagnostic)
                                             : new ErrorDetailsButton(*operation.errorMessage);
        layout->addWidget(details, 0, Qt::AlignLeft);
    }

    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(0, 4, 0, 0);
    actions->setSpacing(4);
    // This is the argument, not operation.canEdit(). The page also allows records refused after
    // sending, and denies practice entries while no editor is given.
    if (canEdit) {
        auto* edit = offlineQueueCardButton(featureText(texts, QStringLiteral("编辑")), "offline-queue-edit");
        connect(edit, &QPushButton::clicked, this, &OfflineQueueCard::editRequested);
        actions->addWidget(edit);
    }
    // At most one of the two removal buttons appears. A never-sent record can be deleted, a
    // refused one given up, and a record in another state, such as sent without a known result,
    // gets neither. A never-sent practice entry without an editor still gets the delete button
    // here, though it has no edit button.
    if (operation.canEdit()) {
        auto* remove =
            offlineQueueCardButton(featureText(texts, QStringLiteral("删除本机记录")), "offline-queue-delete");
        connect(remove, &QPushButton::clicked, this, &OfflineQueueCard::deleteRequested);
        actions->addWidget(remove);
    } else if (offlineQueueRefusedAfterSending(operation)) {
        auto* discard =
            offlineQueueCardButton(featureText(texts, QStringLiteral("放弃这条记录")), "offline-queue-discard");
        connect(discard, &QPushButton::clicked, this, &OfflineQueueCard::discardRequested);
        actions->addWidget(discard);
    }
    // Copying and retrying are offered in every state, so a record that can be neither edited nor
    // removed can still be backed up.
    auto* copy = offlineQueueCardButton(featureText(texts, QStringLiteral("复制备份")), "offline-queue-copy");
    connect(copy, &QPushButton::clicked, this, &OfflineQueueCard::copyRequested);
    actions->addWidget(copy);
    auto* retry = offlineQueueCardButton(featureText(texts, QStringLiteral("重试同步")), "offline-queue-retry");
    connect(retry, &QPushButton::clicked, this, &OfflineQueueCard::retryRequested);
    actions->addWidget(retry);
    // Takes up the spare width, so the buttons stay together on the left.
    actions->addStretch(1);
    layout->addLayout(actions);
}

}  // namespace verdane
