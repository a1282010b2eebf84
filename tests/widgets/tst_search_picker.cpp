/*
 * Exercises the bottom-sheet search picker in three ways. The static filter is checked against a
 * table of queries. The sheet is driven by mouse and keyboard inside a fresh 480×720 window for
 * each test. Every way of closing the sheet, and the add-new entry, must leave the awaited task
 * empty. showSearchPicker returns a task that is awaited with a one-second limit after the sheet
 * has been answered. PickerField's shown text, value state and tap callback are checked
 * separately.
 */
#include "core/widgets/search_picker.h"
#include "support/await.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

// Registration is needed so a QTest data column can carry an optional string in
// pickerFieldText_data.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
// The picked item type; only name is searched, while email feeds the optional subtitle.
struct Client {
    QString name;
    QString email;
};

// The order matters, because the filter table's expected lists are indexes into this list. For
// example, "ac" gives 0, 1 and 2, since "Peacock" contains "ac", and leaves out Zen Studio.
const QList<Client> clients = {
    {QStringLiteral("Acme Interiors"), QStringLiteral("hello@acme.in")},
    {QStringLiteral("Peacock Decor"), QStringLiteral("orders@peacock.in")},
    {QStringLiteral("Acme Constructions"), QStringLiteral("site@acmebuild.in")},
    {QStringLiteral("Zen Studio"), QString()},
};

// The labels in list order, which is what SearchPickerSheet::filter receives, so it never sees the
// emails.
QStringList names()
{
    QStringList out;
    for (const Client &c : clients)
        out.append(c.name);
    return out;
}

// Mouse clicks land by position: wait until the sheet has slid fully into view.
bool settled(QWidget *window, QWidget *sheet)
{
    // The panel's last row of pixels is height − 1; equality means the slide-in has reached the
    // window's bottom edge.
    return sheet->findChild<QWidget *>(QStringLiteral("sheetPanel"))->geometry().bottom() == window->height() - 1;
}

// Counts only pickerRow buttons that are visible relative to the sheet, so rows that the filter
// has hidden are skipped.
QList<QAbstractButton *> visibleRows(QWidget *sheet)
{
    QList<QAbstractButton *> out;
    for (auto *row : sheet->findChildren<QAbstractButton *>(QStringLiteral("pickerRow")))
        if (row->isVisibleTo(sheet))
            out.append(row);
    return out;
}
} // namespace

class TestSearchPicker : public QObject {
    Q_OBJECT

private slots:
    // A fresh top-level window for each test; the sheet is found as its child, so deleting it in
    // cleanup also takes any sheet still open.
    void init()
    {
        _window = new QWidget;
        _window->resize(480, 720);
        _window->show();
    }
    void cleanup() { delete _window; }

    // Matching is a case-insensitive substring test that keeps blanks. "acme " still matches both
    // Acme names, because each has a space after Acme. " acme" matches nothing, because no name
    // has a blank before Acme.
    void filter_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("empty shows all") << QString() << QList<int>{0, 1, 2, 3};
        QTest::newRow("substring anywhere, in order") << "ac" << QList<int>{0, 1, 2};
        QTest::newRow("case does not matter") << "ACME" << QList<int>{0, 2};
        QTest::newRow("trailing blank is kept") << "acme " << QList<int>{0, 2};
        QTest::newRow("blank must occur") << "zen " << QList<int>{3};
        QTest::newRow("leading blank is kept") << " acme" << QList<int>{};
        QTest::newRow("no match") << "xyz" << QList<int>{};
        QTest::newRow("subtitle is not searched") << "peacock.in" << QList<int>{};
    }
    void filter()
    {
        QFETCH(QString, query);
        QFETCH(QList<int>, expected);
        // filter is a static function over plain labels, so the expected indexes can be checked
        // without showing a sheet.
        QCOMPARE(SearchPickerSheet::filter(names(), query), expected);
    }

    // Typing narrows the rows; nothing found shows "No results" under the add-new entry; clearing
    // brings every row back; tapping a row gives that item.
    void typeClearAndPick()
    {
        // The task resolves only when the sheet closes; it is awaited after the pick further down.
        auto task = showSearchPicker<Client>(_window, {.title = QStringLiteral("Select client"), .items = clients,
                                                       .labelOf = [](const Client &c) { return c.name; },
                                                       .subtitleOf = [](const Client &c) { return c.email; },
                                                       .searchHint = QStringLiteral("Search clients"),
                                                       .addLabel = QStringLiteral("Add new client")});
        auto *sheet = _window->findChild<SearchPickerSheet *>();
        QVERIFY(sheet);
        auto *search = sheet->findChild<QLineEdit *>(QStringLiteral("searchField"));
        // Focus and the slide-in animation arrive through the event loop, hence the QTRY waits
        // before any keys or clicks.
        QTRY_VERIFY(search->hasFocus());
        QTRY_VERIFY(settled(_window, sheet));
        QCOMPARE(visibleRows(sheet).size(), 4);

        // "zzz" hides every row, but the add-new entry stays reachable beside the noResults
        // message.
        QTest::keyClicks(search, QStringLiteral("zzz"));
        QVERIFY(visibleRows(sheet).isEmpty());
        QVERIFY(sheet->findChild<QWidget *>(QStringLiteral("noResults"))->isVisibleTo(sheet));
        QVERIFY(sheet->findChild<QWidget *>(QStringLiteral("addNewEntry"))->isVisibleTo(sheet));

        auto *clear = sheet->findChild<QAbstractButton *>(QStringLiteral("clearButton"));
        QVERIFY(clear->isVisibleTo(sheet));
        // Clearing must empty the field, restore all four rows and hide the clear button again.
        QTest::mouseClick(clear, Qt::LeftButton);
        QCOMPARE(search->text(), QString());
        QCOMPARE(visibleRows(sheet).size(), 4);
        QVERIFY(!clear->isVisibleTo(sheet));

        // Upper case still matches, and only "Acme Constructions" contains "constr".
        QTest::keyClicks(search, QStringLiteral("CONSTR"));
        const auto rows = visibleRows(sheet);
        QCOMPARE(rows.size(), 1);
        QTest::mouseClick(rows.first(), Qt::LeftButton);
        // The one-second limit bounds the wait; an empty optional here would mean the sheet closed
        // without an item.
        const std::optional<Client> picked = testsupport::await(std::move(task), 1000);
        QVERIFY(picked);
        QCOMPARE(picked->name, QStringLiteral("Acme Constructions"));
        // The sheet goes away after answering, not necessarily at once, hence QTRY.
        QTRY_VERIFY(!_window->findChild<SearchPickerSheet *>());
    }

    // The keyboard alone: Down leaves the search for the rows shown, Up walks back to the search,
    // Enter on a row picks it; Enter in the search picks the only row left, and does nothing while
    // several are shown.
    void keysWalkAndPick_data()
    {
        // Traces of the keys column. "acme" leaves two rows, so a third Down stays on Acme
        // Constructions. Down, Up returns to the search; Enter there with four rows shown does
        // nothing; Down and Enter then pick Acme Interiors.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("expected");
        const int down = Qt::Key_Down, up = Qt::Key_Up, enter = Qt::Key_Return;
        QTest::newRow("down to the first") << QString() << QList<int>{down, enter} << "Acme Interiors";
        QTest::newRow("down twice") << QString() << QList<int>{down, down, enter} << "Peacock Decor";
        QTest::newRow("past the end stays on the last") << "acme" << QList<int>{down, down, down, enter} << "Acme Constructions";
        QTest::newRow("up from the first row, then enter with several shown")
            << QString() << QList<int>{down, up, enter, down, enter} << "Acme Interiors";
        QTest::newRow("enter takes the only match") << "zen" << QList<int>{enter} << "Zen Studio";
    }
    void keysWalkAndPick()
    {
        QFETCH(QString, typed);
        QFETCH(QList<int>, keys);
        QFETCH(QString, expected);
        // Subtitle and search hint are left out, so they must be optional.
        auto task = showSearchPicker<Client>(_window, {.title = QStringLiteral("Select client"), .items = clients,
                                                       .labelOf = [](const Client &c) { return c.name; },
                                                       .addLabel = QStringLiteral("Add new client")});
        auto *sheet = _window->findChild<SearchPickerSheet *>();
        QVERIFY(sheet);
        auto *search = sheet->findChild<QLineEdit *>(QStringLiteral("searchField"));
        QTRY_VERIFY(search->hasFocus());
        QTest::keyClicks(search, typed);
        for (int key : keys) {
            // Each key goes to whatever has focus, so the picker itself must move focus between
            // the search field and the rows.
            QWidget *focused = QApplication::focusWidget();
            QVERIFY(focused);
            QTest::keyClick(focused, Qt::Key(key));
            // Up must hand focus back to the search field; the check applies to the first row as
            // well.
            if (key == Qt::Key_Up)
                QCOMPARE(QApplication::focusWidget(), search);
        }
        const std::optional<Client> picked = testsupport::await(std::move(task), 1000);
        QVERIFY(picked);
        QCOMPARE(picked->name, expected);
    }

    // Five ways of closing, which include deleting the sheet and deleting the widget that opened
    // it.
    void closingGivesNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("close button") << "close";
        QTest::newRow("escape") << "escape";
        QTest::newRow("tap outside") << "outside";
        QTest::newRow("window closes") << "destroyed";
        QTest::newRow("its screen goes") << "screen";
    }
    void closingGivesNothing()
    {
        QFETCH(QString, how);
        bool added = false;
        // The sheet covers the window; the screen that opened it is one page inside.
        auto *screen = new QWidget(_window);
        auto task = showSearchPicker<Client>(screen, {.title = QStringLiteral("Select client"), .items = clients,
                                                       .labelOf = [](const Client &c) { return c.name; },
                                                       .onAddNew = [&added] { added = true; }});
        auto *sheet = _window->findChild<SearchPickerSheet *>();
        // Waiting for the slide-in makes the click at (10, 10) land on the sheet area above the
        // panel rather than on the panel.
        QTRY_VERIFY(settled(_window, sheet));
        if (how == QLatin1String("close"))
            QTest::mouseClick(sheet->findChild<QAbstractButton *>(QStringLiteral("closeButton")), Qt::LeftButton);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(sheet, Qt::Key_Escape);
        else if (how == QLatin1String("outside"))
            QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(10, 10));
        else if (how == QLatin1String("screen"))
            delete screen;
        else
            delete sheet;
        // Every path must resolve the task to nothing within a second, rather than leaving it
        // pending.
        QVERIFY(!testsupport::await(std::move(task), 1000));
        // A short wait lets a deferred onAddNew run if it were going to, so !added shows that
        // closing never triggers it.
        QTest::qWait(10);
        QVERIFY(!added);
        QVERIFY(!_window->findChild<SearchPickerSheet *>());
    }

    // The add-new entry gives no item, and its action runs only after the caller has that answer.
    void addNewRunsAfterTheSheetCloses()
    {
        QStringList events;
        // With no items, noResults shows even before anything is typed.
        auto task = showSearchPicker<Client>(_window, {.title = QStringLiteral("Select client"), .items = {},
                                                       .labelOf = [](const Client &c) { return c.name; },
                                                       .addLabel = QStringLiteral("Add new client"),
                                                       .onAddNew = [&events] { events << QStringLiteral("add"); }});
        auto *sheet = _window->findChild<SearchPickerSheet *>();
        QTRY_VERIFY(settled(_window, sheet));
        QVERIFY(sheet->findChild<QWidget *>(QStringLiteral("noResults"))->isVisibleTo(sheet));
        QTest::mouseClick(sheet->findChild<QAbstractButton *>(QStringLiteral("addNewEntry")), Qt::LeftButton);
        // "answer" is appended right after the await returns, and the expected order puts it
        // first. So onAddNew must run only after the caller has resumed, which is why the last
        // check uses QTRY.
        const auto picked = testsupport::await(std::move(task), 1000);
        events << QStringLiteral("answer");
        QVERIFY(!picked);
        QTRY_COMPARE(events, (QStringList{QStringLiteral("answer"), QStringLiteral("add")}));
    }

    // An empty string counts as no value, just like nullopt: the placeholder shows and hasValue is
    // false.
    void pickerFieldText_data()
    {
        QTest::addColumn<std::optional<QString>>("value");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("chosen");
        QTest::newRow("nothing") << std::optional<QString>() << "Select a client" << false;
        QTest::newRow("empty text") << std::optional<QString>(QString()) << "Select a client" << false;
        QTest::newRow("a client") << std::optional<QString>(QStringLiteral("Zen Studio")) << "Zen Studio" << true;
    }
    void pickerFieldText()
    {
        QFETCH(std::optional<QString>, value);
        QFETCH(QString, shown);
        QFETCH(bool, chosen);
        int taps = 0;
        // The arguments are the placeholder text, an icon name and the tap callback counted
        // through taps.
        PickerField field(QStringLiteral("Select a client"), QStringLiteral("people-outlined"), [&taps] { ++taps; });
        field.setValue(value);
        QCOMPARE(field.shownText(), shown);
        QCOMPARE(field.hasValue(), chosen);
        // QTest::mouseClick aims at the widget's centre by default, so the field needs a size
        // before the click.
        field.resize(300, 50);
        QTest::mouseClick(&field, Qt::LeftButton);
        QCOMPARE(taps, 1);
    }

private:
    // Created in init and deleted in cleanup.
    QWidget *_window = nullptr;
};

QTEST_MAIN(TestSearchPicker)
#include "tst_search_picker.moc"
