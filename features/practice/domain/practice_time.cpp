/*
 * Formats instants for display with ICU patterns picked for the locale, after moving them to
 * business time. The public functions take a formatter from a cache kept per thread, which builds
 * it on a miss, and hand it with the instant to `formatBusiness`. The shift to UTC+8 happens
 * before formatting and the formatter itself runs in UTC, so these two choices must change
 * together. If ICU cannot build a formatter, null travels the same path and a fixed Qt pattern is
 * used.
 */
#include "features/practice/domain/practice_time.h"

#include "features/practice/domain/practice_schedule_rules.h"

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <deque>
#include <memory>
#include <string>

namespace verdane {
namespace {

QString fromIcuText(const icu::UnicodeString& text) {
    // Both sides hold UTF-16 units. The length is passed because ICU's buffer need not end in a
    // null character.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

icu::Locale icuLocaleOf(const AppLocalizations& context) {
    UErrorCode status = U_ZERO_ERROR;
    return icu::Locale::forLanguageTag(context.locale().toLanguageTag().toStdString(), status);
}

// A formatter of the locale's best pattern for each skeleton, joined by a space, in UTC
// (callers pass the business instant, already shifted to UTC+8).
std::unique_ptr<icu::SimpleDateFormat> makeFormat(const icu::Locale& locale,
                                                  std::initializer_list<const char16_t*> skeletons) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status)) {
        return nullptr;
    }
    // Each skeleton is resolved alone, so date and time are joined by a plain space and not by the
    // locale's own connector. ICU calls do nothing once `status` holds a failure, which is why one
    // check after the constructor covers the loop too.
    icu::UnicodeString pattern;
    for (const char16_t* skeleton : skeletons) {
        if (!pattern.isEmpty()) {
            pattern += u' ';
        }
        pattern += generator->getBestPattern(icu::UnicodeString(skeleton), status);
    }
    auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    if (U_FAILURE(status)) {
        return nullptr;
    }
    // The formatter takes ownership of the zone. Any zone but UTC would shift the already shifted
    // value a second time.
    format->adoptTimeZone(icu::TimeZone::createTimeZone(u"UTC"));
    return format;
}

QString formatBusiness(icu::SimpleDateFormat* format, qint64 t) {
    const QDateTime business = PracticeScheduleRules::businessDate(t);
    if (format == nullptr) {
        return business.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    }
    icu::UnicodeString text;
    format->format(UDate(business.toMSecsSinceEpoch()), text);
    return fromIcuText(text);
}

// Formatters by locale and skeletons, the oldest dropped past 12. Making one
// costs far more than formatting with it, and a formatter serves one thread.
struct PracticeTimeFormat {
    QString localeName;
    std::u16string skeletons;
    std::unique_ptr<icu::SimpleDateFormat> format;
};

icu::SimpleDateFormat* cachedPracticeFormat(const AppLocalizations& context,
                                            std::initializer_list<const char16_t*> skeletons) {
    // The returned pointer is borrowed from this cache and lasts until 12 newer formatters have
    // been added on the thread, so it is for immediate use. A null formatter is cached as well and
    // is not retried while it stays here.
    thread_local std::deque<PracticeTimeFormat> formats;
    const QString name = context.locale().toLanguageTag();
    std::u16string joined;
    for (const char16_t* skeleton : skeletons) {
        joined += skeleton;
        // The separator keeps skeleton lists apart: "yMMMd|Hm|" differs from "yMMMdHm|".
        joined += u'|';
    }
    for (const PracticeTimeFormat& entry : formats) {
        if (entry.localeName == name && entry.skeletons == joined) {
            return entry.format.get();
        }
    }
    formats.push_back({name, std::move(joined), makeFormat(icuLocaleOf(context), skeletons)});
    // Entries leave in the order they were added; a hit does not move an entry back.
    if (formats.size() > 12) {
        formats.pop_front();
    }
    return formats.back().format.get();
}

}  // namespace

QString practiceTime(const AppLocalizations& context, qint64 t, bool dateOnly) {
    icu::SimpleDateFormat* format =
        dateOnly ? cachedPracticeFormat(context, {u"yMMMd"}) : cachedPracticeFormat(context, {u"yMMMd", u"Hm"});
    return formatBusiness(format, t);
}

QString practiceScheduledTime(const AppLocalizations& context, qint64 at, qint64 now) {
    constexpr qint64 offset = PracticeScheduleRules::offsetMs;
    constexpr qint64 day = PracticeScheduleRules::dayMs;
    // Compares business day numbers, not elapsed time. With 15:30 UTC as `now` and 16:30 UTC as
    // `at`, business time goes from 23:30 to 00:30, so the difference is 1 although only an hour
    // lies between them.
    const qint64 difference = (at + offset) / day - (now + offset) / day;
    QString dayText;
    if (difference == 0) {
        dayText = context.pick(QStringLiteral("今天"), QStringLiteral("今天"), QStringLiteral("Today"));
    } else if (difference == 1) {
        dayText = context.pick(QStringLiteral("明天"), QStringLiteral("明天"), QStringLiteral("Tomorrow"));
    } else if (difference == 2) {
        dayText = context.pick(QStringLiteral("后天"), QStringLiteral("後天"), QStringLiteral("In 2 days"));
    } else {
        // Past days come here too, since their difference is negative. The year is shown only when
        // the two business years differ.
        const bool sameYear = PracticeScheduleRules::businessDate(at).date().year() ==
                              PracticeScheduleRules::businessDate(now).date().year();
        dayText = formatBusiness(cachedPracticeFormat(context, {sameYear ? u"MMMd" : u"yMMMd"}), at);
    }
    return dayText + QLatin1Char(' ') + PracticeScheduleRules::businessDate(at).toString(QStringLiteral("HH:mm"));
}

QString practiceMonthDay(const AppLocalizations& context, qint64 t) {
    return formatBusiness(cachedPracticeFormat(context, {u"Md"}), t);
}

}  // namespace verdane
