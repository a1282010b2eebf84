/*
 * HTTP handlers for a business's tax rates. Every query is scoped by business id, ownTaxRate is
 * the existence and ownership guard, and writes are read back before answering. Rates carry two
 * flags, is_default and is_active, tied by one rule: an inactive rate cannot be the default.
 * Saving refuses to set the default on an inactive rate, and deactivating clears the default.
 */
#include "routes/tax_rates_routes.h"

#include "auth/tokens.h"
#include "domain/json_values.h"
#include "domain/validation.h"
#include "http/router.h"
#include "routes/route_helpers.h"
#include "service/server_context.h"
#include "storage/database.h"

namespace dorvelta::server {

namespace {

using M = QHttpServerRequest::Method;

// taxRateJson reads exactly these seven columns.
const QString Columns = QStringLiteral("id, name, rate, is_default, is_active, created_at, updated_at");

// The integer flags become booleans, any nonzero value being true; rate goes through moneyJson.
QJsonObject taxRateJson(const SqlRow &row)
{
    return {{QStringLiteral("id"), row.text(QStringLiteral("id"))},
            {QStringLiteral("name"), row.text(QStringLiteral("name"))},
            {QStringLiteral("rate"), moneyJson(row.value(QStringLiteral("rate")))},
            {QStringLiteral("is_default"), row.integer(QStringLiteral("is_default")) != 0},
            {QStringLiteral("is_active"), row.integer(QStringLiteral("is_active")) != 0},
            {QStringLiteral("created_at"), row.text(QStringLiteral("created_at"))},
            {QStringLiteral("updated_at"), row.text(QStringLiteral("updated_at"))}};
}

SqlRow ownTaxRate(const ServerContext &context, const QString &id, const QString &businessId)
{
    const auto row = context.db.selectOne(
        QStringLiteral("SELECT %1 FROM tax_rates WHERE id = ? AND business_id = ?").arg(Columns), {id, businessId});
    if (!row)
        throw ApiError::notFound(QStringLiteral("This tax rate does not exist."));
    return *row;
}

// limit defaults to MaxPageSize and is capped there; offset must be 0 to one million.
ApiResponse listTaxRates(const ServerContext &context, const ApiRequest &request)
{
    const int limit = queryInt(request, QStringLiteral("limit"), MaxPageSize, 1, MaxPageSize);
    const int offset = queryInt(request, QStringLiteral("offset"), 0, 0, 1000000);
    // In the order they were made (CGST before SGST), inactive ones last, flag included.
    const SqlRows rows = context.db.select(
        QStringLiteral("SELECT %1 FROM tax_rates WHERE business_id = ? "
                       "ORDER BY is_active DESC, created_at, rowid LIMIT ? OFFSET ?").arg(Columns),
        {request.businessId(), limit, offset});
    QJsonArray data;
    for (const SqlRow &row : rows)
        data.append(taxRateJson(row));
    // The total always comes from its own count query, which also covers a page past the end.
    const qint64 total = context.db.selectOne(QStringLiteral("SELECT COUNT(*) AS n FROM tax_rates WHERE business_id = ?"),
                                              {request.businessId()})->integer(QStringLiteral("n"));
    return ApiResponse::json(page(data, total, limit, offset));
}

ApiResponse saveTaxRate(const ServerContext &context, const ApiRequest &request, bool create)
{
    const QString businessId = request.businessId();
    QString id = request.param(0);
    // For an update this loads the current row, which both checks that it exists and learns
    // whether it is active. A create counts as active, so a new rate may be made default at once,
    // and the short-circuit skips the lookup.
    const bool active = create || ownTaxRate(context, id, businessId).integer(QStringLiteral("is_active")) != 0;
    const QJsonObject body = jsonBody(request);
    FieldErrors errors;
    BodyReader reader(body, errors);
    const QString name = reader.requiredText(QStringLiteral("name"), QStringLiteral("Name"), 40);
    const auto rate = reader.requiredNumber(QStringLiteral("rate"), QStringLiteral("Rate"));
    // Inclusive range: 0 and 100 are allowed.
    if (rate && (rate->toDouble() < 0 || rate->toDouble() > 100))
        reader.problem(QStringLiteral("rate"), QStringLiteral("Rate must be between 0 and 100."));
    // A missing is_default reads as false, so an update that omits it clears the default.
    const bool isDefault = reader.flag(QStringLiteral("is_default"), QStringLiteral("Default"), false);
    // A switched-off rate is no longer offered, so it cannot be what new lines start with.
    if (isDefault && !active)
        reader.problem(QStringLiteral("is_default"), QStringLiteral("An inactive tax rate cannot be the default."));
    errors.throwIfAny();

    const QString stamp = context.timestamp();
    if (create) {
        // The insert does not set is_active, which leaves that column to the table's own value.
        id = newId();
        context.db.exec(QStringLiteral("INSERT INTO tax_rates (id, business_id, name, rate, is_default, created_at, "
                                       "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                        {id, businessId, name, rate->toVariant(), isDefault ? 1 : 0, stamp, stamp});
    } else {
        // An update leaves is_active untouched; only DELETE changes it.
        context.db.exec(QStringLiteral("UPDATE tax_rates SET name = ?, rate = ?, is_default = ?, updated_at = ? "
                                       "WHERE id = ? AND business_id = ?"),
                        {name, rate->toVariant(), isDefault ? 1 : 0, stamp, id, businessId});
    }
    // Several rates may be defaults together (CGST 9 and SGST 9 make up one 18% line), so the flag
    // of one rate never touches the others.
    return ApiResponse::json(taxRateJson(ownTaxRate(context, id, businessId)), create ? 201 : 200);
}

} // namespace

// Each handler captures context by reference, so context must outlive the router; every route
// requires a signed-in caller.
void registerTaxRateRoutes(Router &router, const ServerContext &context)
{
    router.add(M::Get, QStringLiteral("/api/tax-rates"), Access::SignedIn,
               [&context](ApiRequest &request) { return listTaxRates(context, request); });
    router.add(M::Post, QStringLiteral("/api/tax-rates"), Access::SignedIn,
               [&context](ApiRequest &request) { return saveTaxRate(context, request, true); });
    router.add(M::Get, QStringLiteral("/api/tax-rates/:id"), Access::SignedIn, [&context](ApiRequest &request) {
        return ApiResponse::json(taxRateJson(ownTaxRate(context, request.param(0), request.businessId())));
    });
    router.add(M::Put, QStringLiteral("/api/tax-rates/:id"), Access::SignedIn,
               [&context](ApiRequest &request) { return saveTaxRate(context, request, false); });
    // Components already on services and documents are copies, so a rate is only switched
    // off; an inactive rate is no longer the default.
    router.add(M::Delete, QStringLiteral("/api/tax-rates/:id"), Access::SignedIn, [&context](ApiRequest &request) {
        // The guard runs first so an unknown or foreign id answers NOT_FOUND, not a 204 for an
        // UPDATE that matched nothing.
        ownTaxRate(context, request.param(0), request.businessId());
        // Both flags drop together, which keeps the rule that an inactive rate is never the
        // default.
        context.db.exec(QStringLiteral("UPDATE tax_rates SET is_active = 0, is_default = 0, updated_at = ? "
                                       "WHERE id = ? AND business_id = ?"),
                        {context.timestamp(), request.param(0), request.businessId()});
        return ApiResponse::noContent();
    });
}

} // namespace dorvelta::server
