#pragma once
// The HTTPS transport's failure: a WinHTTP-style code, the step where it
// happened and the secure-failure flags recorded for the request.
#include <QString>

#include <exception>
#include <string>

namespace verdane {

class WindowsHttpError : public std::exception {
public:
    WindowsHttpError(qint64 code, QString stage, qint64 secureFlags = 0)
        : code_(code), stage_(std::move(stage)), secureFlags_(secureFlags) {}

    qint64 code() const { return code_; }
    const QString& stage() const { return stage_; }
    qint64 secureFlags() const { return secureFlags_; }

    // "WindowsHttpError(" + code + ", " + stage + ", " + flags + ")"
    QString toString() const;
    const char* what() const noexcept override;

    // The cancel error 12017, "cancel", 0.
    static WindowsHttpError cancelled() { return WindowsHttpError(12017, QStringLiteral("cancel"), 0); }

private:
    qint64 code_;
    QString stage_;
    qint64 secureFlags_;
    mutable std::string what_;
};

}  // namespace verdane
