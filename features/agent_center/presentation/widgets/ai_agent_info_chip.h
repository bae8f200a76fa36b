#pragma once
// A glyph and a one-line text in a pill, for an agent's facts.
#include <QWidget>

namespace verdane {

class AiAgentInfoChip : public QWidget {
    Q_OBJECT
public:
    AiAgentInfoChip(char32_t iconCodePoint, const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace verdane
