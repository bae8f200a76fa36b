/*
 * Holds a recipe for the database path and works it out on demand. Both factories store a folder
 * function and a file name; locate calls the function, makes the folder if needed and joins the
 * two.
 */
#include "core/database/database_connection.h"

#include "core/database/database_errors.h"
#include "core/platform/app_folders.h"

#include <QDir>
#include <QFileInfo>

namespace verdane {

DatabaseConnection::DatabaseConnection(std::function<QString()> folder, QString file)
    : folder_(std::move(folder)), file_(std::move(file)) {}

DatabaseConnection DatabaseConnection::inDocuments() {
    return DatabaseConnection([] { return AppFolders::documents(); }, fileName);
}

DatabaseConnection DatabaseConnection::atPath(QString path) {
    // The folder is made absolute here, so a relative path keeps its meaning if the working
    // directory changes before locate runs.
    const QFileInfo info(path);
    return DatabaseConnection([folder = info.absolutePath()] { return folder; }, info.fileName());
}

QString DatabaseConnection::locate() const {
    const QString folder = folder_();
    if (folder.isEmpty()) {
        throw DatabaseException(QStringLiteral("No documents folder is available for the database"));
    }
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
        throw DatabaseException(QStringLiteral("The database folder %1 cannot be created").arg(folder));
    }
    return QDir(folder).filePath(file_);
}

}  // namespace verdane
