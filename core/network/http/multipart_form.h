#pragma once
// A multipart/form-data body of text fields and files. A value type: every
// send encodes it afresh, so a replay or a retry sends the same form again.
#include <QByteArray>
#include <QList>
#include <QString>

namespace verdane {

class MultipartForm {
public:
    struct Field {
        QString name;
        QString value;
    };
    struct File {
        QString name;
        QString fileName;
        QString contentType;
        QByteArray content;
    };
    struct Encoded {
        QString contentType;  // "multipart/form-data; boundary=..."
        QByteArray bytes;
    };

    MultipartForm();

    void addField(QString name, QString value);
    void addFile(File file);

    const QList<Field>& fields() const { return fields_; }
    const QList<File>& files() const { return files_; }
    const QString& boundary() const { return boundary_; }

    Encoded encode() const;

private:
    QString boundary_;
    QList<Field> fields_;
    QList<File> files_;
};

}  // namespace verdane
