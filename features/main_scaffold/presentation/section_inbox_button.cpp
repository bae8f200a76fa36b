/*
 * Supplies the default for the section bars' inbox button: an empty std::function, which must be
 * tested before it is called, because calling an empty one throws std::bad_function_call.
 */
#include "features/main_scaffold/presentation/section_inbox_button.h"

namespace verdane {

const Provider<SectionInboxButton> sectionInboxButtonProvider{"sectionInboxButtonProvider",
                                                              [](Ref&) { return std::make_shared<SectionInboxButton>(); }};

}  // namespace verdane
