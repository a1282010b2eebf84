// The settings area against a scripted service: what it shows, editing and cancelling, what a save
// sends and how a refusal leaves the form, the logo upload and picture, the PDF choices across a
// restart, sign-out, and the whole screen by keyboard alone.

#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/page_scaffold.h"
#include "features/pdf/data/pdf_preferences.h"
#include "features/settings/presentation/pdf_choice_cards.h"
#include "features/settings/presentation/settings_widgets.h"
#include "settings/settings_fixture.h"
#include "support/await.h"

#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include "core/widgets/wheel_guard.h"

using namespace settingstest;
using testsupport::Reply;

namespace {

// Fields are found by object name, the key with "Field" appended; "gstin", for example, looks up
// "gstinField".
AppTextField *field(SettingsScreen *s, const QString &key) { return s->findChild<AppTextField *>(key + QStringLiteral("Field")); }

// Labels of the view section's rows in findChildren order, which the expected lists compare
// against.
QStringList infoLabels(SettingsScreen *s)
{
    QStringList labels;
    for (InfoRow *row : s->findChild<QWidget *>(QStringLiteral("viewSection"))->findChildren<InfoRow *>())
        labels << row->label();
    return labels;
}

// Returns "<no row>" when no row has the label, so a missing row fails a comparison instead of
// passing as an empty value.
QString infoValue(SettingsScreen *s, const QString &label)
{
    for (InfoRow *row : s->findChild<QWidget *>(QStringLiteral("viewSection"))->findChildren<InfoRow *>())
        if (row->label() == label)
            return row->value();
    return QStringLiteral("<no row>");
}

// Acts like a service that stores what it is sent. Each key sent overwrites the record's key, and
// the other keys keep their stored value.
QJsonObject storedAnswer(QJsonObject business, const QJsonObject &sent)
{
    for (auto it = sent.begin(); it != sent.end(); ++it)
        business.insert(it.key(), it.value());
    return business;
}

// A validation error body naming one field and its message, the shape that lets the screen mark
// that field.
QJsonObject refusal(const QString &field, const QString &message)
{
    return QJsonObject{{"error", QJsonObject{{"message", message}, {"code", "VALIDATION_ERROR"},
                                             {"fields", QJsonObject{{field, message}}}}}};
}

} // namespace

// Drives SettingsScreen through SettingsFixture's scripted server and session. Each test builds
// its own fixture, sets the replies it needs with h.server.on, then checks recorded requests, the
// session and the widgets.
class TestSettingsScreen : public QObject {
    Q_OBJECT

private slots:
    void viewModeShowsStoredProfile_data()
    {
        QTest::addColumn<QJsonObject>("business");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("complete") << fullBusiness()
                                  << QStringList{"Business", "Owner", "Email", "Phone", "Address", "City", "GSTIN", "PAN",
                                                 "Currency", "Tax label", "Invoice prefix", "Quote prefix"};
        // A sign-up record lacks phone, address and the rest, so those rows are left out.
        // Currency, tax label and both prefixes still show.
        QTest::newRow("only what sign-up asks")
            << QJsonObject{{"id", "b1"}, {"name", "Rao Interiors"}, {"owner_name", "Anil Rao"}, {"email", "anil@rao.in"}}
            << QStringList{"Business", "Owner", "Email", "Currency", "Tax label", "Invoice prefix", "Quote prefix"};
    }
    void viewModeShowsStoredProfile()
    {
        QFETCH(QJsonObject, business);
        QFETCH(QStringList, labels);
        SettingsFixture f(business);
        SettingsScreen *s = f.open();
        QVERIFY(!s->isEditing());
        QCOMPARE(infoLabels(s), labels);
        QCOMPARE(infoValue(s, "Business"), business.value("name").toString());
        QCOMPARE(s->heroCard()->nameText(), business.value("name").toString());
        // The pill's wording follows whether a logo_url is stored.
        QCOMPARE(s->heroCard()->logoPill()->text(), business.contains("logo_url") ? "Change logo" : "Add logo");
        QVERIFY(s->findChild<QWidget *>("moreSection")->isVisible());
        QVERIFY(!s->findChild<QWidget *>("editSection")->isVisible());
    }

    // The wheel over the closed currency box scrolls the page unless the box has the focus.
    void wheelOverTheCurrencyScrollsThePage_data()
    {
        QTest::addColumn<bool>("focused");
        QTest::newRow("not focused: the page scrolls") << false;
        QTest::newRow("focused: the currency changes") << true;
    }
    void wheelOverTheCurrencyScrollsThePage()
    {
        QFETCH(bool, focused);
        // The guard is installed on the application before any wheel event is sent.
        WheelGuard::install(qApp);
        SettingsFixture f;
        // A 500 px tall window makes the edit form taller than the view, so the page can scroll;
        // maximum() > 0 confirms it.
        f.window.resize(1366, 500);
        SettingsScreen *s = f.open();
        s->startEditing();
        auto *currency = s->findChild<QComboBox *>("currencyField");
        // A wheel from the window system would focus a box that takes the focus from the wheel,
        // before the guard sees it.
        QCOMPARE(currency->focusPolicy(), Qt::StrongFocus);
        QScrollBar *bar = s->page()->scrollArea()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        f.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        if (focused)
            currency->setFocus(Qt::OtherFocusReason);
        else
            s->findChild<AppTextField *>("nameField")->editor()->setFocus(Qt::OtherFocusReason);
        // QTRY waits because focus changes arrive through the event loop.
        QTRY_COMPARE(currency->hasFocus(), focused);
        const QString before = currency->currentData().toString();
        const int top = bar->value();
        const QPoint at = currency->rect().center();
        // Three downward notches of 120 units each, sent straight to the box. Focused, the
        // currency moves and the page stays; unfocused, the page scrolls and the currency stays.
        for (int notch = 0; notch < 3; ++notch) {
            QWheelEvent wheel(at, currency->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(currency, &wheel);
        }
        QCOMPARE(currency->currentData().toString() != before, focused);
        QCOMPARE(bar->value() > top, !focused);
    }

    void cancelRestoresEveryFieldAndTheCurrency()
    {
        SettingsFixture f;
        SettingsScreen *s = f.open();
        const ProfileForm before = s->form();
        // The screen's form starts as the form of the session's business.
        QCOMPARE(before, ProfileForm::of(*f.session().business));
        s->startEditing();
        // Every text field and the currency are changed, so a restore that misses any of them
        // shows up.
        for (const char *key : {"name", "owner_name", "email", "phone", "address", "city", "gstin", "pan", "tax_label",
                                "invoice_prefix", "quote_prefix"})
            field(s, key)->setText(QStringLiteral("changed"));
        auto *currency = s->findChild<QComboBox *>("currencyField");
        currency->setCurrentIndex(currency->findData("JPY"));
        QVERIFY(s->form() != before);
        QTest::mouseClick(s->findChild<QWidget *>("cancelButton"), Qt::LeftButton);
        QVERIFY(!s->isEditing());
        QCOMPARE(s->form(), before);
        // Cancelling sends nothing to the service.
        QVERIFY(f.h.server.requests("PUT", "/business").isEmpty());
    }

    void storedCurrencyOutsideTheListIsKept()
    {
        QJsonObject business = fullBusiness();
        business.insert("currency", "XAF");
        SettingsFixture f(business);
        SettingsScreen *s = f.open();
        auto *currency = s->findChild<QComboBox *>("currencyField");
        // Forty listed currencies plus the stored XAF. INR sits at index 1, so the extra entry
        // comes first and shows the bare code.
        QCOMPARE(currency->count(), 41);
        QCOMPARE(currency->currentText(), QStringLiteral("XAF"));
        QCOMPARE(currency->itemText(1), QStringLiteral("INR — Indian Rupee"));
        QCOMPARE(s->form().currency, QStringLiteral("XAF"));
    }

    void saveSendsTheWholeProfileAndShowsTheStoredOne()
    {
        SettingsFixture f;
        SettingsScreen *s = f.open();
        // The reply merges the sent record into the full one, so what the screen shows afterwards
        // comes from the answer.
        f.h.server.on("PUT", "/business", [](const testsupport::RecordedRequest &r) {
            return Reply::json(200, storedAnswer(fullBusiness(), r.json().toObject()));
        });
        s->startEditing();
        // A padded name, a whitespace-only phone and a new city exercise trimming, dropping and
        // filling in within one save.
        field(s, "name")->setText("  Rao Studio ");
        field(s, "phone")->setText("   "); // emptied: the phone is gone
        field(s, "city")->setText("Mysuru");
        auto *currency = s->findChild<QComboBox *>("currencyField");
        currency->setCurrentIndex(currency->findData("AED"));
        // save() is called directly here; the keyboard path is covered in keyboardOnly.
        s->save();
        QTRY_VERIFY(!s->isEditing());
        QCOMPARE(f.snack(), QStringLiteral("Profile updated"));

        const auto puts = f.h.server.requests("PUT", "/business");
        QCOMPARE(puts.size(), 1);
        // The whole record, in its documented order, never the id or the logo.
        QVERIFY(puts.first().body.startsWith(R"({"name":"Rao Studio","owner_name":"Anil Rao","email":"anil@rao.in","phone":null,)"));
        const QJsonObject sent = puts.first().json().toObject();
        QCOMPARE(sent.value("city").toString(), QStringLiteral("Mysuru"));
        QCOMPARE(sent.value("tax_label").toString(), QStringLiteral("GST"));
        QCOMPARE(sent.value("currency").toString(), QStringLiteral("AED"));
        QCOMPARE(sent.value("invoice_prefix").toString(), QStringLiteral("RI-INV-"));
        QVERIFY(!sent.contains("logo_url") && !sent.contains("id"));

        // Session, view rows and hero card all take the saved name, city and currency from the
        // reply; the phone is gone from the session.
        QCOMPARE(f.session().business->name, QStringLiteral("Rao Studio"));
        QVERIFY(!f.session().business->phone);
        QCOMPARE(infoValue(s, "City"), QStringLiteral("Mysuru"));
        QCOMPARE(infoValue(s, "Currency"), QStringLiteral("AED"));
        QCOMPARE(s->heroCard()->nameText(), QStringLiteral("Rao Studio"));
    }

    void refusedSaveKeepsTheFormAsTyped_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("marked");
        // A 422 with a field map marks that field, while a 503 without one only shows the message.
        QTest::newRow("refused field") << Reply::json(422, refusal("gstin", "This GSTIN is not valid."))
                                       << "This GSTIN is not valid." << "gstin";
        QTest::newRow("service down") << Reply::error(503, "The service is busy. Try again shortly.")
                                      << "The service is busy. Try again shortly." << "";
    }
    void refusedSaveKeepsTheFormAsTyped()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, message);
        QFETCH(QString, marked);
        SettingsFixture f;
        SettingsScreen *s = f.open();
        f.h.server.on("PUT", "/business", reply);
        s->startEditing();
        // Two fields are typed, so the marked field can be told apart from an edited but unmarked
        // one.
        field(s, "gstin")->setText("29AAGCR4375J1ZX");
        field(s, "name")->setText("Rao Studio");
        const ProfileForm typed = s->form();
        s->save();
        QTRY_COMPARE(f.snack(), message);
        // Waiting for saving to end makes the later checks see the final state, not a mid-request
        // one.
        QTRY_VERIFY(!s->isSaving());
        QVERIFY(s->isEditing());
        // The form keeps what was typed, and the session keeps the stored name.
        QCOMPARE(s->form(), typed);
        QCOMPARE(f.session().business->name, QStringLiteral("Rao Interiors"));
        QCOMPARE(field(s, "gstin")->hasError(), marked == "gstin");
        QVERIFY(!field(s, "name")->hasError());
        if (!marked.isEmpty()) {
            // The marked field receives the focus, ready for correction.
            QVERIFY(field(s, marked)->editor()->hasFocus());
            // Typing in the field clears the mark.
            field(s, marked)->setText("29AAGCR4375J1ZU");
            QVERIFY(!field(s, marked)->hasError());
        }
        // Saving again works once the service accepts.
        f.h.server.on("PUT", "/business", Reply::json(200, fullBusiness()));
        // The second save gets the 200 reply set just above and leaves edit mode.
        s->save();
        QTRY_VERIFY(!s->isEditing());
    }

    void saveIsIgnoredWhileOneRuns()
    {
        SettingsFixture f;
        SettingsScreen *s = f.open();
        // The reply waits 300 ms, so the second save() runs while the first is still pending.
        f.h.server.on("PUT", "/business", Reply::json(200, fullBusiness()).after(300));
        s->startEditing();
        s->save();
        QVERIFY(s->isSaving());
        // While saving, the save button gives way to a spinner.
        QVERIFY(!s->findChild<QToolButton *>("saveButton")->isVisible());
        QVERIFY(s->findChild<QWidget *>("saveSpinner")->isVisible());
        s->save();
        QTRY_VERIFY(!s->isEditing());
        // Only the first save reached the service.
        QCOMPARE(f.h.server.requests("PUT", "/business").size(), 1);
    }

    void logoUpload_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("stored") << Reply::json(200, QJsonObject{{"logo_url", "/media/logos/new.png"}}) << "Logo updated" << true;
        QTest::newRow("refused") << Reply::error(413, "The logo must be at most 2 MB.", "PAYLOAD_TOO_LARGE")
                                 << "The logo must be at most 2 MB." << false;
    }
    void logoUpload()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, message);
        QFETCH(bool, replaced);
        SettingsFixture f;
        // The new logo's address is served up front, so the picture after a successful upload can
        // be fetched. The upload reply waits 200 ms, so the second press falls inside the upload.
        f.h.server.on("GET", "/media/logos/new.png", Reply::raw(200, "image/png", encoded(monogram(Qt::darkGreen))));
        f.h.server.on("POST", "/business/logo", reply.after(200));
        SettingsScreen *s = f.open();
        // The stored logo must be shown first so its colour and address can be compared at the
        // end.
        QTRY_VERIFY(!s->heroCard()->logoBox()->image().isNull());
        const QRgb oldColour = s->heroCard()->logoBox()->image().pixel(2, 2);
        const QUrl oldAddress = s->logoUrl();

        QTemporaryDir dir;
        const QString file = QDir(dir.path()).filePath("new-logo.png");
        QVERIFY(monogram(Qt::darkGreen).save(file));
        // Primes the next file chooser to answer with this path.
        FileDialog::setNextFileName(file);
        QTest::mouseClick(s->heroCard()->logoPill(), Qt::LeftButton);
        // The click starts the upload at once, seen on both the screen and the logo box.
        QVERIFY(s->isUploadingLogo());
        QVERIFY(s->heroCard()->logoBox()->isUploading());
        // A second press while the upload runs asks for nothing and sends nothing.
        FileDialog::setNextFileName(file);
        // The chooser is primed again, so a second press that asked would get a file. The single
        // POST counted below shows it did not.
        QTest::mouseClick(s->heroCard()->logoBox(), Qt::LeftButton, {}, QPoint(30, 30));
        QTRY_COMPARE(f.snack(), message);
        QTRY_VERIFY(!s->isUploadingLogo());
        QCOMPARE(f.h.server.requests("POST", "/business/logo").size(), 1);
        // Clears the primed answer so a later test does not receive it.
        FileDialog::setNextFileName(QString());
        const auto upload = f.h.server.requests("POST", "/business/logo").first();
        // The picked file goes out as the multipart part named file, under its own file name.
        QVERIFY(upload.body.contains("name=\"file\"; filename=\"new-logo.png\""));

        if (replaced) {
            QCOMPARE(f.session().business->logoUrl, std::optional<QString>("/media/logos/new.png"));
            // The new picture is fetched and shown, and the address carries a version query.
            QTRY_COMPARE(s->heroCard()->logoBox()->image().pixel(2, 2), QColor(Qt::darkGreen).rgb());
            QCOMPARE(s->logoUrl().path(), QStringLiteral("/media/logos/new.png"));
            QVERIFY(QUrlQuery(s->logoUrl()).hasQueryItem("v"));
            QCOMPARE(s->heroCard()->logoPill()->text(), QStringLiteral("Change logo"));
        } else {
            // On refusal the stored logo, the picture and the address all stay as they were.
            QCOMPARE(f.session().business->logoUrl, std::optional<QString>("/media/logos/rao.png"));
            QCOMPARE(s->heroCard()->logoBox()->image().pixel(2, 2), oldColour);
            QCOMPARE(s->logoUrl(), oldAddress);
        }
    }

    void newUploadAtTheSameAddressIsFetchedAnew()
    {
        SettingsFixture f;
        // The service hands back the same path; only the version tells the picture apart.
        f.h.server.on("POST", "/business/logo", Reply::json(200, QJsonObject{{"logo_url", "/media/logos/rao.png"}}));
        SettingsScreen *s = f.open();
        QTRY_VERIFY(!s->heroCard()->logoBox()->image().isNull());
        const QUrl before = s->logoUrl();
        // Set after the first picture is shown, so only a fetch made after the upload can return
        // dark blue.
        f.h.server.on("GET", "/media/logos/rao.png", Reply::raw(200, "image/png", encoded(monogram(Qt::darkBlue))));
        QTemporaryDir dir;
        const QString file = QDir(dir.path()).filePath("logo.png");
        QVERIFY(monogram(Qt::darkBlue).save(file));
        QTest::qWait(5); // the version is the time in milliseconds
        FileDialog::setNextFileName(file);
        s->pickLogo();
        QTRY_COMPARE(f.snack(), QStringLiteral("Logo updated"));
        // The address differs only in its version, which makes the screen fetch the same path
        // again: two GETs in all.
        QVERIFY(s->logoUrl() != before);
        QCOMPARE(s->logoUrl().path(), before.path());
        QTRY_COMPARE(s->heroCard()->logoBox()->image().pixel(2, 2), QColor(Qt::darkBlue).rgb());
        QCOMPARE(f.h.server.requests("GET", "/media/logos/rao.png").size(), 2);
    }

    void cancelledChooserSendsNothing()
    {
        SettingsFixture f;
        SettingsScreen *s = f.open();
        // An empty name stands for a chooser the user cancelled.
        FileDialog::setNextFileName(QString());
        s->pickLogo();
        // A short wait gives any upload time to start before the checks.
        QTest::qWait(50);
        QVERIFY(!s->isUploadingLogo());
        QVERIFY(f.h.server.requests("POST", "/business/logo").isEmpty());
    }

    void layoutAndColourSurviveARestart()
    {
        // Both fixtures use this one preferences store, so the second sees what the first wrote.
        const platform::PreferencesStore prefs = platform::inMemoryPreferences();
        {
            // This fixture and its screen are destroyed at the end of the block, before the second
            // run starts.
            SettingsFixture f(fullBusiness(), prefs);
            SettingsScreen *s = f.open();
            PdfTemplateCard *layouts = s->templateCard();
            QStringList labels;
            for (TemplateThumbnail *t : layouts->thumbnails())
                labels << t->text();
            QCOMPARE(labels, (QStringList{"Classic", "Corporate", "Minimal", "Bold"}));
            // Classic is shown before anything is picked.
            QTRY_COMPARE(layouts->shown(), PdfTemplate::classic);
            // Index 3 is Bold, per the label order just checked.
            QTest::mouseClick(layouts->thumbnails().at(3), Qt::LeftButton);
            QTRY_COMPARE(layouts->shown(), PdfTemplate::bold);
            QVERIFY(layouts->thumbnails().at(3)->isSelected());
            QVERIFY(!layouts->thumbnails().at(0)->isSelected());

            PdfBrandColorCard *colours = s->brandColorCard();
            ColorSwatch *rose = s->findChild<ColorSwatch *>("swatch-rose");
            QTest::mouseClick(rose, Qt::LeftButton);
            QTRY_COMPARE(colours->shown(), QRgb(0xFFE11D48));
            QVERIFY(rose->isSelected());
            const QList<ColorSwatch *> swatches = colours->swatches();
            // Picking a swatch deselects all the others.
            QCOMPARE(std::count_if(swatches.begin(), swatches.end(), [](ColorSwatch *c) { return c->isSelected(); }), 1);
        }
        // A new run over the same preferences store: new container, new screen.
        SettingsFixture again(fullBusiness(), prefs);
        // The stored choices load before any screen opens, so they come from the store and not
        // from live widgets.
        QCOMPARE(testsupport::await(PdfTemplateService::load()), PdfTemplate::bold);
        QCOMPARE(testsupport::await(PdfBrandService::load()), QRgb(0xFFE11D48));
        SettingsScreen *s = again.open();
        QTRY_COMPARE(s->templateCard()->shown(), PdfTemplate::bold);
        QTRY_VERIFY(s->findChild<ColorSwatch *>("swatch-rose")->isSelected());
    }

    void logOut_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("cancelled") << false;
        QTest::newRow("confirmed") << true;
    }
    void logOut()
    {
        QFETCH(bool, confirmed);
        SettingsFixture f;
        f.h.server.on("POST", "/auth/logout", Reply::json(200, QJsonObject{}));
        SettingsScreen *s = f.open();
        // Queues the answer the next confirmation dialog returns.
        AppDialog::setNextAnswer(confirmed);
        QTest::mouseClick(s->findChild<QWidget *>("logoutRow"), Qt::LeftButton);
        if (!confirmed) {
            QTest::qWait(50);
            // The question was asked with this title even though it was declined.
            QCOMPARE(AppDialog::lastAskedTitle(), QStringLiteral("Log out?"));
            QVERIFY(f.session().isAuthenticated());
            QCOMPARE(f.location(), QStringLiteral("/settings"));
            QVERIFY(f.h.server.requests("POST", "/auth/logout").isEmpty());
            return;
        }
        QTRY_COMPARE(f.location(), QStringLiteral("/onboarding"));
        // Confirming signs out: status, tokens and location all change after exactly one logout
        // request.
        QCOMPARE(f.session().status, AuthStatus::unauthenticated);
        QVERIFY(f.h.tokens->isEmpty());
        QCOMPARE(f.h.server.requests("POST", "/auth/logout").size(), 1);
    }

    void rowsLeadWhereTheySay_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("location");
        QTest::newRow("tax rates") << "taxRatesRow" << false << "/tax-rates";
        // The edit form has its own tax rates row, present only after startEditing.
        QTest::newRow("tax rates while editing") << "editTaxRatesRow" << true << "/tax-rates";
        QTest::newRow("account") << "manageAccountRow" << false << "/manage-account";
    }
    void rowsLeadWhereTheySay()
    {
        QFETCH(QString, row);
        QFETCH(bool, editing);
        QFETCH(QString, location);
        SettingsFixture f;
        // An empty tax rates list is served for the area these rows can open.
        f.h.server.on("GET", "/tax-rates", Reply::json(200, QJsonObject{{"data", QJsonArray{}}, {"meta", QJsonObject{{"total", 0}}}}));
        SettingsScreen *s = f.open();
        if (editing)
            s->startEditing();
        QTest::mouseClick(s->findChild<QWidget *>(row), Qt::LeftButton);
        QTRY_COMPARE(f.location(), location);
    }

    // An open form is not dropped unasked, whichever way the user leaves it: another area in the
    // navigation, its shortcut, or the back action (which closes the form and keeps the area).
    void leavingTheFormAsksFirst_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("edited");
        QTest::addColumn<bool>("discard");
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("stillEditing");
        // Back closes the form but stays on /settings. With nothing changed no question is asked
        // and every way leaves at once.
        QTest::newRow("navigation, discard") << "nav" << true << true << "/dashboard" << false;
        QTest::newRow("navigation, keep editing") << "nav" << true << false << "/settings" << true;
        QTest::newRow("navigation, nothing changed") << "nav" << false << false << "/dashboard" << false;
        QTest::newRow("Ctrl+2, discard") << "shortcut" << true << true << "/documents" << false;
        QTest::newRow("Ctrl+2, keep editing") << "shortcut" << true << false << "/settings" << true;
        QTest::newRow("back, discard") << "back" << true << true << "/settings" << false;
        QTest::newRow("back, keep editing") << "back" << true << false << "/settings" << true;
        QTest::newRow("back, nothing changed") << "back" << false << false << "/settings" << false;
    }
    void leavingTheFormAsksFirst()
    {
        QFETCH(QString, how);
        QFETCH(bool, edited);
        QFETCH(bool, discard);
        QFETCH(QString, location);
        QFETCH(bool, stillEditing);
        SettingsFixture f;
        SettingsScreen *s = f.open();
        f.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        const ProfileForm stored = s->form();
        // Clears the title a previous question left behind.
        AppDialog::setNextAnswer(false);
        // Afterwards the title tells whether a new question was asked, since it stays "nothing
        // asked" otherwise.
        testsupport::await(AppDialog::confirm(s, AppDialog::Confirm{.title = QStringLiteral("nothing asked")}));
        s->startEditing();
        QLineEdit *name = field(s, "name")->lineEdit();
        QTRY_VERIFY(name->hasFocus());
        if (edited) {
            // Appends " Studio" to the stored name, so the form counts as changed.
            QTest::keyClicks(name, " Studio");
            // An answer is only queued when a question is expected.
            AppDialog::setNextAnswer(discard);
        }
        if (how == "nav")
            QTest::mouseClick(f.window.findChild<QWidget *>("navHome"), Qt::LeftButton);
        else if (how == "shortcut")
            QTest::keyClick(name, Qt::Key_2, Qt::ControlModifier);
        else
            QTest::keyClick(name, Qt::Key_Left, Qt::AltModifier);
        QTRY_COMPARE(f.location(), location);
        QTRY_COMPARE(AppDialog::lastAskedTitle(), edited ? QStringLiteral("Discard changes?") : QStringLiteral("nothing asked"));
        // Once another area is shown, there is nothing more of this screen to check.
        if (location != "/settings")
            return;
        QTRY_COMPARE(s->isEditing(), stillEditing);
        if (stillEditing)
            QCOMPARE(name->text(), QStringLiteral("Rao Interiors Studio"));
        else
            QCOMPARE(s->form(), stored);
    }

    // On a 380 px window the edit form, GST fields open, stays inside the window: no box is as wide
    // as its longest entry.
    void editFormFitsANarrowWindow()
    {
        SettingsFixture f;
        // 380 px wide, with regular registration chosen so the state box shows as well.
        f.window.resize(380, 600);
        SettingsScreen *s = f.open();
        s->startEditing();
        auto *registration = s->findChild<QComboBox *>("gstRegistrationField");
        QVERIFY(registration);
        registration->setCurrentIndex(registration->findData(QStringLiteral("regular")));
        QScrollArea *area = s->page()->scrollArea();
        QTRY_VERIFY(s->findChild<QComboBox *>("stateCodeField")->isVisible());
        const int right = area->viewport()->width();
        // Every visible box, mapped into the viewport, must end left of the viewport's right edge.
        for (QComboBox *box : s->findChildren<QComboBox *>()) {
            if (!box->isVisible())
                continue;
            const QRect at(box->mapTo(area->viewport(), QPoint(0, 0)), box->size());
            QVERIFY2(at.right() < right, qPrintable(box->objectName() + QStringLiteral(" ends at %1 of %2").arg(at.right()).arg(right)));
        }
    }

    // Edit, type, save, choose a layout and a colour without the mouse, in a small and a large window.
    void keyboardOnly_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("380x600") << QSize(380, 600);
        QTest::newRow("1366x850") << QSize(1366, 850);
    }
    void keyboardOnly()
    {
        QFETCH(QSize, size);
        SettingsFixture f;
        f.h.server.on("PUT", "/business", [](const testsupport::RecordedRequest &r) {
            return Reply::json(200, storedAnswer(fullBusiness(), r.json().toObject()));
        });
        f.window.resize(size);
        SettingsScreen *s = f.open();
        f.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        auto *edit = s->findChild<QToolButton *>("editButton");
        edit->setFocus(Qt::TabFocusReason);
        // Space presses the focused edit button, and edit mode puts the focus in the name field.
        QTest::keyClick(edit, Qt::Key_Space);
        QVERIFY(s->isEditing());
        QLineEdit *name = field(s, "name")->lineEdit();
        QTRY_VERIFY(name->hasFocus());
        // Selecting all and then typing replaces the name instead of appending to it.
        name->selectAll();
        QTest::keyClicks(name, "Rao Studio");
        QTest::keyClick(name, Qt::Key_Tab);
        QVERIFY(field(s, "owner_name")->lineEdit()->hasFocus());
        // Ctrl+S saves from whatever field holds the focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY(!s->isEditing());
        QCOMPARE(f.session().business->name, QStringLiteral("Rao Studio"));

        TemplateThumbnail *minimal = s->templateCard()->thumbnails().at(2);
        minimal->setFocus(Qt::TabFocusReason);
        // Return picks a focused thumbnail, and Space picks a focused swatch.
        QTest::keyClick(minimal, Qt::Key_Return);
        QTRY_COMPARE(s->templateCard()->shown(), PdfTemplate::minimal);
        ColorSwatch *teal = s->findChild<ColorSwatch *>("swatch-teal");
        teal->setFocus(Qt::TabFocusReason);
        QTest::keyClick(teal, Qt::Key_Space);
        QTRY_VERIFY(teal->isSelected());

        // Every control of the view is reachable with Tab.
        QSet<QString> reached;
        QWidget *start = QApplication::focusWidget();
        // At most 80 Tab presses, stopping once the focus returns to where it started, so the loop
        // ends even if it never does.
        for (int i = 0; i < 80; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            // Each focus stop is recorded by object name.
            reached.insert(QApplication::focusWidget()->objectName());
            if (QApplication::focusWidget() == start)
                break;
        }
        // Controls from the hero card, both PDF cards and the rows below must all be in the Tab
        // cycle.
        for (const char *name : {"editButton", "logoBox", "logoPill", "taxRatesRow", "template-bold", "swatch-slate",
                                 "supportRow", "manageAccountRow", "logoutRow"})
            QVERIFY2(reached.contains(name), name);
    }
};

QTEST_MAIN(TestSettingsScreen)
#include "tst_settings_screen.moc"
