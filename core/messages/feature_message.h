#pragma once
// Fills one of the known Simplified-Chinese message templates ("{p0}" … "{p3}")
// and returns it in the current language; an unknown template comes back
// unchanged, placeholders included. A language's text may choose by number in
// ICU's message syntax ("{p0, plural, one {# record} other {# records}}"),
// under that language's plural rules.
#include "core/localization/app_localizations.h"

#include <QDateTime>
#include <QString>

#include <exception>
#include <optional>
#include <variant>
#include <vector>

namespace verdane {

// One value for a placeholder. Errors are shown through featureError; nothing is "null".
class MessageArgument {
public:
    MessageArgument(std::nullptr_t) {}
    MessageArgument(QString text) : value_(std::move(text)) {}
    MessageArgument(const char* text) : value_(QString::fromUtf8(text)) {}
    MessageArgument(int number) : value_(qint64(number)) {}
    MessageArgument(qint64 number) : value_(number) {}
    MessageArgument(double number) : value_(number) {}
    MessageArgument(QDateTime time) : value_(std::move(time)) {}
    MessageArgument(std::exception_ptr error) : value_(std::move(error)) {}

    QString text(const AppLocalizations& context) const;
    // The value of a number, or of a text that is one; none for anything else.
    std::optional<double> number() const;

private:
    std::variant<std::monostate, QString, qint64, double, QDateTime, std::exception_ptr> value_;
};

// Throws ArgumentError when the template uses a placeholder beyond the arguments given.
QString featureMessage(const AppLocalizations& context, const QString& messageTemplate,
                       const std::vector<MessageArgument>& arguments = {});

}  // namespace verdane
