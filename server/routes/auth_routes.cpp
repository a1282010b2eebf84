/*
 * Registers the sign-in routes: OTP request and verify, token refresh, logout and forgot-password
 * are public, and /api/auth/me needs a signed-in user. Most handlers read the JSON body through a
 * BodyReader that gathers field problems into a FieldErrors. They call throwIfAny once every field
 * is read, and only then hand the values to AuthService, so a client sees all its field errors
 * together. Every handler captures the ServerContext by reference, so the context must outlive the
 * router.
 */
#include "routes/auth_routes.h"

#include "auth/auth_service.h"
#include "domain/business_record.h"
#include "domain/validation.h"
#include "http/router.h"
#include "routes/route_helpers.h"
#include "service/server_context.h"
#include "storage/database.h"

#include <QRegularExpression>

namespace dorvelta::server {

namespace {

using M = QHttpServerRequest::Method;

QString readPurpose(BodyReader &reader)
{
    // The text is capped at 20 characters; an empty one skips the login/signup test, so a missing
    // purpose is reported only by requiredText.
    const QString purpose = reader.requiredText(QStringLiteral("purpose"), QStringLiteral("Purpose"), 20);
    if (!purpose.isEmpty() && purpose != QLatin1String("login") && purpose != QLatin1String("signup"))
        reader.problem(QStringLiteral("purpose"), QStringLiteral("Purpose must be login or signup."));
    return purpose;
}

QString readEmail(BodyReader &reader)
{
    QString email = reader.requiredText(QStringLiteral("email"), QStringLiteral("Email"), 254);
    checkEmail(reader, QStringLiteral("email"), email);
    return email;
}

ApiResponse requestCode(const ServerContext &context, const ApiRequest &request)
{
    const QJsonObject body = jsonBody(request);
    FieldErrors errors;
    BodyReader reader(body, errors);
    const QString email = readEmail(reader);
    // Purpose is read before the signup fields because it decides whether they are required; with
    // an unknown purpose such as "admin" neither is asked for, and throwIfAny still refuses the
    // request.
    const QString purpose = readPurpose(reader);
    QString businessName;
    QString ownerName;
    if (purpose == QLatin1String("signup")) {
        businessName = reader.requiredText(QStringLiteral("business_name"), QStringLiteral("Business name"), 120);
        ownerName = reader.requiredText(QStringLiteral("owner_name"), QStringLiteral("Your name"), 120);
    }
    // Nothing reaches AuthService until every field has been checked.
    errors.throwIfAny();
    context.auth.requestCode(email, purpose, businessName, ownerName);
    return ApiResponse::json({{QStringLiteral("message"), QStringLiteral("We sent a code to %1.").arg(email)}});
}

ApiResponse verifyCode(const ServerContext &context, const ApiRequest &request)
{
    const QJsonObject body = jsonBody(request);
    FieldErrors errors;
    BodyReader reader(body, errors);
    const QString email = readEmail(reader);
    const QString code = reader.requiredText(QStringLiteral("code"), QStringLiteral("Code"), 6);
    // Static, so the pattern is compiled once; together with the 6-character cap it accepts
    // exactly six ASCII digits, so "12a456" is refused.
    static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
    if (!code.isEmpty() && !sixDigits.match(code).hasMatch())
        reader.problem(QStringLiteral("code"), QStringLiteral("Enter the 6-digit code."));
    const QString purpose = readPurpose(reader);
    errors.throwIfAny();
    return ApiResponse::json(context.auth.verifyCode(email, code, purpose));
}

// Shared by refresh and logout, so both refuse a body without refresh_token, or with one over 200
// characters, before AuthService sees it.
QString refreshTokenOf(const ApiRequest &request)
{
    const QJsonObject body = jsonBody(request);
    FieldErrors errors;
    BodyReader reader(body, errors);
    const QString token = reader.requiredText(QStringLiteral("refresh_token"), QStringLiteral("Refresh token"), 200);
    errors.throwIfAny();
    return token;
}

} // namespace

void registerAuthRoutes(Router &router, const ServerContext &context)
{
    router.add(M::Post, QStringLiteral("/api/auth/otp/request"), Access::Public,
               [&context](ApiRequest &request) { return requestCode(context, request); });
    router.add(M::Post, QStringLiteral("/api/auth/otp/verify"), Access::Public,
               [&context](ApiRequest &request) { return verifyCode(context, request); });
    router.add(M::Post, QStringLiteral("/api/auth/refresh"), Access::Public, [&context](ApiRequest &request) {
        return ApiResponse::json(context.auth.refresh(refreshTokenOf(request)));
    });
    // Needs no access token: holding the refresh token is enough to end its session.
    router.add(M::Post, QStringLiteral("/api/auth/logout"), Access::Public, [&context](ApiRequest &request) {
        context.auth.logout(refreshTokenOf(request));
        return ApiResponse::noContent();
    });
    router.add(M::Post, QStringLiteral("/api/auth/forgot-password"), Access::Public,
               [&context](ApiRequest &request) {
                   // An address that cannot be one is refused, so the page can say so; every
                   // well-formed address, known or not, gets the same answer.
                   const QJsonObject body = jsonBody(request);
                   const QString email = body.value(QStringLiteral("email")).toString().trimmed().toLower();
                   if (email.isEmpty())
                       throw ApiError::validation(QStringLiteral("email"), QStringLiteral("Email is required."));
                   if (!isValidEmail(email))
                       throw ApiError::validation(QStringLiteral("email"), QStringLiteral("Enter a valid email address."));
                   context.auth.forgotPassword(email);
                   return ApiResponse::json({{QStringLiteral("message"),
                                              QStringLiteral("If an account exists for this email, we have sent "
                                                             "instructions to it.")}});
               });
    router.add(M::Get, QStringLiteral("/api/auth/me"), Access::SignedIn, [&context](ApiRequest &request) {
        // A signed-in token whose user row is gone is answered as unauthorized rather than not
        // found.
        const auto user = context.db.selectOne(QStringLiteral("SELECT id, business_id, email FROM users WHERE id = ?"),
                                               {request.auth.userId});
        if (!user)
            throw ApiError::unauthorized();
        // The business part comes from the request's business id, not from the business_id column
        // just read.
        return ApiResponse::json(
            {{QStringLiteral("user"), AuthService::userJson(user->text(QStringLiteral("id")),
                                                            user->text(QStringLiteral("business_id")),
                                                            user->text(QStringLiteral("email")))},
             {QStringLiteral("business"), businessJson(context.db, request.businessId())}});
    });
}

} // namespace dorvelta::server
