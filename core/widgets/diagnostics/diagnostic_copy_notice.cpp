/*
 * Shows a warning in a rounded box and keeps its words and colours in step with the language, the
 * theme and the name of the copy button. Construction, a new label and the watched events all go
 * through sync(), which rebuilds the whole text from the stored label.
 */
#include "core/widgets/diagnostics/diagnostic_copy_notice.h"

#include "core/diagnostics/diagnostic_text.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_label_color.h"
#include "core/theme/app_theme.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace verdane {

DiagnosticCopyNotice::DiagnosticCopyNotice(QString copyLabel, QWidget* parent)
    : QLabel(parent), copyLabel_(std::move(copyLabel)) {
    setObjectName(QStringLiteral("diagnostic-copy-notice"));
    setWordWrap(true);
    setContentsMargins(12, 12, 12, 12);
    QFont bold = font();
    bold.setWeight(QFont::Bold);
    setFont(bold);
    sync();
}

// The label is quoted inside the second line: with Copy, the English text ends in: Tap “Copy” and
// send the text to support.
QString DiagnosticCopyNotice::noticeText(const QLocale& locale, const QString& copyLabel) {
    return diagnosticText(
        locale,
        QStringLiteral("不要将此界面截图发给他人！\n请点「") + copyLabel + QStringLiteral("」，把文字发给客服。"),
        QStringLiteral("Do not send a screenshot of this screen.\nTap \u201C") + copyLabel +
            QStringLiteral("\u201D and send the text to support."),
        QStringLiteral("不要將此畫面截圖傳給他人！\n請點「") + copyLabel + QStringLiteral("」，把文字傳給客服。"));
}

void DiagnosticCopyNotice::setCopyLabel(QString copyLabel) {
    copyLabel_ = std::move(copyLabel);
    sync();
}

bool DiagnosticCopyNotice::event(QEvent* event) {
    // Show counts too, since the locale and theme may have changed with the parent since
    // construction.
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::Show ||
        event->type() == AppScopeChangedEvent::eventType()) {
        sync();
    }
    return QLabel::event(event);
}

void DiagnosticCopyNotice::sync() {
    setText(noticeText(locale(), copyLabel_));
    setAppLabelColor(this, AppTheme::of(this)->scheme.onErrorContainer);
}

void DiagnosticCopyNotice::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(box, AppTheme::of(this)->scheme.errorContainer);
    // QLabel paints this same widget with its own painter, so this one must end first. The box
    // comes before the text, which it would otherwise cover.
    painter.end();
    QLabel::paintEvent(event);
}

}  // namespace verdane
