#pragma once
// This test executable run again as a child process over the parent's app:
// the parent's home folder (VERDANE_HOME) and its test service. A kill test
// starts the child with `runAppChild`; the child, from a gtest environment
// that finds its variable set, calls `adoptParentApp` after its own fixture's
// set-up and before it opens the app, so that it works on the parent's files
// and service.
#include "tests/support/test_service.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

namespace verdane::test {

inline const char* const kParentHomeVariable = "VERDANE_PARENT_HOME";
inline const char* const kParentOriginVariable = "VERDANE_PARENT_ORIGIN";
inline const char* const kParentCaVariable = "VERDANE_PARENT_CA";

// Runs the child with `variable` set to `value` until it ends; `filter` names
// one quick test of this executable (gtest sets up its environments only when
// a test is selected). Gives how it ended: CrashExit when it killed itself.
inline QProcess::ExitStatus runAppChild(const char* variable, const QByteArray& value, const TestService& service,
                                        const char* filter) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(variable), QString::fromUtf8(value));
    environment.insert(kParentHomeVariable, qEnvironmentVariable("VERDANE_HOME"));
    environment.insert(kParentOriginVariable, service.baseUrl());
    environment.insert(kParentCaVariable, service.caPath());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + QString::fromLatin1(filter)});
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
        return QProcess::NormalExit;
    }
    return child.exitStatus();
}

// In the child: the app it opens next uses the parent's home and service.
inline void adoptParentApp() {
    qputenv("VERDANE_HOME", qgetenv(kParentHomeVariable));
    qputenv("VERDANE_API_ORIGIN", qgetenv(kParentOriginVariable));
    qputenv("VERDANE_MEDIA_ORIGIN", qgetenv(kParentOriginVariable));
    qputenv("VERDANE_CA_BUNDLE", qgetenv(kParentCaVariable));
}

}  // namespace verdane::test
