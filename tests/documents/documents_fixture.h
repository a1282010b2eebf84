/*
 * Builds a test window whose router knows the documents list, both detail screens and a fixed set
 * of other paths. It also provides JSON builders for a client, a line, a quotation and an invoice
 * that tests hand to a scripted service. The builders nest: quotation and invoice each embed
 * client() and one default line(), so a test passes only the fields it varies, such as status or
 * amounts. DocumentsWindow gives RouteWindow this route list together with the test's provider
 * container, so every screen it opens reads its data through that same container.
 */
#pragma once

// A window with the documents screens on a router whose other locations (the builder, the PDF
// preview, the rate card) are labelled stand-ins, so a test can read where an action navigated to.

#include "core/router/router.h"
#include "support/route_window.h"
#include "core/state/providers.h"
#include "core/utils/app_snack.h"
#include "core/widgets/app_button.h"
#include "core/widgets/async_view.h"
#include "features/documents/presentation/documents_screen.h"
#include "features/documents/presentation/invoice_detail_screen.h"
#include "features/documents/presentation/quotation_detail_screen.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>

#include <memory>

namespace doctest {

struct DocumentsWindow : testsupport::RouteWindow {
    // Unless a test passes another size, the window is 520 by 900.
    explicit DocumentsWindow(state::ProviderContainer &container, QSize size = QSize(520, 900))
        : RouteWindow(container, routes(), size)
    {
    }

    static std::vector<Route> routes()
    {
        std::vector<Route> routes;
        // Each of these paths gets the route that standIn builds for it. The :id segments are
        // patterns, so any id matches.
        for (const char *path : {"/quotations/new", "/invoices/new", "/rate-card", "/quotations/:id/pdf", "/quotations/:id/edit",
                                 "/invoices/:id/pdf", "/invoices/:id/edit", "/home"})
            routes.push_back(standIn(QString::fromLatin1(path)));
        // The detail routes take the id from the matched path through RouteState::param, so
        // /quotations/q1 builds a QuotationDetailScreen for q1.
        routes.push_back({QStringLiteral("/quotations/:id"), [](Router &r, const RouteState &s) -> QWidget * {
                              return new QuotationDetailScreen(r, s.param(QStringLiteral("id")));
                          }});
        routes.push_back({QStringLiteral("/invoices/:id"), [](Router &r, const RouteState &s) -> QWidget * {
                              return new InvoiceDetailScreen(r, s.param(QStringLiteral("id")));
                          }});
        routes.push_back({QStringLiteral("/documents"), [](Router &r, const RouteState &) -> QWidget * { return new DocumentsScreen(r); }});
        return routes;
    }
};

// The client id is always c1; only the name varies between calls.
inline QJsonObject client(const QString &name = QStringLiteral("Kapoor Residence"))
{
    return QJsonObject{{"id", "c1"}, {"name", name}};
}

// With the defaults the line is 2 × 1500 at an 18 % tax rate. The unit key is inserted only when
// unit is non-empty, so the default line carries no unit key at all.
inline QJsonObject line(double quantity = 2, double price = 1500, const QString &unit = QString())
{
    QJsonObject o{{"id", "l1"}, {"description", "Wall painting"}, {"quantity", quantity}, {"unit_price", price}, {"tax_rate", 18}};
    if (!unit.isEmpty())
        o.insert("unit", unit);
    return o;
}

// subtotal and total are fixed at 3000 and 3540, which agree with the default line: 2 × 1500 =
// 3000, and 3000 plus 18 % = 3540. converted_to is always present, and it is JSON null unless a
// test passes an id.
inline QJsonObject quotation(const QString &status, const QJsonValue &convertedTo = QJsonValue::Null,
                             const QString &id = QStringLiteral("q1"))
{
    return QJsonObject{{"id", id},        {"number", "QT-0001"},       {"status", status},  {"client", client()},
                       {"items", QJsonArray{line()}}, {"subtotal", 3000}, {"total", 3540}, {"quote_date", "2025-03-05"},
                       {"converted_to", convertedTo}};
}

// subtotal and total both take the given total. One payment entry is added only when paid is above
// zero, so paid = 0 gives an empty payments array while amount_paid still carries 0.
inline QJsonObject invoice(const QString &status, double total, double paid, const QString &id = QStringLiteral("i1"))
{
    QJsonArray payments;
    if (paid > 0)
        payments.append(QJsonObject{{"id", "p1"}, {"amount", paid}, {"paid_at", "2025-03-10"}, {"note", "UPI"}});
    return QJsonObject{{"id", id},       {"number", "INV-0001"},   {"status", status},       {"client", client()},
                       {"items", QJsonArray{line()}}, {"subtotal", total}, {"total", total}, {"amount_paid", paid},
                       {"payments", payments}, {"invoice_date", "2025-03-01"}};
}

} // namespace doctest
