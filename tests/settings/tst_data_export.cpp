// "Export my data" against a real dorvelta-server holding more than one page of invoices: the ZIP
// opens in the stock unzip, and python's csv module reads back every record with commas, quotes, line
// breaks, ₹ and Devanagari intact; progress counts the PDFs while the window keeps running; a
// cancelled export leaves no file behind.

#include "core/network/api_client.h"
#include "core/router/router.h"
#include "core/widgets/app_dialog.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/pdf/domain/pdf_generator.h"
#include "features/settings/data/data_export.h"
#include "features/settings/presentation/export_data_sheet.h"
#include "support/await.h"
#include "support/live_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// With two quotations as well, the export draws Invoices + 2 = 107 PDFs, the total the progress
// text and the cancel test expect.
constexpr int Invoices = 105; // more than one page of 100

// These texts carry commas, double quotes, the rupee sign and Devanagari. The notes also mix an LF
// and a CR LF line break, and CSV must quote each of these.
const QString trickyName = QStringLiteral("Sharma, \"Shree\" Traders \u20B9 \u0926\u093F\u0932\u094D\u0932\u0940");
const QString trickyNotes = QStringLiteral("Line one, with a comma\nLine \"two\" in quotes\r\n\u0936\u0941\u092D \u0932\u093E\u092D \u20B9500");
// Starts with "=", so the CSV can be checked for text kept exactly, with no apostrophe put in
// front.
const QString formulaLike = QStringLiteral("=SUM(A1:A9)");

// Reads the CSVs of an unpacked export with python's csv module and lists its PDFs, as JSON:
// {"clients.csv": [{column: text}], ..., "pdf": ["pdf/invoices/INV-0001.pdf", ...]}.
const char *const reader = R"PY(
import csv, glob, json, os, sys
root = sys.argv[1]
out = {}
for path in sorted(glob.glob(os.path.join(root, '*.csv'))):
    with open(path, newline='', encoding='utf-8-sig') as f:
        out[os.path.basename(path)] = list(csv.DictReader(f, strict=True))
out['pdf'] = sorted(os.path.relpath(p, root) for p in glob.glob(os.path.join(root, 'pdf', '*', '*.pdf')))
json.dump(out, sys.stdout)
)PY";

// Sorted so that lists read in any order compare equal. A row without the key contributes an empty
// string.
QStringList idsOf(const QJsonArray &rows, const QString &key = QStringLiteral("id"))
{
    QStringList ids;
    for (const QJsonValue &row : rows)
        ids.append(row.toObject().value(key).toString());
    ids.sort();
    return ids;
}

// Hidden files are included, so a leftover temporary file with a leading dot would also show.
QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

// One live server and one signed-in account serve every slot. initTestCase fills the data once,
// and cleanupTestCase drops the app.
class TestDataExport : public QObject {
    Q_OBJECT

    testsupport::LiveServer m_server;
    std::unique_ptr<testsupport::SignedInApp> m_app;

    testsupport::LiveServer::Reply call(const QByteArray &method, const QString &path, const QJsonObject &body = {})
    {
        // An empty body sends no JSON document. Every call carries the signed-in app's access
        // token.
        return m_server.call(method, path, body.isEmpty() ? QJsonDocument() : QJsonDocument(body), m_app->accessToken());
    }

    // Every record of a list, read page by page outside the app.
    QJsonArray everything(const QString &path)
    {
        // Reads pages of 100 until one comes back shorter. With 105 invoices, offset 0 gives 100
        // and offset 100 gives 5, which ends the loop. A count that is an exact multiple of 100
        // costs one more request, for an empty page.
        QJsonArray all;
        for (int offset = 0;; offset += 100) {
            const QJsonArray page = call("GET", QStringLiteral("%1?limit=100&offset=%2").arg(path).arg(offset))
                                        .object().value("data").toArray();
            for (const QJsonValue &v : page)
                all.append(v);
            if (page.size() < 100)
                return all;
        }
    }

    QJsonObject line(const QString &description, double price)
    {
        // Quantity 2 at 18% tax on every line.
        return QJsonObject{{"description", description}, {"quantity", 2}, {"unit_price", price}, {"tax_rate", 18}};
    }

    ExportSource source()
    {
        const AuthState auth = m_app->container.read(authControllerProvider);
        return ExportSource{.client = m_app->container.read(apiClientProvider),
                            .business = PdfGenerator::withLogoAddress(*auth.business, m_server.apiBase()),
                            .brandColor = 0xFF0D9488u,
                            .layout = PdfTemplate::bold};
    }

private slots:
    void initTestCase()
    {
        // Seeds two clients, two services, two quotations and 105 invoices. The second client and
        // the quotations carry the tricky texts.
        QVERIFY(m_server.start());
        m_app = std::make_unique<testsupport::SignedInApp>(m_server);
        QVERIFY(m_app->signUp(QStringLiteral("export@rao.in")));

        QStringList clients;
        for (const QJsonObject &client : {QJsonObject{{"name", "Kapoor Residence"}},
                                          QJsonObject{{"name", trickyName}, {"address", trickyNotes}, {"phone", "+91 98765 43210"}}}) {
            const auto reply = call("POST", "/clients", client);
            QCOMPARE(reply.status, 201);
            clients.append(reply.object().value("id").toString());
        }
        QCOMPARE(call("POST", "/services", QJsonObject{{"name", formulaLike}, {"rate", 1500}, {"tax_rate", 18}}).status, 201);
        // This name starts with "-", another leading character that must come through the CSV
        // unchanged.
        QCOMPARE(call("POST", "/services", QJsonObject{{"name", "-5% site discount"}, {"rate", 0}, {"tax_rate", 0}}).status, 201);

        for (int i = 0; i < 2; ++i) {
            const QJsonObject body{{"client_id", clients[i]},
                                   {"items", QJsonArray{line(trickyName, 1200.5)}},
                                   {"notes", trickyNotes}};
            QCOMPARE(call("POST", "/quotations", body).status, 201);
        }
        for (int i = 0; i < Invoices; ++i) {
            // Invoices alternate between the two clients, with prices 999.99, 1000.99 and so on.
            const QJsonObject body{{"client_id", clients[i % 2]},
                                   {"items", QJsonArray{line(QStringLiteral("Wardrobe %1").arg(i + 1), 999.99 + i)}}};
            const auto reply = call("POST", "/invoices", body);
            QCOMPARE(reply.status, 201);
            // True for i = 0, 40 and 80, so three invoices are sent and each gets one payment of
            // 500 whose note is the tricky text. That is why the payment count below is 3.
            if (i % 40 == 0) {
                const QString id = reply.object().value("id").toString();
                QCOMPARE(call("POST", QStringLiteral("/invoices/%1/send").arg(id)).status, 200);
                const QString payments = QStringLiteral("/invoices/%1/payments").arg(id);
                QCOMPARE(call("POST", payments, QJsonObject{{"amount", 500}, {"paid_at", "2026-12-01"}, {"note", trickyNotes}}).status, 201);
            }
        }
    }
    void cleanupTestCase() { m_app.reset(); }

    // The whole way a user goes: Settings, "Export my data", a file name, the progress, the file.
    void exportHoldsEveryRecord()
    {
        // A second app on the same tokens drives the real screens.
        testsupport::LiveApp app(m_app->tokens, m_server.apiBase());
        QTRY_VERIFY_WITH_TIMEOUT(app.session().business.has_value(), 10000);
        app.router().go(QStringLiteral("/settings"));
        QTRY_VERIFY(app.find("exportDataRow"));
        app.click("exportDataRow");
        ExportPanel *panel = nullptr;
        QTRY_VERIFY((panel = app.find<ExportPanel>("exportPanel", true)) != nullptr);

        QTemporaryDir dir;
        const QString file = QDir(dir.path()).filePath(QStringLiteral("our data.zip"));
        // The target path, with a space in its name, is handed to FileDialog before the export
        // starts.
        FileDialog::setNextFileName(file);
        // The window's own timer keeps ticking while hundreds of documents are drawn.
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0, longestGap = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] {
            // Each tick records the time since the previous one. At a 20 ms period, a gap near 20
            // ms means the event loop kept running; the check below fails at 2000 ms.
            longestGap = std::max(longestGap, clock.elapsed() - last);
            last = clock.elapsed();
        });
        ticker.start(20);
        QTest::mouseClick(panel->findChild<QWidget *>("exportButton"), Qt::LeftButton);
        auto *status = panel->findChild<QLabel *>("exportStatus");
        // Matches "PDF n of 107" for some n, so progress must count PDFs across both document
        // kinds.
        const QRegularExpression counting(QStringLiteral("^PDF \\d+ of %1$").arg(Invoices + 2));
        QTRY_VERIFY2_WITH_TIMEOUT(counting.match(status->text()).hasMatch(), qPrintable(status->text()), 60000);
        // Allows up to 240 s for savedPath to report the chosen file.
        QTRY_COMPARE_WITH_TIMEOUT(panel->savedPath(), file, 240000);
        ticker.stop();
        QVERIFY2(longestGap < 2000, qPrintable(QStringLiteral("the window stood still for %1 ms").arg(longestGap)));
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("our data.zip")}); // no temporary file left

        QProcess unzip;
        // -t makes unzip test every entry. A non-zero exit fails the test with unzip's output
        // shown.
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-t"), file});
        QVERIFY(unzip.waitForFinished(60000));
        QVERIFY2(unzip.exitCode() == 0, unzip.readAll().constData());
        const QString out = QDir(dir.path()).filePath(QStringLiteral("out"));
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-q"), file, QStringLiteral("-d"), out});
        QVERIFY(unzip.waitForFinished(60000));
        QCOMPARE(unzip.exitCode(), 0);

        QProcess python;
        // The script gets the unpacked folder as its argv[1] and prints one JSON object.
        python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(reader), out});
        QVERIFY(python.waitForFinished(60000));
        QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
        const QJsonObject read = QJsonDocument::fromJson(python.readAllStandardOutput()).object();

        // Every record of every list, by id.
        const QJsonArray invoices = everything("/invoices");
        QCOMPARE(invoices.size(), Invoices);
        QJsonArray payments;
        for (const QJsonValue &invoice : invoices)
            for (const QJsonValue &p : invoice.toObject().value("payments").toArray())
                payments.append(p);
        QCOMPARE(payments.size(), 3);
        const QList<std::pair<QString, QString>> lists{{"clients.csv", "/clients"},
                                                       {"services.csv", "/services"},
                                                       {"tax_rates.csv", "/tax-rates"},
                                                       {"quotations.csv", "/quotations"},
                                                       {"invoices.csv", "/invoices"}};
        for (const auto &[csvName, path] : lists)
            QCOMPARE(idsOf(read.value(csvName).toArray()), idsOf(everything(path)));
        QCOMPARE(idsOf(read.value("payments.csv").toArray()), idsOf(payments));
        // Each invoice was made with one line, so there are 105 item rows.
        QCOMPARE(read.value("invoice_items.csv").toArray().size(), Invoices);

        // Texts exactly as typed, with no apostrophe before a leading "=" or "+".
        QJsonObject tricky;
        // The client is picked by its name as read back, so a mangled name leaves tricky empty and
        // fails the check below.
        for (const QJsonValue &c : read.value("clients.csv").toArray())
            if (c.toObject().value("name").toString() == trickyName)
                tricky = c.toObject();
        QVERIFY2(!tricky.isEmpty(), "the client with commas, quotes, ₹ and Devanagari in its name is missing");
        QCOMPARE(tricky.value("address").toString(), trickyNotes);
        QCOMPARE(tricky.value("phone").toString(), QStringLiteral("+91 98765 43210"));
        QStringList serviceNames;
        for (const QJsonValue &s : read.value("services.csv").toArray())
            serviceNames.append(s.toObject().value("name").toString());
        QVERIFY(serviceNames.contains(formulaLike));
        QVERIFY(serviceNames.contains(QStringLiteral("-5% site discount")));
        for (const QJsonValue &q : read.value("quotations.csv").toArray()) {
            QCOMPARE(q.toObject().value("notes").toString(), trickyNotes);
            // Each quotation row is expected to name its client in a "client.name" column.
            QCOMPARE(q.toObject().value("client.name").toString().isEmpty(), false);
        }
        for (const QJsonValue &p : read.value("payments.csv").toArray())
            QCOMPARE(p.toObject().value("note").toString(), trickyNotes);

        // The JSON files hold the records as the service sent them.
        QFile json(QDir(out).filePath(QStringLiteral("invoices.json")));
        QVERIFY(json.open(QIODevice::ReadOnly));
        const QJsonArray jsonInvoices = QJsonDocument::fromJson(json.readAll()).array();
        // invoices.json is compared by id with the service's list, not parsed as CSV.
        QCOMPARE(idsOf(jsonInvoices), idsOf(invoices));

        // One PDF per document, named by its number.
        QStringList expected;
        for (const QJsonValue &q : everything("/quotations"))
            expected.append("pdf/quotations/" + q.toObject().value("number").toString() + ".pdf");
        for (const QJsonValue &i : invoices)
            expected.append("pdf/invoices/" + i.toObject().value("number").toString() + ".pdf");
        // Sorted to match the script's sorted list of PDF paths.
        expected.sort();
        QStringList pdfs;
        for (const QJsonValue &p : read.value("pdf").toArray())
            pdfs.append(p.toString());
        QCOMPARE(pdfs, expected);
        QFile pdf(QDir(out).filePath(expected.first()));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        // The first PDF must start with the %PDF- header.
        QVERIFY(pdf.read(5) == "%PDF-");
    }

    void cancelledExportLeavesNoFile()
    {
        QTemporaryDir dir;
        const QString file = QDir(dir.path()).filePath(QStringLiteral("export.zip"));
        // The callback captures job by reference and cancels it from inside the progress report
        // for the third drawn PDF.
        auto job = std::make_shared<ExportJob>();
        QList<ExportProgress> seen;
        job->onProgress = [&](const ExportProgress &p) {
            seen.append(p);
            if (p.stage == ExportProgress::Stage::drawing && p.done == 3)
                job->cancel();
        };
        // Cancelling must end the run with ExportCancelled. The test waits up to 120 s.
        QVERIFY_THROWS_EXCEPTION(ExportCancelled, testsupport::await(ExportJob::run(job, source(), file), 120000));
        // The last report is still drawing 3 of 107, so nothing is reported after the cancel.
        QCOMPARE(seen.last().stage, ExportProgress::Stage::drawing);
        QCOMPARE(seen.last().done, 3);
        QCOMPARE(seen.last().total, Invoices + 2);
        // No zip and no temporary file may remain. Any that do are listed in the failure message.
        QVERIFY2(filesIn(dir.path()).isEmpty(), qPrintable(filesIn(dir.path()).join(", ")));
    }
};

QTEST_MAIN(TestDataExport)
#include "tst_data_export.moc"
