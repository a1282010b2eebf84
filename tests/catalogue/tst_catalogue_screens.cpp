// The rate card and the tax rates screen against the real service, driven through their sheets as a
// user would: a CGST/SGST pair marked default together, a service that starts with both, an edit
// that drops one, and the service's deactivation.

#include "core/router/router.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/async_view.h"
#include "core/widgets/modal_sheet.h"
#include "features/services/presentation/add_service_sheet.h"
#include "features/services/presentation/service_card.h"
#include "features/services/presentation/services_screen.h"
#include "features/tax_rates/presentation/add_tax_rate_sheet.h"
#include "features/tax_rates/presentation/tax_rate_chips.h"
#include "features/tax_rates/presentation/tax_rates_screen.h"
#include "support/live_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Finds the field by object name, clears it, then types key by key into the inner line edit so it
// receives the same key events as typing. Because QVERIFY returns from the current function, a
// missing field only ends this helper; the failure is still recorded.
void type(QWidget *sheet, const char *field, const QString &text)
{
    auto *f = sheet->findChild<AppTextField *>(QString::fromLatin1(field));
    QVERIFY(f);
    f->setText(QString());
    QTest::keyClicks(f->lineEdit(), text);
}

// Clicks the centre of the widget. A null widget fails the check instead of being clicked.
void click(QWidget *w)
{
    QVERIFY(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Reads the server's "data" array directly for the signed-in account. A response without it gives
// an empty array.
QJsonArray list(testsupport::LiveServer &server, const QString &path, const QString &token)
{
    return server.call("GET", path, {}, token).object().value(QStringLiteral("data")).toArray();
}

} // namespace

class TestCatalogueScreens : public QObject {
    Q_OBJECT

private slots:
    void taxRatePairAndServiceEndToEnd()
    {
        testsupport::LiveServer server;
        QVERIFY(server.start());
        testsupport::SignedInApp app(server);
        QVERIFY(app.signUp());
        // TaxRatesScreen needs a Router. This one is built with empty arguments and a lookup that
        // always returns nullopt.
        Router router({}, ShellRoute{}, [](const QString &) { return std::nullopt; });

        QWidget window;
        window.resize(1200, 800);
        auto *stack = new QVBoxLayout(&window);
        stack->setContentsMargins(0, 0, 0, 0);
        auto *rates = new TaxRatesScreen(router);
        stack->addWidget(rates);
        window.show();
        // QTRY_COMPARE waits for the screen's first load from the server before the sheets are
        // used.
        QTRY_COMPARE(rates->countLine()->text(), QStringLiteral("No tax rates yet"));

        // Two defaults, added one after the other: the second must not clear the first.
        for (const char *name : {"CGST", "SGST"}) {
            // Each pass waits for the sheet to close before opening the next one. The SGST default
            // is therefore saved only after CGST's save has finished.
            click(rates->findChild<QWidget *>(QStringLiteral("addButton")));
            AddTaxRateSheet *sheet = nullptr;
            QTRY_VERIFY((sheet = window.findChild<AddTaxRateSheet *>()));
            type(sheet, "nameField", QString::fromLatin1(name));
            type(sheet, "rateField", QStringLiteral("9"));
            click(sheet->findChild<QAbstractButton *>(QStringLiteral("defaultSwitch")));
            click(sheet->findChild<AppButton *>(QStringLiteral("saveButton")));
            QTRY_VERIFY(!window.findChild<AddTaxRateSheet *>());
        }
        QTRY_COMPARE(rates->countLine()->text(), QStringLiteral("2 tax rates"));
        // Both cards carrying exactly the "Default" tag shows that marking SGST default left
        // CGST's flag in place. The server records are then checked too.
        QTRY_COMPARE(rates->findChildren<TaxRateCard *>().size(), 2);
        for (TaxRateCard *card : rates->findChildren<TaxRateCard *>())
            QCOMPARE(card->tags(), QStringList{QStringLiteral("Default")});
        const QJsonArray storedRates = list(server, QStringLiteral("/tax-rates"), app.accessToken());
        QCOMPARE(storedRates.size(), 2);
        for (const QJsonValue &r : storedRates)
            QVERIFY(r.toObject().value(QStringLiteral("is_default")).toBool());
        // The rates screen is deleted before the services screen is added, leaving one screen in
        // the window.
        delete rates;

        // A new service starts with both defaults chosen.
        auto *services = new ServicesScreen;
        stack->addWidget(services);
        QTRY_COMPARE(services->countLine()->text(), QStringLiteral("No services yet"));
        click(services->findChild<QWidget *>(QStringLiteral("addButton")));
        AddServiceSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = window.findChild<AddServiceSheet *>()));
        // The chips appear only once the rates have loaded, hence the wait. Both defaults must be
        // on and total 9 + 9 = 18, with the manual tax field hidden.
        QTRY_VERIFY(sheet->chips());
        QCOMPARE(sheet->chips()->chips().size(), 2);
        QVERIFY(sheet->chips()->chips().at(0)->isOn() && sheet->chips()->chips().at(1)->isOn());
        QCOMPARE(sheet->chips()->totalText(), QStringLiteral("Total: 18%"));
        QVERIFY(!sheet->manualTaxField()->isVisible());

        // Missing rate: refused, the sheet stays.
        type(sheet, "nameField", QStringLiteral("Wall painting"));
        click(sheet->findChild<AppButton *>(QStringLiteral("saveButton")));
        // A refused save changes nothing to wait for, so a fixed pause is used before checking
        // that the sheet is still open.
        QTest::qWait(200);
        QVERIFY(window.findChild<AddServiceSheet *>());

        type(sheet, "rateField", QStringLiteral("1500"));
        type(sheet, "unitField", QStringLiteral("Sqft"));
        type(sheet, "hsnSacField", QStringLiteral("9954"));
        click(sheet->findChild<AppButton *>(QStringLiteral("saveButton")));
        QTRY_VERIFY(!window.findChild<AddServiceSheet *>());
        QTRY_COMPARE(services->countLine()->text(), QStringLiteral("1 service"));
        // Only one service exists, so the first entry is the one just saved. It must carry tax 18
        // from two components.
        QJsonObject stored = list(server, QStringLiteral("/services"), app.accessToken()).at(0).toObject();
        QCOMPARE(stored.value(QStringLiteral("tax_rate")).toVariant().toDouble(), 18.0);
        QCOMPARE(stored.value(QStringLiteral("tax_components")).toArray().size(), 2);
        QCOMPARE(stored.value(QStringLiteral("hsn_sac")).toString(), QStringLiteral("9954"));

        // Edit: the components pick their chips again; dropping SGST leaves CGST's 9 %.
        ServiceCard *card = nullptr;
        QTRY_VERIFY((card = services->findChild<ServiceCard *>()));
        QCOMPARE(card->taxTag(), QStringLiteral("CGST 9% + SGST 9%"));
        click(card);
        QTRY_VERIFY((sheet = window.findChild<AddServiceSheet *>()));
        QTRY_VERIFY(sheet->chips());
        QCOMPARE(sheet->findChild<AppTextField *>(QStringLiteral("rateField"))->text(), QStringLiteral("1500"));
        // Both stored components are matched back to their chips on edit. Chip 1 is SGST, in the
        // order the rates were added, so switching it off leaves 9%.
        QCOMPARE(sheet->selection()->size(), 2);
        click(sheet->chips()->chips().at(1));
        QCOMPARE(sheet->chips()->totalText(), QStringLiteral("Total: 9%"));
        type(sheet, "rateField", QStringLiteral("1750.5"));
        click(sheet->findChild<AppButton *>(QStringLiteral("saveButton")));
        QTRY_VERIFY(!window.findChild<AddServiceSheet *>());
        stored = list(server, QStringLiteral("/services"), app.accessToken()).at(0).toObject();
        QCOMPARE(stored.value(QStringLiteral("rate")).toVariant().toDouble(), 1750.5);
        QCOMPARE(stored.value(QStringLiteral("tax_rate")).toVariant().toDouble(), 9.0);
        QCOMPARE(stored.value(QStringLiteral("tax_components")).toArray().size(), 1);
        QTRY_COMPARE(services->findChild<ServiceCard *>()->taxTag(), QStringLiteral("CGST 9%"));

        // Deactivate: no confirmation, the list follows.
        click(services->findChild<ServiceCard *>());
        QTRY_VERIFY((sheet = window.findChild<AddServiceSheet *>()));
        // The sheet closes at once with no confirmation. The server must then report is_active
        // false.
        click(sheet->findChild<AppButton *>(QStringLiteral("deactivateButton")));
        QTRY_VERIFY(!window.findChild<AddServiceSheet *>());
        const QJsonObject gone = server.call("GET", QStringLiteral("/services/") + stored.value(QStringLiteral("id")).toString(),
                                             {}, app.accessToken()).object();
        // toBool(true) makes a missing is_active read as active, so the check fails unless the
        // server sends false.
        QCOMPARE(gone.value(QStringLiteral("is_active")).toBool(true), false);
        // Either the list drops the inactive service or it still shows the card with an inactive
        // service.
        QTRY_VERIFY(services->findChildren<ServiceCard *>().isEmpty()
                    || !services->findChild<ServiceCard *>()->service().isActive);
    }

    // "Add tax rate" inside the service sheet switches on the rate just added and nothing else: a
    // default the user had switched off stays off.
    void rateAddedFromTheServiceSheetIsTheOnlyOneSwitchedOn()
    {
        testsupport::LiveServer server;
        QVERIFY(server.start());
        testsupport::SignedInApp app(server);
        QVERIFY(app.signUp());
        // Both default rates are created through the API, each expecting status 201, before the
        // screen opens, so the sheet loads them as its first two chips.
        for (const char *name : {"CGST", "SGST"})
            QCOMPARE(server.call("POST", QStringLiteral("/tax-rates"),
                                 QJsonDocument(QJsonObject{{"name", QString::fromLatin1(name)}, {"rate", 9}, {"is_default", true}}),
                                 app.accessToken()).status,
                     201);
        QWidget window;
        window.resize(1200, 800);
        auto *stack = new QVBoxLayout(&window);
        auto *services = new ServicesScreen;
        stack->addWidget(services);
        window.show();
        click(services->findChild<QWidget *>(QStringLiteral("addButton")));
        AddServiceSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = window.findChild<AddServiceSheet *>()));
        QTRY_VERIFY(sheet->chips() && sheet->chips()->chips().size() == 2);
        click(sheet->chips()->chips().at(1)); // SGST off
        click(sheet->chips()->addChip());
        AddTaxRateSheet *rateSheet = nullptr;
        QTRY_VERIFY((rateSheet = window.findChild<AddTaxRateSheet *>()));
        type(rateSheet, "nameField", QStringLiteral("Cess"));
        type(rateSheet, "rateField", QStringLiteral("1"));
        click(rateSheet->findChild<AppButton *>(QStringLiteral("saveButton")));
        QTRY_VERIFY(!window.findChild<AddTaxRateSheet *>());
        // Three chips are expected once Cess is saved. Only CGST and the new Cess are on, in chip
        // order, giving 9 + 1 = 10%, and SGST stays off.
        QTRY_VERIFY(sheet->chips() && sheet->chips()->chips().size() == 3);
        QStringList on;
        for (TaxRateChip *chip : sheet->chips()->chips())
            if (chip->isOn())
                on << chip->text();
        QCOMPARE(on, (QStringList{"CGST (9%)", "Cess (1%)"}));
        QCOMPARE(sheet->chips()->totalText(), QStringLiteral("Total: 10%"));
    }
};

QTEST_MAIN(TestCatalogueScreens)
#include "tst_catalogue_screens.moc"
