/*
 * Gives the provider its default, a non-null pointer to an empty function, so readers must test
 * the function itself.
 */
#include "features/offline_records/presentation/offline_practice_entry_editor.h"

namespace verdane {

const Provider<OfflinePracticeEntryEditor> offlinePracticeEntryEditorProvider{
    "offlinePracticeEntryEditorProvider", [](Ref&) { return std::make_shared<OfflinePracticeEntryEditor>(); }};

}  // namespace verdane
