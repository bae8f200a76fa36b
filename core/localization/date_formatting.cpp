/*
 * Turns instants into dates and times in the style of the interface locale, using ICU patterns.
 * The public functions choose a field skeleton and a zone, and formatSkeleton fetches a formatter
 * from a per-thread cache, building it on first use. Without a usable formatter the result is ISO
 * text. Date strings are parsed first, then take the same path.
 */
#include "core/localization/date_formatting.h"

#include "core/platform/local_time.h"

#include <QHash>
#include <QRegularExpression>

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>

namespace verdane {
namespace {

QString fromIcu(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

icu::UnicodeString toIcu(const QString& text) {
    return icu::UnicodeString(reinterpret_cast<const char16_t*>(text.utf16()), int32_t(text.size()));
}

// Qt names a zone made from an offset "UTC+08:00"; ICU knows such a zone only as
// "GMT+08:00" and would fall back to GMT for the Qt name.
QString icuZoneId(const QString& zoneId) {
    // The length test must come before at(3); plain "UTC" has three characters and is returned
    // unchanged.
    if (zoneId.size() > 3 && zoneId.startsWith(QLatin1String("UTC")) &&
        (zoneId.at(3) == u'+' || zoneId.at(3) == u'-')) {
        return QStringLiteral("GMT") + zoneId.mid(3);
    }
    return zoneId;
}

// The locale's best pattern for `skeleton`, as a formatter in `zone`; null
// when the locale data has none. Building one reads the locale's pattern data,
// which costs far more than a format, so each thread keeps the ones it made
// (ICU formatters are not shared between threads).
icu::SimpleDateFormat* skeletonFormat(const AppLocale& locale, const QTimeZone& zone, const char16_t* skeleton) {
    thread_local QHash<QString, std::shared_ptr<icu::SimpleDateFormat>> formats;
    const QString tag = locale.toLanguageTag();
    const QString zoneId = QString::fromUtf8(zone.id());
    // Locale, skeleton and zone all shape the formatter, so each must be part of the key.
    const QString key = tag + QLatin1Char('|') + QString::fromUtf16(skeleton) + QLatin1Char('|') + zoneId;
    // A hit may hold null: failed builds are cached too and are not tried again on this thread.
    if (const auto found = formats.constFind(key); found != formats.cend()) {
        return found->get();
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale = icu::Locale::forLanguageTag(tag.toStdString(), status);
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale, status));
    std::shared_ptr<icu::SimpleDateFormat> format;
    // ICU calls do nothing once status holds an error, so this one check covers both the locale
    // tag and the generator.
    if (U_SUCCESS(status)) {
        const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
        format = std::make_shared<icu::SimpleDateFormat>(pattern, icuLocale, status);
        if (U_FAILURE(status)) {
            format.reset();
        } else {
            // The formatter takes ownership of the new zone, so it must not be deleted here.
            format->adoptTimeZone(icu::TimeZone::createTimeZone(toIcu(icuZoneId(zoneId))));
        }
    }
    formats.insert(key, format);
    // The cache keeps ownership. Entries are never removed, so the pointer stays valid until the
    // thread ends, and callers must neither delete it nor hand it to another thread.
    return format.get();
}

// Formats `instant` with the best pattern the locale data gives for `skeleton`.
QString formatSkeleton(const AppLocale& locale, const QDateTime& instant, const QTimeZone& zone,
                       const char16_t* skeleton) {
    icu::SimpleDateFormat* format = skeletonFormat(locale, zone, skeleton);
    if (!format) {
        return instant.toTimeZone(zone).toString(Qt::ISODate);
    }
    icu::UnicodeString result;
    format->format(UDate(instant.toMSecsSinceEpoch()), result);
    return fromIcu(result);
}

// ISO 8601 as a lenient parser reads it: "2026-03-05", "20260305", "2026-03-05 10:00",
// "2026-03-05T10:00:00.123Z", "…+08:00". Digits are ASCII only.
std::optional<QDateTime> parseIsoDate(const QString& text) {
    // Groups 1 to 3 are the date, 4 to 6 the time, 7 the fraction and 8 the zone, which is
    // accepted only after a time. The year takes up to six digits but gives some back when needed,
    // so "20260305" splits into 2026, 03 and 05. Unlike $, \z also refuses a trailing line break.
    static const QRegularExpression iso(
        QStringLiteral("^([+-]?[0-9]{4,6})-?([0-9]{2})-?([0-9]{2})"
                       "(?:[ T]([0-9]{2})(?::?([0-9]{2})(?::?([0-9]{2})(?:[.,]([0-9]+))?)?)?"
                       " ?(Z|z|[+-][0-9]{2}(?::?[0-9]{2})?)?)?\\z"));
    const auto match = iso.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    auto number = [&](int group) { return match.captured(group).isEmpty() ? 0 : match.captured(group).toLongLong(); };
    // Brings the fraction to exactly three digits: "5" becomes "500", and "123456" is cut to
    // "123".
    const QString fraction = match.captured(7).left(3).leftJustified(3, QLatin1Char('0'));
    const qint64 milliseconds = ((number(4) * 60 + number(5)) * 60 + number(6)) * 1000 +
                                (match.captured(7).isEmpty() ? 0 : fraction.toLongLong());
    // Counting on from 1 January lets out-of-range values roll over instead of failing: 2026-02-30
    // becomes 2 March, and month 13 becomes January of the next year.
    const QDate date = QDate(int(number(1)), 1, 1).addMonths(int(number(2)) - 1).addDays(number(3) - 1);
    const QString zone = match.captured(8);
    if (zone.isEmpty()) {
        // Text without a zone is read as system local time.
        return QDateTime(date, QTime(0, 0)).addMSecs(milliseconds);
    }
    int offsetSeconds = 0;
    if (zone != u"Z" && zone != u"z") {
        const QString digits = zone.mid(1).remove(QLatin1Char(':'));
        // "+08:00" leaves the digits "0800" and gives 28800 seconds; "-0530" gives -19800. A
        // missing minute part counts as 0.
        offsetSeconds =
            (digits.left(2).toInt() * 60 + digits.mid(2, 2).toInt()) * 60 * (zone.startsWith(u'-') ? -1 : 1);
    }
    // The offset is subtracted to reach UTC: 10:00 at +08:00 is 02:00 UTC.
    return QDateTime(date, QTime(0, 0), Qt::UTC).addMSecs(milliseconds).addSecs(-offsetSeconds);
}

}  // namespace

QString formatLocalizedDate(const AppLocalizations& context, const QDateTime& instant, const QTimeZone& zone) {
    return formatSkeleton(context.locale(), instant, zone, u"yMd");
}

QString formatLocalizedAbbreviatedDate(const AppLocalizations& context, const QDateTime& instant, const QTimeZone& zone) {
    return formatSkeleton(context.locale(), instant, zone, u"yMMMd");
}

// The "j" in the skeleton lets the locale choose a 12- or 24-hour clock. Date and time are
// formatted separately, so the date comes first whatever the locale.
QString formatLocalizedDateTime(const AppLocalizations& context, const QDateTime& instant, const QTimeZone& zone) {
    return formatLocalizedDate(context, instant, zone) + QLatin1Char(' ') +
           formatSkeleton(context.locale(), instant, zone, u"jm");
}

QString formatLocalizedDate(const AppLocalizations& context, const QDateTime& instant) {
    return formatLocalizedDate(context, instant, localTime::zone());
}

QString formatLocalizedDateTime(const AppLocalizations& context, const QDateTime& instant) {
    return formatLocalizedDateTime(context, instant, localTime::zone());
}

// Text that does not parse, including an empty string, comes back unchanged. A parsed instant is
// shown in the local zone, so its day can shift: "2026-03-05T20:00:00Z" reads as 6 March at UTC+8.
QString formatLocalizedDateString(const AppLocalizations& context, const QString& text) {
    const auto parsed = parseIsoDate(text);
    return parsed ? formatLocalizedDate(context, *parsed) : text;
}

}  // namespace verdane
