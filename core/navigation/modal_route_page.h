#pragma once
// A page that the router shows over the page below it instead of in its place: the page
// below stays in view behind it (and keeps its state), and a click beside it does nothing.
class QWidget;

namespace verdane {

class ModalRoutePage {
public:
    virtual ~ModalRoutePage() = default;

    static bool is(const QWidget* page);
};

}  // namespace verdane
