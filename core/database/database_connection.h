#pragma once
// Where the database file is, found only when the first statement opens it.
#include <QString>

#include <functional>

namespace verdane {

class DatabaseConnection {
public:
    static inline const QString fileName = QStringLiteral("verdane_app.db");

    // "verdane_app.db" directly in the user's documents folder.
    static DatabaseConnection inDocuments();
    static DatabaseConnection atPath(QString path);

    // Resolves the file path and creates its folder when missing. Throws
    // DatabaseException when the folder cannot be had. Runs on the worker.
    QString locate() const;

private:
    explicit DatabaseConnection(std::function<QString()> folder, QString file);
    std::function<QString()> folder_;
    QString file_;
};

}  // namespace verdane
