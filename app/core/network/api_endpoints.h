#pragma once

#include <QString>

#include <optional>

// The base URL of the REST service and the paths of its operations, relative to it.
// Ids are inserted as one percent-encoded path segment, so an id holding "/", "?" or "#" can never
// reach another path; plain ids come out unchanged. A path with a "." or ".." segment is refused by
// ApiClient before anything is sent.
class ApiEndpoints {
public:
    ApiEndpoints() = delete;

    // The build setting DORVELTA_API_BASE_URL; its path is "/api".
    static QString baseUrl();
    // Why the app must not use `baseUrl`, or an empty text when it may. Tokens travel with every
    // request, so the address must be https, or plain http to this machine only (the local server).
    static QString baseUrlProblem(const QString &baseUrl);

    static inline const QString authOtpRequest = QStringLiteral("/auth/otp/request");
    static inline const QString authOtpVerify = QStringLiteral("/auth/otp/verify");
    static inline const QString authMe = QStringLiteral("/auth/me");
    static inline const QString authLogout = QStringLiteral("/auth/logout");
    static inline const QString authRefresh = QStringLiteral("/auth/refresh");
    static inline const QString authForgotPassword = QStringLiteral("/auth/forgot-password");
    static inline const QString business = QStringLiteral("/business");
    static inline const QString businessLogo = QStringLiteral("/business/logo");
    static inline const QString clients = QStringLiteral("/clients");
    static inline const QString services = QStringLiteral("/services");
    static inline const QString taxRates = QStringLiteral("/tax-rates");
    static inline const QString quotations = QStringLiteral("/quotations");
    static inline const QString invoices = QStringLiteral("/invoices");
    static inline const QString dashboardStats = QStringLiteral("/dashboard/stats");
    static inline const QString dashboardRecent = QStringLiteral("/dashboard/recent");
    static inline const QString support = QStringLiteral("/support");

    static QString client(const QString &id);
    static QString clientDocuments(const QString &id);
    static QString service(const QString &id);
    static QString taxRate(const QString &id);
    static QString quotation(const QString &id);
    static QString quotationStatus(const QString &id);
    static QString quotationSend(const QString &id);
    static QString quotationConvert(const QString &id);
    static QString invoice(const QString &id);
    static QString invoiceSend(const QString &id);
    static QString invoicePayments(const QString &id);

    // One id as one path segment.
    static QString segment(const QString &id);

    // The address of a stored file: empty for no file, an "http..." address unchanged, otherwise the
    // base URL without its final "/api" followed by the path as it is (the service's paths begin
    // with "/").
    static QString resolveMediaUrl(const std::optional<QString> &path);
    static QString resolveMediaUrl(const std::optional<QString> &path, const QString &baseUrl);
};
