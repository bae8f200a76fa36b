#pragma once
// Shown while a cache-first read has nothing to show yet: "loading" while the
// client is online, the missing local copy explained while it is offline.
#include <QLabel>

namespace verdane {

class NetworkOnlineWatch;

class QuietReadPlaceholder : public QLabel {
    Q_OBJECT
public:
    explicit QuietReadPlaceholder(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;

private:
    void sync();

    NetworkOnlineWatch* watch_ = nullptr;
};

}  // namespace verdane
