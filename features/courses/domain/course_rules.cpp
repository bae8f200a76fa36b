/*
 * Turns the service's course JSON into what pages act on: whether an item opens, whether a term
 * runs or is over, which label it shows and which cache key names it. Members go through strict
 * helpers, so a wrong type counts like a missing member. courseObjectList is stricter: it throws
 * for a malformed list, and checkinMatchesTerm lets that failure through. The functions hold no
 * state, and the time-dependent ones take the clock value as an argument.
 */
#include "features/courses/domain/course_rules.h"

#include "core/error/data_format_exception.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

namespace verdane {
namespace {

// Only a JSON true counts; 1 and "true" do not. An item that is not an object has no members to
// find, so it gives false.
bool isTrue(const Json& item, const char* key) {
    const auto it = item.find(key);
    return it != item.end() && it->is_boolean() && it->get<bool>();
}

QString textOf(const Json& item, const char* key) {
    const auto it = item.find(key);
    return it != item.end() && it->is_string() ? json::toQt(it->get<std::string>()) : QString();
}

// A float or a text never matches: 12.0 and "12" are not id 12. Callers pass null for a missing
// member, which fails the same way.
bool sameNumber(const Json& value, qint64 expected) {
    return value.is_number_integer() && value.get<qint64>() == expected;
}

QString recordValueText(const Json& value) {
    if (value.is_string()) {
        return json::toQt(value.get<std::string>());
    }
    return json::toQt(value.dump());
}

}  // namespace

QString assignmentKey(qint64 courseId, qint64 assignmentId, qint64 termId) {
    return QStringLiteral("%1:%2:%3").arg(courseId).arg(assignmentId).arg(termId);
}

QString courseRecordText(const Json& record) {
    std::vector<std::string> names;
    for (const auto& [name, value] : record.items()) {
        names.push_back(name);
    }
    // Without the sort, the same fields added in another order would give another cache key.
    std::sort(names.begin(), names.end());
    QStringList fields;
    for (const std::string& name : names) {
        fields << json::toQt(name) + QStringLiteral(": ") + recordValueText(record.at(name));
    }
    return u'(' + fields.join(QStringLiteral(", ")) + u')';
}

// The query is not sorted here, so page before size and size before page name two different
// documents; reader and writer must build it in the same order.
QString courseCacheDocumentId(const QString& path, const Json& query) {
    const Json compact = query.is_object() ? query : Json::object();
    return path + u':' + json::toQt(compact.dump());
}

QString courseHierarchyTitle(const Json& course, const Json& stageOrTerm) {
    QStringList parts;
    for (const QString& name : {textOf(course, "courseName"), textOf(stageOrTerm, "stageName"),
                                textOf(stageOrTerm, "termName")}) {
        if (!name.trimmed().isEmpty()) {
            parts << name;
        }
    }
    return parts.join(QStringLiteral(" · "));
}

bool CourseAccess::canOpen(const Json& item) { return isTrue(item, "canEnter") || isTrue(item, "canReadHistory"); }

bool CourseAccess::ongoing(const Json& item, qint64 nowMs) {
    const auto start = item.find("startAt");
    const auto end = item.find("endAt");
    if (textOf(item, "status") != QLatin1String("ONGOING") || !isTrue(item, "currentParticipant") ||
        !isTrue(item, "canEnter") || start == item.end() || end == item.end() || !start->is_number() ||
        !end->is_number()) {
        return false;
    }
    // The start is inclusive and the end exclusive: for a term from 1000 to 2000, a clock of 1000
    // is running and 2000 is not.
    return start->get<double>() <= double(nowMs) && double(nowMs) < end->get<double>();
}

// The order of the tests decides the label. An ENDED term that can only be read as history stops
// at the canEnter test and gets the history label, not the "taken part, ended" one; a revoked
// enrolment wins over a cancelled term.
QString termParticipationLabel(const Json& term) {
    const QString status = textOf(term, "status");
    if (!CourseAccess::canOpen(term)) {
        return QStringLiteral("尚未参加");
    }
    if (textOf(term, "enrollmentStatus") == QLatin1String("REVOKED")) {
        return QStringLiteral("资格已撤销 · 历史可读");
    }
    if (status == QLatin1String("CANCELED")) {
        return QStringLiteral("已取消 · 历史可读");
    }
    if (!isTrue(term, "canEnter")) {
        return QStringLiteral("历史记录");
    }
    if (status == QLatin1String("ONGOING")) {
        return QStringLiteral("已参加 · 进行中");
    }
    if (status == QLatin1String("UPCOMING")) {
        return QStringLiteral("已参加 · 尚未开始");
    }
    if (status == QLatin1String("ENDED")) {
        return QStringLiteral("已参加 · 已结束");
    }
    return QStringLiteral("已参加");
}

// The status outranks the clock: a cancelled term never counts as ended, and an ENDED one does
// even with endAt in the future. Other statuses end at the moment endAt is reached.
bool courseTermHasEnded(const Json& term, qint64 nowMs) {
    const QString status = textOf(term, "status");
    if (status == QLatin1String("CANCELED")) {
        return false;
    }
    if (status == QLatin1String("ENDED")) {
        return true;
    }
    const auto end = term.find("endAt");
    return end != term.end() && end->is_number() && end->get<double>() <= double(nowMs);
}

bool checkinMatchesTerm(const Json& checkin, qint64 courseId, qint64 stageId, qint64 termId) {
    if (!sameNumber(checkin.value("courseId", Json()), courseId)) {
        return false;
    }
    const QString scope = textOf(checkin, "scope");
    if (scope == QLatin1String("COURSE")) {
        return true;
    }
    if (scope == QLatin1String("STAGE")) {
        return sameNumber(checkin.value("stageId", Json()), stageId);
    }
    if (scope != QLatin1String("TERM")) {
        return false;
    }
    const auto accesses = checkin.find("termAccesses");
    if (accesses == checkin.end()) {
        return false;
    }
    // A "termAccesses" that is present but null throws here; only a missing one means no match.
    const std::vector<Json> list = courseObjectList(*accesses);
    return std::any_of(list.begin(), list.end(),
                       [termId](const Json& access) { return sameNumber(access.value("termId", Json()), termId); });
}

std::vector<Json> courseObjectList(const Json& value) {
    if (!value.is_array() || !std::all_of(value.begin(), value.end(), [](const Json& item) { return item.is_object(); })) {
        throw DataFormatException(QStringLiteral("缺少列表数据"), DataOperation::apiList);
    }
    return std::vector<Json>(value.begin(), value.end());
}

double courseServicePoints(const Json& points, qint64 courseId, std::optional<qint64> termId) {
    const auto terms = points.is_object() ? points.find("courseTerms") : points.end();
    if (!points.is_object() || terms == points.end() || !terms->is_array()) {
        return 0;
    }
    // Summing whole tenths keeps binary fractions from piling up: 0.1 and 0.2 become 1 + 2 = 3,
    // giving 0.3. Each entry is rounded on its own, so two totals of 1.25 count 13 tenths each and
    // give 2.6.
    qint64 tenths = 0;
    for (const Json& entry : *terms) {
        if (!entry.is_object() || !sameNumber(entry.value("courseId", Json()), courseId) ||
            (termId && !sameNumber(entry.value("termId", Json()), *termId))) {
            continue;
        }
        const Json total = entry.value("total", Json(0));
        if (total.is_number()) {
            tenths += std::llround(total.get<double>() * 10);
        } else if (total.is_string()) {
            // A text that is not a number converts to 0 and adds nothing.
            tenths += std::llround(QString::fromStdString(total.get<std::string>()).toDouble() * 10);
        }
    }
    return double(tenths) / 10;
}

QString courseOneDecimal(const Json& value) {
    return value.is_number() ? QString::number(value.get<double>(), 'f', 1) : QStringLiteral("—");
}

QString courseNumberText(const Json& value) {
    // Integers take their own path because the default double format keeps six significant digits
    // and would write 1234567 with an exponent.
    if (value.is_number_integer()) {
        return QString::number(value.get<qint64>());
    }
    return value.is_number() ? QString::number(value.get<double>()) : QStringLiteral("—");
}

qint64 courseNowMs() { return QDateTime::currentMSecsSinceEpoch(); }

}  // namespace verdane
