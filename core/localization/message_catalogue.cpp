/*
 * Reads the whole message document once and builds two hashes from it: key to texts, and source
 * text to key. Neither changes after the constructor.
 */
#include "core/localization/message_catalogue.h"

#include "core/localization/resource_json.h"

namespace verdane {
namespace {

QString text(const Json& value) { return QString::fromStdString(value.get<std::string>()); }

}  // namespace

MessageCatalogue::MessageCatalogue() {
    const Json document = readResourceJson(QStringLiteral(":/l10n/messages.json"));
    messages_.reserve(int(document.size()));
    for (const auto& [key, entry] : document.items()) {
        CatalogueMessage message;
        message.english = text(entry.at("en"));
        message.simplified = text(entry.at("zh"));
        if (entry.contains("zh_TW")) {
            message.traditional = text(entry.at("zh_TW"));
        }
        const QString name = QString::fromStdString(key);
        if (entry.contains("sources")) {
            for (const Json& source : entry.at("sources")) {
                message.sources << text(source);
                // A source text listed under two keys ends up with the key read last, as insert
                // replaces.
                keysBySource_.insert(message.sources.last(), name);
            }
        }
        // Moved only now, since the source loop above still reads from message.sources.
        messages_.insert(name, std::move(message));
    }
}

// The pointer aims into the hash and stays valid because the one catalogue is constant and lives
// until the program ends.
const CatalogueMessage* MessageCatalogue::message(const QString& key) const {
    const auto found = messages_.constFind(key);
    return found == messages_.constEnd() ? nullptr : &found.value();
}

QString MessageCatalogue::keyForSource(const QString& source) const { return keysBySource_.value(source); }

const MessageCatalogue& messageCatalogue() {
    static const MessageCatalogue catalogue;
    return catalogue;
}

}  // namespace verdane
