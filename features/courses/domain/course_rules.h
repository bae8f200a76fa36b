#pragma once
// The small rules every course page shares. They read the service's JSON maps
// as they come: a missing member counts as not true, or as not a number.
#include "core/json/json.h"

#include <QString>

#include <optional>
#include <vector>

namespace verdane {

// "12:7:3" for course 12, assignment 7, term 3.
QString assignmentKey(qint64 courseId, qint64 assignmentId, qint64 termId);

// The text form of a parameter record in cache keys: its named fields in
// alphabetical order, "(courseId: 12, stageId: 4, termId: 31)".
QString courseRecordText(const Json& record);

// The course cache's document id of a direct read: the path, ":" and the
// compact query text in insertion order ("{}" when there is none).
QString courseCacheDocumentId(const QString& path, const Json& query);

// Course name, stage name and term name that are texts with more than blanks, joined by " · ".
QString courseHierarchyTitle(const Json& course, const Json& stageOrTerm);

namespace CourseAccess {
// "canEnter" or "canReadHistory" is true.
bool canOpen(const Json& item);
inline bool canEnterCourse(const Json& item) { return canOpen(item); }
// A term running now for this user: ONGOING, participant, enterable, start <= now < end.
bool ongoing(const Json& item, qint64 nowMs);
}  // namespace CourseAccess

// The source text of the user's participation in a term.
QString termParticipationLabel(const Json& term);

bool courseTermHasEnded(const Json& term, qint64 nowMs);

// Whether the check-in belongs on the page of that term. Throws a list-data
// failure when "termAccesses" is present but not a list of objects.
bool checkinMatchesTerm(const Json& checkin, qint64 courseId, qint64 stageId, qint64 termId);

// The objects of a list; a list-data failure ("缺少列表数据") for anything else.
std::vector<Json> courseObjectList(const Json& value);

// A course's (or one term's) service points: the "total" of each matching
// "courseTerms" entry summed in tenths, halves away from zero.
double courseServicePoints(const Json& points, qint64 courseId, std::optional<qint64> termId);

// A number with one decimal, "—" for anything else.
QString courseOneDecimal(const Json& value);
// A number as the service wrote it (2, 2.5), "—" for anything else.
QString courseNumberText(const Json& value);

// The device clock as epoch milliseconds.
qint64 courseNowMs();

}  // namespace verdane
