// The "Export my data" sheet and the account deletion sheet against a scripted server: a failed export
// says why and leaves no file (an older one under the chosen name stays as it was), a cancelled one
// frees the sheet at once, and the deletion asks for the business name, exactly, after offering the
// export.

#include "core/widgets/app_button.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text_field.h"
#include "features/pdf/data/pdf_preferences.h"
#include "features/settings/presentation/delete_account_sheet.h"
#include "features/settings/presentation/export_data_sheet.h"
#include "features/settings/presentation/manage_account_screen.h"
#include "settings/settings_fixture.h"
#include "support/await.h"

#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace settingstest;
using testsupport::Reply;

namespace {

// A list reply with no rows (total 0, limit 100, offset 0), so the export's read of /clients
// finishes at once with nothing in it.
QJsonObject emptyPage()
{
    return QJsonObject{{"data", QJsonArray{}}, {"meta", QJsonObject{{"total", 0}, {"limit", 100}, {"offset", 0}}}};
}

// Hidden files are listed as well, and only "." and ".." are skipped, so a hidden temporary file
// left next to the export would still show up in the comparison.
QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Opens settings, taps the export row and waits for the panel. QTRY_VERIFY returns from its
// function when it fails, so it sits in a void lambda that is called at once. On a timeout the
// lambda returns, panel stays null, and the caller's QVERIFY(panel) fails the test.
ExportPanel *openExportSheet(SettingsFixture &f)
{
    SettingsScreen *s = f.open();
    QTest::mouseClick(s->findChild<QWidget *>("exportDataRow"), Qt::LeftButton);
    ExportPanel *panel = nullptr;
    [&] { QTRY_VERIFY((panel = f.window.findChild<ExportPanel *>("exportPanel")) != nullptr); }();
    return panel;
}

} // namespace

class TestExportSheets : public QObject {
    Q_OBJECT

private slots:
    // Both rows give the same 503 on /services. In the first row the folder exists, so the
    // service's refusal is what the user reads. In the second row the chosen folder was never
    // created, so the message starts with "Could not save to".
    void failureSaysWhy_data()
    {
        QTest::addColumn<bool>("folderExists");
        QTest::addColumn<QString>("message");
        QTest::newRow("the service refuses") << true << "The service is down for maintenance.";
        QTest::newRow("no such folder") << false << "Could not save to";
    }
    void failureSaysWhy()
    {
        QFETCH(bool, folderExists);
        QFETCH(QString, message);
        SettingsFixture f;
        f.h.server.on("GET", "/business", Reply::json(200, fullBusiness()));
        f.h.server.on("GET", "/clients", Reply::json(200, emptyPage()));
        f.h.server.on("GET", "/services", Reply::error(503, "The service is down for maintenance."));
        ExportPanel *panel = openExportSheet(f);
        QVERIFY(panel);
        QTemporaryDir dir;
        // For the missing-folder row the file goes under "<tmp>/gone", which nothing in this test
        // creates.
        const QString folder = folderExists ? dir.path() : QDir(dir.path()).filePath(QStringLiteral("gone"));
        const QString file = QDir(folder).filePath(QStringLiteral("export.zip"));
        // An older export is written only where its folder exists, so the failed run can be shown
        // to leave it as it was.
        if (folderExists) {
            QFile old(file);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("last month's export");
        }
        // Sets the file name the export will use for the next pick, here "<folder>/export.zip".
        FileDialog::setNextFileName(file);
        QTest::mouseClick(panel->findChild<QWidget *>("exportButton"), Qt::LeftButton);
        // Waits until the run is over before reading its outcome. startsWith is used because the
        // save message continues past the given prefix.
        QTRY_VERIFY(!panel->isRunning());
        QVERIFY2(panel->statusText().startsWith(message), qPrintable(panel->statusText()));
        QTRY_VERIFY(f.snack().startsWith(message));
        QVERIFY(panel->savedPath().isEmpty());
        // With no folder, the failed export must not have made one.
        if (!folderExists) {
            QVERIFY(!QFileInfo::exists(folder));
            return;
        }
        // The older file is untouched and nothing else was left beside it.
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("export.zip")});
        // The content is compared byte for byte, so a file that was replaced, even with the same
        // name, fails the check.
        QFile old(file);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("last month's export"));
    }

    // /clients never answers, so the export stays in its reading step, and the cancel below is
    // pressed while a request is still open.
    void cancelFreesTheSheetAtOnce()
    {
        SettingsFixture f;
        f.h.server.on("GET", "/business", Reply::json(200, fullBusiness()));
        f.h.server.on("GET", "/clients", Reply::noAnswer());
        ExportPanel *panel = openExportSheet(f);
        QVERIFY(panel);
        QTemporaryDir dir;
        const QString file = QDir(dir.path()).filePath(QStringLiteral("export"));
        FileDialog::setNextFileName(file);
        QTest::mouseClick(panel->findChild<QWidget *>("exportButton"), Qt::LeftButton);
        // Seeing exactly one /clients request shows the export has started and is held at that
        // read.
        QTRY_COMPARE(f.h.server.requests("GET", "/clients").size(), 1);
        // While running, the export button is hidden in favour of "cancelExportButton".
        QVERIFY(panel->isRunning());
        QVERIFY(panel->statusText().startsWith(QStringLiteral("Reading your records")));
        QVERIFY(!panel->findChild<QWidget *>("exportButton")->isVisible());
        QTest::mouseClick(panel->findChild<QWidget *>("cancelExportButton"), Qt::LeftButton);
        // Checked right after the click with no QTRY wait: the cancel has to take effect at once,
        // without waiting for the blocked request.
        QVERIFY(!panel->isRunning());
        QCOMPARE(panel->statusText(), QStringLiteral("Export cancelled. No file was saved."));
        QVERIFY(panel->findChild<QWidget *>("exportButton")->isVisible());
        // The chosen name has no extension, so the check looks for that name with ".zip" added.
        QVERIFY(!QFileInfo::exists(file + QStringLiteral(".zip")));
    }

    // Only the exact business name, trimmed, allows deletion. An empty entry, a partial name or a
    // different case is refused. The "refused" row is allowed on the sheet, but the service
    // answers 409.
    void deletion_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<bool>("deleted");
        // A 204 with an empty body is the successful deletion reply.
        const Reply gone = Reply::raw(204, "application/json", QByteArray());
        QTest::newRow("nothing typed") << "" << gone << false << false;
        QTest::newRow("part of the name") << "Rao" << gone << false << false;
        QTest::newRow("other case") << "rao interiors" << gone << false << false;
        QTest::newRow("refused") << "Rao Interiors" << Reply::error(409, "Pay the open invoices first.") << true << false;
        QTest::newRow("spaces around") << "  Rao Interiors " << gone << true << true;
        QTest::newRow("exact") << "Rao Interiors" << gone << true << true;
    }
    void deletion()
    {
        QFETCH(QString, typed);
        QFETCH(Reply, reply);
        QFETCH(bool, allowed);
        QFETCH(bool, deleted);
        SettingsFixture f;
        // Each row sets its own DELETE /business reply, and only the rows that allow deletion can
        // reach it.
        f.h.server.on("DELETE", "/business", reply);
        f.open();
        // Stores a PDF brand colour before the account is deleted, so the deleted branch can check
        // it survives.
        testsupport::await(f.h.container.notifier(pdfBrandColorProvider)->select(0xFF0D9488u));
        f.router->push(QStringLiteral("/manage-account"));
        auto *screen = f.window.findChild<ManageAccountScreen *>();
        QVERIFY(screen);
        QTest::mouseClick(screen->findChild<QWidget *>("deleteAccountRow"), Qt::LeftButton);
        DeleteAccountSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = f.window.findChild<DeleteAccountSheet *>()) != nullptr);
        // The export is offered before anything else can be done.
        QVERIFY(sheet->exportPanel()->findChild<QWidget *>("exportButton")->isVisible());
        // The prompt quotes the business name from fullBusiness() with typographic quotation
        // marks.
        QCOMPARE(sheet->findChild<QLabel *>("confirmNamePrompt")->text(), QStringLiteral("Type \u201CRao Interiors\u201D to confirm"));
        QVERIFY(!sheet->canDelete());
        auto *field = sheet->findChild<AppTextField *>("confirmNameField");
        field->editor()->setFocus();
        QTest::keyClicks(field->lineEdit(), typed);
        QCOMPARE(sheet->canDelete(), allowed);
        // The button is clicked in every row. In the disallowed rows this proves a press on a
        // button that accepts none sends no request, which the request count of 0 below confirms.
        QCOMPARE(sheet->deleteButton()->acceptsPresses(), allowed);
        QTest::mouseClick(sheet->deleteButton(), Qt::LeftButton);
        if (deleted) {
            QTRY_COMPARE(f.location(), QStringLiteral("/onboarding"));
            QCOMPARE(f.session().status, AuthStatus::unauthenticated);
            QVERIFY(f.h.tokens->isEmpty());
            // The installation's PDF choices outlive the account.
            QCOMPARE(testsupport::await(PdfBrandService::load()), QRgb(0xFF0D9488u));
            return;
        }
        // The refused row waits for the service's 409 message. The disallowed rows have no event
        // to wait for, so 100 ms gives any stray request time to arrive before counting.
        if (allowed)
            QTRY_COMPARE(f.snack(), QStringLiteral("Pay the open invoices first."));
        else
            QTest::qWait(100);
        // Allowed rows send exactly one DELETE. The others send none, and the session and route
        // stay as they were.
        QCOMPARE(f.h.server.requests("DELETE", "/business").size(), allowed ? 1 : 0);
        QVERIFY(f.session().isAuthenticated());
        QCOMPARE(f.location(), QStringLiteral("/manage-account"));
    }

    // While the export runs the deletion waits, even with the name typed.
    void deletionWaitsForARunningExport()
    {
        SettingsFixture f;
        f.h.server.on("GET", "/business", Reply::json(200, fullBusiness()));
        f.h.server.on("GET", "/clients", Reply::noAnswer());
        f.open();
        f.router->push(QStringLiteral("/manage-account"));
        QTest::mouseClick(f.window.findChild<QWidget *>("deleteAccountRow"), Qt::LeftButton);
        DeleteAccountSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = f.window.findChild<DeleteAccountSheet *>()) != nullptr);
        // setText is used instead of typing, since only the check against the running export
        // matters here.
        sheet->findChild<AppTextField *>("confirmNameField")->setText(QStringLiteral("Rao Interiors"));
        QVERIFY(sheet->canDelete());
        QTemporaryDir dir;
        FileDialog::setNextFileName(QDir(dir.path()).filePath(QStringLiteral("before-deleting.zip")));
        QTest::mouseClick(sheet->exportPanel()->findChild<QWidget *>("exportButton"), Qt::LeftButton);
        // Waits until the export is running, which it stays because /clients never answers.
        QTRY_VERIFY(sheet->exportPanel()->isRunning());
        QVERIFY(!sheet->canDelete());
        QVERIFY(!sheet->deleteButton()->acceptsPresses());
        // Cancels directly on the panel. canDelete comes back in the same step, with no wait.
        sheet->exportPanel()->cancel();
        QVERIFY(sheet->canDelete());
    }
};

QTEST_MAIN(TestExportSheets)
#include "tst_export_sheets.moc"
