// The quotation and invoice PDF screens against a scripted service: which record each route loads,
// what the document is drawn with and when it is drawn again, the record's failure with Retry, a
// session without a business profile, and what print and share are handed.

#include "core/network/app_exception.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/app_button.h"
#include "core/widgets/async_view.h"
#include "documents/documents_fixture.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/pdf/data/pdf_preferences.h"
#include "features/pdf/presentation/document_preview.h"
#include "pdf/pdf_fixture.h"
#include "support/await.h"
#include "support/service_harness.h"

#include <QBuffer>
#include <QComboBox>
#include <QPushButton>

using pdftest::PdfWindow;
using pdftest::PrintShareSpy;
using testsupport::Reply;

namespace {

// Replaces the record's number and its whole items array with one doctest::line() given this
// description, so the drawn text can be matched to the record.
QJsonObject numbered(QJsonObject record, const QString &number, const QString &description)
{
    record.insert("number", number);
    QJsonObject item = doctest::line();
    item.insert("description", description);
    record.insert("items", QJsonArray{item});
    return record;
}

// True once the preview shows its pages and has finished generating, waiting up to 5 seconds;
// false on timeout.
bool drawn(PdfPreviewScreen *s)
{
    return QTest::qWaitFor([s] {
        return s->preview()->face() == DocumentPreview::Face::Pages && !s->preview()->isGenerating();
    }, 5000);
}

// Must equal the stored value 4279080072 used in the stored-choices row below.
constexpr QRgb teal = 0xFF0D9488u;

} // namespace

class TestPdfPreviewScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each test starts with reset platform services and an empty in-memory preferences store.
    void init()
    {
        platform::resetForTests();
        platform::registerPreferencesStore(platform::inMemoryPreferences());
    }

    // The same id on both routes: each loads its own kind of record and says so in the title.
    void eachRouteLoadsItsOwnRecord_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expectedNumber");
        QTest::addColumn<QString>("requested");
        QTest::addColumn<QString>("notRequested");
        // Both routes use id d7, so only the route decides whether /invoices/d7 or /quotations/d7
        // is fetched.
        QTest::newRow("invoice") << "/invoices/d7/pdf" << "Invoice PDF" << "INV-0042" << "/invoices/d7" << "/quotations/d7";
        QTest::newRow("quotation") << "/quotations/d7/pdf" << "Quotation PDF" << "QT-0042" << "/quotations/d7" << "/invoices/d7";
    }
    void eachRouteLoadsItsOwnRecord()
    {
        QFETCH(QString, location);
        QFETCH(QString, title);
        QFETCH(QString, expectedNumber);
        QFETCH(QString, requested);
        QFETCH(QString, notRequested);
        testsupport::ServiceHarness h;
        h.signIn();
        // meAnswer supplies the signed-in user's business profile, which the drawn page needs
        // before anything is drawn.
        h.server.on("GET", "/auth/me", pdftest::meAnswer());
        h.server.on("GET", "/invoices/d7", Reply::json(200, numbered(doctest::invoice("unpaid", 3540, 0, "d7"), "INV-0042", "Invoice wiring")));
        h.server.on("GET", "/quotations/d7", Reply::json(200, numbered(doctest::quotation("sent", QJsonValue::Null, "d7"), "QT-0042", "Quoted tiling")));
        PdfWindow w(h.container);
        auto *s = w.open<PdfPreviewScreen>(location);
        QVERIFY(s);
        QCOMPARE(s->title(), title);
        QCOMPARE(s->findChild<AppBar *>()->title(), title);
        QVERIFY(drawn(s));
        const QString text = pdftest::pdfText(s->preview()->shownBytes());
        QVERIFY2(text.contains(expectedNumber), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Rao Interiors")));
        QVERIFY(text.contains(QStringLiteral("Kapoor Residence")));
        // One request for the route's own record and none for the other kind.
        QCOMPARE(h.server.requests("GET", requested).size(), 1);
        QCOMPARE(h.server.requests("GET", notRequested).size(), 0);
    }

    // The stored logo is a path on the service: it is fetched from the service the app talks to,
    // not from the built-in address.
    void theLogoComesFromTheServiceInUse()
    {
        testsupport::ServiceHarness h;
        h.signIn();
        // The business record's logo_url is replaced with a relative path that only this harness's
        // server can answer.
        QJsonObject business = testsupport::record(QStringLiteral("business"));
        business.insert(QStringLiteral("logo_url"), QStringLiteral("/media/preview-logo.png"));
        QJsonObject me;
        me.insert(QStringLiteral("user"), testsupport::record(QStringLiteral("user")));
        me.insert(QStringLiteral("business"), business);
        h.server.on("GET", "/auth/me", Reply::json(200, me));
        h.server.on("GET", "/invoices/d7", Reply::json(200, numbered(doctest::invoice("unpaid", 3540, 0, "d7"), "INV-0042", "Invoice wiring")));
        // A 16 × 16 red PNG served as image/png at that path.
        QImage logo(16, 16, QImage::Format_RGB32);
        logo.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        logo.save(&buffer, "PNG");
        h.server.on("GET", "/media/preview-logo.png", Reply::raw(200, "image/png", png));
        PdfWindow w(h.container);
        auto *s = w.open<PdfPreviewScreen>(QStringLiteral("/invoices/d7/pdf"));
        QVERIFY(s);
        QVERIFY(drawn(s));
        // The logo request may finish after the first drawing, so the count is retried until it
        // reaches 1.
        QTRY_COMPARE(h.server.requests("GET", "/media/preview-logo.png").size(), 1);
    }

    // Stored choices are used from the first drawing; a store that cannot be read leaves the
    // defaults (classic, #3A3AE8). A choice made while the preview is open draws it again.
    void drawsWithTheChosenLookAndFollowsChanges_data()
    {
        QTest::addColumn<bool>("storeReadable");
        QTest::addColumn<QVariant>("storedLayout");
        QTest::addColumn<QVariant>("storedColor");
        QTest::addColumn<int>("firstLayout");
        QTest::addColumn<uint>("firstColor");
        // Stored colours are compared as uint against the look the screen last drew with.
        QTest::newRow("nothing stored") << true << QVariant() << QVariant() << int(PdfTemplate::classic) << uint(pdf_brand::defaultColor);
        QTest::newRow("stored choices") << true << QVariant("bold") << QVariant(qlonglong(4279080072ll)) << int(PdfTemplate::bold)
                                        << uint(teal);
        QTest::newRow("store unreadable") << false << QVariant("bold") << QVariant(qlonglong(4279080072ll))
                                          << int(PdfTemplate::classic) << uint(pdf_brand::defaultColor);
    }
    void drawsWithTheChosenLookAndFollowsChanges()
    {
        QFETCH(bool, storeReadable);
        QFETCH(QVariant, storedLayout);
        QFETCH(QVariant, storedColor);
        QFETCH(int, firstLayout);
        QFETCH(uint, firstColor);
        platform::PreferencesStore store = platform::inMemoryPreferences();
        if (storedLayout.isValid())
            store.setValue(PdfTemplateService::storageKey, storedLayout);
        if (storedColor.isValid())
            store.setValue(PdfBrandService::storageKey, storedColor);
        if (!storeReadable)
            store.value = [](const QString &) -> QVariant { throw AppException(QStringLiteral("Preferences are locked")); };
        platform::registerPreferencesStore(store);

        testsupport::ServiceHarness h;
        h.signIn();
        h.server.on("GET", "/auth/me", pdftest::meAnswer());
        h.server.on("GET", "/invoices/i1", Reply::json(200, doctest::invoice("unpaid", 3540, 0)));
        PdfWindow w(h.container);
        auto *s = w.open<PdfPreviewScreen>("/invoices/i1/pdf");
        QVERIFY(drawn(s));
        // Exactly one drawing: the stored choices apply to the first drawing, not to a second
        // drawing after a default one.
        QCOMPARE(s->preview()->drawCount(), 1);
        QCOMPARE(int(s->lastLook()->layout), firstLayout);
        QCOMPARE(uint(s->lastLook()->brandColor), firstColor);

        // Each selection must cause exactly one more drawing. The colour change keeps the layout
        // chosen before it.
        testsupport::await(h.container.notifier(pdfTemplateProvider)->select(PdfTemplate::minimal));
        QVERIFY(QTest::qWaitFor([s] { return s->preview()->drawCount() == 2 && !s->preview()->isGenerating(); }, 3000));
        QCOMPARE(s->lastLook()->layout, PdfTemplate::minimal);
        testsupport::await(h.container.notifier(pdfBrandColorProvider)->select(teal));
        QVERIFY(QTest::qWaitFor([s] { return s->preview()->drawCount() == 3 && !s->preview()->isGenerating(); }, 3000));
        QCOMPARE(s->lastLook(), (PdfLook{PdfTemplate::minimal, teal}));
        QCOMPARE(s->preview()->face(), DocumentPreview::Face::Pages);
    }

    // A new business name (saved on the settings screen) shows in the open preview.
    void followsTheBusinessProfile()
    {
        testsupport::ServiceHarness h;
        h.signIn();
        h.server.on("GET", "/auth/me", pdftest::meAnswer());
        h.server.on("GET", "/quotations/q1", Reply::json(200, doctest::quotation("draft")));
        PdfWindow w(h.container);
        auto *s = w.open<PdfPreviewScreen>("/quotations/q1/pdf");
        QVERIFY(drawn(s));
        // The business is renamed through the auth controller, the same path the settings screen
        // uses, and the open preview must redraw with the new name within 3 seconds.
        auto controller = h.container.notifier(authControllerProvider);
        Business renamed = *controller->state().business;
        renamed.name = QStringLiteral("Rao Interiors and Decor");
        controller->updateBusiness(renamed);
        QVERIFY(QTest::qWaitFor([s] {
            return pdftest::pdfText(s->preview()->shownBytes()).contains(QStringLiteral("Rao Interiors and Decor"));
        }, 3000));
    }

    void aFailedLoadOffersRetryWhichFetchesAgain()
    {
        testsupport::ServiceHarness h;
        h.signIn();
        h.server.on("GET", "/auth/me", pdftest::meAnswer());
        // Replies are given in order: the first GET fails with 500 and the retry receives the paid
        // invoice.
        h.server.on("GET", "/invoices/i1", QList<Reply>{Reply::error(500, "The invoice could not be loaded."),
                                                        Reply::json(200, doctest::invoice("paid", 3540, 3540))});
        PdfWindow w(h.container);
        auto *s = w.open<PdfPreviewScreen>("/invoices/i1/pdf");
        // The service's message is shown as the error text, and nothing has been drawn yet.
        QVERIFY(QTest::qWaitFor([s] { return s->view()->face() == AsyncView::Face::Error; }, 5000));
        QCOMPARE(s->view()->errorText(), QStringLiteral("The invoice could not be loaded."));
        QCOMPARE(s->preview()->drawCount(), 0);
        auto *retry = s->view()->findChild<QPushButton *>(QStringLiteral("retryButton"));
        QVERIFY(retry && retry->isVisible());
        retry->click();
        QVERIFY(drawn(s));
        // Retry sends a second GET rather than reusing the failed result, and the drawn text then
        // comes from the second reply.
        QCOMPARE(h.server.requests("GET", "/invoices/i1").size(), 2);
        QCOMPARE(s->view()->face(), AsyncView::Face::Data);
        QVERIFY(pdftest::pdfText(s->preview()->shownBytes()).contains(QStringLiteral("INV-0001")));
    }

    // The document needs the business profile: while the session is still being checked the
    // preview waits, and without a profile it says so; it never draws a half-empty page.
    void aMissingBusinessProfileIsNeverDrawn_data()
    {
        QTest::addColumn<Reply>("me");
        QTest::addColumn<int>("face");
        // noAnswer leaves /auth/me pending, so the preview must stay Waiting. A 500 must show an
        // error that mentions the business profile.
        QTest::newRow("profile still on its way") << Reply::noAnswer() << int(DocumentPreview::Face::Waiting);
        QTest::newRow("profile failed") << Reply::error(500, "Database down") << int(DocumentPreview::Face::Error);
    }
    void aMissingBusinessProfileIsNeverDrawn()
    {
        QFETCH(Reply, me);
        QFETCH(int, face);
        PrintShareSpy spy;
        spy.install();
        testsupport::ServiceHarness h;
        h.signIn();
        h.server.on("GET", "/auth/me", me);
        h.server.on("GET", "/invoices/i1", Reply::json(200, doctest::invoice("unpaid", 3540, 0)));
        PdfWindow w(h.container);
        auto *s = w.open<PdfPreviewScreen>("/invoices/i1/pdf");
        // The record itself loads; only the profile is missing.
        QVERIFY(QTest::qWaitFor([s] { return s->view()->face() == AsyncView::Face::Data; }, 5000));
        // A 300 ms pause lets any late drawing happen before the check that none did.
        QTest::qWait(300);
        QCOMPARE(int(s->preview()->face()), face);
        QCOMPARE(s->preview()->drawCount(), 0);
        if (face == int(DocumentPreview::Face::Error))
            QVERIFY(s->preview()->errorText().contains(QStringLiteral("business profile")));
        // Print and share stay hidden without a drawn document.
        QVERIFY(!s->preview()->printButton()->isVisible());
        QVERIFY(!s->preview()->shareButton()->isVisible());
    }

    // Sharing and saving propose the document's number as the file's name (the service makes it safe),
    // and printing is the job "Document", painted on the printer; all carry the current invoice.
    void printShareAndSaveNameTheDocument_data()
    {
        QTest::addColumn<QString>("number");
        // The numbers contain slashes and "..", and the name handed over must still be the number
        // plus ".pdf", unchanged.
        QTest::newRow("plain") << "INV-0042";
        QTest::newRow("slashes") << "INV/2025/07";
        QTest::newRow("dots") << "../../INV-1";
    }
    void printShareAndSaveNameTheDocument()
    {
        QFETCH(QString, number);
        PrintShareSpy spy;
        spy.install();
        testsupport::ServiceHarness h;
        h.signIn();
        h.server.on("GET", "/auth/me", pdftest::meAnswer());
        h.server.on("GET", "/invoices/i1", Reply::json(200, numbered(doctest::invoice("unpaid", 3540, 0), number, "Wiring")));
        PdfWindow w(h.container);
        auto *s = w.open<PdfPreviewScreen>("/invoices/i1/pdf");
        QVERIFY(drawn(s));
        QTest::mouseClick(s->preview()->shareButton(), Qt::LeftButton);
        // Each click waits for its call before the next click, so the calls' order is fixed:
        // share, then print, then saveAs.
        QVERIFY(QTest::qWaitFor([&] { return spy.calls->size() == 1; }, 3000));
        QTest::mouseClick(s->preview()->printButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return spy.calls->size() == 2; }, 3000));
        QTest::mouseClick(s->preview()->saveButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return spy.calls->size() == 3; }, 3000));
        QCOMPARE(spy.calls->at(0).action, QStringLiteral("share"));
        QCOMPARE(spy.calls->at(0).name, number + QStringLiteral(".pdf"));
        QCOMPARE(spy.calls->at(1).action, QStringLiteral("print"));
        QCOMPARE(spy.calls->at(1).name, QStringLiteral("Document"));
        QVERIFY(spy.calls->at(1).painted); // by the drawing code, not as pictures of the PDF
        QCOMPARE(spy.calls->at(2).action, QStringLiteral("saveAs"));
        QCOMPARE(spy.calls->at(2).name, number + QStringLiteral(".pdf"));
        // Each of the three calls carries PDF bytes that contain the invoice's number.
        for (const auto &call : *spy.calls)
            QVERIFY(pdftest::pdfText(call.pdf).contains(number));
    }

    // An invoice in GST form offers its copy; the choice redraws the pages, and printing both copies
    // hands one file with each copy's label. Plain invoices and quotations offer none.
    void aTaxInvoiceOffersItsCopies()
    {
        PrintShareSpy spy;
        spy.install();
        testsupport::ServiceHarness h;
        h.signIn();
        h.server.on("GET", "/auth/me", pdftest::meAnswer());
        // A place of supply and an interstate supply type are what turn this invoice into a GST
        // one; the d7 records have neither.
        QJsonObject taxed = numbered(doctest::invoice("unpaid", 3540, 0, "g1"), "INV/26-27/0001", "Wiring");
        taxed.insert("place_of_supply", QJsonObject{{"code", "29"}, {"name", "Karnataka"}});
        taxed.insert("supply_type", "inter");
        h.server.on("GET", "/invoices/g1", Reply::json(200, taxed));
        h.server.on("GET", "/invoices/d7", Reply::json(200, numbered(doctest::invoice("unpaid", 3540, 0, "d7"), "INV-0042", "Wiring")));
        h.server.on("GET", "/quotations/d7", Reply::json(200, numbered(doctest::quotation("sent", QJsonValue::Null, "d7"), "QT-0042", "Tiling")));
        for (const char *plain : {"/invoices/d7/pdf", "/quotations/d7/pdf"}) {
            PdfWindow w(h.container);
            auto *s = w.open<PdfPreviewScreen>(QString::fromLatin1(plain));
            QVERIFY(drawn(s));
            // isVisibleTo(s) checks visibility relative to the screen, so it holds whether or not
            // the window itself is shown.
            QVERIFY2(!s->copyChoice()->isVisibleTo(s), plain);
        }

        PdfWindow w(h.container);
        auto *s = w.open<PdfPreviewScreen>("/invoices/g1/pdf");
        QVERIFY(drawn(s));
        auto *choice = s->findChild<QComboBox *>("copyChoice");
        QVERIFY(choice && choice->isVisibleTo(s));
        // The first drawing of a GST invoice is the original copy.
        QVERIFY(pdftest::pdfText(s->preview()->shownBytes()).contains("ORIGINAL FOR RECIPIENT"));
        const struct {
            QString item;
            QStringList labels;
            int pages;
        } choices[] = {{"Duplicate for supplier", {"DUPLICATE FOR SUPPLIER"}, 1},
                       {"Print both copies", {"ORIGINAL FOR RECIPIENT", "DUPLICATE FOR SUPPLIER"}, 2}};
        for (const auto &c : choices) {
            // The count before the change is taken so the redraw that follows the choice can be
            // detected.
            const int before = s->preview()->drawCount();
            choice->setCurrentIndex(choice->findText(c.item));
            QTRY_VERIFY(s->preview()->drawCount() > before);
            QVERIFY(drawn(s));
            // Only "Print both copies" sets the look's copy to both, and it doubles this one-page
            // invoice to 2 pages.
            QCOMPARE(s->lastLook()->copy == PdfCopy::both, c.pages == 2);
            QCOMPARE(pdftest::pdfPageCount(s->preview()->shownBytes()), c.pages);
            // Cleared so the check below counts only this print.
            spy.calls->clear();
            QTest::mouseClick(s->preview()->printButton(), Qt::LeftButton);
            QVERIFY(QTest::qWaitFor([&] { return spy.calls->size() == 1; }, 3000));
            const QString printed = pdftest::pdfText(spy.calls->first().pdf);
            for (const QString &label : c.labels)
                QVERIFY2(printed.count(label) == 1, qPrintable(label));
            QCOMPARE(printed.contains("ORIGINAL FOR RECIPIENT"), c.labels.contains("ORIGINAL FOR RECIPIENT"));
        }
    }

    // Every action is reached with Tab alone, at a phone-narrow and a laptop-wide window, and
    // Escape goes back.
    void keyboardOnly_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("narrow") << QSize(380, 600);
        QTest::newRow("wide") << QSize(1366, 850);
    }
    void keyboardOnly()
    {
        QFETCH(QSize, size);
        PrintShareSpy spy;
        spy.install();
        testsupport::ServiceHarness h;
        h.signIn();
        h.server.on("GET", "/auth/me", pdftest::meAnswer());
        h.server.on("GET", "/invoices/i1", Reply::json(200, doctest::invoice("unpaid", 3540, 0)));
        // The window is built at the row's size, and its width is checked so the narrow row really
        // is narrow.
        PdfWindow w(h.container, size);
        auto *s = w.open<PdfPreviewScreen>("/invoices/i1/pdf");
        QVERIFY(drawn(s));
        QCOMPARE(w.window.width(), size.width());
        // The object names of the widgets reached by Tab; each action must be among them.
        const QStringList chain = w.tabChain();
        for (const char *name : {"backButton", "pagesScroll", "printButton", "shareButton", "saveButton"})
            QVERIFY2(chain.contains(QLatin1String(name)), qPrintable(chain.join(',')));
        // Enter on the focused Share button shares, as a click does.
        s->preview()->shareButton()->setFocus();
        QTest::keyClick(s->preview()->shareButton(), Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return spy.calls->size() == 1; }, 3000));
        // Escape is sent to whichever widget has focus after sharing, and it must return to /home.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(w.router->location(), QStringLiteral("/home"));
    }

    void backLeavesThePreview()
    {
        testsupport::ServiceHarness h;
        h.signIn();
        h.server.on("GET", "/auth/me", pdftest::meAnswer());
        h.server.on("GET", "/invoices/i1", Reply::json(200, doctest::invoice("unpaid", 3540, 0)));
        PdfWindow w(h.container);
        auto *s = w.open<PdfPreviewScreen>("/invoices/i1/pdf");
        QVERIFY(drawn(s));
        // The back button is found by object name; clicking it returns to /home.
        auto *back = s->findChild<QAbstractButton *>(QStringLiteral("backButton"));
        QVERIFY(back);
        back->click();
        QCOMPARE(w.router->location(), QStringLiteral("/home"));
    }
};

QTEST_MAIN(TestPdfPreviewScreen)
#include "tst_pdf_preview_screen.moc"
