#include "core/messages/feature_message.h"

#include "core/error/platform_errors.h"
#include "core/messages/feature_error.h"
#include "core/localization/localized_triple.h"
#include "core/localization/resource_json.h"

#include <QHash>
#include <QRegularExpression>

#include <cmath>

namespace verdane {
namespace {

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
    if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 1e15) {
        return QString::number(qint64(number)) + QStringLiteral(".0");
    }
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}

}  // namespace

QString MessageArgument::text(const AppLocalizations& context) const {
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
    if (found == templates().constEnd()) {
        return messageTemplate;
    }
    const QString output = found->in(context);
    static const QRegularExpression placeholder(QStringLiteral("\\{p([0-3])\\}"));
    QString result;
    qsizetype copied = 0;
    for (auto it = placeholder.globalMatch(output); it.hasNext();) {
        const auto match = it.next();
        const int index = match.capturedView(1).toInt();
        if (index >= int(arguments.size())) {
            throw ArgumentError(
                QStringLiteral("Missing argument %1 for the message \"%2\"").arg(index).arg(messageTemplate));
        }
        result += QStringView(output).mid(copied, match.capturedStart() - copied);
        result += arguments[size_t(index)].text(context);
        copied = match.capturedEnd();
    }
    result += QStringView(output).mid(copied);
    return result;
}

}  // namespace verdane
