/*
 * Turns import input (pasted text, a file's bytes or an address) into a request path and body, or
 * throws before any request exists. Both import entry points measure the UTF-8 size first; an
 * address is then settled at once, while pasted and file text share documentImport and so meet the
 * same object and version checks. The remaining functions serve an editor: they move an item,
 * build the document from the typed fields, measure it against the same byte limit and make an
 * item from its fields.
 */
#include "features/practice/domain/practice_configuration_rules.h"

#include "core/error/data_format_exception.h"
#include "core/localization/feature_text.h"
#include "features/practice/domain/practice_configuration_text.h"

#include <QStringEncoder>
#include <QUrl>

#include <string>

namespace verdane {
namespace {

// The text in UTF-8 exactly as QString::toUtf8 gives it, written straight into
// the string the request keeps.
std::string utf8Of(const QString& text) {
    // Stateless makes a high surrogate at the very end of the text an error at once, instead of
    // being held back for a following call, so hasError() below catches it too.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    // requiredSpace is an upper bound, not the exact size, so the buffer starts too long and is
    // cut once the end is known.
    std::string utf8(std::size_t(encoder.requiredSpace(text.size())), '\0');
    const char* const end = encoder.appendToBuffer(utf8.data(), text);
    if (encoder.hasError()) {
        // A lone surrogate: the encoder writes U+FFFD for it, QString::toUtf8 "?".
        const QByteArray replaced = text.toUtf8();
        return std::string(replaced.constData(), std::size_t(replaced.size()));
    }
    utf8.resize(std::size_t(end - utf8.data()));
    return utf8;
}

// A file's text goes as it is, in the field "json".
PracticeConfigurationImport fileImport(std::string utf8) {
    Json body = Json::object();
    body["json"] = std::move(utf8);
    return {QStringLiteral("/practice/configurations/import-file"), std::move(body)};
}

// Counts bytes, not characters: 700,000 Chinese characters of three bytes each make 2,100,000
// bytes and are refused, though the text looks short. A text of exactly 2,097,152 bytes passes.
void checkImportSize(const AppLocalizations& texts, const std::string& utf8) {
    if (qint64(utf8.size()) > practiceConfigurationMaxBytes) {
        throw FormatException(featureText(texts, QStringLiteral("配置超过 2 MiB")));
    }
}

// A pasted document or a file's text: a v1 configuration object.
PracticeConfigurationImport documentImport(const AppLocalizations& texts, bool file, std::string utf8) {
    // The common file needs no document: its text is sent as it is.
    if (file && plainVersionOneConfiguration(utf8)) {
        return fileImport(std::move(utf8));
    }
    Json document;
    try {
        document = Json::parse(utf8.cbegin(), utf8.cend());
    } catch (const Json::parse_error& error) {
        throw FormatException(QString::fromUtf8(error.what()));
    }
    // A list or a bare number parses without error, so it is turned away here with its own error
    // type, before the members are looked up.
    if (!document.is_object()) {
        throw DataFormatException(QStringLiteral("缺少对象数据"), DataOperation::apiObject);
    }
    const auto version = document.find("schemaVersion");
    const auto items = document.find("items");
    // is_number() goes first because get<double>() throws on a string. Comparing as a double
    // accepts both 1 and 1.0, while the string "1" is refused.
    if (version == document.end() || !version->is_number() || version->get<double>() != 1.0 ||
        items == document.end() || !items->is_array()) {
        throw FormatException(featureText(texts, QStringLiteral("不是有效的 v1 练习配置")));
    }
    // The parsed document served as a check alone. A file whose version is written 1.0 fails the
    // quick look, passes here and still goes out as its original text.
    if (file) {
        return fileImport(std::move(utf8));
    }
    return {QStringLiteral("/practice/configurations/import-json"), std::move(document)};
}

}  // namespace

// The size limit holds for an address as well, measured before trimming. Any source other than
// "url" or "file" is handled as pasted JSON.
PracticeConfigurationImport checkPracticeConfigurationImport(const AppLocalizations& texts, const QString& source,
                                                             const QString& text) {
    std::string utf8 = utf8Of(text);
    checkImportSize(texts, utf8);
    if (source == QLatin1String("url")) {
        const QUrl url(text.trimmed(), QUrl::TolerantMode);
        // QUrl keeps the scheme in lower case, so an address typed with "HTTPS" also passes this
        // comparison.
        if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
            throw FormatException(featureText(texts, QStringLiteral("请输入有效的 HTTPS 配置地址")));
        }
        return {QStringLiteral("/practice/configurations/import-url"),
                Json{{"url", url.toString(QUrl::FullyEncoded).toStdString()}}};
    }
    return documentImport(texts, source == QLatin1String("file"), std::move(utf8));
}

PracticeConfigurationImport checkPracticeConfigurationFileImport(const AppLocalizations& texts, std::string utf8) {
    checkImportSize(texts, utf8);
    return documentImport(texts, true, std::move(utf8));
}

// `to` counts gaps while the item is still in the list. Moving A in [A, B, C, D] from 0 to gap 3
// lowers `to` to 2; erasing A leaves [B, C, D], and inserting at 2 gives [B, C, A, D].
void movePracticeConfigurationItem(std::vector<PracticeConfigurationItem>& items, int from, int to) {
    // With an empty list every `from` is refused here, so the clamp below always has an upper
    // bound of at least 0.
    if (from < 0 || from >= int(items.size())) {
        return;
    }
    if (from < to) {
        --to;
    }
    to = std::clamp(to, 0, int(items.size()) - 1);
    // Taken out before the erase, which shifts the later items down over this slot.
    PracticeConfigurationItem moved = std::move(items[from]);
    items.erase(items.begin() + from);
    items.insert(items.begin() + to, std::move(moved));
}

Json buildPracticeConfigurationDocument(const QString& name, const QString& description,
                                        const std::vector<PracticeConfigurationItem>& items,
                                        const std::optional<PracticeConfigurationVersion>& loaded) {
    Json document{{"schemaVersion", 1},
                  {"name", name.trimmed().toStdString()},
                  {"description", description.trimmed().toStdString()}};
    Json list = Json::array();
    for (const PracticeConfigurationItem& typed : items) {
        const Json& item = typed.toJson();
        Json copy = Json::object();
        // Just these four members are copied, so other members of an item don't reach the
        // document. One that is absent becomes null; contains() must be asked first, as reading an
        // absent key of a const Json is undefined.
        for (const char* key : {"key", "name", "summary", "markdown"}) {
            copy[key] = item.contains(key) ? item[key] : Json();
        }
        list.push_back(std::move(copy));
    }
    document["items"] = std::move(list);
    if (loaded && loaded->toJson().contains("defaultPlan") && !loaded->toJson()["defaultPlan"].is_null()) {
        document["defaultPlan"] = loaded->toJson()["defaultPlan"];
    }
    return document;
}

// Measures the compact text that dump() writes without indentation; a document of exactly the
// limit still fits.
bool practiceConfigurationFits(const Json& document) {
    return qint64(document.dump().size()) <= practiceConfigurationMaxBytes;
}

std::optional<PracticeConfigurationItem> practiceConfigurationItemFromEditor(
    const std::optional<PracticeConfigurationItem>& edited, const QString& fallbackKey, const QString& name,
    const QString& summary, const QString& markdown) {
    const std::optional<Json> item = edited ? std::optional<Json>(edited->toJson()) : std::nullopt;
    // The markdown is trimmed just for this test. It is stored below as typed, since leading
    // spaces and line ends can carry meaning in Markdown.
    if (name.trimmed().isEmpty() || markdown.trimmed().isEmpty()) {
        return std::nullopt;
    }
    // An existing key is kept with its JSON type, so editing doesn't change the item's identity; a
    // null key counts as none and takes the fallback.
    Json key = item && item->contains("key") && !(*item)["key"].is_null() ? (*item)["key"]
                                                                           : Json(fallbackKey.toStdString());
    return PracticeConfigurationItem::fromJson(Json{{"key", std::move(key)},
                                                    {"name", name.trimmed().toStdString()},
                                                    {"summary", summary.trimmed().toStdString()},
                                                    {"markdown", markdown.toStdString()}});
}

}  // namespace verdane
