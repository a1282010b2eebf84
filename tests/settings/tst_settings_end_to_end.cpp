// The settings area against a real dorvelta-server: what the service refuses in the profile and the
// message the user reads, logo uploads of each kind, a changed name and logo reaching the dashboard
// and the PDFs, a support request stored by the service, and the deletion of the account.

#include "app_shell/route_table.h"
#include "core/network/api_client.h"
#include "core/network/media_image.h"
#include "core/platform/platform_services.h"
#include "core/router/router.h"
#include "core/tour/tour_service.h"
#include "core/utils/app_snack.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/modal_sheet.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/dashboard/presentation/dashboard_screen.h"
#include "features/dashboard/presentation/dashboard_widgets.h"
#include "features/pdf/domain/pdf_generator.h"
#include "core/widgets/app_button.h"
#include "features/settings/presentation/delete_account_sheet.h"
#include "features/settings/presentation/settings_screen.h"
#include "features/settings/presentation/settings_widgets.h"
#include "features/support/presentation/support_sheet.h"
#include "support/await.h"
#include "support/live_server.h"

#include <QBuffer>
#include <QDir>
#include <QJsonObject>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Pixels no encoder can squeeze: the file stays as large as the picture.
QImage noise(QSize size)
{
    // Generator seed 7 makes the same picture on every run. The OR sets the top byte, making every
    // pixel fully opaque.
    QImage img(size, QImage::Format_RGB32);
    QRandomGenerator gen(7);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = gen.generate() | 0xFF000000u;
    }
    return img;
}

// A 240x240 square filled with c, with a white 120x120 square from (60,60) to (180,180). The outer
// band, for example pixel (10,10), keeps c, and that is what the dashboard test reads back.
QImage badge(const QColor &c)
{
    QImage img(240, 240, QImage::Format_RGB32);
    img.fill(c);
    QPainter p(&img);
    p.fillRect(60, 60, 120, 120, Qt::white);
    return img;
}

// The smallest quotation these tests draw: a draft with number RS-QT-0001 for client "Kapoor
// Residence".
QJsonObject quotationJson()
{
    return QJsonObject{{"id", "q1"}, {"number", "RS-QT-0001"}, {"status", "draft"},
                       {"client", QJsonObject{{"id", "c1"}, {"name", "Kapoor Residence"}}}};
}

// Loads the bytes from a QBuffer and returns the text of page 0 only. If the document has no
// pages, for example when loading fails, it returns an empty string.
QString pdfText(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument doc;
    doc.load(&buffer);
    return doc.pageCount() > 0 ? doc.getAllText(0).text() : QString();
}

} // namespace

// One live server, one signed-up account, one window and one router are shared by every slot.
// Slots run in declaration order and state carries over: the name and logo set in one test are
// still there in the next, and the last test deletes the account.
class TestSettingsEndToEnd : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::LiveServer> m_server;
    // Built from m_server in initTestCase and holds the session's container and tokens.
    std::unique_ptr<testsupport::SignedInApp> m_app;
    std::unique_ptr<QStackedWidget> m_window;
    std::unique_ptr<Router> m_router;
    // Holds the pictures and files the upload tests write. Its name helper is file().
    QTemporaryDir m_files;

    // Goes to /dashboard and then to /settings, and returns the first SettingsScreen under the
    // window, or null if none was built.
    SettingsScreen *openSettings()
    {
        m_router->go(QStringLiteral("/dashboard"));
        m_router->go(QStringLiteral("/settings"));
        m_window->show();
        return m_window->findChild<SettingsScreen *>();
    }
    AppTextField *field(SettingsScreen *s, const QString &key) { return s->findChild<AppTextField *>(key + "Field"); }
    QString snack() { return AppSnack::currentMessage(m_window.get()); }
    // The auth state is read anew on each call, so checks after a save or deletion see the current
    // business and status.
    AuthState session() { return m_app->container.read(authControllerProvider); }
    QString file(const QString &name) { return QDir(m_files.path()).filePath(name); }

private slots:
    // Preferences live in memory, and the tour is marked done before any screen opens. A failed
    // server start prints the server's output. The redirect lambda reads the auth status at each
    // navigation, so once the account is deleted the router sends the user to the unauthenticated
    // routes.
    void initTestCase()
    {
        platform::resetForTests();
        platform::registerPreferencesStore(platform::inMemoryPreferences());
        platform::preferencesStore().setValue(TourService::doneKey, true);
        m_server = std::make_unique<testsupport::LiveServer>();
        QVERIFY2(m_server->start(), qPrintable(m_server->output()));
        m_app = std::make_unique<testsupport::SignedInApp>(*m_server);
        QVERIFY(m_app->signUp(QStringLiteral("anil@rao.in")));
        m_window = std::make_unique<QStackedWidget>();
        m_window->resize(1100, 900);
        m_router = std::make_unique<Router>(appRoutes(), appShellRoute(), [this](const QString &path) {
            return appRedirect(m_app->container.read(authControllerProvider).status, path);
        });
        m_router->attach(m_window.get());
    }
    // Torn down in reverse order of creation: the router attached to the window goes first, and
    // the app goes before the server it talks to.
    void cleanupTestCase()
    {
        m_router.reset();
        m_window.reset();
        m_app.reset();
        m_server.reset();
        platform::resetForTests();
    }

    // What the service refuses, the message the user reads, and that the form stays as typed.
    void profileChecks_data()
    {
        // Rows run one after another against the same account, so only the accepted GSTIN rows
        // change what is stored: first to upper case, then emptied.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("GSTIN with a wrong check character")
            << "gstin" << "29AAGCR4375J1ZX"
            << "This GSTIN is not valid: a character seems to be mistyped. Please check it against the GST registration certificate.";
        QTest::newRow("GSTIN of the wrong shape")
            << "gstin" << "29AAGCR4375J"
            << "A GSTIN has 15 characters: the 2-digit state code, the 10-character PAN and 3 more, for example 27AABCU9603R1ZN.";
        QTest::newRow("PAN") << "pan" << "AAGC4375J" << "PAN must be 10 characters like AAAAA0000A.";
        QTest::newRow("e-mail") << "email" << "anil@rao" << "Enter a valid email address.";
        QTest::newRow("empty e-mail") << "email" << "  " << "Email is required.";
        QTest::newRow("empty business name") << "name" << "" << "Business name is required.";
        QTest::newRow("empty owner name") << "owner_name" << " " << "Owner name is required.";
        QTest::newRow("invoice prefix too long") << "invoice_prefix" << "INVOICE-2024-" << "Invoice prefix is too long (at most 12 characters).";
        QTest::newRow("quote prefix too long") << "quote_prefix" << "QUOTATION-24-" << "Quote prefix is too long (at most 12 characters).";
        // A prefix must have a value: an emptied one is named, not quietly kept.
        QTest::newRow("emptied prefix") << "invoice_prefix" << "" << "Invoice prefix cannot be empty";
        QTest::newRow("emptied tax label") << "tax_label" << "  " << "Tax label cannot be empty";
        // Accepted: a lower-case GSTIN is stored upper-case; an emptied one is gone, from the PDF too.
        QTest::newRow("lower-case GSTIN") << "gstin" << "29aagcr4375j1zu" << "Profile updated";
        QTest::newRow("emptied GSTIN") << "gstin" << "  " << "Profile updated";
    }
    // The form is captured before save so a refused save can be shown to leave every field as
    // typed, not only the checked one.
    void profileChecks()
    {
        QFETCH(QString, key);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        SettingsScreen *s = openSettings();
        QVERIFY(s);
        s->startEditing();
        field(s, key)->setText(typed);
        const ProfileForm form = s->form();
        const Business before = *session().business;
        s->save();
        // The 10-second wait allows for a round trip to the real server.
        QTRY_COMPARE_WITH_TIMEOUT(snack(), message, 10000);
        QTRY_VERIFY(!s->isSaving());
        // On success the editor closes and the invoice prefix is unchanged. For GSTIN rows,
        // "29aagcr4375j1zu" is expected as "29AAGCR4375J1ZU", while blank input is expected as no
        // value. Both the stored JSON (null when blank) and the quotation PDF text must agree with
        // that.
        if (message == QLatin1String("Profile updated")) {
            QVERIFY(!s->isEditing());
            QCOMPARE(session().business->invoicePrefix, before.invoicePrefix);
            if (key != QLatin1String("gstin"))
                return;
            const std::optional<QString> expected =
                typed.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(typed.toUpper());
            QCOMPARE(session().business->gstin, expected);
            const auto stored = m_server->call("GET", "/business", {}, m_app->accessToken()).object();
            QCOMPARE(stored.value("gstin").isNull(), !expected.has_value());
            const QByteArray pdf = testsupport::await(
                PdfGenerator::quotation(Quotation::fromJson(quotationJson()), *session().business, 0xFF3A3AE8u, PdfTemplate::classic));
            QCOMPARE(pdfText(pdf).contains(QStringLiteral("29AAGCR4375J1ZU")), expected.has_value());
            return;
        }
        // On refusal the screen stays in edit mode with the typed form and an error on the field.
        // Neither the session's business nor the stored name and invoice prefix changed.
        QVERIFY(s->isEditing());
        QCOMPARE(s->form(), form);
        QVERIFY(field(s, key)->hasError());
        QCOMPARE(*session().business, before);
        // Nothing was stored either.
        const auto stored = m_server->call("GET", "/business", {}, m_app->accessToken()).object();
        QCOMPARE(stored.value("name").toString(), before.name);
        QCOMPARE(stored.value("invoice_prefix").toString(), before.invoicePrefix);
    }

    // Every row ends with a snack message: the three accepted images get "Logo updated", and the
    // other two get the service's refusal text.
    void logoUploads_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("PNG") << "logo.png" << "Logo updated";
        QTest::newRow("JPEG") << "logo.jpg" << "Logo updated";
        QTest::newRow("large photo, scaled down first") << "photo.jpg" << "Logo updated";
        QTest::newRow("too big") << "huge.png" << "The logo must be at most 2 MB.";
        QTest::newRow("not an image") << "notes.png" << "The logo must be a PNG, JPEG or WebP image.";
    }
    void logoUploads()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        // Each row writes its own file. "notes.png" holds plain text under an image extension, so
        // only its content is wrong.
        const QString path = file(name);
        if (name == QLatin1String("logo.png"))
            QVERIFY(badge(Qt::darkCyan).save(path));
        else if (name == QLatin1String("logo.jpg"))
            QVERIFY(badge(Qt::darkMagenta).save(path, "JPEG", 90));
        else if (name == QLatin1String("photo.jpg"))
            QVERIFY(noise(QSize(2600, 1700)).save(path, "JPEG", 95));
        else if (name == QLatin1String("huge.png"))
            QVERIFY(noise(QSize(1000, 1000)).save(path)); // ~3 MB and narrow enough to go as it is
        else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("just some notes, not a picture\n");
        }
        // The photo must be over 2 MB on disk. Because it is still accepted while "huge.png" is
        // refused, this shows it is scaled down before sending.
        if (name == QLatin1String("photo.jpg"))
            QVERIFY(QFileInfo(path).size() > 2 * 1024 * 1024);

        SettingsScreen *s = openSettings();
        QVERIFY(s);
        const std::optional<QString> before = session().business->logoUrl;
        FileDialog::setNextFileName(path);
        QTest::mouseClick(s->heroCard()->logoPill(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(snack(), message, 10000);
        QTRY_VERIFY(!s->isUploadingLogo());
        // A refused upload leaves the session's logo address as it was.
        if (message != QLatin1String("Logo updated")) {
            QCOMPARE(session().business->logoUrl, before);
            return;
        }
        // An accepted upload changes the address, matches what the service stores, and is
        // displayed. The width limit of 1024 catches the 2600-pixel photo if it was sent unscaled,
        // and the host shows the image comes from the local live server.
        QVERIFY(session().business->logoUrl != before);
        const QJsonObject stored = m_server->call("GET", "/business", {}, m_app->accessToken()).object();
        QCOMPARE(stored.value("logo_url").toString(), *session().business->logoUrl);
        // The card shows the picture the service now serves.
        QTRY_VERIFY_WITH_TIMEOUT(!s->heroCard()->logoBox()->image().isNull(), 10000);
        QVERIFY(s->heroCard()->logoBox()->image().width() <= 1024);
        QCOMPARE(s->logoUrl().host(), QStringLiteral("127.0.0.1"));
    }

    // Picks the logo through pickLogo instead of the pill, then renames the business and changes
    // the quote prefix in one save. The dashboard banner must show the new name without signing in
    // again.
    void newNameAndLogoReachTheDashboardAndThePdf()
    {
        QVERIFY(badge(Qt::darkGreen).save(file("brand.png")));
        SettingsScreen *s = openSettings();
        QVERIFY(s);
        FileDialog::setNextFileName(file("brand.png"));
        s->pickLogo();
        QTRY_COMPARE_WITH_TIMEOUT(snack(), QStringLiteral("Logo updated"), 10000);
        s->startEditing();
        field(s, "name")->setText("Rao Studio");
        field(s, "quote_prefix")->setText("RS-QT-");
        s->save();
        QTRY_COMPARE_WITH_TIMEOUT(snack(), QStringLiteral("Profile updated"), 10000);

        m_router->go(QStringLiteral("/dashboard"));
        auto *dashboard = m_window->findChild<DashboardScreen *>();
        QVERIFY(dashboard);
        QCOMPARE(dashboard->banner()->businessText(), QStringLiteral("Rao Studio"));
        QCOMPARE(dashboard->banner()->ownerText(), QStringLiteral("Anil Rao"));

        // What every PDF is drawn from: the session's business, with the stored logo.
        const Business business = *session().business;
        QCOMPARE(business.name, QStringLiteral("Rao Studio"));
        QCOMPARE(business.quotePrefix, QStringLiteral("RS-QT-"));
        const QString base = m_app->container.read(apiClientOptionsProvider).baseUrl;
        // The logo is fetched from the address built from the stored logo URL and the client's
        // base URL. Pixel (10,10) lies in the badge's outer band, so it must be dark green if this
        // is the uploaded picture.
        const QImage logo = testsupport::await(MediaImage::fetch(logoAddress(business.logoUrl, 1, base)));
        QCOMPARE(logo.pixel(10, 10), QColor(Qt::darkGreen).rgb());
        const QByteArray pdf = testsupport::await(
            PdfGenerator::quotation(Quotation::fromJson(quotationJson()), business, 0xFF3A3AE8u, PdfTemplate::classic));
        QVERIFY(pdfText(pdf).contains(QStringLiteral("Rao Studio")));
    }

    // Sends a support request through the sheet, then reads the server's SQLite file directly to
    // check what it stored.
    void supportRequestIsStored()
    {
        SettingsScreen *s = openSettings();
        QVERIFY(s);
        QTest::mouseClick(s->findChild<QWidget *>("supportRow"), Qt::LeftButton);
        SupportSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = m_window->findChild<SupportSheet *>()) != nullptr);
        // The sheet's modal holder may be deleted when dismissed, so a QPointer is kept and a null
        // holder also counts as closed.
        QPointer<ModalSheet> holder = ModalSheet::of(sheet);
        sheet->findChild<AppTextField *>("titleField")->setText(" Logo missing on PDF ");
        sheet->findChild<AppTextField *>("descriptionField")->setText("The invoice PDF shows no logo since Monday.");
        QTest::mouseClick(sheet->findChild<QWidget *>("sendButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!holder || holder->isDismissed(), 10000);

        const QString connection = QStringLiteral("support-check");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(QDir(m_server->dataDir()).filePath(QStringLiteral("dorvelta.sqlite")));
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("SELECT title, description, business_id FROM support_requests")));
            QVERIFY(q.next());
            // The title was typed with spaces around it and is stored trimmed. Exactly one row
            // must exist, and it must belong to the session's business.
            QCOMPARE(q.value(0).toString(), QStringLiteral("Logo missing on PDF"));
            QCOMPARE(q.value(1).toString(), QStringLiteral("The invoice PDF shows no logo since Monday."));
            QCOMPARE(q.value(2).toString(), session().business->id);
            QVERIFY(!q.next());
        }
        QSqlDatabase::removeDatabase(connection);
    }

    // Last: the account is gone afterwards.
    void deletedAccountIsGoneAndTheAddressIsFreeAgain()
    {
        // Both old tokens are kept so that, after deletion, each can be shown to be rejected.
        const QString oldAccess = m_app->accessToken();
        const QString oldRefresh = m_app->tokens->value(QStringLiteral("refresh_token"));
        QVERIFY(!oldAccess.isEmpty() && !oldRefresh.isEmpty());
        openSettings();
        m_router->push(QStringLiteral("/manage-account"));
        QWidget *row = nullptr;
        QTRY_VERIFY((row = m_window->findChild<QWidget *>("deleteAccountRow")) != nullptr);
        QTest::mouseClick(row, Qt::LeftButton);
        DeleteAccountSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = m_window->findChild<DeleteAccountSheet *>()) != nullptr);
        // Types the session's current business name, which earlier tests may have changed, so the
        // confirmation matches.
        sheet->findChild<AppTextField *>("confirmNameField")->setText(session().business->name);
        QTest::mouseClick(sheet->deleteButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_router->location(), QStringLiteral("/onboarding"), 10000);
        QCOMPARE(session().status, AuthStatus::unauthenticated);
        QVERIFY(m_app->tokens->isEmpty());

        // Once the account is deleted, the old access token gets 401 on /auth/me and /business,
        // and the old refresh token cannot mint a new one.
        QCOMPARE(m_server->call("GET", "/auth/me", {}, oldAccess).status, 401);
        QCOMPARE(m_server->call("GET", "/business", {}, oldAccess).status, 401);
        const auto refreshed = m_server->call("POST", "/auth/refresh",
                                              QJsonDocument(QJsonObject{{"refresh_token", oldRefresh}}));
        QVERIFY2(refreshed.status == 401, qPrintable(QString::number(refreshed.status)));

        // The same e-mail signs up again, and the new business has the new name and no logo, so
        // nothing of the deleted account carries over.
        const QMap<QString, QString> fresh = m_server->signUp(QStringLiteral("anil@rao.in"), "Rao Studio Two", "Anil Rao");
        QVERIFY(!fresh.value(QStringLiteral("access_token")).isEmpty());
        const QJsonObject me = m_server->call("GET", "/auth/me", {}, fresh.value(QStringLiteral("access_token"))).object();
        QCOMPARE(me.value("business").toObject().value("name").toString(), QStringLiteral("Rao Studio Two"));
        QVERIFY(me.value("business").toObject().value("logo_url").isNull());
    }
};

QTEST_MAIN(TestSettingsEndToEnd)
#include "tst_settings_end_to_end.moc"
