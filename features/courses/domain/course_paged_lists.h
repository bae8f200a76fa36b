#pragma once
// The course programme's paged lists walked to their end, for features that
// show a list of the programme (the course summaries); the courses repository
// answers it, keeping every page it read in the course cache.
#include "core/json/json.h"

#include <QCoroTask>
#include <QString>

namespace verdane {

class CoursePagedLists {
public:
    virtual ~CoursePagedLists() = default;

    // Every item of a paged list, pages of 100 checked one after another while
    // the next few are read.
    virtual QCoro::Task<Json> allPages(QString path, QString idMember, Json query = Json::object()) const = 0;
};

}  // namespace verdane
