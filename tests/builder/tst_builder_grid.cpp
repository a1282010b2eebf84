// The builder's lines as a table on a wide window, typed into as a desktop user does: Tab across
// the cells, Enter for the next row, Delete to remove one; what is typed reaches the draft, the
// totals and the request that is sent. Narrow windows keep the cards.

#include "builder_fixture.h"
#include "core/widgets/page_scaffold.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/documents/presentation/line_grid.h"
#include "support/service_harness.h"

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>

using testsupport::Reply;
using testsupport::ServiceHarness;
using namespace buildertest;
using Column = builderui::LineTableModel::Column;

Q_DECLARE_METATYPE(Column)

namespace {

const QList<TaxComponent> halves = {{QStringLiteral("CGST"), Number(9)}, {QStringLiteral("SGST"), Number(9)}};

struct Harness {
    ServiceHarness h;
    std::unique_ptr<BuilderWindow> w;

    explicit Harness(bool gstRegistered = false, QSize size = QSize(1366, 850))
    {
        h.signIn();
        h.server.on("GET", "/clients", Reply::json(200, page({clientJson("c1", "Kapoor Residence")})));
        h.server.on("GET", "/services", Reply::json(200, page({})));
        h.server.on("GET", "/tax-rates", Reply::json(200, page({rateJson("t1", "CGST", 9, true), rateJson("t2", "SGST", 9, true)})));
        if (gstRegistered) {
            h.container.notifier(authControllerProvider)->updateBusiness(registeredBusiness());
        }
        w = std::make_unique<BuilderWindow>(h.container, size);
    }
    QJsonObject lastBody(const QByteArray &method, const QString &path) const
    {
        const auto requests = h.server.requests(method, path);
        return requests.isEmpty() ? QJsonObject() : requests.last().json().toObject();
    }
};

Client kapoor()
{
    Client c;
    c.id = QStringLiteral("c1");
    c.name = QStringLiteral("Kapoor Residence");
    return c;
}

QLineEdit *cellEditor(builderui::LineGrid *grid) { return qobject_cast<QLineEdit *>(QApplication::focusWidget()); }

// Types into the cell open for typing and presses `key` after it.
void typeCell(builderui::LineGrid *grid, const QString &text, Qt::Key key = Qt::Key_Tab)
{
    QLineEdit *editor = cellEditor(grid);
    QVERIFY2(editor && grid->isAncestorOf(editor), "no cell open for typing");
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, key);
}

Column currentKind(builderui::LineGrid *grid) { return grid->lineModel()->kindOf(grid->currentIndex().column()); }

} // namespace

class TestBuilderGrid : public QObject {
    Q_OBJECT

private slots:
    // What a typed cell makes of the line: numbers that do not read change nothing; a tax with the
    // same total keeps its named parts, another drops them.
    void cellEdits_data()
    {
        QTest::addColumn<Column>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("tax");
        QTest::addColumn<int>("parts");
        QTest::addColumn<QString>("hsn");
        QTest::newRow("quantity") << Column::Quantity << "2.5" << true << "2.5" << "1500" << "18" << 2 << "9954";
        QTest::newRow("quantity that does not read") << Column::Quantity << "two" << false << "" << "" << "" << 0 << "";
        QTest::newRow("grouped price does not read") << Column::Price << "1,500" << false << "" << "" << "" << 0 << "";
        QTest::newRow("price") << Column::Price << "99.95" << true << "3" << "99.95" << "18" << 2 << "9954";
        QTest::newRow("same tax keeps its parts") << Column::Tax << "18 %" << true << "3" << "1500" << "18" << 2 << "9954";
        QTest::newRow("other tax is one percentage") << Column::Tax << "12" << true << "3" << "1500" << "12" << 0 << "9954";
        QTest::newRow("tax that does not read") << Column::Tax << "GST" << false << "" << "" << "" << 0 << "";
        QTest::newRow("code cleared") << Column::Hsn << "  " << true << "3" << "1500" << "18" << 2 << "";
        QTest::newRow("code trimmed") << Column::Hsn << " 998311 " << true << "3" << "1500" << "18" << 2 << "998311";
    }
    void cellEdits()
    {
        QFETCH(Column, column);
        QFETCH(QString, typed);
        QFETCH(bool, reads);
        LineItem line = lineOf("Wall painting", Number(3), Number(1500), Number(18), halves);
        line.hsnSac = QStringLiteral("9954");
        const std::optional<LineItem> after = builderui::LineTableModel::edited(line, column, typed);
        QCOMPARE(after.has_value(), reads);
        if (!reads)
            return;
        QTEST(after->quantity.toString(), "quantity");
        QTEST(after->unitPrice.toString(), "price");
        QTEST(after->taxRate.toString(), "tax");
        QTEST(int(after->taxComponents.size()), "parts");
        QTEST(after->hsnSac.value_or(QString()), "hsn");
        QCOMPARE(after->description, line.description);
    }

    // A line typed from the keyboard alone: "Add row" opens the description, Tab walks the cells that
    // take typing (the HSN/SAC code only for a registered business), Enter on the last row adds the
    // next one with the tax of the line above. The blank row is not part of the document.
    void tabAcrossCellsAndEnterAddsARow_data()
    {
        QTest::addColumn<bool>("gst");
        QTest::newRow("unregistered") << false;
        QTest::newRow("GST registered") << true;
    }
    void tabAcrossCellsAndEnterAddsARow()
    {
        QFETCH(bool, gst);
        Harness t(gst);
        BuilderScreen *b = t.w->open("/invoices/new");
        QTRY_VERIFY(b->isWide());
        builderui::LineGrid *grid = b->lineGrid();
        QVERIFY(!grid->isVisible()); // nothing to show yet
        QCOMPARE(grid->lineModel()->columnOf(Column::Hsn) >= 0, gst);
        b->setClient(kapoor());
        QTRY_VERIFY(!t.h.server.requests("GET", "/tax-rates").isEmpty());
        QTest::qWait(50);

        QTest::mouseClick(b->addRowButton(), Qt::LeftButton);
        QTRY_VERIFY(grid->isVisible());
        QCOMPARE(currentKind(grid), Column::Description);
        QList<Column> walked{Column::Description};
        typeCell(grid, QStringLiteral("Wall painting"));
        walked << currentKind(grid);
        if (gst) {
            typeCell(grid, QStringLiteral("9954"));
            walked << currentKind(grid);
        }
        typeCell(grid, QStringLiteral("2"));
        walked << currentKind(grid);
        typeCell(grid, QStringLiteral("1500"));
        walked << currentKind(grid);
        QList<Column> expected{Column::Description};
        if (gst)
            expected << Column::Hsn;
        expected << Column::Quantity << Column::Price << Column::Tax;
        QCOMPARE(walked, expected);
        // The first row starts with the business's default rates.
        QCOMPARE(cellEditor(grid)->text(), QStringLiteral("18"));
        typeCell(grid, QStringLiteral("18"), Qt::Key_Return);

        QTRY_COMPARE(grid->model()->rowCount(), 2);
        QCOMPARE(grid->currentIndex().row(), 1);
        QCOMPARE(currentKind(grid), Column::Description);
        const DocumentDraft d = b->draft();
        QCOMPARE(d.lines.size(), 1);
        QCOMPARE(d.lines.first().description, QStringLiteral("Wall painting"));
        QCOMPARE(d.lines.first().quantity, Number(2));
        QCOMPARE(d.lines.first().unitPrice, Number(1500));
        QCOMPARE(d.lines.first().taxRate.toDouble(), 18.0);
        QCOMPARE(d.lines.first().hsnSac, gst ? std::optional<QString>(QStringLiteral("9954")) : std::nullopt);
        QCOMPARE(b->totalsRows().last(), (QPair<QString, QString>("Total", "₹3,540.00")));
        // Enter on the blank row does not pile up more blank rows.
        QTest::keyClick(cellEditor(grid), Qt::Key_Return);
        QTest::qWait(20);
        QCOMPARE(grid->model()->rowCount(), 2);

        QTest::mouseClick(b->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(!t.h.server.requests("POST", "/invoices").isEmpty());
        const QJsonArray items = t.lastBody("POST", "/invoices").value("items").toArray();
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().toObject().value("unit_price").toInt(), 1500);
    }

    // Changing a cell of an existing line: the line, its card for a narrow window and the totals
    // follow; Enter goes down the same column; Tab after the last cell leaves for the notes, and
    // Shift+Tab comes back to it.
    void editsReachTheDraftAndTotals()
    {
        Harness t;
        BuilderScreen *b = t.w->open("/quotations/new");
        b->addLine(lineOf("Wall painting", Number(2), Number(1500), Number(18), halves));
        b->addLine(lineOf("Grout", Number(1), Number(40), Number(0)));
        builderui::LineGrid *grid = b->lineGrid();
        QTRY_VERIFY(grid->isVisible());
        const QRect qty = grid->visualRect(grid->model()->index(0, grid->lineModel()->columnOf(Column::Quantity)));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, qty.center());
        QTRY_VERIFY(cellEditor(grid));
        QCOMPARE(cellEditor(grid)->text(), QStringLiteral("2"));
        typeCell(grid, QStringLiteral("3"), Qt::Key_Return);
        QTRY_COMPARE(b->draft().lines.at(0).quantity, Number(3));
        QCOMPARE(b->draft().lines.at(0).taxComponents, halves);
        QCOMPARE(b->lineCards().at(0)->amount(), QStringLiteral("₹5,310.00"));
        QCOMPARE(b->totalsRows(), (QList<QPair<QString, QString>>{{"Subtotal", "₹4,540.00"}, {"CGST", "₹405.00"},
                                                                   {"SGST", "₹405.00"}, {"Total", "₹5,350.00"}}));
        QTRY_COMPARE(grid->currentIndex().row(), 1);
        QCOMPARE(currentKind(grid), Column::Quantity);
        QTRY_VERIFY(cellEditor(grid));
        // A quantity that does not read leaves the line as it was.
        typeCell(grid, QStringLiteral("one"), Qt::Key_Tab);
        QCOMPARE(b->draft().lines.at(1).quantity, Number(1));

        // Price, then tax: the last cell; Tab leaves the table.
        QCOMPARE(currentKind(grid), Column::Price);
        QTest::keyClick(cellEditor(grid), Qt::Key_Tab);
        QCOMPARE(currentKind(grid), Column::Tax);
        QTest::keyClick(cellEditor(grid), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), b->notesField()->editor());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_VERIFY(grid->hasFocus() || grid->isAncestorOf(QApplication::focusWidget()));
    }

    // Delete on a row, or its remove mark, takes the line out of the draft and the totals.
    void deleteRemovesTheRow()
    {
        Harness t;
        BuilderScreen *b = t.w->open("/quotations/new");
        b->addLine(lineOf("Wall painting", Number(2), Number(1500), Number(18)));
        b->addLine(lineOf("Grout", Number(1), Number(40), Number(0)));
        b->addLine(lineOf("Tiling", Number(4), Number(250), Number(0)));
        builderui::LineGrid *grid = b->lineGrid();
        QTRY_VERIFY(grid->isVisible());
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(1, grid->lineModel()->columnOf(Column::Amount)));
        QTest::keyClick(grid, Qt::Key_Delete);
        QCOMPARE(b->draft().lines.size(), 2);
        QCOMPARE(b->draft().lines.at(1).description, QStringLiteral("Tiling"));
        QCOMPARE(b->lineCards().size(), 2);

        const QRect mark = grid->visualRect(grid->model()->index(0, grid->lineModel()->columnOf(Column::Remove)));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, mark.center());
        QCOMPARE(b->draft().lines.size(), 1);
        QCOMPARE(b->totalsRows().last(), (QPair<QString, QString>("Total", "₹1,000.00")));
    }

    // The form follows the width both ways; the wide column is wider than a reading column, and the
    // header band lines up with it whether or not the body shows its scroll bar.
    void formFollowsTheWidth()
    {
        Harness t(false, QSize(900, 850));
        BuilderScreen *b = t.w->open("/invoices/new");
        b->addLine(lineOf("Wall painting", Number(2), Number(1500), Number(18)));
        QTRY_VERIFY(b->lineCards().first()->isVisible());
        QVERIFY(!b->isWide());
        QVERIFY(!b->lineGrid()->isVisible());

        QWidget *band = b->findChild<QWidget *>(QStringLiteral("builderHeader"))->findChild<ContentColumn *>()->content();
        QWidget *client = b->findChild<QWidget *>(QStringLiteral("clientCard"));
        QScrollBar *scroll = b->findChild<QScrollArea *>(QStringLiteral("builderScroll"))->verticalScrollBar();
        const auto edges = [&] {
            return QPair<int, int>(band->mapTo(b, QPoint(0, 0)).x(), band->mapTo(b, QPoint(band->width(), 0)).x());
        };
        const auto clientEdges = [&] {
            return QPair<int, int>(client->mapTo(b, QPoint(0, 0)).x(), client->mapTo(b, QPoint(client->width(), 0)).x());
        };
        t.w->window.resize(1920, 1000);
        QTRY_VERIFY(b->lineGrid()->isVisible());
        QVERIFY(!b->lineCards().first()->isVisible());
        QTRY_VERIFY(!scroll->isVisible());
        QTRY_COMPARE(edges(), clientEdges());
        QVERIFY(client->width() > ContentColumn::maxWidth);

        for (int i = 0; i < 30; ++i)
            b->addLine(lineOf("Tiling", Number(1), Number(40), Number(0)));
        QTRY_VERIFY(scroll->isVisible());
        QTRY_COMPARE(edges(), clientEdges());

        t.w->window.resize(1000, 850);
        QTRY_VERIFY(b->lineCards().first()->isVisible());
        QVERIFY(!b->lineGrid()->isVisible());
        QCOMPARE(b->draft().lines.size(), 31);
    }

    // Ctrl+S while a cell is still open takes what was typed in it; a priced row without a
    // description is refused before anything is sent.
    void saveKeyTakesTheOpenCell()
    {
        Harness t;
        t.h.server.on("POST", "/invoices", Reply::json(201, QJsonObject{{"id", "i9"}, {"number", "INV-0009"}, {"status", "draft"},
                                                                        {"client", clientJson("c1", "Kapoor Residence")}}));
        BuilderScreen *b = t.w->open("/invoices/new");
        QVERIFY(QTest::qWaitForWindowActive(&t.w->window));
        b->setClient(kapoor());
        QTest::mouseClick(b->addRowButton(), Qt::LeftButton);
        builderui::LineGrid *grid = b->lineGrid();
        QTRY_VERIFY(cellEditor(grid));
        QTest::keyClick(cellEditor(grid), Qt::Key_Tab);
        typeCell(grid, QStringLiteral("2"));
        QTest::keyClicks(cellEditor(grid), QStringLiteral("750"));
        QTest::keyClick(cellEditor(grid), Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE(t.w->snack(), lineDescriptionMessage);
        QVERIFY(t.h.server.requests("POST", "/invoices").isEmpty());
        QCOMPARE(b->draft().lines.first().unitPrice, Number(750));

        grid->editRow(0);
        QTRY_VERIFY(cellEditor(grid));
        QTest::keyClicks(cellEditor(grid), QStringLiteral("Site visit"));
        QTest::keyClick(cellEditor(grid), Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE(t.w->router->location(), QStringLiteral("/invoices/i9"));
        const QJsonObject item = t.lastBody("POST", "/invoices").value("items").toArray().first().toObject();
        QCOMPARE(item.value("description").toString(), QStringLiteral("Site visit"));
        QCOMPARE(item.value("unit_price").toInt(), 750);
    }
};

QTEST_MAIN(TestBuilderGrid)
#include "tst_builder_grid.moc"
