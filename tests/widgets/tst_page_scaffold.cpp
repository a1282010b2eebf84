// The shared area-page frame keeps content in a centred column of a readable width.

#include "core/widgets/page_scaffold.h"

#include "core/constants/app_colors.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {
QRect inside(const QWidget *w, const QWidget *outer) { return QRect(w->mapTo(outer, QPoint(0, 0)), w->size()); }
} // namespace

class TestPageScaffold : public QObject {
    Q_OBJECT

private slots:
    void contentColumnWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columnLeft");
        QTest::addColumn<int>("columnWidth");
        const int pad = ContentColumn::sidePadding;
        QTest::newRow("1920: capped and centred") << 1920 << (1920 - 960) / 2 << 960;
        QTest::newRow("1366 less the rail: capped and centred") << 1278 << (1278 - 960) / 2 << 960;
        QTest::newRow("just wide enough for the cap") << 960 + 2 * pad << pad << 960;
        QTest::newRow("812: full width less padding") << 812 << pad << 812 - 2 * pad;
        QTest::newRow("430: full width less padding") << 430 << pad << 430 - 2 * pad;
    }
    // The title and the body share one column: never wider than the cap, centred in the page, the
    // full width less the padding on a narrow window; the title starts where the body starts.
    void contentColumnWidth()
    {
        QFETCH(int, width);
        QFETCH(int, columnLeft);
        QFETCH(int, columnWidth);
        PageScaffold page(QStringLiteral("Clients"));
        auto *body = new QLabel(QStringLiteral("A body shorter than the window"));
        page.setBody(body);
        page.resize(width, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(inside(body, &page).left(), columnLeft);
        QCOMPARE(body->width(), columnWidth);
        QCOMPARE(inside(page.titleLabel(), &page).left(), columnLeft);
        QVERIFY(inside(page.titleLabel(), &page).right() <= columnLeft + columnWidth);
    }

    // A tall body scrolls inside the page; the title stays put above it.
    void tallBodyScrollsUnderTheTitle()
    {
        PageScaffold page(QStringLiteral("Documents"));
        auto *body = new QWidget;
        body->setMinimumHeight(2000);
        page.setBody(body);
        page.resize(1200, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QScrollBar *bar = page.scrollArea()->verticalScrollBar();
        QVERIFY(bar->maximum() > 1000);
        const QPoint titleAt = inside(page.titleLabel(), &page).topLeft();
        bar->setValue(800);
        QApplication::processEvents();
        QCOMPARE(inside(page.titleLabel(), &page).topLeft(), titleAt);
        QCOMPARE(page.body(), body);
    }

    // The scrolling body shows the page's background, whatever window colour the style brings.
    void bodyShowsThePageBackground()
    {
        PageScaffold page(QStringLiteral("Services"));
        QPalette odd = page.palette();
        odd.setColor(QPalette::Window, Qt::red);
        page.setPalette(odd);
        page.setBody(new QLabel(QStringLiteral("Short")));
        page.resize(800, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QImage shot = page.grab().toImage();
        for (const QPoint at : {QPoint(400, 500), QPoint(5, 300), QPoint(795, 580)})
            QCOMPARE(shot.pixelColor(at), AppColors::background);
    }
};

QTEST_MAIN(TestPageScaffold)
#include "tst_page_scaffold.moc"
