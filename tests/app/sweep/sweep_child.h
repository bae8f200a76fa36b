#pragma once
// One child process of the page sweep: the app's own container and window in
// one state (window size, language, online or offline), signed in against the
// parent's test service, visiting a list of routes. It writes its report line
// by line, flushed at once, so a crash still leaves which route it was on:
//   begin TAB route
//   fault TAB route TAB what
//   opened TAB route TAB what a control opened, checked like the page
//   info TAB route TAB what the sweep could not do there (not a fault)
//   end TAB route
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace verdane::sweep {

struct SweepState {
    QSize window;
    QString locale;  // "en", "zh_CN", "zh_TW"
    bool online = true;

    // "1280x800/en/online"
    QString key() const;
    static std::optional<SweepState> parse(const QString& key);
};

// The states the whole sweep runs: two window sizes, three languages, online and offline.
QList<SweepState> allSweepStates();

struct SweepChildOptions {
    SweepState state;
    QStringList routes;
    QString reportPath;
    QString allowListPath;
    QString origin;  // the test service
    QString userPhone;
    QString userPassword;
    // "route TAB control" a child died at before: left alone this time.
    QStringList skips;
};

// Runs the child; problems before the first route are thrown.
void runSweepChild(const SweepChildOptions& options);

}  // namespace verdane::sweep
