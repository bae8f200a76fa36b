/*
 * Adds nothing to the base view: text, fence option and parent go straight to AppDocumentMarkdown.
 */
#include "core/widgets/markdown/practice_markdown.h"

namespace verdane {

PracticeMarkdown::PracticeMarkdown(QString text, bool unwrapFencedSource, QWidget* parent)
    : AppDocumentMarkdown(std::move(text), unwrapFencedSource, parent) {}

}  // namespace verdane
