/*
 * HTTP handlers for a business's service catalogue: list, create, read, update and deactivate.
 * Every query filters by the caller's business id, and ownService is the existence and ownership
 * check that turns a foreign or unknown id into NOT_FOUND. Writes go through readService, which
 * validates the whole body and throws all field problems at once. The saved row is then read back
 * through ownService, so the response shows what the database holds. serviceJson is the one place
 * rows become JSON.
 */
#include "routes/services_routes.h"

#include "auth/tokens.h"
#include "domain/json_values.h"
#include "domain/tax_components.h"
#include "domain/validation.h"
#include "http/router.h"
#include "routes/route_helpers.h"
#include "service/server_context.h"
#include "storage/database.h"

#include <QRegularExpression>

namespace dorvelta::server {

namespace {

using M = QHttpServerRequest::Method;

// Shared by every SELECT here; serviceJson reads exactly these eleven names.
const QString Columns = QStringLiteral(
    "id, name, description, rate, unit, tax_rate, tax_components, hsn_sac, is_active, created_at, updated_at");

// Nullable text columns become JSON null through textOrNullJson, money goes through moneyJson, and
// the stored integer is_active becomes a boolean where any nonzero value is true.
QJsonObject serviceJson(const SqlRow &row)
{
    return {{QStringLiteral("id"), row.text(QStringLiteral("id"))},
            {QStringLiteral("name"), row.text(QStringLiteral("name"))},
            {QStringLiteral("description"), textOrNullJson(row.value(QStringLiteral("description")))},
            {QStringLiteral("rate"), moneyJson(row.value(QStringLiteral("rate")))},
            {QStringLiteral("unit"), row.text(QStringLiteral("unit"))},
            {QStringLiteral("tax_rate"), moneyJson(row.value(QStringLiteral("tax_rate")))},
            {QStringLiteral("tax_components"), storedJsonArray(row.value(QStringLiteral("tax_components")))},
            {QStringLiteral("hsn_sac"), textOrNullJson(row.value(QStringLiteral("hsn_sac")))},
            {QStringLiteral("is_active"), row.integer(QStringLiteral("is_active")) != 0},
            {QStringLiteral("created_at"), row.text(QStringLiteral("created_at"))},
            {QStringLiteral("updated_at"), row.text(QStringLiteral("updated_at"))}};
}

// Both the id and the business id must match, so another business's service looks the same as a
// missing one; callers also use it as a guard when they ignore the row.
SqlRow ownService(const ServerContext &context, const QString &id, const QString &businessId)
{
    const auto row = context.db.selectOne(
        QStringLiteral("SELECT %1 FROM services WHERE id = ? AND business_id = ?").arg(Columns), {id, businessId});
    if (!row)
        throw ApiError::notFound(QStringLiteral("This service does not exist."));
    return *row;
}

struct ServiceInput {
    QString name, description, unit, hsnSac;
    Number rate, taxRate;
    QJsonArray components;
};

// Every field is checked and its problems collected before throwIfAny, so one response lists all
// bad fields; rate and taxRate are dereferenced only after that point.
ServiceInput readService(const ApiRequest &request)
{
    const QJsonObject body = jsonBody(request);
    FieldErrors errors;
    BodyReader reader(body, errors);
    ServiceInput input;
    input.name = reader.requiredText(QStringLiteral("name"), QStringLiteral("Service name"), 120);
    input.description = reader.optionalText(QStringLiteral("description"), QStringLiteral("Description"), 500);
    const auto rate = reader.requiredNumber(QStringLiteral("rate"), QStringLiteral("Rate"));
    if (rate && rate->toDouble() < 0)
        reader.problem(QStringLiteral("rate"), QStringLiteral("Rate cannot be negative."));
    // Stored as text, never NULL: a service without a unit has an empty one.
    input.unit = reader.optionalText(QStringLiteral("unit"), QStringLiteral("Unit"), 20);
    if (input.unit.isNull())
        input.unit = QStringLiteral("");
    const auto taxRate = reader.requiredNumber(QStringLiteral("tax_rate"), QStringLiteral("Tax rate"));
    // The bounds are inclusive: 0 and 100 pass, while -1 or 100.5 are reported.
    if (taxRate && (taxRate->toDouble() < 0 || taxRate->toDouble() > 100))
        reader.problem(QStringLiteral("tax_rate"), QStringLiteral("Tax rate must be between 0 and 100."));
    input.components = readTaxComponents(reader, taxRate);
    input.hsnSac = reader.optionalText(QStringLiteral("hsn_sac"), QStringLiteral("HSN / SAC code"), 8);
    static const QRegularExpression hsn(QStringLiteral("^[0-9]{4,8}$"));
    // An absent or empty code skips the pattern; a present one must be 4 to 8 digits only, so
    // "9983" passes and "99.83" or "998" fail.
    if (!input.hsnSac.isEmpty() && !hsn.match(input.hsnSac).hasMatch())
        reader.problem(QStringLiteral("hsn_sac"), QStringLiteral("HSN / SAC code must be 4 to 8 digits."));
    errors.throwIfAny();
    input.rate = *rate;
    input.taxRate = *taxRate;
    return input;
}

ApiResponse listServices(const ServerContext &context, const ApiRequest &request)
{
    // An absent limit means a full page of MaxPageSize; offset is capped at one million.
    const int limit = queryInt(request, QStringLiteral("limit"), MaxPageSize, 1, MaxPageSize);
    const int offset = queryInt(request, QStringLiteral("offset"), 0, 0, 1000000);
    // Inactive services stay in the list, after the active ones, with their flag.
    const SqlRows rows = context.db.select(
        QStringLiteral("SELECT %1, COUNT(*) OVER () AS total_count FROM services WHERE business_id = ? "
                       "ORDER BY is_active DESC, %2, rowid LIMIT ? OFFSET ?")
            .arg(Columns, context.db.dialect().caseBlind(QStringLiteral("name"))),
        {request.businessId(), limit, offset});
    QJsonArray data;
    for (const SqlRow &row : rows)
        data.append(serviceJson(row));
    // The window count rides on each row, but a page past the end has no rows to carry it, so that
    // case counts separately. With 150 services and offset 200, rows is empty and the second query
    // still gives 150.
    const qint64 total = rows.isEmpty() ? context.db.selectOne(
        QStringLiteral("SELECT COUNT(*) AS n FROM services WHERE business_id = ?"), {request.businessId()})
        ->integer(QStringLiteral("n")) : rows.first().integer(QStringLiteral("total_count"));
    return ApiResponse::json(page(data, total, limit, offset));
}

ApiResponse saveService(const ServerContext &context, const ApiRequest &request, bool create)
{
    const QString businessId = request.businessId();
    QString id = request.param(0);
    // The existence check comes before body parsing, so an unknown id yields NOT_FOUND even when
    // the body is also invalid.
    if (!create)
        ownService(context, id, businessId);
    const ServiceInput input = readService(request);
    const QString stamp = context.timestamp();
    if (create) {
        // Creation ignores the path parameter and makes a new id.
        id = newId();
        context.db.exec(QStringLiteral("INSERT INTO services (id, business_id, name, description, rate, unit, tax_rate, "
                                       "tax_components, hsn_sac, created_at, updated_at) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                        {id, businessId, input.name, textOrNull(input.description), input.rate.toVariant(),
                         input.unit, input.taxRate.toVariant(), jsonArrayText(input.components),
                         textOrNull(input.hsnSac), stamp, stamp});
    } else {
        context.db.exec(QStringLiteral("UPDATE services SET name = ?, description = ?, rate = ?, unit = ?, tax_rate = ?, "
                                       "tax_components = ?, hsn_sac = ?, updated_at = ? WHERE id = ? AND business_id = ?"),
                        {input.name, textOrNull(input.description), input.rate.toVariant(), input.unit,
                         input.taxRate.toVariant(), jsonArrayText(input.components), textOrNull(input.hsnSac),
                         stamp, id, businessId});
    }
    // Reads the stored row back instead of echoing the input; 201 on create, 200 on update.
    return ApiResponse::json(serviceJson(ownService(context, id, businessId)), create ? 201 : 200);
}

} // namespace

// Every route requires a signed-in caller and reaches the business through request.businessId().
// Each handler captures context by reference, so context must outlive the router.
void registerServiceRoutes(Router &router, const ServerContext &context)
{
    router.add(M::Get, QStringLiteral("/api/services"), Access::SignedIn,
               [&context](ApiRequest &request) { return listServices(context, request); });
    router.add(M::Post, QStringLiteral("/api/services"), Access::SignedIn,
               [&context](ApiRequest &request) { return saveService(context, request, true); });
    router.add(M::Get, QStringLiteral("/api/services/:id"), Access::SignedIn, [&context](ApiRequest &request) {
        return ApiResponse::json(serviceJson(ownService(context, request.param(0), request.businessId())));
    });
    router.add(M::Put, QStringLiteral("/api/services/:id"), Access::SignedIn,
               [&context](ApiRequest &request) { return saveService(context, request, false); });
    // Lines already made from a service keep their copy, so a service is only switched off.
    router.add(M::Delete, QStringLiteral("/api/services/:id"), Access::SignedIn, [&context](ApiRequest &request) {
        // Runs first so an unknown or foreign id gives NOT_FOUND; the UPDATE alone would match no
        // rows and still answer 204.
        ownService(context, request.param(0), request.businessId());
        context.db.exec(QStringLiteral("UPDATE services SET is_active = 0, updated_at = ? WHERE id = ? AND business_id = ?"),
                        {context.timestamp(), request.param(0), request.businessId()});
        return ApiResponse::noContent();
    });
}

} // namespace dorvelta::server
