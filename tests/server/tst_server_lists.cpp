// Document and client lists over every record: cursor pages that meet each record once while
// records are added between pages, filters and sums checked against a recount of the stored
// rows, every order, and the refusals of parameters that are not valid.

#include "server_test_kit.h"

#include <QSet>
#include <QTest>

#include <cmath>
#include <functional>

using namespace testkit;

namespace {

// A stored document as the test reads it straight from the database.
struct Doc {
    // One document row as the database holds it, joined with its client's name; day is the invoice
    // date or quotation date and due is the due date or validity date, by kind.
    QString id, number, status, clientId, clientName, day;
    QVariant due; // null when none
    double total = 0;
    double paid = 0;
    // The table's rowid, taken as creation order and used to break ties between equal sort values.
    qint64 rowid = 0;
    QString storedStatus; // what the status order reads: an expired quotation is stored as sent
};

using Matcher = std::function<bool(const Doc &)>;

// Turns an amount into whole hundredths with llround, so 100.5 gives 10050; sums and equality
// checks then compare integers instead of doubles, and each document is rounded before it is
// added.
qint64 paise(double amount)
{
    return std::llround(amount * 100);
}

// The sort value a list order compares, as the test works it out from the row.
QVariant sortValue(const Doc &doc, const QString &sort)
{
    // Maps each sort name the API accepts to the value the test expects it to compare; client
    // names are lowercased, so the client order is expected to ignore case.
    if (sort == QLatin1String("created"))
        return doc.rowid; // created in rowid order, the clock never going back
    if (sort == QLatin1String("number"))
        return doc.number;
    if (sort == QLatin1String("client"))
        return doc.clientName.toLower();
    if (sort == QLatin1String("date"))
        return doc.day;
    // Due is the due date for invoices and the validity date for quotations; a null QVariant here
    // is what inOrder treats as a missing value.
    if (sort == QLatin1String("due"))
        return doc.due;
    if (sort == QLatin1String("amount"))
        return doc.total;
    // Balance is worked out as total minus paid; for quotations paid is always 0, so balance
    // equals the total.
    if (sort == QLatin1String("balance"))
        return doc.total - doc.paid;
    // Any other name, "status" included, reads storedStatus, so a quotation that has expired still
    // sorts as sent.
    return doc.storedStatus;
}

// Whether `b` may follow `a` in the order: by value (a missing one last either way), then rowid.
bool inOrder(const Doc &a, const Doc &b, const QString &sortSpec)
{
    // A leading '-' means descending; the rest is the sort name, so "-amount" compares totals in
    // reverse.
    const bool descending = sortSpec.startsWith(u'-');
    const QString sort = descending ? sortSpec.mid(1) : sortSpec;
    const QVariant va = sortValue(a, sort);
    const QVariant vb = sortValue(b, sort);
    // When exactly one value is missing, b may follow only if b is the missing one, which keeps
    // missing values after present ones whether the order ascends or descends.
    if (va.isNull() != vb.isNull())
        return vb.isNull();
    int order = 0;
    // Two missing values leave order at 0 and go to the rowid tie-break, just like two equal
    // values.
    if (!va.isNull())
        order = QVariant::compare(va, vb) == QPartialOrdering::Less ? -1 : QVariant::compare(va, vb) == QPartialOrdering::Greater ? 1 : 0;
    // Ties fall back to rowid. With "-amount", a (total 1000, rowid 5) and b (total 1000, rowid 9)
    // give order -1, so descending returns false: in a descending order the newer of two equals
    // comes first.
    if (order == 0)
        order = a.rowid < b.rowid ? -1 : 1;
    return descending ? order > 0 : order < 0;
}

} // namespace

// Registers the std::function type so the filter test's data table can hold a Matcher column and
// QFETCH can read it.
Q_DECLARE_METATYPE(Matcher)

class TestServerLists : public QObject
{
    Q_OBJECT

private:
    // One running server shared by every test in this class; the documents that initTestCase makes
    // stay in it, and the cursor walk test adds more that later tests also see.
    TestServer m_server;
    Account m_account;
    // Client ids in the order they were made; index 0 is the first named client, and documents
    // pick clients round-robin by index.
    QStringList m_clients;
    // A client of the second business, used to show that a filter on it returns nothing for this
    // account.
    QString m_otherBusinessClient;

    QString token() const { return m_account.accessToken; }
    // Moves the server clock forward by whole days (86400 seconds each) and signs in again, so
    // token() gives a fresh token afterwards.
    void nextDay(int days)
    {
        m_server.advance(days * 86400);
        m_account = m_server.logIn(m_account.email); // the old access token has run out
    }
    // An ISO date string, so comparing with < and >= against stored ISO dates orders them as
    // calendar dates.
    QString today() const { return m_server.today().toString(Qt::ISODate); }

    // Reads this business's invoices or quotations straight from the database, keyed by id, as the
    // expected side of each check.
    QHash<QString, Doc> stored(const QString &kind)
    {
        const bool invoices = kind == QLatin1String("invoices");
        // Column names differ by kind, so the query is built with arg(): the date column, the due
        // or validity column, the paid column or a constant 0 for quotations, then the table name.
        const auto rows = m_server.db().select(
            QStringLiteral("SELECT d.id, d.number, d.status, d.client_id, c.name, d.%1 AS day, d.%2 AS due, d.total, %3 AS paid, "
                           "d.rowid AS row_key FROM %4 d JOIN clients c ON c.id = d.client_id WHERE d.business_id = ?")
                .arg(invoices ? QStringLiteral("invoice_date") : QStringLiteral("quote_date"),
                     invoices ? QStringLiteral("due_date") : QStringLiteral("valid_until"),
                     invoices ? QStringLiteral("d.amount_paid") : QStringLiteral("0"), kind),
            {m_account.businessId});
        QHash<QString, Doc> docs;
        for (const auto &row : rows) {
            // Status is read twice: status may be rewritten below to match what the list shows,
            // while storedStatus keeps the raw value that the status order sorts by.
            Doc doc{row.text(QStringLiteral("id")), row.text(QStringLiteral("number")), row.text(QStringLiteral("status")),
                    row.text(QStringLiteral("client_id")), row.text(QStringLiteral("name")), row.text(QStringLiteral("day")),
                    row.value(QStringLiteral("due")), row.real(QStringLiteral("total")), row.real(QStringLiteral("paid")),
                    row.integer(QStringLiteral("row_key")), row.text(QStringLiteral("status"))};
            // As the list shows it: a sent quotation past its date has expired.
            if (!invoices && doc.status == QLatin1String("sent") && !doc.due.isNull() && doc.due.toString() < today())
                doc.status = QStringLiteral("expired");
            // Keyed by id, so callers can look a list row up by its id; an id missing from the map
            // gives a default Doc.
            docs.insert(doc.id, doc);
        }
        return docs;
    }

    // Every page of `path` from the first to the one whose next is null; `between` runs after each page.
    QList<QJsonObject> walk(const QString &path, const std::function<void()> &between = {})
    {
        // Collects the rows of every page in the order the server sent them.
        QList<QJsonObject> rows;
        QString after;
        // At most 500 pages; a server whose next cursor never turns null ends in a warning and an
        // empty list instead of a hang.
        for (int pages = 0; pages < 500; ++pages) {
            // The first request has no cursor. Later ones append "&after=", so path must already
            // carry a '?' query.
            const QString url = after.isEmpty() ? path : path + QStringLiteral("&after=") + after;
            const Reply reply = m_server.get(url, token());
            // Any page that fails drops everything gathered so far; the empty result then fails
            // the caller's size or membership checks.
            if (reply.status != 200) {
                qWarning() << url << reply.status << reply.body;
                return {};
            }
            for (const QJsonValue &row : reply.json().value(QStringLiteral("data")).toArray())
                rows.append(row.toObject());
            const QJsonValue next = reply.json().value(QStringLiteral("meta")).toObject().value(QStringLiteral("next"));
            // A null next marks the last page, so between never runs after it.
            if (next.isNull())
                return rows;
            after = next.toString();
            if (between)
                between();
        }
        qWarning() << "the walk did not end";
        return {};
    }

    // Makes invoice number i for a client chosen round-robin. When i is not a multiple of 3, it
    // gets a due date (i % 5 - 2) weeks from today: i = 1 gives two weeks back, so it is overdue
    // once sent, and i = 4 gives two weeks ahead.
    QJsonObject addInvoice(int i)
    {
        QJsonObject extra;
        if (i % 3 != 0)
            extra.insert(QStringLiteral("due_date"), m_server.today().addDays((i % 5 - 2) * 7).toString(Qt::ISODate));
        // Two amounts repeat, so that equal sort values are broken by age.
        const double price = i % 6 == 5 ? 1000 : 100 * (i % 7 + 1) + i + 0.25;
        return m_server.createDocument(m_account, QStringLiteral("invoices"), m_clients.at(i % m_clients.size()),
                                       {line(QStringLiteral("Work %1").arg(i), 1, price, 18)}, extra);
    }

    QJsonObject addQuotation(int i)
    {
        QJsonObject extra;
        // Three quotations in four get a validity date 0, 2 or 4 days from today by i % 3; after
        // the final nextDay(3), the ones at 0 or 2 days are in the past.
        if (i % 4 != 0)
            extra.insert(QStringLiteral("valid_until"), m_server.today().addDays((i % 3) * 2).toString(Qt::ISODate));
        return m_server.createDocument(m_account, QStringLiteral("quotations"), m_clients.at(i % m_clients.size()),
                                       {line(QStringLiteral("Plan %1").arg(i), 2, 300 + 10 * i)}, extra);
    }

private slots:
    void initTestCase()
    {
        // Everything below needs the server up; a failed start ends the whole test case here.
        QVERIFY(m_server.start());
        m_account = m_server.signUp(QStringLiteral("lists@example.in"));
        struct NewClient { const char *name; const char *city; };
        // A name with LIKE's wild cards: searched for, they match only themselves.
        for (const NewClient &client : {NewClient{"Kapoor Residence", "Pune"}, NewClient{"mehta & Sons", "Mumbai"},
                                        NewClient{"50% Off_Traders", nullptr}, NewClient{"Zeta Works", "Ahmedabad"},
                                        NewClient{"Café Ṭhākur", "Pune"}}) {
            // A client without a city is left without the field, which gives the city order a
            // missing value to place last.
            QJsonObject body{{QStringLiteral("name"), QString::fromUtf8(client.name)}};
            if (client.city)
                body.insert(QStringLiteral("city"), QLatin1String(client.city));
            // The new client's id comes from the creation reply; an empty id means creation
            // failed, which the next check catches.
            m_clients.append(m_server.post(QStringLiteral("/api/clients"), body, token()).json().value(QStringLiteral("id")).toString());
            QVERIFY(!m_clients.last().isEmpty());
        }
        // Another business's documents never show.
        const Account other = m_server.signUp(QStringLiteral("other-lists@example.in"));
        // A second business with its own client and invoice, so any leak across businesses would
        // show up in the counts and sums of the filter tests.
        m_otherBusinessClient = m_server.createClient(other, QStringLiteral("Kapoor Elsewhere"));
        m_server.createDocument(other, QStringLiteral("invoices"), m_otherBusinessClient, {line(QStringLiteral("X"), 1, 1000, 18)});

        // Thirty invoices in a repeating cycle of four by i % 4: 0 stays a draft, 1 is sent and
        // unpaid, 2 is sent with 100.5 paid, and 3 is sent and paid in full.
        for (int i = 0; i < 30; ++i) {
            // The day moves forward before each draft, so invoice dates fall on several days and
            // the period filter has a range to cut.
            if (i % 4 == 0)
                nextDay(1); // a new day now and then: dates and ages differ
            const QString id = addInvoice(i).value(QStringLiteral("id")).toString();
            QVERIFY(!id.isEmpty());
            const QString base = QStringLiteral("/api/invoices/") + id;
            if (i % 4 == 0)
                continue; // a draft
            QCOMPARE(m_server.post(base + QStringLiteral("/send"), token()).status, 200);
            // The total is read back from the server, so the full payment on the i % 4 == 3 branch
            // matches the server's own figure to the paisa.
            const double total = m_server.get(base, token()).json().value(QStringLiteral("total")).toDouble();
            if (i % 4 >= 2) {
                const double amount = i % 4 == 2 ? 100.5 : total;
                QCOMPARE(m_server.post(base + QStringLiteral("/payments"),
                                       {{QStringLiteral("amount"), amount}, {QStringLiteral("paid_at"), today()}}, token())
                             .status, 201);
            }
        }
        // Sixteen quotations, cycling by i % 4: 0 stays a draft, 1 to 3 are sent, and 3 is then
        // marked accepted; the reply to that status change is not checked.
        for (int i = 0; i < 16; ++i) {
            const QString id = addQuotation(i).value(QStringLiteral("id")).toString();
            QVERIFY(!id.isEmpty());
            const QString base = QStringLiteral("/api/quotations/") + id;
            if (i % 4 >= 1)
                QCOMPARE(m_server.post(base + QStringLiteral("/send"), token()).status, 200);
            if (i % 4 == 3)
                m_server.patch(base + QStringLiteral("/status"), {{QStringLiteral("status"), QStringLiteral("accepted")}}, token());
        }
        // Some due dates and validity dates are now behind.
        nextDay(3);
    }

    // Each sort is tried on both kinds, the empty sort standing for the server's default order.
    void cursorWalkMeetsEveryDocumentOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("sort");
        for (const char *sort : {"", "created", "-number", "number", "client", "-client", "date", "-date", "due", "-due",
                                 "amount", "-amount", "status", "-status"}) {
            QTest::addRow("invoices %s", sort) << QStringLiteral("invoices") << QString::fromLatin1(sort);
            QTest::addRow("quotations %s", sort) << QStringLiteral("quotations") << QString::fromLatin1(sort);
        }
        // Balance orders are listed for invoices only; for quotations the same sort is expected to
        // be refused.
        QTest::addRow("invoices balance") << QStringLiteral("invoices") << QStringLiteral("balance");
        QTest::addRow("invoices -balance") << QStringLiteral("invoices") << QStringLiteral("-balance");
    }

    // Documents added between pages may or may not be met (by where they sort), but never
    // twice; every document there at the start is met exactly once, and the whole walk is in order.
    void cursorWalkMeetsEveryDocumentOnce()
    {
        QFETCH(QString, kind);
        QFETCH(QString, sort);
        // The ids present before the walk starts; each of these must be met, while ones added
        // during the walk may or may not be.
        const QSet<QString> before = [&] {
            const auto docs = stored(kind);
            return QSet<QString>(docs.keyBegin(), docs.keyEnd());
        }();
        int added = 0;
        // Four rows a page, so the documents already there take many pages and new ones land
        // between them.
        const QString path = QStringLiteral("/api/%1?limit=4").arg(kind) + (sort.isEmpty() ? QString() : QStringLiteral("&sort=") + sort);
        // After each page, up to five new documents are added, numbered 100 to 104; each data row
        // adds another set, so later rows and later tests see more documents.
        const QList<QJsonObject> rows = walk(path, [&] {
            if (added == 5)
                return;
            const int i = 100 + added++;
            if (kind == QLatin1String("invoices"))
                addInvoice(i);
            else
                addQuotation(i);
        });
        // At least three additions means the walk went through at least four pages, so documents
        // really were added mid-walk.
        QVERIFY(added >= 3);
        QStringList ids;
        for (const QJsonObject &row : rows)
            ids.append(row.value(QStringLiteral("id")).toString());
        // If any id came back twice, the set built from the list would be smaller than the list.
        QCOMPARE(QSet<QString>(ids.cbegin(), ids.cend()).size(), ids.size());
        for (const QString &id : before)
            QVERIFY2(ids.contains(id), qPrintable(id));
        // Reread after the walk, so documents added during it have their rowids and values for the
        // order check.
        const auto docs = stored(kind);
        // An empty sort is checked against newest first, meaning descending rowid.
        const QString order = sort.isEmpty() ? QStringLiteral("-created") : sort;
        // Only neighbours are compared; the rules in inOrder give a total order, so neighbours in
        // order means the whole list is in order.
        for (qsizetype i = 1; i < ids.size(); ++i)
            QVERIFY2(inOrder(docs.value(ids.at(i - 1)), docs.value(ids.at(i)), order), qPrintable(QString::number(i)));
    }

    void filtersAgreeWithARecount_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("query");
        QTest::addColumn<Matcher>("matches");
        // Today's date is taken once for the whole table, and the overdue matcher keeps its own
        // copy of it.
        const QString day = [this] { return today(); }();
        // Overdue is not a stored status: an unpaid or partial invoice whose due date is strictly
        // before today, so one due today is not overdue.
        const auto overdue = [day](const Doc &d) {
            return (d.status == QLatin1String("unpaid") || d.status == QLatin1String("partial")) && !d.due.isNull()
                   && d.due.toString() < day;
        };
        const QString kapoor = m_clients.at(0);
        QTest::newRow("everything") << "invoices" << "" << Matcher([](const Doc &) { return true; });
        QTest::newRow("overdue") << "invoices" << "status=overdue" << Matcher(overdue);
        QTest::newRow("unpaid, overdue or not")
            << "invoices" << "status=unpaid" << Matcher([](const Doc &d) { return d.status == QLatin1String("unpaid"); });
        QTest::newRow("draft or paid") << "invoices" << "status=paid,draft" << Matcher([](const Doc &d) {
            return d.status == QLatin1String("paid") || d.status == QLatin1String("draft");
        });
        QTest::newRow("client name, any case") << "invoices" << "q=KAPOOR" << Matcher([](const Doc &d) {
            return d.clientName.contains(QLatin1String("kapoor"), Qt::CaseInsensitive);
        });
        // Only the client with that non-ASCII name should match, which checks that the search
        // ignores case beyond ASCII too.
        QTest::newRow("client name beyond ASCII") << "invoices" << "q=%E1%B9%ACH%C4%80K" << Matcher([](const Doc &d) {
            return d.clientName == QStringLiteral("Café Ṭhākur");
        });
        // The query holds LIKE's % and _ characters; the matcher expects only the name that
        // literally contains them, not every name.
        QTest::newRow("wild cards match themselves") << "invoices" << "q=0%25%20off_" << Matcher([](const Doc &d) {
            return d.clientName.startsWith(QLatin1String("50%"));
        });
        QTest::newRow("a lone wild card") << "invoices" << "q=_" << Matcher([](const Doc &d) {
            return d.clientName.contains(u'_');
        });
        // The matcher looks for the upper-case number, so the lower-case query is expected to
        // match regardless of case.
        QTest::newRow("number") << "invoices" << "q=inv-001" << Matcher([](const Doc &d) {
            return d.number.contains(QLatin1String("INV-001"));
        });
        QTest::newRow("amount as typed") << "invoices" << "q=%E2%82%B9%201%2C180" << Matcher([](const Doc &d) {
            return paise(d.total) == 118000;
        });
        // An amount with more than two decimals should match nothing.
        QTest::newRow("amount with paise") << "invoices" << "q=1%2C238.2950" << Matcher([](const Doc &) { return false; });
        // Takes the total of whichever invoice the hash gives first and searches for it with two
        // decimals; every invoice with the same rounded total is expected to match.
        const qint64 some = paise(stored(QStringLiteral("invoices")).cbegin()->total);
        QTest::newRow("amount to the paisa") << "invoices" << "q=" + QString::number(double(some) / 100, 'f', 2)
                                             << Matcher([some](const Doc &d) { return paise(d.total) == some; });
        QTest::newRow("client") << "invoices" << "client_id=" + kapoor << Matcher([kapoor](const Doc &d) { return d.clientId == kapoor; });
        QTest::newRow("another business's client")
            << "invoices" << "client_id=" + m_otherBusinessClient << Matcher([](const Doc &) { return false; });
        // A three-day window ending three days back, compared on the invoice date with both ends
        // included.
        const QString from = m_server.today().addDays(-5).toString(Qt::ISODate);
        const QString to = m_server.today().addDays(-3).toString(Qt::ISODate);
        QTest::newRow("period") << "invoices" << QStringLiteral("from=%1&to=%2").arg(from, to) << Matcher([from, to](const Doc &d) {
            return d.day >= from && d.day <= to;
        });
        // Filters combine with AND and statuses within one filter with OR; the sort changes only
        // the order, so the expected set ignores it.
        QTest::newRow("all at once") << "invoices" << QStringLiteral("status=overdue,draft&q=a&from=%1&sort=-amount").arg(from)
                                     << Matcher([overdue, from](const Doc &d) {
                                            // The search for "a" is expected to match a client
                                            // name in any case, or a document number that holds a
                                            // lower-case a.
                                            return (overdue(d) || d.status == QLatin1String("draft")) && d.day >= from
                                                   && (d.clientName.contains(u'a', Qt::CaseInsensitive) || d.number.contains(u'a'));
                                        });
        QTest::newRow("expired") << "quotations" << "status=expired"
                                 << Matcher([](const Doc &d) { return d.status == QLatin1String("expired"); });
        QTest::newRow("sent and not expired") << "quotations" << "status=sent"
                                              << Matcher([](const Doc &d) { return d.status == QLatin1String("sent"); });
        QTest::newRow("accepted or draft, by name") << "quotations" << "status=accepted,draft&q=zeta" << Matcher([](const Doc &d) {
            return (d.status == QLatin1String("accepted") || d.status == QLatin1String("draft")) && d.clientName.startsWith(u'Z');
        });
    }

    // The rows of every page, the count and the sums are those of a recount of the stored rows;
    // each query's first page is asked twice so a kept page of another filter would show.
    void filtersAgreeWithARecount()
    {
        QFETCH(QString, kind);
        QFETCH(QString, query);
        QFETCH(Matcher, matches);
        // Recounts the matching stored rows in paise; balance is the sum of each document's total
        // minus paid, with each document rounded on its own.
        QSet<QString> expected;
        qint64 total = 0;
        qint64 balance = 0;
        for (const Doc &doc : stored(kind)) {
            if (!matches(doc))
                continue;
            expected.insert(doc.id);
            total += paise(doc.total);
            balance += paise(doc.total) - paise(doc.paid);
        }
        // Seven rows a page. An empty query leaves a trailing '&', which the server must accept.
        const QString path = QStringLiteral("/api/%1?limit=7&").arg(kind) + query;
        // The same first page is asked for twice, so a count or sums kept from an earlier query
        // for another filter would not match on the second read.
        for (int round = 0; round < 2; ++round) {
            const Reply first = m_server.get(path, token());
            QCOMPARE(first.status, 200);
            const QJsonObject meta = first.json().value(QStringLiteral("meta")).toObject();
            // meta.total counts every matching row, not just the rows on this page.
            QCOMPARE(meta.value(QStringLiteral("total")).toInteger(), qint64(expected.size()));
            const QJsonObject sums = meta.value(QStringLiteral("sums")).toObject();
            QCOMPARE(paise(sums.value(QStringLiteral("total")).toDouble()), total);
            // Invoices report a balance sum; quotations must not report one at all.
            if (kind == QLatin1String("invoices"))
                QCOMPARE(paise(sums.value(QStringLiteral("balance")).toDouble()), balance);
            else
                QVERIFY(!sums.contains(QStringLiteral("balance")));
        }
        QSet<QString> found;
        // Walking all pages must give each expected id exactly once and nothing else.
        for (const QJsonObject &row : walk(path)) {
            QVERIFY2(!found.contains(row.value(QStringLiteral("id")).toString()), "a row twice");
            found.insert(row.value(QStringLiteral("id")).toString());
        }
        QCOMPARE(found, expected);
    }

    // The rows of a filtered page are the list's own rows: overdue ones still show as unpaid
    // or partial, an expired quotation as expired.
    void filteredRowsShowTheirStatus()
    {
        // Overdue is a filter and not a status, so every row it returns still carries its own
        // status.
        const QJsonArray overdue = m_server.get(QStringLiteral("/api/invoices?status=overdue"), token())
                                       .json().value(QStringLiteral("data")).toArray();
        QVERIFY(!overdue.isEmpty());
        for (const QJsonValue &row : overdue)
            QVERIFY(QStringList({QStringLiteral("unpaid"), QStringLiteral("partial")})
                        .contains(row.toObject().value(QStringLiteral("status")).toString()));
        const QJsonArray expired = m_server.get(QStringLiteral("/api/quotations?status=expired"), token())
                                       .json().value(QStringLiteral("data")).toArray();
        QVERIFY(!expired.isEmpty());
        for (const QJsonValue &row : expired) {
            const QJsonObject object = row.toObject();
            QCOMPARE(object.value(QStringLiteral("status")).toString(), QStringLiteral("expired"));
            // An expired row from the list must be identical to the same quotation read on its
            // own, so list and detail agree on the status they show.
            QCOMPARE(object, m_server.get(QStringLiteral("/api/quotations/") + object.value(QStringLiteral("id")).toString(), token()).json());
        }
    }

    // Offset pages still work, and a cursor wins over an offset.
    void offsetPagesStillWork()
    {
        // The first hundred rows in the default order, used as the reference for the offset and
        // cursor checks below.
        const QJsonObject all = m_server.get(QStringLiteral("/api/invoices?limit=100"), token()).json();
        const QJsonArray rows = all.value(QStringLiteral("data")).toArray();
        const QJsonObject page = m_server.get(QStringLiteral("/api/invoices?limit=3&offset=5"), token()).json();
        // Offset 5 with limit 3 gives reference rows 5 to 7, and meta echoes the offset.
        QCOMPARE(page.value(QStringLiteral("data")).toArray(), QJsonArray({rows.at(5), rows.at(6), rows.at(7)}));
        QCOMPARE(page.value(QStringLiteral("meta")).toObject().value(QStringLiteral("offset")).toInt(), 5);
        const QString next = page.value(QStringLiteral("meta")).toObject().value(QStringLiteral("next")).toString();
        // The cursor from the page that ended at row 7 is sent with offset 40; the expected rows 8
        // and 9 show that the cursor was used and the offset ignored.
        const QJsonObject after = m_server.get(QStringLiteral("/api/invoices?limit=2&offset=40&after=") + next, token()).json();
        QCOMPARE(after.value(QStringLiteral("data")).toArray(), QJsonArray({rows.at(8), rows.at(9)}));
        // Offsets in an order with missing values, across the point where they start.
        const QList<QJsonObject> walked = walk(QStringLiteral("/api/invoices?limit=6&sort=-due"));
        // Offset pages of five are laid end to end and compared with a cursor walk in pages of
        // six, across the point where due dates stop and missing ones begin; both must give the
        // same sequence.
        QJsonArray byOffset;
        for (int offset = 0; offset < walked.size(); offset += 5) {
            for (const QJsonValue &row : m_server.get(QStringLiteral("/api/invoices?limit=5&sort=-due&offset=%1").arg(offset), token())
                                             .json().value(QStringLiteral("data")).toArray())
                byOffset.append(row);
        }
        QCOMPARE(byOffset.size(), walked.size());
        for (qsizetype i = 0; i < walked.size(); ++i)
            QCOMPARE(byOffset.at(i).toObject().value(QStringLiteral("id")), walked.at(i).value(QStringLiteral("id")));
    }

    void badParametersAreRefused_data()
    {
        // Builds a cursor the way the tests expect one to look: JSON text in base64url, with s for
        // the sort, v for the last value and r for the row.
        const auto cursor = [](const char *json) {
            return QString::fromLatin1(QByteArray(json).toBase64(QByteArray::Base64UrlEncoding));
        };
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("field");
        // Each row names the parameter that the error's field list must mention.
        QTest::newRow("unknown sort") << "/api/invoices?sort=colour" << "sort";
        QTest::newRow("sort with SQL") << "/api/invoices?sort=total%3B%20DROP%20TABLE%20invoices" << "sort";
        QTest::newRow("balance of quotations") << "/api/quotations?sort=-balance" << "sort";
        QTest::newRow("unknown status") << "/api/invoices?status=unpaid,lost" << "status";
        QTest::newRow("overdue quotations") << "/api/quotations?status=overdue" << "status";
        QTest::newRow("expired invoices") << "/api/invoices?status=expired" << "status";
        QTest::newRow("no such day") << "/api/invoices?from=2024-02-30" << "from";
        QTest::newRow("day in another form") << "/api/invoices?to=15/03/2024" << "to";
        QTest::newRow("cursor not base64") << "/api/invoices?after=***" << "after";
        // Valid base64 that does not decode to JSON.
        QTest::newRow("cursor not JSON") << "/api/invoices?after=" + QString::fromLatin1(QByteArray("hello").toBase64()) << "after";
        // A well-formed cursor that names a different order from the sort it is sent with.
        QTest::newRow("cursor of another order")
            << "/api/invoices?sort=amount&after=" + cursor(R"({"s":"-created","v":"2024","r":3})")
            << "after";
        // A cursor whose value is text where the amount order compares numbers.
        QTest::newRow("cursor with text for an amount")
            << "/api/invoices?sort=amount&after=" + cursor(R"({"s":"amount","v":"1","r":3})")
            << "after";
        QTest::newRow("cursor without a row")
            << "/api/invoices?after=" + cursor(R"({"s":"-created","v":"2024"})") << "after";
        // Invoice dates are never missing, so a null value in a date cursor is refused.
        QTest::newRow("null where a value is never missing")
            << "/api/invoices?sort=date&after=" + cursor(R"({"s":"date","v":null,"r":3})")
            << "after";
        QTest::newRow("clients by colour") << "/api/clients?sort=colour" << "sort";
        QTest::newRow("clients cursor of another order")
            << "/api/clients?sort=city&after=" + cursor(R"({"s":"name","v":"a","r":3})")
            << "after";
    }

    void badParametersAreRefused()
    {
        QFETCH(QString, path);
        QFETCH(QString, field);
        // Every case must be refused with 400, the validation error code, and the bad parameter
        // named in the fields.
        const Reply reply = m_server.get(path, token());
        QCOMPARE(reply.status, 400);
        QCOMPARE(reply.errorCode(), QStringLiteral("VALIDATION_ERROR"));
        QVERIFY2(reply.errorFields().contains(field), reply.body.constData());
    }

    void clientsWalkInEveryOrder_data()
    {
        QTest::addColumn<QString>("sort");
        for (const char *sort : {"", "name", "-name", "city", "-city", "outstanding", "-outstanding"})
            QTest::newRow(*sort ? sort : "default") << QString::fromLatin1(sort);
    }

    // Every client once, in order, each with what its open invoices still ask.
    void clientsWalkInEveryOrder()
    {
        QFETCH(QString, sort);
        // Each client's expected outstanding is the sum, in paise, of total minus paid over its
        // unpaid and partial invoices; clients without any expect 0 through the hash's default
        // value.
        QHash<QString, qint64> owed;
        for (const Doc &doc : stored(QStringLiteral("invoices"))) {
            if (doc.status == QLatin1String("unpaid") || doc.status == QLatin1String("partial"))
                owed[doc.clientId] += paise(doc.total) - paise(doc.paid);
        }
        // Two clients a page with the outstanding column asked for, so the walk crosses several
        // pages.
        const QString path = QStringLiteral("/api/clients?limit=2&with=outstanding") + (sort.isEmpty() ? QString() : QStringLiteral("&sort=") + sort);
        const QList<QJsonObject> rows = walk(path);
        QCOMPARE(rows.size(), m_clients.size());
        QSet<QString> seen;
        for (const QJsonObject &row : rows) {
            const QString id = row.value(QStringLiteral("id")).toString();
            QVERIFY(m_clients.contains(id) && !seen.contains(id));
            seen.insert(id);
            // The outstanding column is compared to the recount in paise, so float rounding can't
            // make a false failure.
            QCOMPARE(paise(row.value(QStringLiteral("outstanding")).toDouble()), owed.value(id));
        }
        const bool descending = sort.startsWith(u'-');
        const QString key = descending ? sort.mid(1) : sort;
        // Orders are checked between neighbours only. Equal values may appear in either order, so
        // the comparisons are not strict.
        for (qsizetype i = 1; i < rows.size(); ++i) {
            const QJsonObject &a = rows.at(i - 1);
            const QJsonObject &b = rows.at(i);
            if (key == QLatin1String("outstanding")) {
                const double x = a.value(QStringLiteral("outstanding")).toDouble(), y = b.value(QStringLiteral("outstanding")).toDouble();
                QVERIFY(descending ? x >= y : x <= y);
            } else if (key == QLatin1String("city")) {
                const QJsonValue x = a.value(QStringLiteral("city")), y = b.value(QStringLiteral("city"));
                // A missing city may follow anything; a present one may follow only a present city
                // in order, so every missing city sits at the end in both directions.
                QVERIFY2(y.isNull() || (!x.isNull() && (descending ? x.toString() >= y.toString() : x.toString() <= y.toString())),
                         "a client without a city comes last");
            } else {
                // The default order and the name orders are both checked on lowercased names, the
                // default as ascending name; the comparison is by UTF-16 code units, not by
                // locale.
                const QString x = a.value(QStringLiteral("name")).toString().toLower(), y = b.value(QStringLiteral("name")).toString().toLower();
                QVERIFY(descending ? x >= y : x <= y);
            }
        }
    }

    // Without `with`, client rows are as they always were; the cursor walks them from the
    // kept index and from the database alike, a search too.
    void clientsKeepTheirRows()
    {
        // Without with=outstanding, a list row must have no outstanding field and must equal the
        // client read on its own.
        const Reply first = m_server.get(QStringLiteral("/api/clients?limit=2"), token());
        QCOMPARE(first.status, 200);
        const QJsonObject row = first.json().value(QStringLiteral("data")).toArray().first().toObject();
        QVERIFY(!row.contains(QStringLiteral("outstanding")));
        QCOMPARE(row, m_server.get(QStringLiteral("/api/clients/") + row.value(QStringLiteral("id")).toString(), token()).json());
        QList<QJsonObject> all = walk(QStringLiteral("/api/clients?limit=2"));
        QCOMPARE(all.size(), m_clients.size());
        // Walking the whole list gives every client, starting with the same row as the single
        // first page.
        QCOMPARE(all.first(), row);
        // A one-row page forces a cursor on every step of the search.
        const QList<QJsonObject> withO = walk(QStringLiteral("/api/clients?limit=1&q=O"));
        QCOMPARE(withO.size(), 4); // every name with an "o" but Café Ṭhākur
        // The count for a lower-case "o" equals the four found with an upper-case "O", so the
        // search ignores case.
        const QJsonObject meta = m_server.get(QStringLiteral("/api/clients?limit=1&q=o"), token()).json().value(QStringLiteral("meta")).toObject();
        QCOMPARE(meta.value(QStringLiteral("total")).toInt(), 4);
    }
};

QTEST_GUILESS_MAIN(TestServerLists)
#include "tst_server_lists.moc"
