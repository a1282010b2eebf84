// The client screens against the real dorvelta-server: add a client (after the service refused a
// mistyped GSTIN in plain words), find it by search, open it, remove it, and see it gone from the
// clients list and from the list the document pickers offer.

#include "core/utils/app_snack.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/async_view.h"
#include "features/clients/data/clients_providers.h"
#include "features/clients/presentation/add_client_screen.h"
#include "features/clients/presentation/client_card.h"
#include "features/clients/presentation/client_detail_screen.h"
#include "features/clients/presentation/clients_screen.h"
#include "support/await.h"
#include "support/live_server.h"
#include "clients_fixture.h"

#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

QStringList names(QWidget *screen)
{
    QStringList out;
    for (ClientCard *c : screen->findChildren<ClientCard *>())
        out << c->client().name;
    return out;
}

QStringList pickerNames(state::ProviderContainer &c)
{
    QStringList out;
    for (const Client &client : testsupport::await(c.future(clientsAllProvider)))
        out << client.name;
    return out;
}

void setField(QWidget *screen, const char *field, const QString &text)
{
    auto *f = screen->findChild<AppTextField *>(QString::fromLatin1(field));
    f->setText(QString());
    QTest::keyClicks(f->lineEdit(), text);
}

void click(QWidget *screen, const char *name)
{
    auto *w = screen->findChild<QWidget *>(QString::fromLatin1(name));
    QVERIFY2(w, name);
    QTest::mouseClick(w, Qt::LeftButton);
}

} // namespace

class TestClientsEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void addFindOpenRemove()
    {
        testsupport::LiveServer server;
        QVERIFY(server.start());
        testsupport::SignedInApp app(server);
        QVERIFY(app.signUp());
        QCOMPARE(server.call("POST", "/clients", QJsonDocument(QJsonObject{{"name", "Bharat Textiles"}}), app.accessToken()).status, 201);
        // A picker has read the full list already, before the new client exists.
        QCOMPARE(pickerNames(app.container), QStringList{"Bharat Textiles"});

        clientstest::RouterWindow w;
        w.router->go(QStringLiteral("/clients"));
        w.show();
        auto *list = w.window.findChild<ClientsScreen *>();
        QTRY_COMPARE(names(list), QStringList{"Bharat Textiles"});
        QCOMPARE(list->countText(), QStringLiteral("1 client"));

        // Add: the service explains a wrong GSTIN, then takes the corrected one.
        click(list, "addClientButton");
        auto *form = w.page<AddClientScreen>();
        QVERIFY(form);
        setField(form, "nameField", QStringLiteral("Kapoor Residence"));
        setField(form, "contactField", QStringLiteral("Meera Kapoor"));
        setField(form, "phoneField", QStringLiteral("98200 12345"));
        setField(form, "cityField", QStringLiteral("Pune"));
        setField(form, "gstinField", QStringLiteral("27AABCU9603"));
        click(form, "saveButton");
        QTRY_VERIFY(!form->isSaving());
        QVERIFY2(AppSnack::currentMessage(form).startsWith("A GSTIN has 15 characters"), qPrintable(AppSnack::currentMessage(form)));
        setField(form, "gstinField", QStringLiteral("27AABCU9603R1ZX"));
        click(form, "saveButton");
        QTRY_VERIFY(!form->isSaving());
        QVERIFY2(AppSnack::currentMessage(form).startsWith("This GSTIN is not valid: a character seems to be mistyped."),
                 qPrintable(AppSnack::currentMessage(form)));
        // The form's own example ("e.g. 27AABCU9603R1ZN") is accepted as it stands.
        setField(form, "gstinField", QStringLiteral("27AABCU9603R1ZN"));
        click(form, "saveButton");
        QTRY_COMPARE(w.router->location(), QStringLiteral("/clients"));
        QTRY_COMPARE(names(list), (QStringList{"Bharat Textiles", "Kapoor Residence"}));
        QCOMPARE(list->countText(), QStringLiteral("2 clients"));
        QCOMPARE(pickerNames(app.container), (QStringList{"Bharat Textiles", "Kapoor Residence"}));

        // Find it by search and open it.
        click(list, "searchToggle");
        QTest::keyClicks(list->searchField(), QStringLiteral("kap"));
        QTRY_COMPARE(names(list), QStringList{"Kapoor Residence"});
        QTest::mouseClick(list->findChild<ClientCard *>(), Qt::LeftButton);
        auto *detail = w.page<ClientDetailScreen>();
        QVERIFY(detail);
        QTRY_COMPARE(detail->body()->face(), AsyncView::Face::Data);
        QCOMPARE(detail->findChild<QLabel *>("clientName")->text(), QStringLiteral("Kapoor Residence"));
        QCOMPARE(detail->findChild<QLabel *>("clientContact")->text(), QStringLiteral("Meera Kapoor"));
        QCOMPARE(detail->findChild<QWidget *>("gstinRow")->findChild<QLabel *>("infoText")->text(),
                 QStringLiteral("GSTIN: 27AABCU9603R1ZN"));
        QCOMPARE(detail->findChild<QLabel *>("noDocuments")->text(), QStringLiteral("No quotations or invoices yet."));

        // Remove it: back on the list, the search finds nothing and the full list lacks it.
        AppDialog::setNextAnswer(true);
        click(detail, "deleteButton");
        QTRY_COMPARE(w.router->location(), QStringLiteral("/clients"));
        QVERIFY(list->isSearchMode());
        QTRY_VERIFY(names(list).isEmpty() && list->body()->face() == AsyncView::Face::Data);
        QCOMPARE(list->countText(), QStringLiteral("No clients yet"));
        click(list, "searchToggle");
        QTRY_COMPARE(names(list), QStringList{"Bharat Textiles"});
        QCOMPARE(pickerNames(app.container), QStringList{"Bharat Textiles"});
    }
};

QTEST_MAIN(TestClientsEndToEnd)
#include "tst_clients_end_to_end.moc"
