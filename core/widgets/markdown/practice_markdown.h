#pragma once
// The document view of practice and course screens (assignment descriptions,
// grade comments, learning documents): the app's document markdown as it is.
#include "core/widgets/markdown/app_markdown_body.h"

namespace verdane {

class PracticeMarkdown : public AppDocumentMarkdown {
    Q_OBJECT
public:
    explicit PracticeMarkdown(QString text, bool unwrapFencedSource = false, QWidget* parent = nullptr);
};

}  // namespace verdane
