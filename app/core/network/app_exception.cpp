/*
 * Builds the service layer's error and reads its message and code back out of any captured
 * exception.
 */
#include "core/network/app_exception.h"

AppException::AppException(QString message, std::optional<QString> code)
    : message(std::move(message)), code(std::move(code)), _what(this->message.toStdString())
{
}

QString errorMessage(std::exception_ptr error)
{
    if (error) {
        try {
            // Rethrowing is the only way to learn the type behind an exception_ptr; any other type
            // falls to the catch-all and then to the fallback.
            std::rethrow_exception(error);
        } catch (const AppException &e) {
            return e.message;
        } catch (...) {
        }
    }
    return QStringLiteral("Something went wrong");
}

std::optional<QString> errorCode(std::exception_ptr error)
{
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const AppException &e) {
            return e.code;
        } catch (...) {
        }
    }
    return std::nullopt;
}
