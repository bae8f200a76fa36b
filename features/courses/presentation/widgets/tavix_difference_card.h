#pragma once
// One field of two compared submissions: its label, whether it changed, and
// the two values side by side, each in a value box of selectable text.
#include "features/tavix/domain/entities/tavix_entities.h"

#include <QWidget>

namespace verdane {

class TavixDifferenceCard : public QWidget {
    Q_OBJECT
public:
    // Texts follow the language of `look`, the view the card is made for.
    TavixDifferenceCard(const TavixFieldDifference& difference, const QWidget* look, QWidget* parent = nullptr);
};

// One compared value, already worded as text, in a content panel.
class TavixDifferenceValueBox : public QWidget {
    Q_OBJECT
public:
    explicit TavixDifferenceValueBox(QString text, QWidget* parent = nullptr);
    QString text() const;

private:
    QString text_;
};

}  // namespace verdane
