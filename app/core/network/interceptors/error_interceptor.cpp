/*
 * Turns the client's failure into the AppException users see: the service's error envelope when
 * the response carries one, otherwise a fixed text chosen by the kind of failure. The interceptor
 * only attaches that exception to the failure and throws it on; it never resolves a failure into a
 * response.
 */
#include "core/network/interceptors/error_interceptor.h"

#include "core/network/json_reader.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

namespace {

const QString somethingWentWrong = QStringLiteral("Something went wrong. Please try again.");
const QString couldNotReach = QStringLiteral("Could not reach the server. Check your connection.");

// How a field's problem reads as text: text as it is, a list as "[a, b]".
QString problemText(const QJsonValue &v)
{
    // Recurses into arrays and objects, and an object's keys come out in QJsonObject's sorted
    // order. For example, ["too short", 5] reads "[too short, 5]".
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Array: {
        QStringList parts;
        for (const QJsonValue &e : v.toArray())
            parts << problemText(e);
        return '[' + parts.join(QStringLiteral(", ")) + ']';
    }
    case QJsonValue::Object: {
        QStringList parts;
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            parts << it.key() + QStringLiteral(": ") + problemText(it.value());
        return '{' + parts.join(QStringLiteral(", ")) + '}';
    }
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // A whole number prints without a decimal part (3.0 gives "3"); any other keeps 17
        // significant digits.
        return d == double(v.toInteger()) ? QString::number(v.toInteger()) : QString::number(d, 'g', 17);
    }
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return QStringLiteral("null");
    }
}

std::optional<QString> textOf(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

// The keys of "fields" in the order the service wrote them (the decoded object sorts its keys).
QStringList fieldOrder(const QByteArray &rawBody, const QJsonObject &fields)
{
    QStringList ordered;
    // Takes the keys named under error, then fields, in the raw text, keeping each only if it was
    // decoded and is not already listed.
    for (const QString &key : json::keyOrder(rawBody, {QStringLiteral("error"), QStringLiteral("fields")}))
        if (fields.contains(key) && !ordered.contains(key))
            ordered << key;
    // Any key the raw text did not yield is added after them in sorted order, so no refused field
    // is lost.
    for (auto it = fields.begin(); it != fields.end(); ++it)
        if (!ordered.contains(it.key()))
            ordered << it.key();
    return ordered;
}

} // namespace

AppException ErrorInterceptor::toAppException(const ApiError &error)
{
    if (error.response && error.response->data.isObject()) {
        const QJsonValue envelope = error.response->data.toObject().value(QStringLiteral("error"));
        if (envelope.isObject()) {
            const QJsonObject e = envelope.toObject();
            const std::optional<QString> message = textOf(e, QStringLiteral("message"));
            const std::optional<QString> code = textOf(e, QStringLiteral("code"));
            // Without a text message, the generic text is used, but the code is still kept.
            QString text = message.value_or(somethingWentWrong);
            const QJsonValue fields = e.value(QStringLiteral("fields"));
            QStringList refused;
            // For
            // {"error":{"code":"VALIDATION_ERROR","message":"Invalid","fields":{"gstin":"Invalid
            // GSTIN"}}}, the text becomes "Invalid GSTIN" and the fields ["gstin"]; any other code
            // keeps the envelope's message and no fields.
            if (code == QStringLiteral("VALIDATION_ERROR") && fields.isObject()) {
                refused = fieldOrder(error.response->rawBody, fields.toObject());
                if (!refused.isEmpty())
                    text = problemText(fields.toObject().value(refused.first()));
            }
            AppException result(text, code);
            result.fields = refused;
            return result;
        }
    }
    // Reached when there is no envelope, including a badResponse whose body is not one. An https
    // failure keeps the client's explanation, and a refused or timed-out connection reads as
    // unreachable.
    if (error.kind == ApiError::Kind::insecureConnection)
        return AppException(error.message);
    const bool unreachable =
        error.kind == ApiError::Kind::connectionError || error.kind == ApiError::Kind::connectTimeout;
    return AppException(unreachable ? couldNotReach : somethingWentWrong);
}

Interceptor ErrorInterceptor::interceptor()
{
    Interceptor i;
    i.onError = [](ApiError error) -> QCoro::Task<ApiResponse> {
        error.appException = std::make_shared<const AppException>(toAppException(error));
        // Throws the changed copy, so the next link and guarded see the attached exception.
        throw error;
    };
    return i;
}
