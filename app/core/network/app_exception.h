#pragma once

#include <QString>
#include <QStringList>

#include <exception>
#include <optional>
#include <string>

// The one error of the service layer: `message` is shown to the user as it is; `code` is the
// service's machine-readable code when it sent one ("VALIDATION_ERROR", "ACCOUNT_NOT_FOUND").
struct AppException : std::exception {
    QString message;
    std::optional<QString> code;
    // For a validation error: the keys of the fields the service refused ("gstin"), in the order
    // it named them; `message` is the problem of the first.
    QStringList fields;

    explicit AppException(QString message, std::optional<QString> code = std::nullopt);
    const char *what() const noexcept override { return _what.c_str(); }

private:
    std::string _what;
};

// The text a screen shows for any failure: an AppException's message, "Something went wrong" for
// everything else (including no failure at all).
QString errorMessage(std::exception_ptr error);
// The service's code when the failure is an AppException that carries one.
std::optional<QString> errorCode(std::exception_ptr error);
