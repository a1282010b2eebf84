// The document preview on its own, fed by sources the test controls: which actions it offers, that
// the newest source wins, its faces while drawing and after a failure, and that every action draws
// the document again and hands it over under the fixed names.

#include "core/network/app_exception.h"
#include "core/widgets/app_button.h"
#include "features/pdf/presentation/document_preview.h"
#include "pdf/pdf_fixture.h"
#include "support/await.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QTimer>

#include <QCoro/QCoroTimer>

using pdftest::PrintShareSpy;

namespace {

// A real PDF with `pages` pages, each saying `text` and its page number.
QByteArray samplePdf(const QString &text, int pages = 1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // Writer and painter end with this scope, which finishes the file before the bytes are
        // returned.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(72);
        QPainter p(&writer);
        for (int i = 0; i < pages; ++i) {
            if (i > 0)
                writer.newPage();
            // Pages count from 1, so three pages of "Long" read "Long page 1" to "Long page 3",
            // which pdfText can then find.
            p.drawText(40, 60, text + QStringLiteral(" page %1").arg(i + 1));
        }
    }
    return bytes;
}

// Answers after `ms` milliseconds on the event loop.
QCoro::Task<QByteArray> later(QByteArray bytes, int ms)
{
    // The timer lives in the coroutine's frame and so outlives the suspension at co_await; even
    // with 0 ms the bytes arrive only on a later turn of the event loop.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
    co_return bytes;
}

QCoro::Task<QByteArray> failing(QString message)
{
    // The co_return makes this a coroutine, so the exception belongs to the task and is meant to
    // reach whoever awaits it, as a failed drawing would.
    throw AppException(message);
    co_return QByteArray();
}

// A source that counts its calls and answers with a page naming the call.
struct CountingSource {
    // Shared so that every copy of the source lambda and the test itself read one count.
    std::shared_ptr<int> calls = std::make_shared<int>(0);
    PdfSource source()
    {
        // The lambda holds its own copy of the pointer, so the count stays alive however long the
        // preview keeps the source.
        auto n = calls;
        return [n] {
            // The count rises before the page is made, so the first call draws "Draw 1" and the
            // second "Draw 2".
            ++*n;
            return later(samplePdf(QStringLiteral("Draw %1").arg(*n)), 0);
        };
    }
};

bool waitForFace(DocumentPreview &p, DocumentPreview::Face face)
{
    // Waits up to 5 s for the face and for no drawing to be running; false on timeout, which the
    // callers' QVERIFY turns into a failure.
    return QTest::qWaitFor([&] { return p.face() == face && !p.isGenerating(); }, 5000);
}

} // namespace

class TestDocumentPreview : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this before each test function and each data row, so what a spy installed into
    // platform does not carry over.
    void init() { platform::resetForTests(); }

    void offersOnlyWhatTheSystemCanDo_data()
    {
        QTest::addColumn<bool>("print");
        QTest::addColumn<bool>("share");
        QTest::addColumn<bool>("save");
        QTest::newRow("everything") << true << true << true;
        QTest::newRow("no printer") << false << true << true;
        QTest::newRow("print only") << true << false << false;
        QTest::newRow("nothing") << false << false << false;
    }
    void offersOnlyWhatTheSystemCanDo()
    {
        QFETCH(bool, print);
        QFETCH(bool, share);
        QFETCH(bool, save);
        PrintShareSpy spy;
        // The three flags say which of print, share and save as the system offers for this row.
        spy.install(print, share, save);
        DocumentPreview preview;
        preview.resize(500, 700);
        preview.show();
        CountingSource source;
        preview.setSource(source.source());
        QVERIFY(waitForFace(preview, DocumentPreview::Face::Pages));
        // An action the system cannot do has no button at all, so a null pointer is the expected
        // answer, not a hidden button.
        QCOMPARE(preview.printButton() != nullptr, print);
        QCOMPARE(preview.shareButton() != nullptr, share);
        QCOMPARE(preview.saveButton() != nullptr, save);
        for (AppButton *b : {preview.printButton(), preview.shareButton(), preview.saveButton()})
            if (b)
                QVERIFY(b->isVisible());
    }

    // Several changes in one turn draw once; a slow older drawing that ends after a newer one
    // never replaces it.
    void theNewestSourceWins()
    {
        DocumentPreview preview;
        preview.resize(500, 700);
        preview.show();
        preview.setSource([] { return later(samplePdf(QStringLiteral("First")), 10); });
        // Both sources are set in one turn, so only the second should be drawn: drawCount 1 and
        // the text "Second".
        preview.setSource([] { return later(samplePdf(QStringLiteral("Second")), 10); });
        QVERIFY(waitForFace(preview, DocumentPreview::Face::Pages));
        QCOMPARE(preview.drawCount(), 1);
        QVERIFY(pdftest::pdfText(preview.shownBytes()).contains(QStringLiteral("Second")));

        preview.setSource([] { return later(samplePdf(QStringLiteral("Slow")), 400); });
        // 50 ms into a 400 ms drawing, so it is still running.
        QTest::qWait(50);
        QVERIFY(preview.isGenerating());
        // The old pages stay while the new ones are drawn, with the small spinner in the bar.
        QCOMPARE(preview.face(), DocumentPreview::Face::Pages);
        QVERIFY(preview.findChild<QWidget *>(QStringLiteral("redrawSpinner"))->isVisible());
        // Set while the slow drawing still runs; the slow one's later answer must be dropped.
        preview.setSource([] { return later(samplePdf(QStringLiteral("Quick")), 10); });
        QVERIFY(QTest::qWaitFor([&] { return pdftest::pdfText(preview.shownBytes()).contains(QStringLiteral("Quick")); }, 3000));
        // 500 ms is past the slow drawing's 400 ms, so its answer has come and had its chance to
        // wrongly replace "Quick".
        QTest::qWait(500); // the slow one has ended by now and was dropped
        QVERIFY(pdftest::pdfText(preview.shownBytes()).contains(QStringLiteral("Quick")));
        QVERIFY(!preview.findChild<QWidget *>(QStringLiteral("redrawSpinner"))->isVisible());
    }

    void showsEveryPage()
    {
        DocumentPreview preview;
        preview.resize(600, 700);
        preview.show();
        preview.setSource([] { return later(samplePdf(QStringLiteral("Long"), 3), 0); });
        QVERIFY(waitForFace(preview, DocumentPreview::Face::Pages));
        QCOMPARE(preview.pages()->pageCount(), 3);
        const QList<QRect> rects = preview.pages()->pageRects();
        QCOMPARE(rects.size(), 3);
        // A4 proportions, one under the other, centred at the reading width.
        QVERIFY(rects[1].top() > rects[0].bottom());
        // A4 is 595 by 842 points, so every page rect must keep that height to width ratio within
        // 0.01.
        QVERIFY(qAbs(double(rects[0].height()) / rects[0].width() - 842.0 / 595.0) < 0.01);
        QVERIFY(rects[0].width() <= PdfPagesView::maxPageWidth);
        // Rendering at width 300 must give exactly 300 pixels across, with the height following
        // from the page.
        const QImage page = preview.pages()->renderPage(0, 300);
        QCOMPARE(page.width(), 300);
        QVERIFY(!page.isNull());
    }

    void aFailedDrawingShowsItsMessageAndCanBeTriedAgain_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("service message") << "app" << "Fonts could not be loaded.";
        QTest::newRow("not a PDF") << "garbage" << "The PDF could not be shown.";
    }
    void aFailedDrawingShowsItsMessageAndCanBeTriedAgain()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        PrintShareSpy spy;
        spy.install();
        DocumentPreview preview;
        preview.resize(500, 700);
        preview.show();
        // Shared with the source, so the test can turn failing into working without setting a new
        // source; try again then reuses this same source.
        auto fail = std::make_shared<bool>(true);
        preview.setSource([fail, kind, message] {
            if (!*fail)
                return later(samplePdf(QStringLiteral("Fine")), 0);
            // "app" throws an AppException whose message is shown as it is; "garbage" gives bytes
            // that do not parse, shown with the fixed message.
            return kind == QLatin1String("app") ? failing(message) : later(QByteArray("not a pdf"), 0);
        });
        QVERIFY(waitForFace(preview, DocumentPreview::Face::Error));
        QCOMPARE(preview.errorText(), message);
        // A failed drawing leaves nothing on show, not the pages of an earlier one.
        QVERIFY(preview.shownBytes().isEmpty());

        // Print draws again, and fails the same way: nothing reaches the printer.
        if (kind == QLatin1String("app")) {
            // Print draws again from the failing source, so its message shows as a snack and the
            // spy stays empty.
            testsupport::await(preview.print());
            QCOMPARE(AppSnack::currentMessage(&preview), message);
            QVERIFY(spy.calls->isEmpty());
        }

        *fail = false;
        auto *again = preview.findChild<QPushButton *>(QStringLiteral("tryAgainButton"));
        QVERIFY(again && again->isVisible());
        // Try again asks the same source, which now answers with "Fine".
        again->click();
        QVERIFY(waitForFace(preview, DocumentPreview::Face::Pages));
        QVERIFY(pdftest::pdfText(preview.shownBytes()).contains(QStringLiteral("Fine")));
    }

    // Whatever the document, the service gets a fresh drawing, the job "Document" and the file
    // "document.pdf".
    void everyActionDrawsAgainUnderTheFixedNames_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("name");
        QTest::newRow("print") << "print" << "Document";
        QTest::newRow("share") << "share" << "document.pdf";
        QTest::newRow("save as") << "saveAs" << "document.pdf";
    }
    void everyActionDrawsAgainUnderTheFixedNames()
    {
        QFETCH(QString, action);
        QFETCH(QString, name);
        PrintShareSpy spy;
        spy.install();
        DocumentPreview preview;
        preview.resize(500, 700);
        preview.show();
        CountingSource source;
        preview.setSource(source.source());
        QVERIFY(waitForFace(preview, DocumentPreview::Face::Pages));
        // One call so far: the drawing that is on show.
        QCOMPARE(*source.calls, 1);
        AppButton *button = action == QLatin1String("print") ? preview.printButton()
                          : action == QLatin1String("share") ? preview.shareButton()
                                                             : preview.saveButton();
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !spy.calls->isEmpty(); }, 3000));
        // The action asked the source again rather than handing over the bytes already shown.
        QCOMPARE(*source.calls, 2);
        QCOMPARE(spy.calls->size(), 1);
        const pdftest::PrintShareCall call = spy.calls->first();
        QCOMPARE(call.action, action);
        QCOMPARE(call.name, name);
        // "Draw 2" proves the service got the fresh drawing, not the first.
        QVERIFY(pdftest::pdfText(call.pdf).contains(QStringLiteral("Draw 2")));
        // The pages on show are not replaced by what was handed over.
        QCOMPARE(preview.drawCount(), 1);
        // Only save as reports its success with a snack.
        if (action == QLatin1String("saveAs"))
            QVERIFY(QTest::qWaitFor([&] { return AppSnack::currentMessage(&preview) == QStringLiteral("PDF saved"); }, 2000));
    }

    void waitingAndProblemFacesOfferNoActions()
    {
        PrintShareSpy spy;
        spy.install();
        DocumentPreview preview;
        preview.resize(500, 700);
        preview.show();
        preview.showWaiting();
        QCOMPARE(preview.face(), DocumentPreview::Face::Waiting);
        // The spy offers every action here, so the buttons exist; they are just hidden on this
        // face.
        QVERIFY(!preview.printButton()->isVisible());
        preview.showProblem(QStringLiteral("No profile"));
        QCOMPARE(preview.face(), DocumentPreview::Face::Error);
        QCOMPARE(preview.errorText(), QStringLiteral("No profile"));
        QVERIFY(!preview.shareButton()->isVisible());
        // A problem set from outside has no source to try again, so that button stays hidden.
        QVERIFY(!preview.findChild<QPushButton *>(QStringLiteral("tryAgainButton"))->isVisible());
        // Print on the problem face must reach nothing.
        testsupport::await(preview.print());
        QVERIFY(spy.calls->isEmpty());
    }
};

QTEST_MAIN(TestDocumentPreview)
#include "tst_document_preview.moc"
