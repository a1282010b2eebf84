/*
 * Tests the shared widgets: AppButton press gating and looks, AsyncView phases, StatusChip looks,
 * AppSnack notices, AppTextField line breaks and AppDialog answers. init gives each test a new
 * ProviderContainer made current, a reset ListSource and a shown window with a vertical layout.
 * AsyncView tests watch listProvider, whose 60 ms timer keeps the Loading face observable. Dialog
 * tests answer through the next-answer hooks, through button clicks, or through the destruction of
 * the parent.
 */
#include "core/constants/app_colors.h"
#include "core/network/app_exception.h"
#include "core/state/providers.h"
#include "core/utils/app_snack.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/async_view.h"
#include "core/widgets/status_chip.h"
#include "support/await.h"

#include <QCoro/QCoroTimer>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// What the list provider below answers; a short wait makes the loading phase observable.
struct ListSource {
    // The items the next provider run filters; tests change it between runs.
    QStringList next;
    // When set, the run rethrows this after its wait instead of returning a list.
    std::exception_ptr fail;
    // Bumped at the start of every run, before the wait, so a rebuild shows up right after flush.
    int calls = 0;
};
// A global, because the provider lambda captures nothing; init resets it for each test.
ListSource source;

// Starts empty, and the first asyncView test expects every item to pass the filter then.
const state::StateProvider<QString> searchProvider{[](state::Ref) { return QString(); }};

const state::FutureProvider<QStringList> listProvider{[](state::Ref ref) -> QCoro::Task<QStringList> {
    // Watching the search makes a change to searchProvider rebuild this list.
    const QString search = ref.watch(searchProvider);
    ++source.calls;
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(60);
    // The 60 ms suspension is what makes the Loading face, and a stale Data or Error face,
    // checkable before the result lands.
    co_await timer;
    // The failure is rethrown only after the wait, so the error face follows a loading phase just
    // as data does.
    if (source.fail)
        std::rethrow_exception(source.fail);
    QStringList out;
    // Case-sensitive contains: with the search "Bo", only "Bolt" survives.
    for (const QString &s : source.next)
        if (s.contains(search))
            out.append(s);
    co_return out;
}};

// The content widget of the list: one label with the items joined, updated in place.
QWidget *fillList(QPointer<QLabel> &label, const QStringList &items)
{
    // Created once and reused, so a refresh updates the same label. The QPointer goes null if the
    // view deletes it, and the next call then builds a new one.
    if (!label)
        label = new QLabel;
    label->setText(items.join(QLatin1Char(',')));
    return label;
}

} // namespace

class TestSharedControls : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Replaces the shared source, so each test starts with no items, no failure and zero
        // calls.
        source = ListSource{};
        _container = new state::ProviderContainer;
        // Installed as current before any widget under test is built.
        state::ProviderContainer::setCurrent(_container);
        _window = new QWidget;
        _window->resize(420, 640);
        // The layout is owned by _window, and tests add their widgets to it.
        new QVBoxLayout(_window);
        _window->show();
    }
    void cleanup()
    {
        // The window, with every widget under test, goes before the container.
        delete _window;
        delete _container;
    }

    // Each row presses the button four ways; runs means all four must count, and otherwise none
    // may.
    void buttonPresses_data()
    {
        QTest::addColumn<bool>("withAction");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("runs");
        QTest::newRow("action, idle") << true << false << true;
        QTest::newRow("action, busy") << true << true << false;
        QTest::newRow("no action") << false << false << false;
        QTest::newRow("no action, busy") << false << true << false;
    }
    // A busy button or one without an action must ignore mouse, keyboard and programmatic presses.
    void buttonPresses()
    {
        QFETCH(bool, withAction);
        QFETCH(bool, loading);
        QFETCH(bool, runs);
        int pressed = 0;
        auto *button = new AppButton(QStringLiteral("Save"), _window);
        _window->layout()->addWidget(button);
        if (withAction)
            button->setOnPressed([&pressed] { ++pressed; });
        button->setLoading(loading);
        QTest::mouseClick(button, Qt::LeftButton);
        // Focus is needed for the Space and Return key clicks to reach the button.
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
        QTest::keyClick(button, Qt::Key_Return);
        button->click();
        QCOMPARE(pressed, runs ? 4 : 0);
    }

    // Outlined wins over inverted. The danger flag changes the accent but not the white foreground
    // of the filled look. The outlined look uses the accent as its foreground.
    void buttonLooks_data()
    {
        QTest::addColumn<bool>("outlined");
        QTest::addColumn<bool>("inverted");
        QTest::addColumn<bool>("danger");
        QTest::addColumn<int>("look");
        QTest::addColumn<QColor>("foreground");
        using L = AppButton::Look;
        QTest::newRow("filled") << false << false << false << int(L::Filled) << QColor(Qt::white);
        QTest::newRow("filled danger") << false << false << true << int(L::Filled) << QColor(Qt::white);
        QTest::newRow("inverted") << false << true << false << int(L::Inverted) << AppColors::brand;
        QTest::newRow("outlined") << true << false << true << int(L::Outlined) << AppColors::danger;
        QTest::newRow("outlined wins over inverted") << true << true << false << int(L::Outlined) << AppColors::brand;
    }
    void buttonLooks()
    {
        QFETCH(bool, outlined);
        QFETCH(bool, inverted);
        QFETCH(bool, danger);
        QFETCH(int, look);
        QFETCH(QColor, foreground);
        AppButton button(QStringLiteral("Send"));
        button.setOutlined(outlined);
        button.setInverted(inverted);
        button.setDanger(danger);
        QCOMPARE(int(button.look()), look);
        QCOMPARE(button.foreground(), foreground);
        // The accent depends on the danger flag alone, whatever the look.
        QCOMPARE(button.accent(), danger ? AppColors::danger : AppColors::brand);
    }

    // After a refresh the old list stays on screen (no spinner) until the new one arrives; a changed
    // search is a reload and shows the spinner.
    void asyncViewRefreshKeepsOldList()
    {
        source.next = {QStringLiteral("Acme"), QStringLiteral("Bolt")};
        auto *view = new AsyncView(_window);
        _window->layout()->addWidget(view);
        QPointer<QLabel> label;
        view->watch(listProvider, [&label](const QStringList &items) { return fillList(label, items); });
        // watch starts the first run at once, so the face is Loading before any result.
        QCOMPARE(view->face(), AsyncView::Face::Loading);
        QTRY_COMPARE(view->face(), AsyncView::Face::Data);
        QWidget *shown = view->content();
        QCOMPARE(label->text(), QStringLiteral("Acme,Bolt"));

        source.next.append(QStringLiteral("Crane"));
        // Invalidating and flushing starts a rebuild right away (calls reaches 2), but the face
        // stays Data and the old text remains until the new list arrives.
        _container->invalidate(listProvider);
        _container->flush();
        QCOMPARE(source.calls, 2);
        QCOMPARE(view->face(), AsyncView::Face::Data);
        QCOMPARE(label->text(), QStringLiteral("Acme,Bolt"));
        QTRY_COMPARE(label->text(), QStringLiteral("Acme,Bolt,Crane"));
        // The same content widget is kept; only its text changed.
        QCOMPARE(view->content(), shown);

        // A changed search counts as a reload: the face drops to Loading until the filtered "Bolt"
        // arrives.
        _container->set(searchProvider, QStringLiteral("Bo"));
        _container->flush();
        QCOMPARE(view->face(), AsyncView::Face::Loading);
        QTRY_COMPARE(label->text(), QStringLiteral("Bolt"));
        QCOMPARE(view->face(), AsyncView::Face::Data);
    }

    // kind selects what the provider throws: 0 an AppException, 1 a std::runtime_error, 2 an int.
    void asyncViewErrorText_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown");
        QTest::newRow("service error") << 0 << QStringLiteral("Client not found");
        QTest::newRow("runtime error") << 1 << QStringLiteral("Something went wrong");
        QTest::newRow("not an exception class") << 2 << QStringLiteral("Something went wrong");
    }
    // Internal failure texts never reach the screen; "Retry" keeps the error up until the new attempt ends.
    void asyncViewErrorText()
    {
        QFETCH(int, kind);
        QFETCH(QString, shown);
        // Only the AppException message reaches errorText; the SQL text and the thrown int both
        // map to the generic message.
        if (kind == 0)
            source.fail = std::make_exception_ptr(AppException(QStringLiteral("Client not found")));
        else if (kind == 1)
            source.fail = std::make_exception_ptr(std::runtime_error("SQL: relation does not exist"));
        else
            source.fail = std::make_exception_ptr(42);
        auto *view = new AsyncView(_window);
        _window->layout()->addWidget(view);
        QPointer<QLabel> label;
        view->watch(listProvider, [&label](const QStringList &items) { return fillList(label, items); });
        QTRY_COMPARE(view->face(), AsyncView::Face::Error);
        QCOMPARE(view->errorText(), shown);

        // The failure is cleared before Retry, so the second run succeeds with one item.
        source.fail = nullptr;
        source.next = {QStringLiteral("Acme")};
        auto *retry = view->findChild<QPushButton *>(QStringLiteral("retryButton"));
        QVERIFY(retry);
        QTest::mouseClick(retry, Qt::LeftButton);
        // Retry plus flush starts the run at once, but the Error face stays up until that run
        // ends.
        _container->flush();
        QCOMPARE(source.calls, 2);
        QCOMPARE(view->face(), AsyncView::Face::Error);
        QTRY_COMPARE(view->face(), AsyncView::Face::Data);
        QCOMPARE(label->text(), QStringLiteral("Acme"));
    }

    // An unknown key, or a known key in a different case, falls back to the key itself as the
    // label, with muted text.
    void statusChip_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("pill");
        QTest::newRow("draft") << "draft" << "Draft" << QColor(0x8A90A6) << QColor(0xF4F6FB);
        QTest::newRow("unpaid") << "unpaid" << "Unpaid" << QColor(0xC0245E) << QColor(0xFDEBF1);
        QTest::newRow("partial") << "partial" << "Partial" << AppColors::warning << QColor(0xFFF4E0);
        QTest::newRow("paid") << "paid" << "Paid" << QColor(0x3A3AE8) << QColor(0xE8F5FF);
        QTest::newRow("sent") << "sent" << "Sent" << QColor(0x3A3AE8) << QColor(0xEEF0FF);
        QTest::newRow("accepted") << "accepted" << "Accepted" << QColor(0x1A7A4A) << QColor(0xE8F8F0);
        QTest::newRow("rejected") << "rejected" << "Rejected" << QColor(0xC02424) << QColor(0xFDEBEB);
        QTest::newRow("expired") << "expired" << "Expired" << QColor(0x8A90A6) << QColor(0xF4F6FB);
        QTest::newRow("converted") << "converted" << "Converted" << QColor(0x3A3AE8) << QColor(0xE8F5FF);
        QTest::newRow("unknown key") << "cancelled" << "cancelled" << AppColors::muted << QColor(0xF4F6FB);
        QTest::newRow("keys are case-sensitive") << "Paid" << "Paid" << AppColors::muted << QColor(0xF4F6FB);
    }
    void statusChip()
    {
        QFETCH(QString, key);
        QFETCH(QString, label);
        QFETCH(QColor, text);
        QFETCH(QColor, pill);
        // lookFor is a static lookup by key, so no widget is built.
        const StatusChip::Look look = StatusChip::lookFor(key);
        QCOMPARE(look.label, label);
        QCOMPARE(look.text, text);
        QCOMPARE(look.pill, pill);
    }

    // A new notice replaces the one on screen at once; the last one goes after three seconds.
    void snackShowsOneNoticeAtATime()
    {
        // Notices shown through a child land on the window: the findChildren on _window must find
        // exactly one after three calls, and it carries the last message.
        auto *child = new QWidget(_window);
        AppSnack::error(child, QStringLiteral("Could not save"));
        AppSnack::success(child, QStringLiteral("Client saved"));
        AppSnack::error(child, QStringLiteral("No connection"));
        const auto notices = _window->findChildren<QWidget *>(QStringLiteral("appSnack"));
        QCOMPARE(notices.size(), 1);
        QCOMPARE(AppSnack::currentMessage(child), QStringLiteral("No connection"));
        // The notice keeps at least 16 pixels clear of the window's bottom edge.
        QVERIFY(notices.first()->geometry().bottom() <= _window->height() - 16);
        // One second of slack beyond lifetimeMs for the notice to be removed.
        QTRY_VERIFY_WITH_TIMEOUT(!AppSnack::current(child), AppSnack::lifetimeMs + 1000);
    }

    // A notice spans the window, 16 in from either side, however wide the window is, and follows
    // the window when it is resized.
    void snackSpansTheWindow_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("resizedTo");
        QTest::newRow("phone-sized") << 420 << 1280;
        QTest::newRow("wide") << 1280 << 760;
        QTest::newRow("very wide") << 1920 << 420;
    }
    void snackSpansTheWindow()
    {
        QFETCH(int, width);
        QFETCH(int, resizedTo);
        // A resize of a shown window may apply later, so the width is awaited before the notice is
        // created.
        _window->resize(width, 640);
        QTRY_COMPARE(_window->width(), width);
        AppSnack::success(_window, QStringLiteral("Client saved"));
        QWidget *notice = AppSnack::current(_window);
        QVERIFY(notice);
        // 16 pixels in from each side: at 420 wide, x is 16 and the width is 388.
        QCOMPARE(notice->x(), 16);
        QCOMPARE(notice->width(), width - 32);
        QVERIFY(notice->geometry().bottom() <= _window->height() - 16);

        _window->resize(resizedTo, 640);
        // Following a resize happens asynchronously, hence QTRY.
        QTRY_COMPARE(notice->width(), resizedTo - 32);
        QCOMPARE(notice->x(), 16);
    }

    // Multiline when maxLines > 1 or the keyboard is Multiline, except with the Email keyboard,
    // which stays one line even with three lines.
    void textFieldLineBreaks_data()
    {
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<int>("keyboard");
        QTest::addColumn<bool>("multiline");
        using K = AppTextField::KeyboardType;
        QTest::newRow("one line") << 1 << int(K::Unspecified) << false;
        QTest::newRow("three lines") << 3 << int(K::Unspecified) << true;
        QTest::newRow("one line, multiline keyboard") << 1 << int(K::Multiline) << true;
        QTest::newRow("three lines, e-mail keyboard") << 3 << int(K::Email) << false;
    }
    void textFieldLineBreaks()
    {
        QFETCH(int, maxLines);
        QFETCH(int, keyboard);
        QFETCH(bool, multiline);
        auto *field = new AppTextField(QStringLiteral("Address"),
                                       {.maxLines = maxLines, .keyboardType = AppTextField::KeyboardType(keyboard)}, _window);
        _window->layout()->addWidget(field);
        // The label rests inside the field until focus arrives, then floats.
        QVERIFY(!field->isLabelFloating());
        field->editor()->setFocus();
        QTRY_VERIFY(field->isLabelFloating());
        QTest::keyClicks(field->editor(), QStringLiteral("12 MG Road"));
        // Return inserts a newline only in multiline fields; otherwise it is dropped and the two
        // pieces join.
        QTest::keyClick(field->editor(), Qt::Key_Return);
        QTest::keyClicks(field->editor(), QStringLiteral("Pune"));
        QCOMPARE(field->isMultiline(), multiline);
        QCOMPARE(field->text(), multiline ? QStringLiteral("12 MG Road\nPune") : QStringLiteral("12 MG RoadPune"));
        field->editor()->clearFocus();
        QVERIFY(field->isLabelFloating()); // text keeps the label up
    }

    // Questions answered in advance never show a window.
    void dialogNextAnswer()
    {
        // With an answer queued, confirm resolves without a window, and lastAskedTitle still
        // records what was asked.
        AppDialog::setNextAnswer(true);
        QVERIFY(testsupport::await(AppDialog::confirm(_window, {.title = QStringLiteral("Delete client?")}), 1000));
        QCOMPARE(AppDialog::lastAskedTitle(), QStringLiteral("Delete client?"));
        AppDialog::setNextAnswer(false);
        QVERIFY(!testsupport::await(AppDialog::confirm(_window, {.title = QStringLiteral("Sign out?")}), 1000));

        // FileDialog has the same kind of hook for file names.
        FileDialog::setNextFileName(QStringLiteral("/tmp/logo.png"));
        QCOMPARE(FileDialog::openImage(_window), QStringLiteral("/tmp/logo.png"));
    }

    // Without a hook the real dialog answers through its buttons.
    void dialogAnsweredByButtons()
    {
        // No answer is queued in this test, so a real confirmDialog is created and must be
        // answered by its button.
        auto task = AppDialog::confirm(_window, {.title = QStringLiteral("Sign out?"), .message = QStringLiteral("You can sign in again."), .danger = true});
        QDialog *dialog = nullptr;
        // The assignment sits inside QTRY_VERIFY, with double parentheses, so dialog is set once
        // it appears.
        QTRY_VERIFY((dialog = _window->findChild<QDialog *>(QStringLiteral("confirmDialog"))));
        QTest::mouseClick(dialog->findChild<AppButton *>(QStringLiteral("confirmButton")), Qt::LeftButton);
        QVERIFY(testsupport::await(std::move(task), 1000));
    }

    // Answered while the event loop runs, as in the app: the answer must arrive, and the dialog goes.
    void dialogAnsweredInsideEventLoop_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("confirm") << "confirmButton" << true;
        QTest::newRow("cancel") << "cancelButton" << false;
    }
    void dialogAnsweredInsideEventLoop()
    {
        QFETCH(QString, button);
        QFETCH(bool, confirmed);
        QPointer<QDialog> dialog;
        // The timer fires inside the await's event loop, while confirm is still waiting, as it
        // would in the app.
        QTimer::singleShot(50, _window, [&] {
            dialog = _window->findChild<QDialog *>(QStringLiteral("confirmDialog"));
            QVERIFY(dialog);
            QTest::mouseClick(dialog->findChild<AppButton *>(button), Qt::LeftButton);
        });
        QCOMPARE(testsupport::await(AppDialog::confirm(_window, {.title = QStringLiteral("Delete client?")}), 2000), confirmed);
        // The dialog still exists when the answer returns and is deleted later, hence QTRY for its
        // disappearance.
        QVERIFY(dialog);
        QTRY_VERIFY(!dialog);
    }

    // A dialog whose window closes under it counts as "no" instead of leaving the caller waiting.
    void dialogParentDestroyedMeansNo()
    {
        // screen is a child of the window; deleting it 50 ms in removes the dialog's parent while
        // confirm waits.
        auto *screen = new QWidget(_window);
        _window->layout()->addWidget(screen);
        QTimer::singleShot(50, _window, [screen] { delete screen; });
        // A destroyed parent must resolve to false well within the 2000 ms limit.
        QVERIFY(!testsupport::await(AppDialog::confirm(screen, {.title = QStringLiteral("Discard changes?")}), 2000));
    }

private:
    // Owned by the test, created in init and deleted in cleanup after the window.
    state::ProviderContainer *_container = nullptr;
    QWidget *_window = nullptr;
};

QTEST_MAIN(TestSharedControls)
#include "tst_shared_controls.moc"
