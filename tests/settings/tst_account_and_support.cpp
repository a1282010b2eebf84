// The support sheet and the account screen against a scripted service: what a support request
// sends and when the sheet closes; the confirmed deletion and a refused one.

#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/modal_sheet.h"
#include "features/pdf/data/pdf_preferences.h"
#include "features/settings/presentation/manage_account_screen.h"
#include "features/support/presentation/support_sheet.h"
#include "settings/settings_fixture.h"
#include "support/await.h"

#include <QLabel>

using namespace settingstest;
using testsupport::Reply;

namespace {

SupportSheet *openSupport(SettingsFixture &f, SettingsScreen *s)
{
    QTest::mouseClick(s->findChild<QWidget *>("supportRow"), Qt::LeftButton);
    SupportSheet *sheet = nullptr;
    [&] { QTRY_VERIFY((sheet = f.window.window()->findChild<SupportSheet *>()) != nullptr); }();
    return sheet;
}

AppTextField *field(QWidget *w, const char *name) { return w->findChild<AppTextField *>(QString::fromLatin1(name)); }

} // namespace

class TestAccountAndSupport : public QObject {
    Q_OBJECT

private slots:
    void supportNeedsTitleAndDescription_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        QTest::newRow("both empty") << "" << "";
        QTest::newRow("title of blanks") << "   " << "The PDF has no logo";
        QTest::newRow("description of blanks") << "Logo missing" << " \n\t ";
    }
    void supportNeedsTitleAndDescription()
    {
        QFETCH(QString, title);
        QFETCH(QString, description);
        SettingsFixture f;
        SupportSheet *sheet = openSupport(f, f.open());
        QVERIFY(sheet);
        field(sheet, "titleField")->setText(title);
        field(sheet, "descriptionField")->setText(description);
        QTest::mouseClick(sheet->findChild<QWidget *>("sendButton"), Qt::LeftButton);
        QTRY_COMPARE(f.snack(), QStringLiteral("Title and description are required"));
        QVERIFY(f.h.server.requests("POST", "/support").isEmpty());
        QVERIFY(!ModalSheet::of(sheet)->isDismissed());
    }

    void supportRequestIsSentTrimmedAndClosesSilently()
    {
        SettingsFixture f;
        f.h.server.on("POST", "/support", Reply::json(201, QJsonObject{{"id", "s1"}}));
        SupportSheet *sheet = openSupport(f, f.open());
        QVERIFY(sheet);
        QPointer<ModalSheet> holder = ModalSheet::of(sheet);
        field(sheet, "titleField")->setText("  Logo missing on PDF ");
        field(sheet, "descriptionField")->setText("\nThe invoice PDF shows no logo.\n\n");
        QTest::mouseClick(sheet->findChild<QWidget *>("sendButton"), Qt::LeftButton);
        QTRY_VERIFY(!holder || holder->isDismissed());
        const auto sent = f.h.server.requests("POST", "/support");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().json().toObject(),
                 (QJsonObject{{"title", "Logo missing on PDF"}, {"description", "The invoice PDF shows no logo."}}));
        QCOMPARE(f.snack(), QString());
    }

    void failedSupportRequestKeepsTheTexts()
    {
        SettingsFixture f;
        f.h.server.on("POST", "/support", Reply::error(503, "The service is busy. Try again shortly."));
        SupportSheet *sheet = openSupport(f, f.open());
        QVERIFY(sheet);
        field(sheet, "titleField")->setText("Logo missing");
        field(sheet, "descriptionField")->setText("Details");
        QTest::mouseClick(sheet->findChild<QWidget *>("sendButton"), Qt::LeftButton);
        QTRY_COMPARE(f.snack(), QStringLiteral("The service is busy. Try again shortly."));
        QVERIFY(!ModalSheet::of(sheet)->isDismissed());
        QCOMPARE(field(sheet, "titleField")->text(), QStringLiteral("Logo missing"));
        QCOMPARE(field(sheet, "descriptionField")->text(), QStringLiteral("Details"));
    }

    void accountScreenShowsTheBusiness()
    {
        SettingsFixture f;
        f.open();
        f.router->push(QStringLiteral("/manage-account"));
        auto *screen = f.window.findChild<ManageAccountScreen *>();
        QVERIFY(screen);
        QTRY_COMPARE(screen->findChild<QLabel *>("accountBusinessName")->text(), QStringLiteral("Rao Interiors"));
        QCOMPARE(screen->findChild<QLabel *>("accountBusinessEmail")->text(), QStringLiteral("anil@rao.in"));
        QCOMPARE(screen->findChild<QLabel *>("dangerCaption")->text(), QStringLiteral("DANGER ZONE"));
    }

    void deletion_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("cancelled") << false << Reply::json(204, QJsonObject{}) << false;
        QTest::newRow("refused") << true << Reply::error(409, "Pay the open invoices first.") << false;
        QTest::newRow("done") << true << Reply::raw(204, "application/json", QByteArray()) << true;
    }
    void deletion()
    {
        QFETCH(bool, confirmed);
        QFETCH(Reply, reply);
        QFETCH(bool, deleted);
        SettingsFixture f;
        f.h.server.on("DELETE", "/business", reply);
        f.open();
        testsupport::await(f.h.container.notifier(pdfBrandColorProvider)->select(0xFF0D9488u));
        f.router->push(QStringLiteral("/manage-account"));
        auto *screen = f.window.findChild<ManageAccountScreen *>();
        QVERIFY(screen);
        AppDialog::setNextAnswer(confirmed);
        QTest::mouseClick(screen->findChild<QWidget *>("deleteAccountRow"), Qt::LeftButton);
        if (deleted) {
            QTRY_COMPARE(f.location(), QStringLiteral("/onboarding"));
            QCOMPARE(f.session().status, AuthStatus::unauthenticated);
            QVERIFY(f.h.tokens->isEmpty());
            // The installation's PDF choices outlive the account.
            QCOMPARE(testsupport::await(PdfBrandService::load()), QRgb(0xFF0D9488u));
            return;
        }
        if (confirmed)
            QTRY_COMPARE(f.snack(), QStringLiteral("Pay the open invoices first."));
        else
            QTest::qWait(50);
        QCOMPARE(AppDialog::lastAskedTitle(), QStringLiteral("Delete your account?"));
        QCOMPARE(f.h.server.requests("DELETE", "/business").size(), confirmed ? 1 : 0);
        QVERIFY(f.session().isAuthenticated());
        QVERIFY(!f.h.tokens->isEmpty());
        QCOMPARE(f.location(), QStringLiteral("/manage-account"));
    }
};

QTEST_MAIN(TestAccountAndSupport)
#include "tst_account_and_support.moc"
