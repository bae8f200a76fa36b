/*
 * Copies a page's content items in order and reads its end mark; a missing or non-list content
 * gives no items.
 */
#include "features/course_services/domain/course_service_page.h"

namespace verdane {

CourseServicePageItems courseServicePageItems(const Json& page) {
    CourseServicePageItems result;
    const auto content = page.find("content");
    if (content != page.end() && content->is_array()) {
        for (const Json& item : *content) {
            result.items.append(item);
        }
    }
    const auto last = page.find("last");
    // A "last" of null, 0 or the text "false" still ends the list.
    result.last = last == page.end() || *last != Json(false);
    return result;
}

}  // namespace verdane
