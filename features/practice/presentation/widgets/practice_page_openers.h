#pragma once
// The practice pages a practice widget leads to, as its page hands them down:
// a widget opens a page through these and never builds one itself, so the
// widgets stay below the pages. The page that shows the widgets (or the
// feature's wiring, for a widget another feature shows) fills them in with
// practicePageOpeners. An opener left unset leaves its tap doing nothing.
#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace verdane {

struct PracticePageOpeners {
    // Pushes the learning page of the item version (or, without one, the seed)
    // over `from`'s window and completes once it is closed; with neither it does nothing.
    using OpenLearning =
        std::function<QCoro::Task<>(QWidget* from, std::optional<QString> itemVersionId, std::optional<qint64> seedId)>;

    OpenLearning openLearning;
    // Pushes the detail page of a recorded entry over `from`'s window and completes once it is closed.
    std::function<QCoro::Task<>(QWidget* from, QString entryId)> openEntry;
};

}  // namespace verdane
