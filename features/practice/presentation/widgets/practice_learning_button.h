#pragma once
// The small book button beside a practice item: it opens the learning page
// of the item version or the seed. With neither it shows nothing and takes
// no room.
#include "features/practice/presentation/widgets/practice_page_openers.h"

#include <QToolButton>

#include <optional>

class QPainter;

namespace verdane {

class PracticeLearningButton : public QToolButton {
    Q_OBJECT
public:
    // `open` opens the learning page on a click; `labelSource`: the Simplified
    // Chinese source of its tooltip and accessible name.
    PracticeLearningButton(std::optional<qint64> seedId, std::optional<QString> itemVersionId,
                           PracticePageOpeners::OpenLearning open, QWidget* parent = nullptr,
                           QString labelSource = QStringLiteral("学习内容"));

    // The button's glyph drawn at `rect` without its widget (a list that paints its rows); `highlighted`
    // under the pointer or with the focus, `down` while pressed.
    static void paintFace(QPainter& painter, const QRect& rect, const QWidget* context, bool highlighted, bool down);
    // Whether a button for these shows at all.
    static bool shows(const std::optional<qint64>& seedId, const std::optional<QString>& itemVersionId) {
        return seedId || itemVersionId;
    }

    std::optional<qint64> seedId() const { return seedId_; }
    // Points the button at another item version or seed (it hides without either).
    void setTarget(std::optional<qint64> seedId, std::optional<QString> itemVersionId);
    const std::optional<QString>& itemVersionId() const { return itemVersionId_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void syncTexts();

    std::optional<qint64> seedId_;
    std::optional<QString> itemVersionId_;
    PracticePageOpeners::OpenLearning open_;
    QString labelSource_;
};

}  // namespace verdane
