#pragma once
// The small book button beside a practice item: it opens the learning page
// of the item version or the seed. With neither it shows nothing and takes
// no room.
#include <QCoroTask>
#include <QToolButton>

#include <optional>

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

    std::optional<qint64> seedId() const { return seedId_; }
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
