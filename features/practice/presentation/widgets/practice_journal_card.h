#pragma once
// The compact card of one practice entry in the lists of entries: what it
// was for, when it was recorded, a one-line preview of its content and
// whether it still waits to be synced or was voided. It makes no request; a
// tap hands over to the caller, which opens the entry's detail page.
#include "core/json/json.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

namespace verdane {

class PracticeCardSurface;
class PracticeLearningButton;

class PracticeJournalCard : public QWidget {
    Q_OBJECT
public:
    // The accent both lists give the card (a muted blue).
    static inline const QColor defaultAccent = QColor::fromRgba(0xFF527AA5);

    PracticeJournalCard(Json entry, QColor accent, std::function<void()> onTap, QWidget* parent = nullptr);

    const Json& entry() const { return entry_; }
    // What the card shows, in the view's language.
    QString titleText() const;
    std::optional<QString> statusText() const;
    bool pending() const;
    bool voided() const;
    PracticeCardSurface* surface() const { return surface_; }
    PracticeLearningButton* learningButton() const { return learning_; }

protected:
    bool event(QEvent* event) override;

private:
    void build();

    Json entry_;
    QColor accent_;
    std::function<void()> onTap_;
    PracticeCardSurface* surface_ = nullptr;
    PracticeLearningButton* learning_ = nullptr;
};

}  // namespace verdane
