#pragma once
// The three send permissions, "NONE", "NOTICE" and "SHARE", as a single
// choice; enabled only with a change handler.
#include <QWidget>

#include <functional>
#include <optional>

class QRadioButton;

namespace verdane {

class PartnerPermissionChoices : public QWidget {
    Q_OBJECT
public:
    PartnerPermissionChoices(std::optional<QString> value, std::function<void(QString)> onChanged,
                             QWidget* parent = nullptr);
    // The selected permission, none when no row is.
    std::optional<QString> selected() const;
    QRadioButton* row(const QString& permission) const;
};

}  // namespace verdane
