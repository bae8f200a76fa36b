/*
 * Looks up texts by key in named tables of one resource document and fills in their placeholders.
 * A text function fixes three things: the table, the rule that picks the language from the locale,
 * and what an unknown key yields, which is a fallback row, the key itself or an exception.
 * courseServiceReason and updateErrorText first turn a message or a code into a key and then use
 * those functions. The tables are built on demand and shared by the callers for the rest of the
 * program.
 */
#include "core/localization/topic_texts.h"

#include "core/error/platform_errors.h"
#include "core/localization/resource_json.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>

#include <array>
#include <memory>

namespace verdane {
namespace {

struct TopicRow {
    QString simplified;
    QString traditional;
    QString english;

    const QString& in(TextLanguage language) const {
        switch (language) {
            case TextLanguage::english:
                return english;
            case TextLanguage::traditional:
                return traditional;
            case TextLanguage::simplified:
                return simplified;
        }
        return simplified;
    }
};

using TopicTable = QHash<QString, TopicRow>;

// Each table is parsed and its rows become texts the first time the table is
// asked for, so the first page parses and builds only the table it shows.
const TopicTable& table(const QString& name) {
    static const ResourceJsonMembers document(QStringLiteral(":/l10n/topics.json"));
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<const TopicTable>> built;
    // The lock covers both lookup and building, so two threads cannot build the same table twice.
    const QMutexLocker lock(&mutex);
    if (const auto found = built.constFind(name); found != built.cend()) {
        return **found;
    }
    // Parsing errors and missing tables throw before the insert, so nothing half-built is kept and
    // the next call tries again.
    const std::optional<Json> rows = document.parse(name.toStdString());
    if (!rows) {
        throw StateError(QStringLiteral("Missing text table ") + name);
    }
    auto text = [](const Json& value) { return QString::fromStdString(value.get<std::string>()); };
    auto made = std::make_shared<TopicTable>();
    for (const auto& [key, row] : rows->items()) {
        made->insert(QString::fromStdString(key),
                     TopicRow{text(row.at("zh")), text(row.at("zh_TW")), text(row.at("en"))});
    }
    // The hash holds shared pointers, so a later insert that rehashes moves only the pointers. The
    // returned reference stays valid because no entry is ever removed.
    return **built.insert(name, std::move(made));
}

bool isHongKongOrTaiwan(const AppLocale& l) { return l.countryCode == u"TW" || l.countryCode == u"HK"; }
bool isTraditionalRegion(const AppLocale& l) { return isHongKongOrTaiwan(l) || l.countryCode == u"MO"; }

// Languages other than English get Chinese. Macau is not among the regions here: zh_MO without a
// script gives simplified, while the other two rules give traditional. For en, zh_CN and zh_TW the
// three rules agree.
TextLanguage ruleA(const AppLocale& l) {
    if (l.languageCode == u"en") {
        return TextLanguage::english;
    }
    return l.scriptCode == u"Hant" || isHongKongOrTaiwan(l) ? TextLanguage::traditional : TextLanguage::simplified;
}

// The one rule that sends other languages to English: fr gives english here and simplified under
// the other two.
TextLanguage ruleB(const AppLocale& l) {
    if (l.languageCode != u"zh") {
        return TextLanguage::english;
    }
    return l.scriptCode == u"Hant" || isTraditionalRegion(l) ? TextLanguage::traditional : TextLanguage::simplified;
}

TextLanguage ruleC(const AppLocale& l) {
    if (l.languageCode == u"en") {
        return TextLanguage::english;
    }
    return isTraditionalRegion(l) || l.scriptCode == u"Hant" ? TextLanguage::traditional : TextLanguage::simplified;
}

QString rowOrFallback(const QString& tableName, const QString& key, const QString& fallback, TextLanguage language) {
    const TopicTable& rows = table(tableName);
    const auto found = rows.constFind(key);
    // With neither the key nor the fallback in the table, value gives an empty row and so an empty
    // text. The row may be a temporary; in returns a reference into it, which the QString result
    // copies before it is gone.
    return (found != rows.constEnd() ? found.value() : rows.value(fallback)).in(language);
}

QString rowOrKey(const QString& tableName, const QString& key, TextLanguage language) {
    const TopicTable& rows = table(tableName);
    const auto found = rows.constFind(key);
    return found != rows.constEnd() ? found.value().in(language) : key;
}

}  // namespace

// Fills numbered placeholders in one pass over the table's text, so a "{1}" inside an argument is
// not expanded. With the text "{0} of {1}" and the single argument "3", {0} becomes 3 and copied
// moves to 3; {1} is skipped, and the tail from 3 on is appended, giving "3 of {1}".
QString v149Text(const AppLocalizations& context, const QString& key, const QStringList& arguments) {
    const QString text =
        rowOrFallback(QStringLiteral("v149Text"), key, QStringLiteral("unavailable"), ruleA(context.locale()));
    static const QRegularExpression placeholder(QStringLiteral("\\{([0-9]+)\\}"));
    QString result;
    qsizetype copied = 0;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        bool ok = false;
        const int index = match.capturedView(1).toInt(&ok);
        // A number too large for int fails the conversion. Leaving copied as it is keeps the
        // skipped placeholder in the next copied piece.
        if (!ok || index >= arguments.size()) {
            continue;
        }
        result += QStringView(text).mid(copied, match.capturedStart() - copied);
        result += arguments.at(index);
        copied = match.capturedEnd();
    }
    result += QStringView(text).mid(copied);
    return result;
}

QString courseServiceText(const AppLocalizations& context, const QString& key) {
    return rowOrFallback(QStringLiteral("courseServiceText"), key, QStringLiteral("unavailable"),
                         ruleA(context.locale()));
}

QString courseChatText(const AppLocalizations& context, const QString& key, const std::optional<QString>& value) {
    QString text =
        rowOrFallback(QStringLiteral("courseChatText"), key, QStringLiteral("unavailable"), ruleA(context.locale()));
    return text.replace(QStringLiteral("{0}"), value.value_or(QString()));
}

QString inspirationAssistantText(const AppLocalizations& context, const QString& key, std::optional<qint64> count,
                                 qint64 limit) {
    // A one has its own singular rows. The limit is tested together with the key, so limit 1 with
    // "selected" still reaches the count test; an absent count never equals 1.
    QString lookedUp = key;
    if (limit == 1 && key == u"sourcesHint") {
        lookedUp = QStringLiteral("oneSourceHint");
    } else if (limit == 1 && key == u"limit") {
        lookedUp = QStringLiteral("oneSourceLimit");
    } else if (count == 1 && key == u"selected") {
        lookedUp = QStringLiteral("oneSelected");
    }
    const TopicTable& rows = table(QStringLiteral("inspirationAssistantText"));
    const auto found = rows.constFind(lookedUp);
    // Falls back to the key as asked for, not to the singular one: "limit", not "oneSourceLimit".
    QString text = found != rows.constEnd() ? found.value().in(ruleB(context.locale())) : key;
    text.replace(QStringLiteral("{limit}"), QString::number(limit));
    // Without a count, a {count} in the text stays as it is.
    if (count) {
        text.replace(QStringLiteral("{count}"), QString::number(*count));
    }
    return text;
}

QString readAloudText(const AppLocalizations& context, const QString& key) {
    return rowOrKey(QStringLiteral("readAloudText"), key, ruleB(context.locale()));
}

QString calendarManagementText(const AppLocalizations& context, const QString& key) {
    return rowOrKey(QStringLiteral("calendarManagementText"), key, ruleB(context.locale()));
}

QString textPreferencesText(const AppLocalizations& context, const QString& key) {
    return rowOrKey(QStringLiteral("textPreferencesText"), key, ruleB(context.locale()));
}

QString updateText(const AppLocalizations& context, const QString& key) {
    return rowOrFallback(QStringLiteral("updateText"), key, QStringLiteral("failed"), ruleC(context.locale()));
}

QString privacyNoticeText(const AppLocalizations& context, const QString& key) {
    const TopicTable& rows = table(QStringLiteral("privacyNoticeText"));
    const auto found = rows.constFind(key);
    if (found == rows.constEnd()) {
        // Unlike the other lookups, an unknown key stops here with an exception and never becomes
        // visible text.
        throw ArgumentError(QStringLiteral("Unknown privacy notice text: ") + key);
    }
    return found.value().in(ruleC(context.locale()));
}

QString courseServiceReason(const AppLocalizations& context, const QString& reason) {
    static const QHash<QString, QString> keys{
        {QStringLiteral("尚未到开放时间，请在开放后填写。"), QStringLiteral("notOpen")},
        {QStringLiteral("填写期间已结束，原提交仍可查看。"), QStringLiteral("windowEnded")},
        {QStringLiteral("本期已提交；需要修改时请联系课程方退回。"), QStringLiteral("alreadySubmitted")},
    };
    const auto found = keys.constFind(reason);
    // The match is on the whole sentence with its closing full stop; other reasons are shown as
    // received.
    return found == keys.constEnd() ? reason : courseServiceText(context, found.value());
}

// Several codes can lead to one text: UPDATE_HASH_MISMATCH and UPDATE_MANIFEST_INVALID both give
// the "signature" row, while UPDATE_MANIFEST_EXPIRED has its own.
QString updateErrorText(const AppLocalizations& context, const QString& code) {
    static const QHash<QString, QString> keys{
        {QStringLiteral("UPDATE_NETWORK_FAILED"), QStringLiteral("network")},
        {QStringLiteral("UPDATE_HTTP_FAILED"), QStringLiteral("network")},
        {QStringLiteral("UPDATE_SIGNATURE_INVALID"), QStringLiteral("signature")},
        {QStringLiteral("UPDATE_HASH_MISMATCH"), QStringLiteral("signature")},
        {QStringLiteral("UPDATE_SOURCE_REJECTED"), QStringLiteral("signature")},
        {QStringLiteral("UPDATE_IDENTITY_MISMATCH"), QStringLiteral("signature")},
        {QStringLiteral("UPDATE_MANIFEST_INVALID"), QStringLiteral("signature")},
        {QStringLiteral("UPDATE_INSTALLED_SIGNATURE_UNAVAILABLE"), QStringLiteral("signatureRead")},
        {QStringLiteral("UPDATE_PACKAGE_SIGNATURE_UNAVAILABLE"), QStringLiteral("signatureRead")},
        {QStringLiteral("UPDATE_MANIFEST_EXPIRED"), QStringLiteral("expired")},
        {QStringLiteral("UPDATE_NOT_PUBLISHED"), QStringLiteral("unpublished")},
        {QStringLiteral("UPDATE_BUILD_UNSUPPORTED"), QStringLiteral("unsupported")},
        {QStringLiteral("UPDATE_SYSTEM_UNSUPPORTED"), QStringLiteral("system")},
        {QStringLiteral("UPDATE_STORAGE_FAILED"), QStringLiteral("storage")},
        {QStringLiteral("UPDATE_ACCESS_DENIED"), QStringLiteral("launchdenied")},
        {QStringLiteral("UPDATE_INSTALLER_MISSING"), QStringLiteral("launchmissing")},
        {QStringLiteral("UPDATE_INSTALL_CANCELLED"), QStringLiteral("launchcancelled")},
        {QStringLiteral("UPDATE_MACOS_READ_ONLY"), QStringLiteral("macReadOnly")},
        {QStringLiteral("UPDATE_MACOS_TRANSLOCATED"), QStringLiteral("macTranslocated")},
        {QStringLiteral("UPDATE_MACOS_PERMISSION"), QStringLiteral("macPermission")},
        {QStringLiteral("UPDATE_MACOS_INSTALL_FAILED"), QStringLiteral("macInstall")},
    };
    // Unknown codes get "failed", the same row updateText uses for an unknown key.
    return updateText(context, keys.value(code, QStringLiteral("failed")));
}

}  // namespace verdane
