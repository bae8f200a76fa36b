#pragma once
// The cards of the practice home: one occurrence (the main card, the compact
// main card or a list card) telling whether it can be recorded yet or was
// missed, the progress line of a plan, and the empty states.
#include "features/practice/domain/practice_plan.h"
#include "features/practice/presentation/widgets/practice_page_openers.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

namespace verdane {

class PracticeCardSurface;

inline const QColor practiceHomeGreen = QColor::fromRgba(0xFF268568);
inline const QColor practiceHomeAmber = QColor::fromRgba(0xFFAE7B28);
inline const QColor practiceHomeBlue = QColor::fromRgba(0xFF527AA5);

class PracticeOccurrenceCard : public QWidget {
    Q_OBJECT
public:
    struct Params {
        PracticeOccurrence occurrence;
        QColor tint;
        qint64 now = 0;
        bool primary = false;
        bool compact = false;
        std::function<void()> onTap;
        // What its book button opens.
        PracticePageOpeners::OpenLearning openLearning;
    };
    explicit PracticeOccurrenceCard(Params params, QWidget* parent = nullptr);

    PracticeCardSurface* surface() const { return surface_; }
    // The time line and the action line as shown.
    QString timeText() const { return timeText_; }
    QString actionText() const { return actionText_; }
    bool open() const;

private:
    Params params_;
    PracticeCardSurface* surface_ = nullptr;
    QString timeText_, actionText_;
};

// The plan's round, completed count, pending count, legacy and status texts
// and, with active steps, its progress bar.
class PracticePlanProgress : public QWidget {
    Q_OBJECT
public:
    PracticePlanProgress(const PracticePlan& plan, int pendingCount, QWidget* parent = nullptr);
    QStringList texts() const { return texts_; }
    std::optional<double> fraction() const { return fraction_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList texts_;
    std::optional<double> fraction_;
    QWidget* bar_ = nullptr;
};

class PracticeEmptyState : public QWidget {
    Q_OBJECT
public:
    struct Params {
        char32_t glyph;
        QString title, message;
        std::optional<QString> actionLabel;
        std::function<void()> onAction;
        bool compact = false;
    };
    explicit PracticeEmptyState(Params params, QWidget* parent = nullptr);
};

}  // namespace verdane
