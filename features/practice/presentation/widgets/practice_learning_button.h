#pragma once
// The small book button beside a practice item: it opens the learning page
// of the item version or the seed. With neither it shows nothing and takes
// no room.
#include <QCoroTask>
#include <QToolButton>

#include <optional>

class QPainter;

namespace verdane {

// Pushes the learning page of the item version (or, without one, the seed)
// over the whole window and completes once it is closed; with neither it does
// nothing.
QCoro::Task<> openPracticeLearning(QWidget* context, std::optional<QString> itemVersionId,
                                   std::optional<qint64> seedId);

class PracticeLearningButton : public QToolButton {
    Q_OBJECT
public:
    // `labelSource`: the Simplified Chinese source of its tooltip and accessible name.
    PracticeLearningButton(std::optional<qint64> seedId, std::optional<QString> itemVersionId,
                           QWidget* parent = nullptr, QString labelSource = QStringLiteral("学习内容"));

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
    QString labelSource_;
};

}  // namespace verdane
