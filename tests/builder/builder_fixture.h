#pragma once

// A window with the builder routes on a router, the detail screens it lands on, the add-client form,
// and a labelled stand-in for the tax rates page; plus the records the builder tests share.

#include "core/router/router.h"
#include "features/auth/domain/business.h"
#include "support/route_window.h"
#include "core/state/providers.h"
#include "core/utils/app_snack.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/search_picker.h"
#include "features/clients/presentation/add_client_screen.h"
#include "features/documents/presentation/builder_screen.h"
#include "features/documents/presentation/builder_widgets.h"
#include "features/documents/presentation/document_edit_screens.h"
#include "features/documents/presentation/document_widgets.h"
#include "features/documents/presentation/invoice_detail_screen.h"
#include "features/documents/presentation/line_item_sheet.h"
#include "features/documents/presentation/quotation_detail_screen.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>

#include <memory>

namespace buildertest {

// RouteWindow over the builder routes, 560×900 unless a test asks for another size.
struct BuilderWindow : testsupport::RouteWindow {
    explicit BuilderWindow(state::ProviderContainer &container, QSize size = QSize(560, 900))
        : RouteWindow(container, routes(), size)
    {
    }

    // Each factory gets the router and the route state; the :id segment reaches the edit and
    // detail screens through param("id").
    static std::vector<Route> routes()
    {
        return {standIn(QStringLiteral("/home")),
                standIn(QStringLiteral("/documents")),
                standIn(QStringLiteral("/tax-rates")),
                {QStringLiteral("/quotations/new"),
                 [](Router &r, const RouteState &) -> QWidget * { return new BuilderScreen(r, DocumentType::quotation); }},
                {QStringLiteral("/invoices/new"),
                 [](Router &r, const RouteState &) -> QWidget * { return new BuilderScreen(r, DocumentType::invoice); }},
                {QStringLiteral("/quotations/:id/edit"),
                 [](Router &r, const RouteState &s) -> QWidget * {
                     return new QuotationEditScreen(r, s.param(QStringLiteral("id")));
                 }},
                {QStringLiteral("/invoices/:id/edit"),
                 [](Router &r, const RouteState &s) -> QWidget * {
                     return new InvoiceEditScreen(r, s.param(QStringLiteral("id")));
                 }},
                {QStringLiteral("/quotations/:id"),
                 [](Router &r, const RouteState &s) -> QWidget * {
                     return new QuotationDetailScreen(r, s.param(QStringLiteral("id")));
                 }},
                {QStringLiteral("/invoices/:id"),
                 [](Router &r, const RouteState &s) -> QWidget * {
                     return new InvoiceDetailScreen(r, s.param(QStringLiteral("id")));
                 }},
                {QStringLiteral("/clients/new"), [](Router &r, const RouteState &) -> QWidget * { return new AddClientScreen(r); }}};
    }

    using RouteWindow::open;
    // Opens `location` on top of a home page; the builder when that is what opened.
    BuilderScreen *open(const QString &location) { return RouteWindow::open<BuilderScreen>(location); }
    // The builder inside an edit screen, once its document has arrived.
    BuilderScreen *builder() const { return window.findChild<BuilderScreen *>(); }
    // Return the first match in the window, or null while no such form or sheet is open.
    LineItemForm *lineForm() const { return window.findChild<LineItemForm *>(); }
    SearchPickerSheet *picker() const { return window.findChild<SearchPickerSheet *>(); }
};

// total equals the number of items, so two items give total 2: a single page holding everything.
inline QJsonObject page(const QJsonArray &data) { return QJsonObject{{"data", data}, {"meta", QJsonObject{{"total", data.size()}}}}; }

inline QJsonObject clientJson(const QString &id, const QString &name, const QString &email = QString())
{
    // email is left out entirely when empty, not sent as an empty string.
    QJsonObject o{{"id", id}, {"name", name}};
    if (!email.isEmpty())
        o.insert("email", email);
    return o;
}

inline QJsonObject rateJson(const QString &id, const QString &name, double rate, bool isDefault = false)
{
    return QJsonObject{{"id", id}, {"name", name}, {"rate", rate}, {"is_default", isDefault}};
}

inline QJsonArray components(const QList<QPair<QString, double>> &parts)
{
    QJsonArray out;
    // Each pair becomes an object with name and rate, e.g. {"A", 9} gives {"name": "A", "rate":
    // 9}.
    for (const auto &[name, rate] : parts)
        out.append(QJsonObject{{"name", name}, {"rate", rate}});
    return out;
}

inline QJsonObject serviceJson(const QString &id, const QString &name, double rate, const QJsonArray &taxComponents = {},
                               bool active = true)
{
    // tax_rate is the sum of the component rates, so components of 9 and 9 give 18. With no
    // components it is 18 anyway, and the unit is always "sq ft".
    double total = 0;
    for (const auto &c : taxComponents)
        total += c.toObject().value("rate").toDouble();
    return QJsonObject{{"id", id},      {"name", name},       {"rate", rate}, {"unit", "sq ft"},
                       {"tax_rate", taxComponents.isEmpty() ? 18 : total}, {"tax_components", taxComponents},
                       {"is_active", active}};
}

inline LineItem lineOf(const QString &description, Number quantity, Number price, Number rate,
                       const QList<TaxComponent> &parts = {})
{
    // Fields not passed keep LineItem's defaults.
    LineItem l;
    l.description = description;
    l.quantity = quantity;
    l.unitPrice = price;
    l.taxRate = rate;
    l.taxComponents = parts;
    return l;
}

// Types into a field of the line form, replacing what it held.
inline void retype(AppTextField *field, const QString &text)
{
    // Selecting everything first makes the typing replace the old text. Empty text needs Delete,
    // because typing an empty string would leave the selection in place.
    field->lineEdit()->selectAll();
    if (text.isEmpty())
        QTest::keyClick(field->lineEdit(), Qt::Key_Delete);
    else
        QTest::keyClicks(field->lineEdit(), text);
}

// A business registered for GST in Maharashtra (27).
inline Business registeredBusiness()
{
    // Only id, name, registration and state are set; every other field keeps its default.
    Business business;
    business.id = QStringLiteral("b1");
    business.name = QStringLiteral("Rao Interiors");
    business.gstRegistration = QStringLiteral("regular");
    business.stateCode = QStringLiteral("27");
    return business;
}

} // namespace buildertest
