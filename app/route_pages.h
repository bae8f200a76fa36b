#pragma once
// The page kinds of the route table. A section page never animates; a
// secondary page slides in with the standard transition, except in the
// expanded landscape layout, and lies on the theme's surface colour.
#include "core/navigation/page_transition_rule.h"
#include "core/navigation/route.h"

#include <QWidget>

namespace verdane {

class SectionPage : public QWidget, public PageTransitionRule {
    Q_OBJECT
public:
    explicit SectionPage(QWidget* view, QWidget* parent = nullptr);
    bool animatesTransition() const override { return false; }
};

class SecondaryPage : public QWidget, public PageTransitionRule {
    Q_OBJECT
public:
    enum class Surface { plain, tavix };
    SecondaryPage(QWidget* view, Surface surface, QWidget* parent = nullptr);
    bool animatesTransition() const override;
    // The box the view lies on, keyed for Tavix pages by the theme family.
    QWidget* surface() const { return surface_; }

protected:
    bool event(QEvent* event) override;

private:
    void syncSurfaceKey();
    QWidget* surface_ = nullptr;
    Surface kind_;
};

QWidget* sectionPage(QWidget* view);
QWidget* secondaryPage(const RouteState& state, QWidget* view);
QWidget* buildTavixSecondaryPage(const RouteState& state, QWidget* view);

}  // namespace verdane
