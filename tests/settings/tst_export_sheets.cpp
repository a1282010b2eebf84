// The "Export my data" sheet against a scripted server: a failed export says why and leaves no file
// (an older one under the chosen name stays as it was), and a cancelled one frees the sheet at once.

#include "core/widgets/app_dialog.h"
#include "features/settings/presentation/export_data_sheet.h"
#include "settings/settings_fixture.h"

#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using namespace settingstest;
using testsupport::Reply;

namespace {

QJsonObject emptyPage()
{
    return QJsonObject{{"data", QJsonArray{}}, {"meta", QJsonObject{{"total", 0}, {"limit", 100}, {"offset", 0}}}};
}

QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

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
        const QString folder = folderExists ? dir.path() : QDir(dir.path()).filePath(QStringLiteral("gone"));
        const QString file = QDir(folder).filePath(QStringLiteral("export.zip"));
        if (folderExists) {
            QFile old(file);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("last month's export");
        }
        FileDialog::setNextFileName(file);
        QTest::mouseClick(panel->findChild<QWidget *>("exportButton"), Qt::LeftButton);
        QTRY_VERIFY(!panel->isRunning());
        QVERIFY2(panel->statusText().startsWith(message), qPrintable(panel->statusText()));
        QTRY_VERIFY(f.snack().startsWith(message));
        QVERIFY(panel->savedPath().isEmpty());
        if (!folderExists) {
            QVERIFY(!QFileInfo::exists(folder));
            return;
        }
        // The older file is untouched and nothing else was left beside it.
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("export.zip")});
        QFile old(file);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("last month's export"));
    }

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
        QTRY_COMPARE(f.h.server.requests("GET", "/clients").size(), 1);
        QVERIFY(panel->isRunning());
        QVERIFY(panel->statusText().startsWith(QStringLiteral("Reading your records")));
        QVERIFY(!panel->findChild<QWidget *>("exportButton")->isVisible());
        QTest::mouseClick(panel->findChild<QWidget *>("cancelExportButton"), Qt::LeftButton);
        QVERIFY(!panel->isRunning());
        QCOMPARE(panel->statusText(), QStringLiteral("Export cancelled. No file was saved."));
        QVERIFY(panel->findChild<QWidget *>("exportButton")->isVisible());
        QVERIFY(!QFileInfo::exists(file + QStringLiteral(".zip")));
    }
};

QTEST_MAIN(TestExportSheets)
#include "tst_export_sheets.moc"
