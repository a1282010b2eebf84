/*
 * Fills an empty database with one demo business, all inside one transaction. It adds the owner's
 * user, GST tax rates, a service catalogue, eight clients, and quotations and invoices that are
 * backdated into a spread of statuses and payments. Seeder inserts rows in a fixed order: later
 * steps look up the ids, units, prices and taxes that earlier steps recorded by service name and
 * client position. seedDemoBusiness does nothing when the demo user already exists, so calling it
 * again is harmless.
 */
#include "domain/demo_seed.h"

#include "auth/tokens.h"
#include "domain/client_record.h"
#include "domain/document_store.h"
#include "domain/json_values.h"
#include "domain/payments.h"
#include "domain/validation.h"
#include "service/server_context.h"
#include "storage/database.h"

#include <QJsonObject>

#include <cmath>

namespace dorvelta::server {

namespace {

struct Rate {
    QString id;
    QString name;
    Number rate;
};

// Whole-number rates are stored as integers and fractional ones as reals. For example, {"CGST", 9}
// gives rate 9 and {"CGST", 2.5} gives rate 2.5.
QJsonArray components(std::initializer_list<std::pair<const char *, double>> parts)
{
    QJsonArray out;
    for (const auto &[name, rate] : parts) {
        const Number n = rate == std::floor(rate) ? Number::integer(qint64(rate)) : Number::real(rate);
        out.append(QJsonObject{{QStringLiteral("name"), QString::fromLatin1(name)}, {QStringLiteral("rate"), n.toJson()}});
    }
    return out;
}

Number number(double value)
{
    // Same whole-number test as components(): 28 becomes integer 28, and 2650.5 stays real.
    return value == std::floor(value) ? Number::integer(qint64(value)) : Number::real(value);
}

// A GSTIN with a correct check character, for a state code and PAN.
QString gstin(const QString &state, const QString &pan)
{
    // Two-digit state code, then the ten-character PAN, then "1Z", which makes 14 characters. The
    // check character makes 15.
    const QString head = state + pan + QStringLiteral("1Z");
    return head + gstinCheckCharacter(head);
}

class Seeder
{
public:
    explicit Seeder(const ServerContext &context) : m_context(context), m_db(context.db) {}

    void run()
    {
        // The business and its owner share one stamp. Each later row takes its own timestamp().
        const QString stamp = m_context.timestamp();
        m_businessId = newId();
        // The demo email is stored on the business as well as on the user, and seedDemoBusiness
        // later looks for that user to tell that seeding already ran.
        m_db.exec(QStringLiteral("INSERT INTO businesses (id, name, owner_name, email, phone, address, city, gstin, pan, "
                                 "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {m_businessId, QStringLiteral("Sharma Interiors & Renovations"), QStringLiteral("Priya Sharma"),
                   demoEmail(), QStringLiteral("+91 98200 12345"), QStringLiteral("12, Linking Road, Bandra West"),
                   QStringLiteral("Mumbai"), gstin(QStringLiteral("27"), QStringLiteral("ABCPS1234K")),
                   QStringLiteral("ABCPS1234K"), stamp, stamp});
        m_db.exec(QStringLiteral("INSERT INTO users (id, business_id, email, created_at) VALUES (?, ?, ?, ?)"),
                  {newId(), m_businessId, demoEmail(), stamp});
        // Order matters. Tax rates and services come before clients, and clients before documents,
        // because line() and document() read the maps and the client list that the earlier steps
        // fill.
        seedTaxRates();
        seedServices();
        seedClients();
        seedDocuments();
    }

private:
    void seedTaxRates()
    {
        // Each CGST and SGST pair makes one total (2.5 + 2.5 = 5, up to 14 + 14 = 28). IGST 18 is
        // the only single-line rate.
        const QList<std::pair<const char *, double>> rates = {
            {"CGST", 2.5}, {"SGST", 2.5}, {"CGST", 6}, {"SGST", 6}, {"CGST", 9},
            {"SGST", 9},   {"CGST", 14},  {"SGST", 14}, {"IGST", 18}};
        for (const auto &[name, rate] : rates) {
            const QString stamp = m_context.timestamp();
            // IGST 18 is the one default: a single rate that stands for the full 18%.
            const bool isDefault = QLatin1String(name) == QLatin1String("IGST");
            // Rates go through number(), so 2.5 is stored as a real and 6 as an integer.
            m_db.exec(QStringLiteral("INSERT INTO tax_rates (id, business_id, name, rate, is_default, created_at, "
                                     "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                      {newId(), m_businessId, QString::fromLatin1(name), number(rate).toVariant(), isDefault ? 1 : 0,
                       stamp, stamp});
        }
    }

    // Inserts one service and records its id, unit, price and tax under its name for line(). A
    // second service with the same name would overwrite the earlier entries in the maps.
    void addService(const QString &name, const QString &description, double rate, const QString &unit,
                    double taxRate, const QJsonArray &parts, const QString &hsnSac, bool active = true)
    {
        const QString stamp = m_context.timestamp();
        const QString id = newId();
        m_db.exec(QStringLiteral("INSERT INTO services (id, business_id, name, description, rate, unit, tax_rate, "
                                 "tax_components, hsn_sac, is_active, created_at, updated_at) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {id, m_businessId, name, textOrNull(description), number(rate).toVariant(), unit,
                   number(taxRate).toVariant(), jsonArrayText(parts), hsnSac, active ? 1 : 0, stamp, stamp});
        // These four maps are the only way documents reach the services. They are keyed by the
        // exact name string passed here.
        m_services.insert(name, id);
        m_units.insert(name, unit);
        m_serviceTax.insert(name, {number(taxRate), parts});
        m_rates.insert(name, rate);
    }

    void seedServices()
    {
        // Every service tax total equals the sum of its parts: 9 + 9 for 18, 14 + 14 for 28, 6 + 6
        // for 12, 2.5 + 2.5 for 5, and one IGST 18.
        const QJsonArray gst18 = components({{"CGST", 9}, {"SGST", 9}});
        addService(QStringLiteral("Interior wall painting"), QStringLiteral("Two coats of premium emulsion"), 28,
                   QStringLiteral("Sqft"), 18, gst18, QStringLiteral("995473"));
        addService(QStringLiteral("Gypsum false ceiling"), QStringLiteral("Including frame and finishing"), 95,
                   QStringLiteral("Sqft"), 18, gst18, QStringLiteral("995472"));
        addService(QStringLiteral("Modular kitchen cabinets"), QStringLiteral("BWP plywood with laminate"), 1850,
                   QStringLiteral("Rft"), 18, gst18, QStringLiteral("9403"));
        addService(QStringLiteral("Electrical point"), QString(), 450, QStringLiteral("Nos"), 18, gst18,
                   QStringLiteral("995461"));
        addService(QStringLiteral("Cement (50 kg bag)"), QString(), 380, QStringLiteral("Nos"), 28,
                   components({{"CGST", 14}, {"SGST", 14}}), QStringLiteral("2523"));
        addService(QStringLiteral("Plywood sheet 18 mm"), QStringLiteral("8 x 4 ft, BWR grade"), 2650.5,
                   QStringLiteral("Nos"), 12, components({{"CGST", 6}, {"SGST", 6}}), QStringLiteral("4412"));
        addService(QStringLiteral("Site material transport"), QString(), 1200, QStringLiteral("Trip"), 5,
                   components({{"CGST", 2.5}, {"SGST", 2.5}}), QStringLiteral("996511"));
        addService(QStringLiteral("Design consultation"), QStringLiteral("Inter-state projects"), 2500,
                   QStringLiteral("Hour"), 18, components({{"IGST", 18}}), QStringLiteral("998391"));
        // The one inactive service. It is never used in a seeded document.
        addService(QStringLiteral("Wallpaper fixing"), QStringLiteral("No longer offered"), 45, QStringLiteral("Sqft"),
                   18, gst18, QStringLiteral("995479"), false);
    }

    // Inserts one client and appends its id to m_clients, so its position in seedClients is the
    // index document() takes.
    void addClient(const QString &name, const QString &contact, const QString &email, const QString &phone,
                   const QString &gstinText, const QString &address, const QString &city)
    {
        const QString stamp = m_context.timestamp();
        const QString id = newId();
        // sort_key is the lower-cased name, and search_text comes from clientSearchText, as the
        // clients routes expect. Empty optional fields go through textOrNull.
        m_db.exec(QStringLiteral("INSERT INTO clients (id, business_id, name, contact_name, email, phone, gstin, address, "
                                 "city, sort_key, search_text, created_at, updated_at) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {id, m_businessId, name, textOrNull(contact), textOrNull(email), textOrNull(phone),
                   textOrNull(gstinText), textOrNull(address), textOrNull(city), name.toLower(),
                   clientSearchText(name, contact, email, gstinText), stamp, stamp});
        m_clients.append(id);
    }

    void seedClients()
    {
        // Indices in order: 0 Acme, 1 Green Leaf, 2 Kapoor, 3 Sunrise, 4 Bluewave, 5 Desai, 6 Book
        // Nook, 7 Fernandes. Some have a GSTIN and some do not, and Bluewave (29) and Desai (24)
        // sit outside the business's state 27.
        addClient(QStringLiteral("Acme Constructions Pvt Ltd"), QStringLiteral("Rahul Mehta"),
                  QStringLiteral("rahul@acmeconstructions.in"), QStringLiteral("+91 98765 43210"),
                  gstin(QStringLiteral("27"), QStringLiteral("AABCA1234C")), QStringLiteral("Plot 7, MIDC Andheri East"),
                  QStringLiteral("Mumbai"));
        addClient(QStringLiteral("Green Leaf Cafe"), QStringLiteral("Ananya Iyer"), QStringLiteral("hello@greenleafcafe.in"),
                  QStringLiteral("+91 90040 11223"), QString(), QStringLiteral("Shop 3, Hill Road"), QStringLiteral("Mumbai"));
        addClient(QStringLiteral("Kapoor Residence"), QStringLiteral("Vikram Kapoor"), QStringLiteral("vikram.kapoor@gmail.com"),
                  QStringLiteral("+91 98111 22334"), QString(), QStringLiteral("Flat 1204, Lodha Park"), QStringLiteral("Mumbai"));
        addClient(QStringLiteral("Sunrise Dental Clinic"), QStringLiteral("Dr. Meera Nair"), QStringLiteral("clinic@sunrisedental.in"),
                  QStringLiteral("+91 99300 44556"), gstin(QStringLiteral("27"), QStringLiteral("AAFCS5678D")),
                  QStringLiteral("2nd floor, Vasant Plaza"), QStringLiteral("Thane"));
        addClient(QStringLiteral("Bluewave Technologies LLP"), QStringLiteral("Arjun Rao"),
                  QStringLiteral("facilities@bluewave.tech"), QStringLiteral("+91 80 4567 8900"),
                  gstin(QStringLiteral("29"), QStringLiteral("AAKFB4321E")), QStringLiteral("Outer Ring Road, Marathahalli"),
                  QStringLiteral("Bengaluru"));
        addClient(QStringLiteral("Desai Textiles"), QStringLiteral("Kiran Desai"), QString(), QStringLiteral("+91 261 245 6789"),
                  gstin(QStringLiteral("24"), QStringLiteral("AAHFD8765F")), QStringLiteral("Ring Road"), QStringLiteral("Surat"));
        addClient(QStringLiteral("The Book Nook"), QString(), QStringLiteral("orders@booknook.in"), QString(), QString(),
                  QString(), QStringLiteral("Pune"));
        addClient(QStringLiteral("Fernandes Villa"), QStringLiteral("Maria Fernandes"), QStringLiteral("maria.f@outlook.com"),
                  QStringLiteral("+91 98220 77889"), QString(), QStringLiteral("Near St. Anne's Church, Calangute"),
                  QStringLiteral("Goa"));
    }

    // Builds one line with the catalogue's own unit, price and tax. A name that addService never
    // saw gives an empty service id, an empty unit and a zero price.
    LineInput line(const QString &service, double quantity)
    {
        LineInput item;
        item.serviceId = m_services.value(service);
        item.description = service;
        item.unit = m_units.value(service);
        item.quantity = number(quantity);
        item.unitPrice = number(m_rates.value(service));
        // Tax rate and components come from one stored pair, so the two always agree with the
        // catalogue entry.
        item.taxRate = m_serviceTax.value(service).first;
        item.taxComponents = m_serviceTax.value(service).second;
        return item;
    }

    QString document(DocumentKind kind, int client, const QList<LineInput> &items, const QString &notes = {})
    {
        DocumentInput input;
        // at() asserts on an index outside 0 to 7, the only clients seeded.
        input.clientId = m_clients.at(client);
        input.items = items;
        input.notes = notes;
        // DocumentStore::create computes and stores the document and returns its new id. The rows
        // start out dated now and are moved afterwards by backdate.
        return DocumentStore(m_context, kind).create(m_businessId, input);
    }

    // Moves a document into its story: issued some days ago, with a status and dates.
    void backdate(const QString &table, const QString &id, int daysAgo)
    {
        // Quotations keep their date in quote_date and invoices in invoice_date. Any other table
        // name is given invoice_date.
        const QString dateColumn = table == QLatin1String("quotations") ? QStringLiteral("quote_date")
                                                                       : QStringLiteral("invoice_date");
        const QDate day = m_context.today().addDays(-daysAgo);
        // Every backdated row is stamped 10:30 UTC on its day, and created_at and updated_at are
        // set to the same value.
        const QString stamp = QDateTime(day, QTime(10, 30), Qt::UTC).toString(Qt::ISODateWithMs);
        // %1 and %2 can only be the table and column names chosen in this class, never outside
        // input.
        m_db.exec(QStringLiteral("UPDATE %1 SET %2 = ?, created_at = ?, updated_at = ? WHERE id = ?").arg(table, dateColumn),
                  {apiDate(day), stamp, stamp, id});
    }

    void setQuotation(const QString &id, const QString &status, int validInDays, int sentDaysAgo)
    {
        // validInDays counts from today and may be negative, putting valid_until in the past. A
        // negative sentDaysAgo leaves sent_at NULL.
        m_db.exec(QStringLiteral("UPDATE quotations SET status = ?, valid_until = ?, sent_at = ? WHERE id = ?"),
                  {status, apiDate(m_context.today().addDays(validInDays)),
                   sentDaysAgo < 0 ? QVariant() : QVariant(sentStamp(sentDaysAgo)), id});
    }

    void setInvoice(const QString &id, const QString &status, int dueInDays, int sentDaysAgo)
    {
        // Same pattern as setQuotation: due_date counts from today and may already have passed,
        // and a negative sentDaysAgo stores NULL.
        m_db.exec(QStringLiteral("UPDATE invoices SET status = ?, due_date = ?, sent_at = ? WHERE id = ?"),
                  {status, apiDate(m_context.today().addDays(dueInDays)),
                   sentDaysAgo < 0 ? QVariant() : QVariant(sentStamp(sentDaysAgo)), id});
    }

    QString sentStamp(int daysAgo) const
    {
        // 11:00 UTC, so a document sent on the day it was backdated to shows sent_at after its
        // 10:30 created_at.
        return QDateTime(m_context.today().addDays(-daysAgo), QTime(11, 0), Qt::UTC).toString(Qt::ISODateWithMs);
    }

    void pay(const QString &invoiceId, double amount, const QDate &day, const QString &note)
    {
        // The payment row is written first. The invoice's amount_paid and status are then set here
        // from the stored values.
        insertPayment(m_db, invoiceId, m_businessId, roundToCents(amount), day, note, m_context.timestamp());
        const auto row = m_db.selectOne(QStringLiteral("SELECT total, amount_paid FROM invoices WHERE id = ?"), {invoiceId});
        // Adds this payment, rounded to cents, to what the invoice already shows. For a total of
        // 1000, paying 400 leaves 600 due and status partial, and a later 600 reaches 1000 and
        // sets paid.
        const double paid = row->real(QStringLiteral("amount_paid")) + roundToCents(amount);
        // Rounding the remainder to cents keeps a sub-cent leftover from floating point from
        // leaving the invoice partial.
        const bool settled = roundToCents(row->real(QStringLiteral("total")) - paid) <= 0;
        m_db.exec(QStringLiteral("UPDATE invoices SET amount_paid = ?, status = ?, paid_at = ? WHERE id = ?"),
                  {paid, settled ? QStringLiteral("paid") : QStringLiteral("partial"),
                   settled ? QVariant(apiDate(day)) : QVariant(), invoiceId});
    }

    double totalOf(const QString &invoiceId)
    {
        // Lets the balance payment be derived from the computed total, since the seed does not
        // know the total in advance.
        return m_db.selectOne(QStringLiteral("SELECT total FROM invoices WHERE id = ?"), {invoiceId})->real(QStringLiteral("total"));
    }

    void seedDocuments()
    {
        const QDate today = m_context.today();
        // The first of this month minus ten days always falls in the previous month, on day 19 to
        // 22 depending on that month's length.
        const QDate lastMonth = QDate(today.year(), today.month(), 1).addDays(-10);

        // Quotations, oldest first, one in every status.
        const QString expired = document(DocumentKind::Quotation, 5,
                                         {line(QStringLiteral("Interior wall painting"), 2400),
                                          line(QStringLiteral("Site material transport"), 2)});
        // Each quotation is created, then backdated, then given its status. Sent dates come a day
        // or two after the backdated date.
        backdate(QStringLiteral("quotations"), expired, 60);
        // Status stays "sent" while valid_until is 30 days past.
        setQuotation(expired, QStringLiteral("sent"), -30, 58);

        const QString rejected = document(DocumentKind::Quotation, 6, {line(QStringLiteral("Gypsum false ceiling"), 320)});
        backdate(QStringLiteral("quotations"), rejected, 40);
        setQuotation(rejected, QStringLiteral("rejected"), -10, 38);

        const QString converted = document(DocumentKind::Quotation, 0,
                                           {line(QStringLiteral("Modular kitchen cabinets"), 14),
                                            line(QStringLiteral("Electrical point"), 12),
                                            line(QStringLiteral("Plywood sheet 18 mm"), 6)},
                                           QStringLiteral("Work to start within a week of the advance."));
        backdate(QStringLiteral("quotations"), converted, 35);
        // Accepted but already past validity. This is the quotation the invoice below is made
        // from.
        setQuotation(converted, QStringLiteral("accepted"), -5, 34);

        const QString accepted = document(DocumentKind::Quotation, 3,
                                          {line(QStringLiteral("Interior wall painting"), 1800),
                                           line(QStringLiteral("Gypsum false ceiling"), 450)});
        backdate(QStringLiteral("quotations"), accepted, 12);
        setQuotation(accepted, QStringLiteral("accepted"), 18, 11);

        const QString sent = document(DocumentKind::Quotation, 4,
                                      {line(QStringLiteral("Design consultation"), 6),
                                       line(QStringLiteral("Electrical point"), 40)});
        backdate(QStringLiteral("quotations"), sent, 5);
        setQuotation(sent, QStringLiteral("sent"), 25, 4);

        const QString draft = document(DocumentKind::Quotation, 1,
                                       {line(QStringLiteral("Interior wall painting"), 950),
                                        line(QStringLiteral("Cement (50 kg bag)"), 20)},
                                       QStringLiteral("Colour shades to be confirmed on site."));
        // No setQuotation call, so status, validity and sent_at stay as create() left them.
        backdate(QStringLiteral("quotations"), draft, 1);

        // The accepted kitchen quotation became an invoice, paid in two parts.
        DocumentInput fromQuote;
        fromQuote.clientId = m_clients.at(0);
        // Copies the quotation's stored lines, so the invoice carries the same items and taxes.
        fromQuote.items = DocumentStore(m_context, DocumentKind::Quotation).storedLines(converted);
        fromQuote.notes = QStringLiteral("Work to start within a week of the advance.");
        // The quotation's id is passed to create() as the third argument, and the quotation then
        // records the invoice in converted_to.
        const QString paid = DocumentStore(m_context, DocumentKind::Invoice).create(m_businessId, fromQuote, converted);
        m_db.exec(QStringLiteral("UPDATE quotations SET status = 'converted', converted_to = ? WHERE id = ?"), {paid, converted});
        backdate(QStringLiteral("invoices"), paid, 33);
        // Set to unpaid before any payment, because pay() then overwrites the status with partial
        // and finally paid.
        setInvoice(paid, QStringLiteral("unpaid"), -3, 33);
        pay(paid, 25000, lastMonth, QStringLiteral("Advance by NEFT"));
        // The balance is the total minus the 25000 advance, so the second pay() sees amount_paid
        // reach the total and marks the invoice paid.
        pay(paid, totalOf(paid) - 25000, today.addDays(-2), QStringLiteral("Balance, cheque no. 004512"));

        const QString overdue = document(DocumentKind::Invoice, 2,
                                         {line(QStringLiteral("Interior wall painting"), 1200),
                                          line(QStringLiteral("Electrical point"), 8)});
        backdate(QStringLiteral("invoices"), overdue, 45);
        // Never paid, with its due date 15 days past.
        setInvoice(overdue, QStringLiteral("unpaid"), -15, 44);

        const QString partial = document(DocumentKind::Invoice, 7,
                                         {line(QStringLiteral("Gypsum false ceiling"), 600),
                                          line(QStringLiteral("Site material transport"), 3)});
        backdate(QStringLiteral("invoices"), partial, 20);
        setInvoice(partial, QStringLiteral("unpaid"), 10, 19);
        // pay() compares 30000 against the stored total, so this invoice reads partial only if the
        // total is larger.
        pay(partial, 30000, today.addDays(-1), QStringLiteral("UPI"));

        const QString unpaid = document(DocumentKind::Invoice, 4, {line(QStringLiteral("Design consultation"), 4)});
        backdate(QStringLiteral("invoices"), unpaid, 3);
        setInvoice(unpaid, QStringLiteral("unpaid"), 27, 3);

        const QString draftInvoice = document(DocumentKind::Invoice, 1,
                                              {line(QStringLiteral("Cement (50 kg bag)"), 15),
                                               line(QStringLiteral("Site material transport"), 1)});
        // Backdated to today at 10:30 with no setInvoice call, so it keeps the status create()
        // gave it.
        backdate(QStringLiteral("invoices"), draftInvoice, 0);
    }

    // The context outlives the Seeder, and m_db is the context's database, used for every insert.
    const ServerContext &m_context;
    Database &m_db;
    // Set first in run(). Every later row belongs to this business.
    QString m_businessId;
    // These maps go from service name to id, unit, price, and tax rate with components. addService
    // fills them and line() reads them.
    QHash<QString, QString> m_services;
    QHash<QString, QString> m_units;
    QHash<QString, double> m_rates;
    QHash<QString, std::pair<Number, QJsonArray>> m_serviceTax;
    // Client ids in insertion order. document() picks a client by index.
    QStringList m_clients;
};

} // namespace

// Both the marker seedDemoBusiness looks for and the login of the seeded owner.
QString demoEmail()
{
    return QStringLiteral("demo@dorvelta.local");
}

bool seedDemoBusiness(const ServerContext &context, QString *error)
{
    try {
        // An existing demo user means the seed already ran. It returns true without changing
        // anything.
        if (context.db.selectOne(QStringLiteral("SELECT id FROM users WHERE email = ?"), {demoEmail()}))
            return true;
        // Every insert, the document creation and the payments run in this one transaction.
        // commit() is reached only when run() finishes without throwing.
        Transaction transaction(context.db);
        Seeder(context).run();
        transaction.commit();
        return true;
    } catch (const std::exception &e) {
        *error = QString::fromStdString(e.what());
    } catch (const ApiError &e) {
        *error = e.message;
    }
    return false;
}

} // namespace dorvelta::server
