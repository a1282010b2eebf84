/*
 * Turns each quotation operation into one request on the service through a RestResource of
 * Quotation. The list builds the first-page query and may add a search term, and the writes build
 * their bodies with the shared documentbodies helpers. Answers are read back as a Quotation,
 * except convert, which reads the invoice the service made. The repository holds no state besides
 * the resource, so its calls need no order.
 */
#include "features/documents/data/quotations_repository.h"

#include <QUrl>
#include <QUrlQuery>

#include "core/network/api_endpoints.h"
#include "features/documents/data/document_bodies.h"

using namespace documentbodies;

QuotationsRepository::QuotationsRepository(std::shared_ptr<ApiClient> client) : _rest(std::move(client)) {}

QCoro::Task<Paginated<Quotation>> QuotationsRepository::list(QString search)
{
    QUrlQuery query = rest::firstPage();
    // A search of only spaces adds no "q", so it lists the same first page as no search; otherwise
    // the term is trimmed and percent-encoded.
    if (!search.trimmed().isEmpty())
        query.addQueryItem(QStringLiteral("q"), QString::fromLatin1(QUrl::toPercentEncoding(search.trimmed())));
    return _rest.page(ApiEndpoints::quotations, std::move(query));
}

QCoro::Task<Quotation> QuotationsRepository::get(QString id) { return _rest.get(ApiEndpoints::quotation(id)); }

QCoro::Task<Quotation> QuotationsRepository::create(QString clientId, QList<LineItem> items, QString notes,
                                                    std::optional<QDate> validUntil, std::optional<documentbodies::Supply> supply)
{
    // The date goes under "valid_until"; update builds the same body and differs only in method
    // and endpoint.
    return _rest.send("POST", ApiEndpoints::quotations, document(clientId, "valid_until", validUntil, notes, items, supply));
}

QCoro::Task<Quotation> QuotationsRepository::update(QString id, QString clientId, QList<LineItem> items,
                                                    QString notes, std::optional<QDate> validUntil, std::optional<documentbodies::Supply> supply)
{
    return _rest.send("PUT", ApiEndpoints::quotation(id), document(clientId, "valid_until", validUntil, notes, items, supply));
}

QCoro::Task<Quotation> QuotationsRepository::updateStatus(QString id, QString newStatus)
{
    return _rest.send("PATCH", ApiEndpoints::quotationStatus(id), status(newStatus));
}

QCoro::Task<Quotation> QuotationsRepository::send(QString id) { return _rest.post(ApiEndpoints::quotationSend(id)); }

QCoro::Task<Invoice> QuotationsRepository::convert(QString id)
{
    // The explicit type argument reads the answer as an Invoice instead of the resource's
    // Quotation.
    return _rest.post<Invoice>(ApiEndpoints::quotationConvert(id));
}

const state::Provider<std::shared_ptr<QuotationsRepository>> quotationsRepositoryProvider{
    [](state::Ref ref) { return std::make_shared<QuotationsRepository>(ref.watch(apiClientProvider)); }};
