// The clients as a table on a wide window: what each row shows (with what the client still owes),
// paging with the cursor, sorting and search on the service, the keyboard (Enter opens, Delete asks
// and removes, Ctrl+F searches).

#include "clients/clients_fixture.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/list_table.h"
#include "features/clients/presentation/clients_screen.h"
#include "features/clients/presentation/clients_table.h"
#include "support/paged_list_fake.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>

using testsupport::RecordedRequest;
using testsupport::Reply;
using namespace clientstest;

namespace {

// Exercises the wide layout of the clients screen, where a ClientsTable over a PagedListModel
// takes the place of the cards. WideClients makes the window 1366 by 850, answers every GET
// /clients from fixed rows through the shared paged answer, and opens the route; tests then drive
// the header and keys and read the model and the recorded requests. The table's requests are
// picked out by their with=outstanding item, so counting them measures table reloads only. clients
// builds the rows: names padded to three digits, alternating cities, a GSTIN only on the first,
// and an outstanding amount of i times 100.5.
QList<QJsonObject> clients(int count)
{
    QList<QJsonObject> out;
    for (int i = 1; i <= count; ++i)
        out.append(clientJson(QStringLiteral("c%1").arg(i), QStringLiteral("Client %1").arg(i, 3, 10, QLatin1Char('0')),
                              QJsonObject{{"city", i % 2 ? "Pune" : "Mysuru"}, {"phone", "+91 98450 0000" + QString::number(i % 10)},
                                          {"gstin", i == 1 ? QJsonValue("29ABCDE1234F1Z5") : QJsonValue(QJsonValue::Null)},
                                          {"outstanding", i * 100.5}}));
    return out;
}

struct WideClients : ClientsFixture {
    ClientsScreen *screen = nullptr;
    explicit WideClients(QList<QJsonObject> rows)
    {
        // Every GET /clients, from the table or not, is answered from the same rows through
        // pagedAnswer, which is given the whole request.
        h.server.on("GET", "/clients", [rows](const RecordedRequest &r) { return testsupport::pagedAnswer(rows, r); });
        // The window is resized and shown before routing, so the screen first appears at the wide
        // size.
        w.window.resize(1366, 850);
        show();
        router.go(QStringLiteral("/clients"));
        screen = page<ClientsScreen>();
    }
    ClientsTable *table() const { return screen->table(); }
    // The table's requests: the only ones asking for "outstanding".
    QList<RecordedRequest> tableRequests() const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &r : h.server.requests("GET", "/clients"))
            if (r.query.queryItemValue("with") == "outstanding")
                out.append(r);
        return out;
    }
};

} // namespace

class TestClientsTable : public QObject {
    Q_OBJECT

private slots:
    void rowsPagesAndFooter()
    {
        WideClients f(clients(120));
        QVERIFY(f.screen);
        QTRY_VERIFY(f.screen->isWide());
        PagedListModel *m = f.table()->model();
        // The first page holds 100 of the 120 rows.
        QTRY_COMPARE(m->rowCount(), 100);
        QCOMPARE(f.table()->footerText(), QStringLiteral("120 clients"));
        QCOMPARE(f.screen->countText(), QStringLiteral("120 clients"));
        const QStringList first{m->data(m->index(0, 0)).toString(), m->data(m->index(0, 1)).toString(), m->data(m->index(0, 2)).toString(),
                                m->data(m->index(0, 3)).toString(), m->data(m->index(0, 4)).toString()};
        // Row one: an outstanding amount of 1 × 100.5 shows as ₹100.50, and the phone ends in 1 %
        // 10 = 1.
        QCOMPARE(first, (QStringList{"Client 001", "29ABCDE1234F1Z5", "Pune", "+91 98450 00001", "₹100.50"}));
        f.table()->table()->setFocus();
        // End moves past the loaded rows, which fetches the remaining 20 with the cursor taken
        // after row 100.
        QTest::keyClick(f.table()->table(), Qt::Key_End);
        QTRY_COMPARE(m->rowCount(), 120);
        QCOMPARE(f.tableRequests().last().query.queryItemValue("after", QUrl::FullyDecoded), QStringLiteral("cursor:100"));
    }

    // Name, city and outstanding sort on the service; GSTIN and phone do not sort at all.
    void headerSorts_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<QStringList>("sorts");
        QTest::newRow("name") << 0 << QStringList{"name", "-name"};
        QTest::newRow("city") << 2 << QStringList{"city", "-city"};
        QTest::newRow("outstanding") << 4 << QStringList{"outstanding", "-outstanding"};
        QTest::newRow("gstin") << 1 << QStringList{};
        QTest::newRow("phone") << 3 << QStringList{};
    }
    void headerSorts()
    {
        QFETCH(int, section);
        QFETCH(QStringList, sorts);
        WideClients f(clients(5));
        QTRY_VERIFY(f.table()->model()->isLoaded());
        QHeaderView *header = f.table()->table()->horizontalHeader();
        const qsizetype before = f.tableRequests().size();
        QStringList sent;
        // Two clicks on the same section: a sortable column asks first in ascending order and then
        // with a leading minus, while a fixed column asks nothing.
        for (int i = 0; i < 2; ++i) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(section) + 10, 10));
            if (!sorts.isEmpty()) {
                QTRY_COMPARE(f.tableRequests().size(), before + i + 1);
                sent.append(f.tableRequests().last().query.queryItemValue("sort"));
            }
        }
        // The short wait lets a stray request from a fixed column be recorded before the count is
        // checked.
        QTest::qWait(30);
        QCOMPARE(sent, sorts);
        QCOMPARE(f.tableRequests().size(), before + sorts.size());
        // -1 means no sort indicator was set.
        QCOMPARE(header->sortIndicatorSection(), sorts.isEmpty() ? -1 : section);
    }

    void keyboard()
    {
        WideClients f(clients(3));
        QTRY_COMPARE(f.table()->model()->rowCount(), 3);
        ListTable *view = f.table()->table();
        view->setFocus();
        // Down selects the second row, c2, which the Delete key then acts on.
        QTest::keyClick(view, Qt::Key_Down);

        // Delete asks first; "no" keeps the client.
        AppDialog::setNextAnswer(false);
        QTest::keyClick(view, Qt::Key_Delete);
        QTest::qWait(30);
        QCOMPARE(AppDialog::lastAskedTitle(), QStringLiteral("Remove client?"));
        QVERIFY(f.h.server.requests("DELETE", "/clients/c2").isEmpty());
        // "Yes" removes it and the table asks again.
        f.h.server.on("DELETE", "/clients/c2", Reply::raw(204, "application/json", {}));
        const qsizetype before = f.tableRequests().size();
        AppDialog::setNextAnswer(true);
        QTest::keyClick(view, Qt::Key_Delete);
        QTRY_COMPARE(f.h.server.requests("DELETE", "/clients/c2").size(), 1);
        QTRY_VERIFY(f.tableRequests().size() > before);

        // Ctrl+F opens the search; what is typed goes to the service.
        QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(f.screen->searchField()->hasFocus());
        QTest::keyClicks(f.screen->searchField(), "client 00");
        // The table sends its search as q, unlike the list's search item.
        QTRY_COMPARE(f.tableRequests().last().query.queryItemValue("q"), QStringLiteral("client 00"));

        view->setFocus();
        QTRY_VERIFY(view->currentIndex().isValid());
        // The id is read from the model's IdRole at the current row after the reloads, so the
        // route is checked against it rather than a fixed id.
        const QString id = f.table()->model()->data(view->currentIndex(), PagedListModel::IdRole).toString();
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_COMPARE(f.router.location(), QStringLiteral("/clients/") + id);
    }
};

QTEST_MAIN(TestClientsTable)
#include "tst_clients_table.moc"
