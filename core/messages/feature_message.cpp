/*
 * Finds a template by its exact text, takes its translation for the current language and puts the
 * arguments in. featureMessage checks that there are enough arguments and then takes one of two
 * paths: a text with a plural or select choice is formatted by ICU, any other is filled in one
 * pass over its placeholders. MessageArgument supplies the values for both, as text or, where ICU
 * has to choose a branch, as a number. An error argument goes through featureError, so a message
 * can contain a localized failure text.
 */
#include "core/messages/feature_message.h"

#include "core/error/platform_errors.h"
#include "core/messages/feature_error.h"
#include "core/localization/localized_triple.h"
#include "core/localization/resource_json.h"

#include <QHash>
#include <QRegularExpression>

#include <unicode/msgfmt.h>

#include <cmath>

namespace verdane {
namespace {

// Keyed by the template text itself, so a caller's wording must equal the resource's to the
// character. For a template listed twice the later row counts.
const QHash<QString, LocalizedTriple>& templates() {
    static const QHash<QString, LocalizedTriple> table = [] {
        QHash<QString, LocalizedTriple> result;
        for (const Json& row : readResourceJson(QStringLiteral(":/l10n/templates.json"))) {
            result.insert(QString::fromStdString(row.at("template").get<std::string>()),
                          LocalizedTriple::fromJson(row));
        }
        return result;
    }();
    return table;
}

// A real number as the rest of the system prints one: integral values keep ".0".
QString realText(double number) {
    // The finite check and the bound keep the cast to qint64 in range. 3.0 gives "3.0"; 2.5, and
    // whole numbers from 1e15 up, take the shortest form below.
    if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 1e15) {
        return QString::number(qint64(number)) + QStringLiteral(".0");
    }
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}

// Both libraries store UTF-16, so the units are copied without conversion and the sizes agree.
icu::UnicodeString messageIcuText(const QString& text) {
    return icu::UnicodeString(reinterpret_cast<const char16_t*>(text.utf16()), int32_t(text.size()));
}

// The length is passed because ICU's buffer need not end in a zero. The result is a copy and does
// not depend on `text` staying alive.
QString messageQtText(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// The indexes of the arguments that choose a plural or select branch.
QList<int> messageSelectors(const QString& text) {
    // "{p1, plural, one {…} other {…}}" yields 1. An index may appear twice, which does no harm to
    // the lookup in icuMessage.
    static const QRegularExpression selector(QStringLiteral("\\{p([0-3])\\s*,\\s*(?:plural|selectordinal|select)\\s*,"));
    QList<int> found;
    for (auto it = selector.globalMatch(text); it.hasNext();) {
        found.append(it.next().capturedView(1).toInt());
    }
    return found;
}

// Checks the translated text, not the template, and lets featureMessage index the arguments
// without a test of its own. With one argument, "{p1}" throws because 1 >= 1; surplus arguments
// are ignored.
void requireArguments(const QString& text, const std::vector<MessageArgument>& arguments,
                      const QString& messageTemplate) {
    static const QRegularExpression reference(QStringLiteral("\\{p([0-3])[\\s,}]"));
    for (auto it = reference.globalMatch(text); it.hasNext();) {
        const int index = it.next().capturedView(1).toInt();
        if (index >= int(arguments.size())) {
            throw ArgumentError(
                QStringLiteral("Missing argument %1 for the message \"%2\"").arg(index).arg(messageTemplate));
        }
    }
}

// A text in ICU's message syntax ("{p0, plural, one {# record} other {# records}}"),
// formatted by ICU under the catalogue's plural rules. The choosing arguments
// go in as numbers, every other one as its text.
QString icuMessage(const AppLocalizations& context, const QString& text, const std::vector<MessageArgument>& arguments,
                   const QString& messageTemplate) {
    // ICU reports failure through this variable instead of throwing, so it is tested after parsing
    // and again after formatting.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(context.localeName().toStdString().c_str());
    icu::MessageFormat format(messageIcuText(text), locale, status);
    if (U_FAILURE(status)) {
        throw ArgumentError(QStringLiteral("The message \"%1\" is not a valid message pattern").arg(messageTemplate));
    }
    const QList<int> selectors = messageSelectors(text);
    // The two lists run in step: the name "p0" at index 0 belongs to the value at index 0.
    std::vector<icu::UnicodeString> names;
    std::vector<icu::Formattable> values;
    for (size_t i = 0; i < arguments.size(); ++i) {
        names.push_back(messageIcuText(QStringLiteral("p%1").arg(i)));
        const std::optional<double> number = arguments[i].number();
        // Plural rules and "#" need a real number. Other arguments go in as text, so ICU does not
        // group their digits: 1234 stays "1234". A choosing argument that is not numeric, such as
        // a word for select, also goes in as text.
        if (selectors.contains(int(i)) && number) {
            values.emplace_back(*number);
        } else {
            values.emplace_back(messageIcuText(arguments[i].text(context)));
        }
    }
    icu::UnicodeString result;
    format.format(names.data(), values.data(), int32_t(values.size()), result, status);
    if (U_FAILURE(status)) {
        throw ArgumentError(QStringLiteral("The message \"%1\" could not be formatted").arg(messageTemplate));
    }
    return messageQtText(result);
}

}  // namespace

std::optional<double> MessageArgument::number() const {
    if (const auto* integer = std::get_if<qint64>(&value_)) {
        return double(*integer);
    }
    if (const auto* real = std::get_if<double>(&value_)) {
        return *real;
    }
    // Lets a count that arrives as text choose a plural: " 12 " gives 12, while "abc" gives none.
    if (const auto* text = std::get_if<QString>(&value_)) {
        bool numeric = false;
        const double parsed = text->trimmed().toDouble(&numeric);
        if (numeric) {
            return parsed;
        }
    }
    return std::nullopt;
}

QString MessageArgument::text(const AppLocalizations& context) const {
    // std::visit needs a call operator for each alternative of value_, so a type added to the
    // variant needs one here.
    struct Visitor {
        const AppLocalizations& context;
        QString operator()(std::monostate) const { return QStringLiteral("null"); }
        QString operator()(const QString& text) const { return text; }
        QString operator()(qint64 number) const { return QString::number(number); }
        QString operator()(double number) const { return realText(number); }
        QString operator()(const QDateTime& time) const {
            return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        }
        QString operator()(const std::exception_ptr& error) const { return featureError(context, error); }
    };
    return std::visit(Visitor{context}, value_);
}

QString featureMessage(const AppLocalizations& context, const QString& messageTemplate,
                       const std::vector<MessageArgument>& arguments) {
    const auto found = templates().constFind(messageTemplate);
    // Returns before the argument check, so an unknown template never throws for missing
    // arguments.
    if (found == templates().constEnd()) {
        return messageTemplate;
    }
    const QString output = found->in(context);
    requireArguments(output, arguments, messageTemplate);
    if (!messageSelectors(output).isEmpty()) {
        return icuMessage(context, output, arguments, messageTemplate);
    }
    // Matching runs over the translation, not the result, so "{p1}" inside an argument's text is
    // not filled in. For "{p0}/{p1}" with 3 and 10, the first match adds "3" and sets `copied` to
    // 4, the second adds "/" and "10", giving "3/10".
    static const QRegularExpression placeholder(QStringLiteral("\\{p([0-3])\\}"));
    QString result;
    qsizetype copied = 0;
    for (auto it = placeholder.globalMatch(output); it.hasNext();) {
        const auto match = it.next();
        const int index = match.capturedView(1).toInt();
        result += QStringView(output).mid(copied, match.capturedStart() - copied);
        result += arguments[size_t(index)].text(context);
        copied = match.capturedEnd();
    }
    // Adds what follows the last placeholder, or the whole text when there was none.
    result += QStringView(output).mid(copied);
    return result;
}

}  // namespace verdane
