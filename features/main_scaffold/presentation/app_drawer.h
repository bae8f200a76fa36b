#pragma once
// The drawer of the compact layout: who is signed in, then Profile, Agent
// Center and Settings (always listed, whatever the feature menu holds), and
// the application's version at the bottom.
#include <QWidget>

#include <functional>

namespace verdane {

class ProviderContainer;

class AppDrawer : public QWidget {
    Q_OBJECT
public:
    // `open` closes the drawer and pushes the path; `accountName` is whom the
    // header names ("Username" when empty) unless the container's profile
    // header (drawerProfileHeaderProvider) gives the avatar and name.
    AppDrawer(std::function<void(QString)> open, QString accountName, QWidget* parent = nullptr,
              ProviderContainer* container = nullptr);

    static QString footerText(const QString& version);

private:
    QWidget* buildHeader();
    QWidget* buildEntries();
    std::function<void(QString)> open_;
    QString accountName_;
    ProviderContainer* container_ = nullptr;
};

}  // namespace verdane
