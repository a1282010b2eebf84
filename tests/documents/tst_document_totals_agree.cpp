// The builder shows the app's totals; the detail screen, the PDF and the dashboard show the totals
// the service stored. Both must agree to the paisa for any line table, so thousands of random tables
// are posted to a real service and every figure is compared exactly (no fuzzy double compare).
// A table that ever disagreed is kept in the fixed table below.

#include "core/network/app_exception.h"
#include "features/clients/domain/client.h"
#include "features/documents/data/quotations_repository.h"
#include "features/documents/domain/document_draft.h"
#include "features/documents/domain/tax_arithmetic.h"
#include "support/await.h"
#include "support/live_server.h"

#include "gst/gst_states.h"
#include "gst/gstin.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QTest>

#include <variant>

namespace {

constexpr quint32 DefaultSeed = 20261215;
constexpr int RandomTables = 3000;
constexpr int InFlight = 100; // requests started before the first answer is awaited

enum class Split { none, halves, igst };

LineItem lineOf(Number quantity, Number price, Number rate, Split split)
{
    LineItem l;
    l.description = QStringLiteral("Line");
    l.quantity = quantity;
    l.unitPrice = price;
    l.taxRate = rate;
    const double r = rate.toDouble();
    if (split == Split::halves && r != 0) {
        const double half = r / 2;
        const Number h = half == std::floor(half) ? Number(qint64(half)) : Number(half);
        l.taxComponents = {{QStringLiteral("CGST"), h}, {QStringLiteral("SGST"), h}};
    } else if (split == Split::igst && r != 0) {
        l.taxComponents = {{QStringLiteral("IGST"), rate}};
    }
    return l;
}

struct Table {
    QList<LineItem> lines;
    bool exempt = false;
    // A GST-registered business's document: its supply, and the client it goes to.
    std::optional<DraftSupply> supply;
    QString clientId;

    DocumentDraft draft() const
    {
        DocumentDraft d = DocumentDraft::empty(DocumentType::quotation);
        d.lines = lines;
        d.taxExempt = exempt;
        d.supply = supply;
        return d;
    }

    // The lines as the builder sends them: a tax-exempt document sends no tax at all; a registered
    // business's lines carry the split of their rate by the place of supply.
    QList<LineItem> sent() const
    {
        if (supply)
            return linesToSend(draft());
        if (!exempt)
            return lines;
        QList<LineItem> out;
        for (const LineItem &l : lines)
            out.append(l.withoutTax());
        return out;
    }

    // The table as a row of the fixed table, to keep a failing one.
    QString asFixedRow() const
    {
        QStringList parts;
        for (const LineItem &l : lines) {
            const QString split = l.taxComponents.isEmpty() ? "none" : l.taxComponents.size() == 2 ? "halves" : "igst";
            parts.append(QStringLiteral("lineOf(Number(%1), Number(%2), Number(%3), Split::%4)")
                             .arg(l.quantity.toString(), l.unitPrice.toString(), l.taxRate.toString(), split));
        }
        const QString row = QStringLiteral("{{%1}, %2}").arg(parts.join(", "), exempt ? "true" : "false");
        if (!supply)
            return row;
        return row + QStringLiteral(" supplied from %1 to %2%3").arg(supply->businessState, supply->place,
                                                                     supply->placeChosen ? " (chosen)" : "");
    }

    // What the builder shows before saving.
    LineTotals appTotals() const
    {
        return supply ? totalsOf(sent()) : totalsOf(lines, exempt);
    }
};

Table randomTable(QRandomGenerator &rng)
{
    static const QList<Number> quantities{Number(0.5), Number(1), Number(3), Number(2.75), Number(1000), Number(0.333), Number(7)};
    static const QList<Number> prices{Number(0.01),  Number(99.99), Number(1499.5), Number(123456.78),
                                      Number(0.125), Number(2.675), Number(1.005),  Number(333.33), Number(14.99)};
    static const QList<Number> rates{Number(0), Number(5), Number(12), Number(18), Number(28)};
    const auto pick = [&rng](const auto &list) { return list.at(rng.bounded(int(list.size()))); };
    Table t;
    const int count = 1 + rng.bounded(6);
    for (int i = 0; i < count; ++i) {
        // One draw per statement, so a seed gives the same tables whatever the compiler's order of
        // evaluating arguments.
        Number price = pick(prices);
        // Now and then a discount line, which may take the whole document below zero.
        if (rng.bounded(8) == 0)
            price = Number(-price.toDouble());
        const Number quantity = pick(quantities);
        const Number rate = pick(rates);
        const Split split = Split(rng.bounded(3));
        t.lines.append(lineOf(quantity, price, rate, split));
    }
    t.exempt = rng.bounded(5) == 0;
    return t;
}

using Outcome = std::variant<Quotation, QString>; // the stored quotation, or the service's refusal

QCoro::Task<Outcome> post(std::shared_ptr<QuotationsRepository> repo, QString clientId, QList<LineItem> lines,
                          std::optional<documentbodies::Supply> supply)
{
    try {
        auto created = repo->create(clientId, lines, QString(), std::nullopt, supply);
        co_return Outcome(co_await std::move(created));
    } catch (const AppException &e) {
        co_return Outcome(e.message);
    }
}

QString money(double v)
{
    return QString::number(v, 'g', 17);
}

// Every figure of the stored quotation against the app's own arithmetic; empty when all agree.
QStringList disagreements(const Table &table, const Outcome &outcome, const QJsonObject &raw)
{
    const QList<LineItem> sent = table.sent();
    const LineTotals app = table.appTotals();
    QStringList out;
    if (const QString *refusal = std::get_if<QString>(&outcome)) {
        if (app.total >= 0 || !refusal->contains(QStringLiteral("below zero")))
            out.append(QStringLiteral("refused (%1) with an app total of %2").arg(*refusal, money(app.total)));
        return out;
    }
    const Quotation &q = std::get<Quotation>(outcome);
    if (app.total < 0)
        out.append(QStringLiteral("accepted with an app total of %1").arg(money(app.total)));
    const auto check = [&out](const QString &what, double appValue, double stored) {
        if (appValue != stored)
            out.append(QStringLiteral("%1: app %2, stored %3").arg(what, money(appValue), money(stored)));
    };
    check("subtotal", app.subtotal, q.subtotal.toDouble());
    check("total", app.total, q.total.toDouble());
    check("tax", app.tax, raw.value(QStringLiteral("tax_amount")).toDouble());
    const QJsonArray items = raw.value(QStringLiteral("items")).toArray();
    if (q.items.size() != sent.size() || items.size() != sent.size())
        return out << QStringLiteral("line count");
    for (qsizetype i = 0; i < sent.size(); ++i) {
        check(QStringLiteral("line %1 amount").arg(i + 1), sent[i].computedLineTotal(), q.items[i].computedLineTotal());
        check(QStringLiteral("line %1 tax").arg(i + 1), sent[i].taxAmount(),
              items[i].toObject().value(QStringLiteral("tax_amount")).toDouble());
        if (!table.supply)
            continue;
        // The service derives the split itself; it must be the one the builder showed.
        QStringList shown, stored;
        for (const TaxComponent &c : sent[i].taxComponents)
            shown.append(QStringLiteral("%1 %2").arg(c.name, money(c.rate.toDouble())));
        for (const QJsonValue &c : items[i].toObject().value(QStringLiteral("tax_components")).toArray())
            stored.append(QStringLiteral("%1 %2").arg(c.toObject().value(QStringLiteral("name")).toString(),
                                                      money(c.toObject().value(QStringLiteral("rate")).toDouble())));
        if (shown != stored)
            out.append(QStringLiteral("line %1 split: app %2, stored %3").arg(i + 1).arg(shown.join('+'), stored.join('+')));
    }
    if (table.supply) {
        const QString place = raw.value(QStringLiteral("place_of_supply")).toObject().value(QStringLiteral("code")).toString();
        if (place != table.supply->place)
            out.append(QStringLiteral("place of supply: app %1, stored %2").arg(table.supply->place, place));
        if (supplyTypeOf(table.draft()) != raw.value(QStringLiteral("supply_type")).toString())
            out.append(QStringLiteral("supply type: app %1, stored %2")
                           .arg(supplyTypeOf(table.draft()), raw.value(QStringLiteral("supply_type")).toString()));
    }
    // The tax rows: from the lines as built, and from the lines as the service returned them.
    const TaxBreakdown built = aggregateTaxByName(sent, QStringLiteral("GST"));
    const TaxBreakdown stored = aggregateTaxByName(q.items, QStringLiteral("GST"));
    if (built != stored)
        out.append(QStringLiteral("tax rows differ"));
    return out;
}

} // namespace

Q_DECLARE_METATYPE(Table)

class TestDocumentTotalsAgree : public QObject {
    Q_OBJECT

    testsupport::LiveServer m_server;
    std::unique_ptr<testsupport::SignedInApp> m_app;
    QString m_clientId;

    static std::optional<documentbodies::Supply> supplyOf(const Table &table)
    {
        if (!table.supply)
            return std::nullopt;
        return documentbodies::Supply{table.supply->place, table.exempt, table.supply->reverseCharge};
    }

    // Posts every table (many in flight at once) and compares each answer; returns the failures.
    QStringList postAndCompare(const QList<Table> &tables)
    {
        auto repo = m_app->container.read(quotationsRepositoryProvider);
        QList<Outcome> outcomes;
        for (qsizetype start = 0; start < tables.size(); start += InFlight) {
            std::vector<QCoro::Task<Outcome>> batch;
            for (qsizetype i = start; i < std::min<qsizetype>(start + InFlight, tables.size()); ++i)
                batch.push_back(post(repo, tables[i].clientId.isEmpty() ? m_clientId : tables[i].clientId,
                                     tables[i].sent(), supplyOf(tables[i])));
            for (auto &task : batch)
                outcomes.append(testsupport::await(std::move(task), 60000));
        }
        // The stored tax sums, which the record itself does not keep, read page by page.
        QHash<QString, QJsonObject> raw;
        const int stored = int(std::count_if(outcomes.cbegin(), outcomes.cend(), [](const Outcome &o) { return o.index() == 0; }));
        for (int offset = 0; raw.size() < stored; offset += 100) {
            const auto page = m_server.call("GET", QStringLiteral("/quotations?limit=100&offset=%1").arg(offset), {}, m_app->accessToken());
            const QJsonArray data = page.object().value(QStringLiteral("data")).toArray();
            if (data.isEmpty())
                break;
            for (const QJsonValue &v : data)
                raw.insert(v.toObject().value(QStringLiteral("id")).toString(), v.toObject());
        }
        qInfo("%d stored, %lld refused for a total below zero", stored, qsizetype(outcomes.size()) - stored);
        QStringList failures;
        for (qsizetype i = 0; i < tables.size(); ++i) {
            const Quotation *q = std::get_if<Quotation>(&outcomes[i]);
            const QStringList problems = disagreements(tables[i], outcomes[i], q ? raw.value(q->id) : QJsonObject());
            if (!problems.isEmpty())
                failures.append(tables[i].asFixedRow() + QStringLiteral("  // ") + problems.join("; "));
        }
        return failures;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        m_app = std::make_unique<testsupport::SignedInApp>(m_server);
        QVERIFY(m_app->signUp(QStringLiteral("totals@example.in")));
        QJsonObject client;
        client.insert(QStringLiteral("name"), QStringLiteral("Kapoor Residence"));
        const auto reply = m_server.call("POST", QStringLiteral("/clients"), QJsonDocument(client), m_app->accessToken());
        QCOMPARE(reply.status, 201);
        m_clientId = reply.object().value(QStringLiteral("id")).toString();
    }
    void cleanupTestCase() { m_app.reset(); }

    // Tables chosen by hand at the rounding edges, and any random table that once disagreed.
    void fixedTables_data()
    {
        QTest::addColumn<Table>("table");
        QTest::newRow("half-cent prices") << Table{{lineOf(Number(1), Number(2.675), Number(18), Split::halves),
                                                    lineOf(Number(1), Number(1.005), Number(5), Split::halves),
                                                    lineOf(Number(1), Number(0.125), Number(28), Split::igst)}, false};
        QTest::newRow("5% halves of a cent") << Table{{lineOf(Number(1), Number(0.01), Number(5), Split::halves),
                                                       lineOf(Number(3), Number(0.01), Number(5), Split::halves)}, false};
        QTest::newRow("large amounts") << Table{{lineOf(Number(1000), Number(123456.78), Number(28), Split::halves),
                                                 lineOf(Number(2.75), Number(1499.5), Number(12), Split::igst)}, false};
        QTest::newRow("exempt") << Table{{lineOf(Number(0.5), Number(99.99), Number(18), Split::halves)}, true};
        QTest::newRow("discount to exactly zero") << Table{{lineOf(Number(1), Number(99.99), Number(0), Split::none),
                                                            lineOf(Number(1), Number(-99.99), Number(0), Split::none)}, false};
        QTest::newRow("discount below zero by its tax") << Table{{lineOf(Number(1), Number(100), Number(0), Split::none),
                                                                  lineOf(Number(1), Number(-100), Number(18), Split::halves)}, false};
    }
    void fixedTables()
    {
        QFETCH(Table, table);
        const QStringList failures = postAndCompare({table});
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
    }

    void randomTables()
    {
        bool fromEnv = false;
        const quint32 envSeed = qEnvironmentVariable("DORVELTA_TOTALS_SEED").toUInt(&fromEnv);
        const quint32 seed = fromEnv ? envSeed : DefaultSeed;
        qInfo("random line tables: seed %u (set DORVELTA_TOTALS_SEED to try another)", seed);
        QRandomGenerator rng(seed);
        QList<Table> tables;
        for (int i = 0; i < RandomTables; ++i)
            tables.append(randomTable(rng));
        QElapsedTimer timer;
        timer.start();
        const QStringList failures = postAndCompare(tables);
        qInfo("%d tables compared in %lld ms", RandomTables, timer.elapsed());
        // Each failure is printed as a row to keep in fixedTables_data.
        QVERIFY2(failures.isEmpty(), qPrintable(QString::number(failures.size()) + " tables disagree:\n" + failures.mid(0, 20).join('\n')));
    }

    // Last, as it registers the business: a regular business in Maharashtra billing clients
    // across India. The builder splits each rate by the place of supply before saving; the
    // service derives the split again and must store the same components and totals.
    void randomGstTables()
    {
        QJsonObject business = m_server.call("GET", QStringLiteral("/business"), {}, m_app->accessToken()).object();
        business.insert(QStringLiteral("gst_registration"), QStringLiteral("regular"));
        business.insert(QStringLiteral("state_code"), QStringLiteral("27"));
        QCOMPARE(m_server.call("PUT", QStringLiteral("/business"), QJsonDocument(business), m_app->accessToken()).status, 200);

        // Registered in the state, in another, in a union territory, only a chosen state, nothing.
        const auto gstinOf = [](const QString &state) {
            const QString first = state + QStringLiteral("AAACR5055K1Z");
            return first + gst::gstinCheckCharacter(first);
        };
        QList<Client> clients;
        for (const auto &[gstin, state] : {std::pair{gstinOf("27"), QString()}, std::pair{gstinOf("29"), QString()},
                                           std::pair{gstinOf("04"), QString()}, std::pair{QString(), QStringLiteral("33")},
                                           std::pair{QString(), QString()}}) {
            Client c;
            c.name = QStringLiteral("Client %1").arg(clients.size() + 1);
            if (!gstin.isEmpty())
                c.gstin = gstin;
            if (!state.isEmpty())
                c.stateCode = state;
            const auto reply = m_server.call("POST", QStringLiteral("/clients"), QJsonDocument(c.toJson()), m_app->accessToken());
            QCOMPARE(reply.status, 201);
            c.id = reply.object().value(QStringLiteral("id")).toString();
            c.stateCode = reply.object().value(QStringLiteral("state_code")).toString();
            clients.append(c);
        }

        bool fromEnv = false;
        const quint32 envSeed = qEnvironmentVariable("DORVELTA_TOTALS_SEED").toUInt(&fromEnv);
        const quint32 seed = fromEnv ? envSeed : DefaultSeed;
        qInfo("random GST line tables: seed %u", seed);
        QRandomGenerator rng(seed);
        const QList<gst::State> &states = gst::states();
        QList<Table> tables;
        for (int i = 0; i < RandomTables / 3; ++i) {
            Table t = randomTable(rng);
            // The builder sends rates only; the split is the supply's.
            for (LineItem &l : t.lines)
                l.taxComponents.clear();
            const Client &client = clients.at(rng.bounded(int(clients.size())));
            t.clientId = client.id;
            t.supply = supplyFor(std::nullopt, QStringLiteral("regular"), QStringLiteral("27"), client);
            if (rng.bounded(6) == 0) {
                t.supply->place = states.at(rng.bounded(int(states.size()))).code;
                t.supply->placeChosen = true;
            }
            t.supply->reverseCharge = rng.bounded(10) == 0;
            tables.append(t);
        }
        const QStringList failures = postAndCompare(tables);
        QVERIFY2(failures.isEmpty(), qPrintable(QString::number(failures.size()) + " tables disagree:\n" + failures.mid(0, 20).join('\n')));
    }
};

QTEST_GUILESS_MAIN(TestDocumentTotalsAgree)
#include "tst_document_totals_agree.moc"
