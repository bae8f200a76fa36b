#pragma once
// One action in the home timeline as a plain row: its text, polarity and
// time. It stands where the full action card goes; the home page builds every
// action's view through verdaneActionView, the one place to swap.
#include "features/verdane/domain/entities/verdane_entities.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

namespace verdane {

struct VerdaneActionViewInputs {
    domain::ActionEntity action;
    std::function<void()> onTap;
    // Prefetched by the home page; absent when the view must look them up itself.
    std::optional<QStringList> localImages;
    std::optional<bool> unreadAnalysis;
};

class VerdaneActionRow : public QWidget {
    Q_OBJECT
public:
    explicit VerdaneActionRow(VerdaneActionViewInputs inputs, QWidget* parent = nullptr);
    const domain::ActionEntity& action() const { return inputs_.action; }

protected:
    bool event(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void build();
    VerdaneActionViewInputs inputs_;
    bool built_ = false;
    bool rebuildQueued_ = false;
};

// The view of one action in the home timeline, keyed "verdane-action-<id>".
QWidget* verdaneActionView(VerdaneActionViewInputs inputs);

}  // namespace verdane
