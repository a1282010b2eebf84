// The keys a desktop user expects, pressed on the app's own window against a real dorvelta-server:
// a new invoice or quotation from any area, Ctrl+S on a form, Ctrl+P on a preview, and the list of
// keys itself. Sheets over a page keep the page's keys away from it.

#include "core/platform/platform_services.h"
#include "features/auth/domain/auth_state.h"
#include "core/router/router.h"
#include "core/tour/tour_service.h"
#include "core/widgets/app_button.h"
#include "core/widgets/modal_sheet.h"
#include "features/documents/presentation/builder_screen.h"
#include "features/pdf/presentation/document_preview.h"
#include "support/live_server.h"

#include <QJsonArray>
#include <QLabel>
#include <QTest>

namespace {

QWidget *shortcutsSheet(const testsupport::LiveApp &app) { return app.find("shortcutsSheet", true); }

} // namespace

class TestAppKeys : public QObject {
    Q_OBJECT

    testsupport::LiveServer m_server;
    std::unique_ptr<testsupport::SignedInApp> m_account;
    QString m_invoiceId;

    testsupport::LiveServer::Reply call(const QByteArray &method, const QString &path, const QJsonObject &body = {})
    {
        return m_server.call(method, path, body.isEmpty() ? QJsonDocument() : QJsonDocument(body), m_account->accessToken());
    }

    // The app signed in and at rest on `location`, its window active so that shortcuts reach it.
    void openAt(const QString &location, std::unique_ptr<testsupport::LiveApp> &app)
    {
        // The guided tour holds the shell still while it runs (its keys included); this account has
        // seen it.
        QCoro::waitFor(TourService::markDone());
        app = std::make_unique<testsupport::LiveApp>(m_account->tokens, m_server.apiBase(), QSize(1366, 850));
        QVERIFY(QTest::qWaitForWindowActive(app->window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(app->session().business.has_value(), 10000);
        app->router().go(location);
        QTRY_COMPARE(app->location(), location);
    }

    static void press(const testsupport::LiveApp &app, const QKeySequence &keys)
    {
        // Shortcuts reach the active window only, and under the offscreen platform the window can be
        // left inactive after a page change.
        if (QApplication::activeWindow() != app.window.get()) {
            app.window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(app.window.get()));
        }
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : app.window.get();
        QTest::keySequence(target, keys);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        m_account = std::make_unique<testsupport::SignedInApp>(m_server);
        QVERIFY(m_account->signUp(QStringLiteral("keys@rao.in")));
        const auto client = call("POST", "/clients", QJsonObject{{"name", "Kapoor Residence"}});
        QCOMPARE(client.status, 201);
        const QJsonObject line{{"description", "Wall painting"}, {"quantity", 2}, {"unit_price", 1500}, {"tax_rate", 18}};
        const auto invoice = call("POST", "/invoices",
                                  QJsonObject{{"client_id", client.object().value("id")}, {"items", QJsonArray{line}}});
        QCOMPARE(invoice.status, 201);
        m_invoiceId = invoice.object().value("id").toString();
    }
    void cleanupTestCase()
    {
        m_account.reset();
        platform::resetForTests();
    }

    // Ctrl+N and Ctrl+Shift+N open the builder from every area, over the area, so going back lands
    // where the user was.
    void newDocumentFromAnyArea_data()
    {
        QTest::addColumn<QString>("area");
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("title");
        QTest::newRow("invoice from home") << "/dashboard" << QKeySequence("Ctrl+N") << "/invoices/new" << "New Invoice";
        QTest::newRow("quotation from clients") << "/clients" << QKeySequence("Ctrl+Shift+N") << "/quotations/new" << "New Quotation";
        QTest::newRow("invoice from settings") << "/settings" << QKeySequence("Ctrl+N") << "/invoices/new" << "New Invoice";
    }
    void newDocumentFromAnyArea()
    {
        QFETCH(QString, area);
        QFETCH(QKeySequence, keys);
        QFETCH(QString, opened);
        QFETCH(QString, title);
        std::unique_ptr<testsupport::LiveApp> app;
        openAt(area, app);
        if (QTest::currentTestFailed())
            return;
        press(*app, keys);
        QTRY_COMPARE(app->location(), opened);
        auto *builder = qobject_cast<BuilderScreen *>(app->page());
        QVERIFY(builder);
        QCOMPARE(builder->titleText(), title);
        // The builder is a page of its own: the keys of the shell beneath stay quiet there.
        press(*app, QKeySequence("Ctrl+N"));
        QTest::qWait(50);
        QCOMPARE(app->router().stack().size(), 2);
        app->router().pop();
        QTRY_COMPARE(app->location(), area);
    }

    // The builder saves on Ctrl+S, and the service holds what was typed.
    void saveKeySavesTheBuilder()
    {
        std::unique_ptr<testsupport::LiveApp> app;
        openAt(QStringLiteral("/dashboard"), app);
        if (QTest::currentTestFailed())
            return;
        press(*app, QKeySequence("Ctrl+Shift+N"));
        QTRY_VERIFY(qobject_cast<BuilderScreen *>(app->page()));
        auto *builder = qobject_cast<BuilderScreen *>(app->page());
        QCOMPARE(builder->saveButton()->toolTip(), QStringLiteral("Create quotation (Ctrl+S)"));
        // Without a client Ctrl+S says so, as the button does.
        press(*app, QKeySequence("Ctrl+S"));
        QTRY_COMPARE(app->location(), QStringLiteral("/quotations/new"));
        Client client;
        client.id = call("GET", "/clients").object().value("data").toArray().first().toObject().value("id").toString();
        client.name = QStringLiteral("Kapoor Residence");
        builder->setClient(client);
        LineItem line;
        line.description = QStringLiteral("Ceiling repair");
        line.unitPrice = Number(2400);
        builder->addLine(line);
        press(*app, QKeySequence("Ctrl+S"));
        // Saved: the quotation takes the builder's place.
        QTRY_VERIFY_WITH_TIMEOUT(app->location() != QStringLiteral("/quotations/new"), 10000);
        QVERIFY(app->location().startsWith(QLatin1String("/quotations/")));
        const QJsonArray stored = call("GET", "/quotations").object().value("data").toArray();
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().toObject().value("client").toObject().value("name").toString(), QStringLiteral("Kapoor Residence"));
    }

    // Ctrl+P on a document's preview sends that document to the printer.
    void printKeyPrintsThePreview()
    {
        int printed = 0;
        platform::PrintShare service;
        bool painted = false;
        service.print = [&printed, &painted](QWidget *, QByteArray, QString, platform::PagePainter pages) -> QCoro::Task<bool> {
            ++printed;
            painted = bool(pages);
            co_return true;
        };
        platform::registerPrintShare(service);
        std::unique_ptr<testsupport::LiveApp> app;
        openAt(QStringLiteral("/invoices/%1/pdf").arg(m_invoiceId), app);
        if (QTest::currentTestFailed())
            return;
        DocumentPreview *preview = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((preview = app->page()->findChild<DocumentPreview *>()) != nullptr, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(preview->face(), DocumentPreview::Face::Pages, 10000);
        QCOMPARE(preview->printButton()->toolTip(), QStringLiteral("Print (Ctrl+P)"));
        press(*app, QKeySequence("Ctrl+P"));
        QTRY_COMPARE(printed, 1);
        // The document's own drawing goes to the printer; the PDF's bytes are only the fallback.
        QVERIFY(painted);
        platform::resetForTests();
    }

    // F1 and Ctrl+/ open the one list of keys over any page; it names the keys of the lists too.
    void shortcutsListOpens_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QKeySequence>("keys");
        QTest::newRow("F1 on home") << "/dashboard" << QKeySequence(Qt::Key_F1);
        QTest::newRow("Ctrl+/ on documents") << "/documents" << QKeySequence(Qt::CTRL | Qt::Key_Slash);
        QTest::newRow("F1 in the builder") << "/invoices/new" << QKeySequence(Qt::Key_F1);
    }
    void shortcutsListOpens()
    {
        QFETCH(QString, location);
        QFETCH(QKeySequence, keys);
        std::unique_ptr<testsupport::LiveApp> app;
        openAt(location, app);
        if (QTest::currentTestFailed())
            return;
        press(*app, keys);
        QTRY_VERIFY(shortcutsSheet(*app));
        QStringList rows;
        for (auto *label : shortcutsSheet(*app)->findChildren<QLabel *>(QStringLiteral("shortcutKeys")))
            rows << label->text();
        for (const char *expected : {"Ctrl+N", "Ctrl+Shift+N", "Ctrl+S", "Ctrl+P", "Ctrl+F", "Delete", "F1 or Ctrl+/"})
            QVERIFY2(rows.contains(QString::fromLatin1(expected)), expected);
        // Pressed again it stays one list; the page beneath keeps its keys while the list is open.
        press(*app, keys);
        press(*app, QKeySequence("Ctrl+N"));
        QTest::qWait(50);
        QCOMPARE(app->window->findChildren<QWidget *>(QStringLiteral("shortcutsSheet")).size(), 1);
        QCOMPARE(app->location(), location);
        press(*app, QKeySequence(Qt::Key_Escape));
        QTRY_VERIFY(!shortcutsSheet(*app));
        QCOMPARE(app->location(), location);
    }
};

QTEST_MAIN(TestAppKeys)
#include "tst_app_keys.moc"
