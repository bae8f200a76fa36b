#pragma once
// The term submission history page lives beside the submission page it opens.
#include "features/courses/presentation/pages/course_submission_page.h"
