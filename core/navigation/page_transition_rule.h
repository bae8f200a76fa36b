#pragma once
// A page that decides whether the router animates its arrival (and, when it
// is popped, its departure). Pages without a rule always animate.
class QWidget;

namespace verdane {

class PageTransitionRule {
public:
    virtual ~PageTransitionRule() = default;
    virtual bool animatesTransition() const = 0;

    static bool animates(const QWidget* page);
};

}  // namespace verdane
