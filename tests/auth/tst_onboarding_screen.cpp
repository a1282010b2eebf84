// The onboarding slides: turning by themselves until the user drags them, the dots, and the two
// ways into the sign-in screen.

#include "core/widgets/app_button.h"
#include "features/auth/presentation/onboarding_screen.h"
#include "features/auth/presentation/auth_widgets.h"
#include "auth_fixture.h"

#include <QTest>
#include <QTimer>

using authtest::AuthFixture;

namespace {

// The auto-advance interval goes into OnboardingTimings so cases can use short intervals and see
// slides turn quickly.
OnboardingScreen *openOnboarding(AuthFixture &f, int autoAdvanceMs)
{
    auto *s = f.open(QStringLiteral("/onboarding"), new OnboardingScreen(*f.router, OnboardingTimings{autoAdvanceMs}));
    f.show();
    return s;
}

} // namespace

class TestOnboardingScreen : public QObject {
    Q_OBJECT

private slots:
    void slidesTurnByThemselvesAndWrap();
    void dragHandsControlToTheUser();
    void bothActionsOpenSignIn_data();
    void bothActionsOpenSignIn();
};

void TestOnboardingScreen::slidesTurnByThemselvesAndWrap()
{
    {
        AuthFixture f;
        // The inner block checks the default timing with its own fixture, which is destroyed
        // before the second fixture is built.
        auto *s = openOnboarding(f, OnboardingTimings{}.autoAdvanceMs);
        QCOMPARE(s->page(), 0);
        auto *timer = s->findChild<QTimer *>();
        QVERIFY(timer && timer->isActive());
        // A default-constructed OnboardingTimings is expected to give a 4000 ms interval on the
        // active timer.
        QCOMPARE(timer->interval(), 4000);
    }
    AuthFixture f;
    auto *s = openOnboarding(f, 120);
    QList<int> pages;
    // Every page change is recorded so the order of slides can be compared once enough changes
    // have happened.
    connect(s->pager(), &SlidePager::pageChanged, s, [&](int p) { pages << p; });
    QTRY_VERIFY_WITH_TIMEOUT(pages.size() >= 6, 5000);
    // With a 120 ms interval the pages run 1 to 4 and then wrap to 0, so there are five slides,
    // numbered 0 to 4.
    QCOMPARE(pages.mid(0, 6), (QList<int>{1, 2, 3, 4, 0, 1}));
    QVERIFY(s->isAutoAdvancing());
}

void TestOnboardingScreen::dragHandsControlToTheUser()
{
    AuthFixture f;
    auto *s = openOnboarding(f, 150);
    SlidePager *pager = s->pager();
    // The drag starts at three quarters of the width and moves left 160 px in 10 px steps, so the
    // pager sees it as a drag toward the next slide.
    const QPoint start(pager->width() * 3 / 4, pager->height() / 2);
    QTest::mousePress(pager, Qt::LeftButton, {}, start);
    for (int dx = 10; dx <= 160; dx += 10)
        QTest::mouseMove(pager, start - QPoint(dx, 0));
    QTest::mouseRelease(pager, Qt::LeftButton, {}, start - QPoint(160, 0));

    // Auto-advance is expected to be off as soon as the drag ends.
    QVERIFY(!s->isAutoAdvancing());
    // QTRY because the pager settles on slide 1 over time; the check against 1.0 is exact.
    QTRY_COMPARE(pager->position(), 1.0);
    QCOMPARE(s->page(), 1);
    // Well past several auto-advance intervals: the slide stays where the user put it.
    QTest::qWait(600);
    QCOMPARE(s->page(), 1);
    QCOMPARE(pager->position(), 1.0);

    // The dots follow the slide shown: the current one long, the others short.
    auto *dots = s->findChild<PageDots *>();
    // The current dot is 24 wide and each other dot 7, so the dot widths follow the slide shown.
    QCOMPARE(dots->dotWidth(1), 24.0);
    for (int i : {0, 2, 3, 4})
        QCOMPARE(dots->dotWidth(i), 7.0);
}

void TestOnboardingScreen::bothActionsOpenSignIn_data()
{
    QTest::addColumn<QString>("control");
    QTest::newRow("Get started") << "getStartedButton";
    QTest::newRow("Log in link") << "loginLink";
}

void TestOnboardingScreen::bothActionsOpenSignIn()
{
    QFETCH(QString, control);
    AuthFixture f;
    auto *s = openOnboarding(f, 4000);
    // The control is looked up as a plain QWidget by object name, so the same lookup finds both
    // the button and the link.
    QTest::mouseClick(s->findChild<QWidget *>(control), Qt::LeftButton);
    // The stack ends up holding only /login, so both actions replace /onboarding instead of
    // pushing on top of it.
    QCOMPARE(f.router->stack(), QStringList{"/login"});
}

QTEST_MAIN(TestOnboardingScreen)
#include "tst_onboarding_screen.moc"
