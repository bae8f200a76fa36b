#pragma once
// The course-service pages behind the openers the course-service widgets are
// handed.
#include "features/course_services/presentation/widgets/course_service_page_openers.h"

namespace verdane {

class ProviderContainer;

// The openers of the course-service widgets shown over `container`.
CourseServicePageOpeners courseServicePageOpeners(ProviderContainer& container);

}  // namespace verdane
