#pragma once
// Refuses whole edits of a text field: an edit (typing, pasting, deleting,
// cutting) whose resulting text the filter rejects leaves the text and the
// cursor as they were. The field keeps the text it had when the filter was
// set, so a field can open with a stored text that breaks the rule; every
// edit of it must then bring it within the rule at once.
#include <QString>

#include <functional>

class QLineEdit;
class QPlainTextEdit;

namespace verdane {

// Whether the text an edit would leave may stand.
using AppTextEditFilter = std::function<bool(const QString& result)>;

void setAppTextEditFilter(QLineEdit* field, AppTextEditFilter filter);
// The filter runs before any other reader of the field's text changes sees the edit.
void setAppTextEditFilter(QPlainTextEdit* field, AppTextEditFilter filter);

}  // namespace verdane
