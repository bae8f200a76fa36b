#pragma once
// The compiled-in catalogue data (assets/l10n/messages.json): each key's three
// texts and the source texts that the source-text lookup maps onto keys.
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace verdane {

struct CatalogueMessage {
    QString english;
    QString simplified;
    std::optional<QString> traditional;  // absent: the Traditional catalogue shows the Simplified text
    QStringList sources;
};

class MessageCatalogue {
public:
    const CatalogueMessage* message(const QString& key) const;
    // The key whose message a source text stands for, or an empty string.
    QString keyForSource(const QString& source) const;
    const QHash<QString, CatalogueMessage>& messages() const { return messages_; }

private:
    friend const MessageCatalogue& messageCatalogue();
    MessageCatalogue();

    QHash<QString, CatalogueMessage> messages_;
    QHash<QString, QString> keysBySource_;
};

// The one catalogue of the program, read from the resources on first use.
const MessageCatalogue& messageCatalogue();

}  // namespace verdane
