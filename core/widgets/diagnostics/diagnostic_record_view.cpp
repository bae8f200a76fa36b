/*
 * Shows one network event as a title, a selectable detail text and, for a failure, a button to its
 * error details. The constructor builds everything once from the view's own copy of the event,
 * using the two static text functions, so title and details keep the locale they were built with.
 * The store matters only when the button is clicked.
 */
#include "core/widgets/diagnostics/diagnostic_record_view.h"

#include "core/diagnostics/diagnostic_store.h"
#include "core/diagnostics/diagnostic_text.h"
#include "core/widgets/diagnostics/error_details_dialog.h"
#include "core/widgets/diagnostics/error_details_snapshot.h"
#include "core/platform/local_time.h"
#include "core/theme/app_label_color.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/diagnostics/diagnostic_icons.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace verdane {

// Takes both parts from one converted value, so date and time agree near midnight. The date
// follows the locale, the time does not: 2:05:09 in the afternoon reads 14:05:09 in any language.
QString DiagnosticRecordView::timeText(const QLocale& locale, const QDateTime& time) {
    const QDateTime local = localTime::toLocal(time);
    return locale.toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           local.time().toString(QStringLiteral("HH:mm:ss"));
}

// Optional values add their part only when present. With business code E42, status 409, 120 ms,
// source "server" and id "a1" the lines are "E42 · HTTP 409", "120 ms · server" and "ID: a1";
// without a business code the first line starts with the general code.
QString DiagnosticRecordView::detailText(const NetworkDiagnostic& event) {
    QStringList lines;
    QString first = event.businessCode.value_or(event.code);
    if (event.status) {
        first += QStringLiteral(" \u00B7 HTTP ") + QString::number(*event.status);
    }
    lines << first << QString::number(event.elapsedMs) + QStringLiteral(" ms \u00B7 ") + event.responseSource;
    if (event.osCode) {
        lines << QStringLiteral("OS: ") + QString::number(*event.osCode);
    }
    if (event.tlsReason) {
        lines << QStringLiteral("TLS: ") + *event.tlsReason;
    }
    lines << QStringLiteral("ID: ") + event.id;
    if (event.serverId) {
        lines << QStringLiteral("Server ID: ") + *event.serverId;
    }
    return lines.join(QLatin1Char('\n'));
}

DiagnosticRecordView::DiagnosticRecordView(NetworkDiagnostic event, std::shared_ptr<DiagnosticStore> store,
                                           QWidget* parent)
    : QWidget(parent), event_(std::move(event)), store_(std::move(store)) {
    setObjectName(QStringLiteral("diagnostic-record"));
    const AppColorScheme& scheme = AppTheme::of(parent)->scheme;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(4);
    auto* title = new QLabel(timeText(locale(), event_.at) + QStringLiteral(" \u00B7 ") + event_.method +
                             QLatin1Char(' ') + event_.route);
    setAppTextStyle(title, AppTextStyle::titleSmall);
    column->addWidget(title);
    auto* details = new QLabel(detailText(event_));
    details->setObjectName(QStringLiteral("diagnostic-record-details"));
    // QLabel guesses the format by default, so a code or reason that looks like markup would be
    // rendered and not shown as it is.
    details->setTextFormat(Qt::PlainText);
    details->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setAppTextStyle(details, AppTextStyle::bodySmall);
    setAppLabelColor(details, scheme.onSurfaceVariant);
    column->addWidget(details);
    if (event_.failed()) {
        auto* open =
            new QPushButton(verdaneGlyphIcon(diagnosticIcons::info, scheme.primary), errorDetailsTitle(locale()));
        open->setObjectName(QStringLiteral("diagnostic-record-details-button"));
        open->setFlat(true);
        open->setCursor(Qt::PointingHandCursor);
        // The snapshot is made at the click, from the store as it is then. Without a store the
        // click does nothing.
        connect(open, &QPushButton::clicked, this, [this] {
            if (store_) {
                showErrorDetails(this, ErrorDetailsSnapshot::fromEvent(event_, *store_));
            }
        });
        column->addWidget(open, 0, Qt::AlignLeading);
    }
}

}  // namespace verdane
