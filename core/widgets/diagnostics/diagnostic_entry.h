#pragma once
// The sign-in page's connection-help entry: shown while the diagnostics
// store offers connection help (three connection failures within five
// minutes), hidden again on its own when the offer lapses.
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <memory>

namespace verdane {

class DiagnosticStore;

class DiagnosticEntry : public QPushButton {
    Q_OBJECT
public:
    // Without a store, the entry follows the container's.
    explicit DiagnosticEntry(std::shared_ptr<DiagnosticStore> store = nullptr, QWidget* parent = nullptr);
    ~DiagnosticEntry() override;

protected:
    bool event(QEvent* event) override;

private:
    void watch();
    void reevaluate();
    void syncLook();

    std::shared_ptr<DiagnosticStore> store_;
    QMetaObject::Connection storeConnection_;
    QTimer lapse_;
    bool watching_ = false;
};

}  // namespace verdane
