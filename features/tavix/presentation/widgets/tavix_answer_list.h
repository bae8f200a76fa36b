#pragma once
// Finished or drafted answers shown read-only by the schema that produced
// them: question by question for a grouped schema, field by field otherwise,
// with a "Changed" chip on the fields of `changedFieldKeys`. Panels are named
// "tavix-answer-panel-" + the field key, or + "question-" + the question key.
#include "features/tavix/domain/entities/tavix_form_schema.h"

#include <QSet>
#include <QWidget>

namespace verdane {

class TavixAnswerList : public QWidget {
    Q_OBJECT
public:
    TavixAnswerList(const TavixFormSchema& schema, const TavixAnswers& answers, QSet<QString> changedFieldKeys = {},
                    QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace verdane
