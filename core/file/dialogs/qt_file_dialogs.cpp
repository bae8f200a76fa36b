/*
 * Implements the file dialogs and the image picker on QFileDialog without blocking the caller.
 * Every public operation goes through choose, which opens one window-modal dialog, suspends until
 * it finishes and returns the chosen paths. An empty list stands for a cancel, and the single-file
 * operations turn it into an empty optional.
 */
#include "core/file/dialogs/qt_file_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>
#include <qcorosignal.h>

namespace verdane {
namespace {

// The app's main window: the sheet or popup that asked for the dialog is
// often closing already, and a dialog parented to it never shows.
QWidget* ownerWindow() {
    // There is no active window while another application has the focus, so the first visible,
    // parentless, ordinary window is taken instead.
    QWidget* window = QApplication::activeWindow();
    if (!window) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && !top->parentWidget() && top->windowType() == Qt::Window) {
                window = top;
                break;
            }
        }
    }
    // Climbs from a popup or sheet to the window that holds its parent, and on until a window has
    // no parent. The result can still be null, which gives the dialog no owner.
    while (window && window->parentWidget()) {
        window = window->parentWidget()->window();
    }
    return window;
}

// The user's pictures or documents folder when there is one, else home.
QString startFolder(QStandardPaths::StandardLocation preferred) {
    const QString folder = QStandardPaths::writableLocation(preferred);
    return !folder.isEmpty() && QDir(folder).exists() ? folder : QDir::homePath();
}

// Shows the dialog over the app's window and waits for it; the chosen paths,
// or none when it was cancelled.
QCoro::Task<QStringList> choose(QFileDialog::FileMode mode, QFileDialog::AcceptMode accept, QString suggestedName,
                                QStringList filters, QStandardPaths::StandardLocation folder) {
    // The owner window deletes its child dialog when it is destroyed, which can happen during the
    // wait; the QPointer then becomes null.
    QPointer<QFileDialog> dialog = new QFileDialog(ownerWindow());
    dialog->setDirectory(startFolder(folder));
    dialog->setFileMode(mode);
    dialog->setAcceptMode(accept);
    if (!filters.isEmpty()) {
        dialog->setNameFilters(filters);
    }
    if (!suggestedName.isEmpty()) {
        dialog->selectFile(suggestedName);
    }
    dialog->setWindowModality(Qt::WindowModal);
    // The wait on the signal is set up before the dialog opens; open() returns at once and the
    // result arrives through finished.
    auto finished = qCoro(dialog.data(), &QDialog::finished);
    dialog->open();
    const int result = co_await std::move(finished);
    if (!dialog) {
        co_return {};
    }
    // The result decides, because selectedFiles can name a file even after a cancel.
    const QStringList chosen = result == QDialog::Accepted ? dialog->selectedFiles() : QStringList{};
    // Deletion is left to the event loop, as this code may be running inside the dialog's own
    // finished signal.
    dialog->deleteLater();
    co_return chosen;
}

const QStringList kImageFilters{QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp)")};

}  // namespace

QStringList QtFileDialogs::nameFilters(const QList<FileTypeGroup>& groups) {
    QStringList filters;
    for (const FileTypeGroup& group : groups) {
        QStringList patterns;
        for (const QString& extension : group.extensions) {
            // Extensions are given without a dot: label "PNG" with "png" becomes "PNG (*.png)",
            // and several patterns are separated by spaces.
            patterns.append(QStringLiteral("*.") + extension);
        }
        filters.append(group.label + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
    }
    return filters;
}

QCoro::Task<std::optional<QString>> QtFileDialogs::openFile(QList<FileTypeGroup> groups) {
    auto choosing = choose(QFileDialog::ExistingFile, QFileDialog::AcceptOpen, {}, nameFilters(groups),
                           QStandardPaths::DocumentsLocation);
    const QStringList chosen = co_await std::move(choosing);
    co_return chosen.isEmpty() ? std::nullopt : std::optional(chosen.first());
}

QCoro::Task<std::optional<QString>> QtFileDialogs::saveFile(QString suggestedName, QList<FileTypeGroup> groups) {
    // AnyFile lets the user type a name that does not exist yet.
    auto choosing = choose(QFileDialog::AnyFile, QFileDialog::AcceptSave, suggestedName, nameFilters(groups),
                           QStandardPaths::DocumentsLocation);
    const QStringList chosen = co_await std::move(choosing);
    co_return chosen.isEmpty() ? std::nullopt : std::optional(chosen.first());
}

QCoro::Task<std::optional<QString>> QtImagePicker::pickImage() {
    auto choosing = choose(QFileDialog::ExistingFile, QFileDialog::AcceptOpen, {}, kImageFilters,
                           QStandardPaths::PicturesLocation);
    const QStringList chosen = co_await std::move(choosing);
    co_return chosen.isEmpty() ? std::nullopt : std::optional(chosen.first());
}

QCoro::Task<QStringList> QtImagePicker::pickMultiImage(int limit) {
    auto choosing = choose(QFileDialog::ExistingFiles, QFileDialog::AcceptOpen, {}, kImageFilters,
                           QStandardPaths::PicturesLocation);
    const QStringList chosen = co_await std::move(choosing);
    // The dialog sets no limit itself, so extra files are dropped here: with a limit of 3, five
    // chosen files become the first three. A shorter list is returned whole.
    co_return chosen.mid(0, limit);
}

}  // namespace verdane
