// Every form sheet from the keyboard alone, through the one ModalSheet they share: it opens with the
// keyboard in its first field, Enter in a field (or on a switch) submits it, so does Ctrl+S, and
// Escape closes it without sending anything. Real sheets against a scripted service.

#include "core/widgets/app_keys.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/modal_sheet.h"
#include "features/services/presentation/add_service_sheet.h"
#include "features/support/presentation/support_sheet.h"
#include "features/tax_rates/presentation/add_tax_rate_sheet.h"
#include "support/service_harness.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QTest>

using testsupport::Reply;

namespace {

// Bundles the scripted service with a bare host window. Each test builds its own, so recorded
// requests and any open sheet start empty. Member order matters: `h` is built first, so the
// container exists before the constructor hands it out.
struct SheetWindow {
    testsupport::ServiceHarness h;
    QWidget window;

    SheetWindow()
    {
        // The container is installed before sign-in and before any sheet opens. The destructor
        // clears it so nothing keeps pointing at `h.container` once the harness is gone.
        state::ProviderContainer::setCurrent(&h.container);
        h.signIn();
        // Any GET of the tax-rate list gets an empty page: no rows and a total of 0.
        const QJsonObject empty{{"data", QJsonArray{}}, {"meta", QJsonObject{{"total", 0}}}};
        h.server.on("GET", "/tax-rates", Reply::json(200, empty));
        // Creation replies echo the posted body plus an id, with status 201. A sheet that reads
        // back the created record sees exactly what it sent.
        h.server.on("POST", "/tax-rates", [](const testsupport::RecordedRequest &r) {
            QJsonObject body = r.json().toObject();
            body.insert("id", "t1");
            return Reply::json(201, body);
        });
        h.server.on("POST", "/services", [](const testsupport::RecordedRequest &r) {
            QJsonObject body = r.json().toObject();
            body.insert("id", "s1");
            return Reply::json(201, body);
        });
        // Support requests get only an id back, whatever was posted.
        h.server.on("POST", "/support", Reply::json(201, QJsonObject{{"id", "r1"}}));
        window.resize(480, 800);
        window.show();
        // The window is made active so that focus and key events reach it. Each test still waits
        // for this with qWaitForWindowActive before typing.
        QApplication::setActiveWindow(&window);
    }
    ~SheetWindow() { state::ProviderContainer::setCurrent(nullptr); }

    ModalSheet *open(const QString &which)
    {
        // Any name other than "tax rate" or "service" opens the support sheet.
        if (which == "tax rate")
            showAddTaxRateSheet(&window);
        else if (which == "service")
            showAddServiceSheet(&window);
        else
            showSupportSheet(&window);
        // Returns the sheet the call just parented to the window, or nullptr if none appeared.
        // Tests guard this with QVERIFY.
        return window.findChild<ModalSheet *>();
    }
    // Looks a field up by object name inside the open sheet. It dereferences the sheet unchecked,
    // so call it only while a sheet is showing. It returns nullptr when no field has that name,
    // which enterSubmits relies on for the switch.
    AppTextField *field(const QString &name) const { return window.findChild<ModalSheet *>()->findChild<AppTextField *>(name); }
};

} // namespace

class TestSheetKeys : public QObject {
    Q_OBJECT

private slots:
    void opensOnItsFirstField_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("first");
        QTest::newRow("tax rate") << "tax rate" << "nameField";
        QTest::newRow("service") << "service" << "nameField";
        // The support sheet starts on its title rather than a name field.
        QTest::newRow("support") << "support" << "titleField";
    }
    void opensOnItsFirstField()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, first);
        SheetWindow w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        QVERIFY(w.open(sheet));
        // QTRY because focus can arrive after the sheet opens. Focus belongs to the inner editor,
        // not to the AppTextField wrapper.
        QTRY_COMPARE(QApplication::focusWidget(), w.field(first)->editor());
        // The keyboard can type straight away.
        QTest::keyClicks(QApplication::focusWidget(), "CGST");
        QCOMPARE(w.field(first)->text(), QStringLiteral("CGST"));
    }

    // Enter submits from any single-line field, and from a switch, which keeps Space for itself.
    void enterSubmits_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QStringList>("typed"); // field, text, field, text ...
        QTest::addColumn<QString>("enterOn");
        QTest::addColumn<QString>("path");
        QTest::newRow("tax rate, in the rate") << "tax rate" << QStringList{"nameField", "CGST", "rateField", "9"} << "rateField" << "/tax-rates";
        QTest::newRow("tax rate, in the name") << "tax rate" << QStringList{"rateField", "9", "nameField", "SGST"} << "nameField" << "/tax-rates";
        QTest::newRow("tax rate, on the default switch") << "tax rate" << QStringList{"nameField", "VAT", "rateField", "5"} << "defaultSwitch" << "/tax-rates";
        QTest::newRow("service, in the unit") << "service" << QStringList{"nameField", "Wall painting", "rateField", "25", "unitField", "Sqft"} << "unitField" << "/services";
    }
    void enterSubmits()
    {
        QFETCH(QString, sheet);
        QFETCH(QStringList, typed);
        QFETCH(QString, enterOn);
        QFETCH(QString, path);
        SheetWindow w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        QVERIFY(w.open(sheet));
        // Walks the list in name/text pairs. For {"nameField","CGST","rateField","9"}, i takes 0
        // then 2. The `i + 1` bound drops a trailing name that has no text.
        for (int i = 0; i + 1 < typed.size(); i += 2)
            QTest::keyClicks(w.field(typed.at(i))->lineEdit(), typed.at(i + 1));
        // A switch is not an AppTextField, so field() returns nullptr and the lookup falls back to
        // any widget in the sheet with that object name.
        QWidget *target = w.field(enterOn) ? w.field(enterOn)->editor()
                                           : w.window.findChild<ModalSheet *>()->findChild<QWidget *>(enterOn);
        QVERIFY(target);
        // The switch's state is read before Enter, so the test can show that Enter submitted
        // without toggling it. Short-circuiting keeps the cast away from non-switch targets.
        const bool switchWas = enterOn == "defaultSwitch" && static_cast<QAbstractButton *>(target)->isChecked();
        target->setFocus(Qt::TabFocusReason);
        QTest::keyClick(target, Qt::Key_Return);
        // The POST goes out asynchronously, so this polls until exactly one has arrived.
        QTRY_COMPARE(w.h.server.requests("POST", path).size(), 1);
        // The expected name is the text that follows "nameField" in the typed list.
        QCOMPARE(w.h.server.requests("POST", path).first().json().toObject().value("name").toString(),
                 typed.at(typed.indexOf("nameField") + 1));
        if (enterOn == "defaultSwitch")
            QCOMPARE(w.h.server.requests("POST", path).first().json().toObject().value("is_default").toBool(), switchWas);
        QTRY_VERIFY(!w.window.findChild<ModalSheet *>());
    }

    // Enter with a required value missing says so and sends nothing; the sheet stays.
    void enterWithAMissingValueSendsNothing()
    {
        SheetWindow w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        ModalSheet *sheet = w.open("tax rate");
        QTest::keyClicks(w.field("nameField")->lineEdit(), "CGST");
        // Keypad Enter is the second Enter key, tested here with the rate left empty.
        QTest::keyClick(w.field("nameField")->lineEdit(), Qt::Key_Enter, Qt::KeypadModifier);
        // The absence of a request cannot be polled for, so this waits a fixed time before
        // checking.
        QTest::qWait(100);
        QVERIFY(w.h.server.requests("POST", "/tax-rates").isEmpty());
        QVERIFY(!sheet->isDismissed());
    }

    // Ctrl+S submits even from a multi-line field, where Enter is a new line; the page beneath,
    // whose own Ctrl+S saves something else, never hears it.
    void saveKeySubmitsTheSheetNotThePage()
    {
        SheetWindow w;
        int pageSaves = 0;
        // The page's own Ctrl+S shortcut is registered on the window before the sheet opens, so
        // both handlers compete for the key.
        AppKeys::attach(&w.window, AppKeys::save(), [&pageSaves] { ++pageSaves; });
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        QVERIFY(w.open("support"));
        QTest::keyClicks(w.field("titleField")->lineEdit(), "Logo upload");
        QWidget *description = w.field("descriptionField")->editor();
        description->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(description, "It fails");
        // The key goes to the multi-line editor, where Enter alone would only add a line.
        QTest::keyClick(description, Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE(w.h.server.requests("POST", "/support").size(), 1);
        QCOMPARE(w.h.server.requests("POST", "/support").first().json().toObject().value("description").toString(),
                 QStringLiteral("It fails"));
        QTRY_VERIFY(!w.window.findChild<ModalSheet *>());
        // A count of zero means the sheet consumed the key before the window's shortcut saw it.
        QCOMPARE(pageSaves, 0);
        // With the sheet gone, the page's key is the page's again.
        QTest::keyClick(&w.window, Qt::Key_S, Qt::ControlModifier);
        // The shortcut fires synchronously, so no QTRY is needed here.
        QCOMPARE(pageSaves, 1);
    }

    void escapeClosesWithoutSending_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::newRow("tax rate") << "tax rate";
        QTest::newRow("service") << "service";
        QTest::newRow("support") << "support";
    }
    void escapeClosesWithoutSending()
    {
        QFETCH(QString, sheet);
        SheetWindow w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        QVERIFY(w.open(sheet));
        // Waits until the sheet has put focus somewhere, then types into whichever field that is.
        QTRY_VERIFY(QApplication::focusWidget());
        QTest::keyClicks(QApplication::focusWidget(), "Half typed");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!w.window.findChild<ModalSheet *>());
        // All three paths are checked whichever sheet was open, so a sheet posting to the wrong
        // endpoint also fails.
        for (const char *path : {"/tax-rates", "/services", "/support"})
            QVERIFY(w.h.server.requests("POST", path).isEmpty());
    }
};

QTEST_MAIN(TestSheetKeys)
#include "tst_sheet_keys.moc"
