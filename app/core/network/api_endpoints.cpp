/*
 * Builds the addresses the client talks to: the base URL fixed at build time, a check that refuses
 * a base URL over which tokens would travel unencrypted, request paths with each id encoded as one
 * segment, and full addresses for stored files. Everything is static and keeps no state; paths
 * stay relative and are joined to the base URL elsewhere.
 */
#include "core/network/api_endpoints.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QUrl>

#ifndef DORVELTA_API_BASE_URL
// Used only when the build defines no address of its own: plain http to this machine, which
// baseUrlProblem accepts.
#define DORVELTA_API_BASE_URL "http://127.0.0.1:8787/api"
#endif

QString ApiEndpoints::baseUrl()
{
    return QStringLiteral(DORVELTA_API_BASE_URL);
}

QString ApiEndpoints::baseUrlProblem(const QString &baseUrl)
{
    // Strict parsing reports a malformed address as invalid instead of repairing it, so it fails
    // the first check below.
    const QUrl url(baseUrl, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const QString host = url.host();
    if (!url.isValid() || host.isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return QStringLiteral("The service address \"%1\" is not a web address. It must begin with https:// "
                              "(or http:// for the local server on this computer).")
            .arg(baseUrl);
    if (scheme == QLatin1String("https"))
        return QString();
    const bool loopback = host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
    if (loopback)
        return QString();
    return QStringLiteral("The service address \"%1\" is not encrypted, and Dorvelta does not send your sign-in over an "
                          "unencrypted connection. Use an https:// address, or http:// only for the local server "
                          "on this computer (localhost or 127.0.0.1).")
        .arg(baseUrl);
}

QString ApiEndpoints::segment(const QString &id)
{
    // "/", "?", "#", "%" and blanks are encoded. An id of "." or ".." cannot be made safe this way
    // (the URL decodes "%2E" and resolves the step); ApiClient refuses to send such a path.
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QString ApiEndpoints::client(const QString &id) { return clients + '/' + segment(id); }
QString ApiEndpoints::clientDocuments(const QString &id) { return client(id) + QStringLiteral("/documents"); }
QString ApiEndpoints::service(const QString &id) { return services + '/' + segment(id); }
QString ApiEndpoints::taxRate(const QString &id) { return taxRates + '/' + segment(id); }
QString ApiEndpoints::quotation(const QString &id) { return quotations + '/' + segment(id); }
QString ApiEndpoints::quotationStatus(const QString &id) { return quotation(id) + QStringLiteral("/status"); }
QString ApiEndpoints::quotationSend(const QString &id) { return quotation(id) + QStringLiteral("/send"); }
QString ApiEndpoints::quotationConvert(const QString &id) { return quotation(id) + QStringLiteral("/convert"); }
QString ApiEndpoints::invoice(const QString &id) { return invoices + '/' + segment(id); }
QString ApiEndpoints::invoiceSend(const QString &id) { return invoice(id) + QStringLiteral("/send"); }
QString ApiEndpoints::invoicePayments(const QString &id) { return invoice(id) + QStringLiteral("/payments"); }

QString ApiEndpoints::resolveMediaUrl(const std::optional<QString> &path)
{
    return resolveMediaUrl(path, baseUrl());
}

QString ApiEndpoints::resolveMediaUrl(const std::optional<QString> &path, const QString &baseUrl)
{
    if (!path || path->isEmpty())
        return QString();
    if (path->startsWith(QLatin1String("http")))
        return *path;
    // Matches a final "/api" or "/api/"; a base URL without either is used whole.
    static const QRegularExpression apiSuffix(QStringLiteral("/api/?$"));
    QString root = baseUrl;
    const auto match = apiSuffix.match(root);
    if (match.hasMatch())
        root.truncate(match.capturedStart());
    return root + *path;
}
