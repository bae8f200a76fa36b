/*
 * Keeps a text file that describes the widgets on screen. A timer calls write(), which walks the
 * top-level windows and their children into one text, compares it with the last one saved and
 * replaces the file when they differ. The walk itself is static and needs no probe object; the
 * file name and the saved text belong to the instance.
 */
#include "core/widgets/automation/app_ui_probe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTimer>
#include <QWidget>

namespace verdane {
namespace {

// Tabs separate fields and newlines end records, so neither may occur inside a value.
QString probeField(QString text) {
    text.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

QString probeTextOf(const QWidget* widget) {
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        return label->text();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        return button->text();
    }
    if (const auto* line = qobject_cast<const QLineEdit*>(widget)) {
        // What the window hides (a password) stays out of the file too.
        return line->echoMode() == QLineEdit::Normal ? line->text() : QString();
    }
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) {
        return plain->toPlainText();
    }
    return {};
}

void describe(const QWidget* widget, QString& out) {
    // A hidden widget hides its children too, so the walk can stop here.
    if (!widget->isVisible()) {
        return;
    }
    const QString text = probeTextOf(widget);
    // Without a name or text a widget gets no line, but its children are still visited.
    if (!widget->objectName().isEmpty() || !text.isEmpty()) {
        const QPoint at = widget->mapToGlobal(QPoint(0, 0));
        out += probeField(widget->objectName()) + u'\t' + QString::number(at.x()) + u'\t' + QString::number(at.y()) +
               u'\t' + QString::number(widget->width()) + u'\t' + QString::number(widget->height()) + u'\t' +
               (widget->isEnabled() ? QStringLiteral("1") : QStringLiteral("0")) + u'\t' + probeField(text) + u'\n';
    }
    for (const QObject* child : widget->children()) {
        // A dialog is a window of its own, described with the other top-level windows.
        if (child->isWidgetType() && !static_cast<const QWidget*>(child)->isWindow()) {
            describe(static_cast<const QWidget*>(child), out);
        }
    }
}

// The file made readable by the user alone; each later save keeps its permissions.
void ownOnly(const QString& path) {
    QFile file(path);
    // A new file has the narrow permissions from the start; setPermissions() covers one that was
    // there before.
    if (!file.exists() && file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                                    QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.close();
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

}  // namespace

AppUiProbe::AppUiProbe(QString file, QObject* parent) : QObject(parent), file_(std::move(file)), timer_(new QTimer(this)) {
    ownOnly(file_);
    timer_->setInterval(150);
    connect(timer_, &QTimer::timeout, this, &AppUiProbe::write);
    timer_->start();
}

QString AppUiProbe::describeShownWidgets() {
    QString out;
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        describe(window, out);
    }
    return out;
}

void AppUiProbe::write() {
    const QString now = describeShownWidgets();
    if (now == written_) {
        return;
    }
    // The new text goes to a temporary file that commit() puts in place, so a reader does not meet
    // half a file. A failed save leaves written_ as it was, and the next tick, 150 ms later, tries
    // again.
    QSaveFile file(file_);
    if (file.open(QIODevice::WriteOnly) && file.write(now.toUtf8()) >= 0 && file.commit()) {
        written_ = now;
    }
}

void installAppUiProbeFromEnvironment() {
    const QString file = qEnvironmentVariable("VERDANE_UI_PROBE");
    // Needs the application object, so it must be called after that is made.
    if (!file.isEmpty() && qApp) {
        new AppUiProbe(file, qApp);
    }
}

}  // namespace verdane
