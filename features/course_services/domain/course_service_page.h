#pragma once
// The items of a page of the course-service lists and whether it is the
// last: every page is, unless its "last" is exactly false.
#include "core/json/json.h"

#include <QList>

namespace verdane {

struct CourseServicePageItems {
    QList<Json> items;
    bool last = true;
};

// `page` is an envelope whose "content" the repository checked to be a list of objects.
CourseServicePageItems courseServicePageItems(const Json& page);

}  // namespace verdane
