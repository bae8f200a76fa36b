#pragma once
// The item configuration document: the checks of an import (size in UTF-8
// bytes, an https address with a host, schema version 1 with an items list),
// the request it becomes, the document the editor builds, an item's move in
// the list and the item the item editor gives back.
#include "core/json/json.h"
#include "core/localization/app_localizations.h"
#include "features/practice/domain/practice_configuration.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace verdane {

inline constexpr qint64 practiceConfigurationMaxBytes = 2'097'152;

// The POST an import sends: its path and the body recorded and sent.
struct PracticeConfigurationImport {
    QString path;
    Json body;
};
// `source` is "json", "file" or "url". Throws FormatException with the text of
// "配置超过 2 MiB", "请输入有效的 HTTPS 配置地址" or "不是有效的 v1 练习配置" in
// the language of `texts`, the decoder's error, or DataFormatException
// "缺少对象数据" for a document that is not an object.
PracticeConfigurationImport checkPracticeConfigurationImport(const AppLocalizations& texts, const QString& source,
                                                             const QString& text);
// The same checks of a picked file's text, given as its UTF-8 bytes: what
// `checkPracticeConfigurationImport(texts, "file", text)` does with that text.
PracticeConfigurationImport checkPracticeConfigurationFileImport(const AppLocalizations& texts, std::string utf8);

// Moves the item at `from` to the drop position `to` (a gap index before the move).
void movePracticeConfigurationItem(std::vector<PracticeConfigurationItem>& items, int from, int to);

// {schemaVersion 1, name, description, items, defaultPlan when the loaded document has one}.
Json buildPracticeConfigurationDocument(const QString& name, const QString& description,
                                        const std::vector<PracticeConfigurationItem>& items,
                                        const std::optional<PracticeConfigurationVersion>& loaded);
// Whether the document's JSON text fits in 2 MiB of UTF-8.
bool practiceConfigurationFits(const Json& document);

// {key, name, summary, markdown} of the item editor, or none when the name or
// the markdown is blank; the key is the item's own, else `fallbackKey`.
std::optional<PracticeConfigurationItem> practiceConfigurationItemFromEditor(
    const std::optional<PracticeConfigurationItem>& item, const QString& fallbackKey, const QString& name,
    const QString& summary, const QString& markdown);

}  // namespace verdane
