#pragma once
#include "core/platform/owned_tasks.h"
// The partner control of the action dialogs, above their partner-name field:
// choose a partner from the seed partners page, change the chosen partner's
// permission, or go back to typing a name. It keeps no state of its own. It
// chooses on the page seedPartnerPickerOpenersProvider hands it.
#include <QWidget>

class QPushButton;

#include <functional>
#include <optional>

namespace verdane {

class ProviderContainer;

class SeedPartnerPicker : public QWidget {
    Q_OBJECT
public:
    // user id, user name or none, permission or none.
    using OnChanged = std::function<void(QString, std::optional<QString>, std::optional<QString>)>;

    SeedPartnerPicker(ProviderContainer& container, OnChanged onChanged, QWidget* parent = nullptr);
    // What the caller holds now; redraws the control.
    void setValue(std::optional<QString> partnerUserId, std::optional<QString> permission);

    // What the picker hands on for a partner the seed partners page chose.
    void choose(const QString& chosenJson);

protected:
    void changeEvent(QEvent* event) override;

private:
    void render();

    ProviderContainer& container_;
    OnChanged onChanged_;
    std::optional<QString> partnerUserId_;
    std::optional<QString> permission_;
    QPushButton* select_ = nullptr;
    QWidget* choices_ = nullptr;
    OwnedTasks tasks_;
};

}  // namespace verdane
