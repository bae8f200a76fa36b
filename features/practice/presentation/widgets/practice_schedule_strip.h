#pragma once
// The one-line strip of occurrence tiles of the compact practice home: a
// header with its label and count, as many tiles as fit beside it (at most
// six) and a "+N" button that lists them all in a dialog. It shows the list
// it is given in its order; a tap hands the occurrence to `open`.
#include "features/practice/domain/practice_plan.h"

#include <QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <vector>

class QHBoxLayout;
class QBoxLayout;

namespace verdane {

class PracticeScheduleStrip : public QWidget {
    Q_OBJECT
public:
    struct Params {
        QString label;
        std::vector<PracticeOccurrence> occurrences;
        qint64 now = 0;
        std::function<void(const PracticeOccurrence&)> open;
        bool missed = false;
        int alignmentCount = 0;
    };
    explicit PracticeScheduleStrip(Params params, QWidget* parent = nullptr);

    int visibleTiles() const { return visible_; }
    int hiddenTiles() const { return hidden_; }
    // Opens the whole list; a pick after the strip is gone opens nothing.
    void showAll();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    static QCoro::Task<> openChosen(QPointer<PracticeScheduleStrip> self, QCoro::Task<std::optional<QVariant>> choosing);
    void fit(int width);
    QString fullTime(const PracticeOccurrence& occurrence) const;

    Params params_;
    double headerWidth_ = 0, moreWidth_ = 0, scale_ = 1;
    int fittedWidth_ = -1;
    int visible_ = 0, hidden_ = 0;
    QBoxLayout* layout_ = nullptr;
    QWidget* header_ = nullptr;
    QWidget* tiles_ = nullptr;
};

}  // namespace verdane
