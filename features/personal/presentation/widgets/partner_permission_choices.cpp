/*
 * Lays out one radio button per permission and reports clicks through the handler given at
 * construction. The buttons hold the only record of the choice: `selected` looks them up again by
 * the object names set here, so both permission lists and the name prefix must stay in step.
 */
#include "features/personal/presentation/widgets/partner_permission_choices.h"

#include "features/personal/presentation/widgets/personal_views.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

namespace verdane {

PartnerPermissionChoices::PartnerPermissionChoices(std::optional<QString> value, std::function<void(QString)> onChanged,
                                                   QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("partner-permission-choices"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* group = new QButtonGroup(this);
    for (const char* permission : {"NONE", "NOTICE", "SHARE"}) {
        auto* row = new QRadioButton(personalTextOf(this, permission));
        row->setObjectName(QStringLiteral("permission-") + QString::fromLatin1(permission));
        // An empty `value` equals no permission, so no row starts checked.
        row->setChecked(value == QString::fromLatin1(permission));
        row->setEnabled(static_cast<bool>(onChanged));
        group->addButton(row);
        column->addWidget(row);
        if (onChanged) {
            // `clicked` comes from clicks and not from the setChecked above, so building the rows
            // reports nothing.
            connect(row, &QRadioButton::clicked, this, [onChanged, permission] { onChanged(QString::fromLatin1(permission)); });
        }
    }
}

std::optional<QString> PartnerPermissionChoices::selected() const {
    for (const char* permission : {"NONE", "NOTICE", "SHARE"}) {
        if (row(QString::fromLatin1(permission))->isChecked()) {
            return QString::fromLatin1(permission);
        }
    }
    return std::nullopt;
}

// Null for a string that is not one of the listed permissions; `selected` dereferences the result
// and passes listed ones only.
QRadioButton* PartnerPermissionChoices::row(const QString& permission) const {
    return findChild<QRadioButton*>(QStringLiteral("permission-") + permission);
}

}  // namespace verdane
