#pragma once
// A card that explains a failed operation: the error's message with its
// details button, the service's recovery advice, the fields it rejected and an
// optional retry button.
#include "core/widgets/diagnostics/error_details_snapshot.h"
#include "core/localization/app_localizations.h"

#include <QFrame>

#include <exception>
#include <functional>

namespace verdane {

// The message catalogue of a view's locale; English for other languages.
AppLocalizations appLocalizationsOf(const QWidget* widget);

class OperationErrorPanel : public QFrame {
    Q_OBJECT
public:
    OperationErrorPanel(std::exception_ptr error, std::function<void()> retry = {}, QWidget* parent = nullptr);

    // The label keys of the rejected field paths, each once, in order of first
    // occurrence; a path counts up to its first "." or "[", and paths without
    // a label are left out.
    static QStringList fieldLabelKeys(const QStringList& fieldPaths);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();

    std::exception_ptr error_;
    // Keeps the error's identity across rebuilds, so its details stay one event.
    ErrorObject shown_;
    std::function<void()> retry_;
};

}  // namespace verdane
