#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace dorvelta::server {

// One problem per field, in the order it was found: clients show the first one.
using FieldProblems = QList<QPair<QString, QString>>;

// Thrown anywhere below a route handler; the router turns it into the error envelope.
struct ApiError {
    int status = 400;
    QString code;
    QString message;
    FieldProblems fields;

    static ApiError notFound(const QString &message = QStringLiteral("Not found."))
    {
        return {404, QStringLiteral("NOT_FOUND"), message, {}};
    }
    static ApiError unauthorized()
    {
        return {401, QStringLiteral("UNAUTHORIZED"),
                QStringLiteral("Your session has expired. Please sign in again."), {}};
    }
    static ApiError conflict(const QString &code, const QString &message)
    {
        return {409, code, message, {}};
    }
    static ApiError badRequest(const QString &code, const QString &message)
    {
        return {400, code, message, {}};
    }
    static ApiError validation(const FieldProblems &fields)
    {
        const QString first = fields.isEmpty() ? QStringLiteral("Some fields are not valid.")
                                               : fields.first().second;
        return {422, QStringLiteral("VALIDATION_ERROR"), first, fields};
    }
    static ApiError validation(const QString &field, const QString &problem)
    {
        return validation(FieldProblems{{field, problem}});
    }
    // Too much at once (connections, buffered bodies, a write lock held elsewhere): nothing was
    // done, and the same request may simply be sent again.
    static ApiError busy()
    {
        return {503, QStringLiteral("SERVICE_UNAVAILABLE"), QStringLiteral("The server is busy. Please try again in a moment."),
                {}};
    }
    // The disk holding the data is full: the request changed nothing.
    static ApiError storageFull()
    {
        return {507, QStringLiteral("INSUFFICIENT_STORAGE"),
                QStringLiteral("The server has run out of storage space, so nothing was saved. Please try again later."),
                {}};
    }
    static ApiError payloadTooLarge(const QString &message =
                                        QStringLiteral("The request is too large."))
    {
        return {413, QStringLiteral("PAYLOAD_TOO_LARGE"), message, {}};
    }
};

} // namespace dorvelta::server
