// The route table, the sign-in gate and the router's stack operations, without a session.

#include "app_shell/app_shell.h"
#include "app_shell/placeholder_screen.h"
#include "app_shell/route_table.h"
#include "core/router/router.h"
#include "core/state/provider_container.h"
#include "support/await.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTest>

// Registering AuthStatus with the meta-type system lets QTest::addColumn and QFETCH carry it as a
// data column.
Q_DECLARE_METATYPE(AuthStatus)

namespace {
// A router over the app's table whose redirect answers for a fixed status.
struct Fixture {
    // The sign-in screens find their services through the current container.
    state::ProviderContainer container;
    // The comma expression runs setCurrent while the members are built; declared between container
    // and router, it makes the container current before the router or any page exists.
    bool current = (state::ProviderContainer::setCurrent(&container), true);
    // The redirect reads this field on every call, so a test sets it after construction and before
    // navigating; while it stays checking, the redirect table expects no redirect for any path.
    AuthStatus status = AuthStatus::checking;
    QStackedWidget host;
    // The redirect captures this rather than a copy of status, so each later change of f.status
    // governs the next navigation.
    Router router{appRoutes(), appShellRoute(),
                  [this](const QString &path, const QVariant &payload) { return appRedirect(status, path, payload); }};
    Fixture()
    {
        // 420 px is narrower than the 900 px at which the shell test first sees a rail, so any
        // shell here shows the bottom bar.
        host.resize(420, 720);
        // Attached before any go, so the first page built is placed in host.
        router.attach(&host);
        host.show();
    }
    QString pageTitle() const
    {
        // A stand-in names its screen; a real screen is known by its object name.
        auto *p = qobject_cast<PlaceholderScreen *>(router.currentPage());
        // Falls back from a placeholder's title to the page's object name, and to an empty string
        // when no page is current; the matching rows expect names such as "builderScreen".
        return p ? p->title() : router.currentPage() ? router.currentPage()->objectName() : QString();
    }
};
} // namespace

// Each slot with a _data twin runs once per row of that table, with the row's values fetched by
// column name.
class TestRouter : public QObject {
    Q_OBJECT

private slots:
    void redirect_data()
    {
        QTest::addColumn<AuthStatus>("status");
        QTest::addColumn<QString>("path");
        // An empty expected value means appRedirect returned no target.
        QTest::addColumn<QString>("expected"); // empty: no redirect
        const auto in = AuthStatus::authenticated;
        const auto out = AuthStatus::unauthenticated;
        const auto checking = AuthStatus::checking;
        // While the session is still being checked nothing is redirected, not even "/".
        QTest::newRow("checking: /") << checking << "/" << "";
        QTest::newRow("checking: /dashboard") << checking << "/dashboard" << "";
        QTest::newRow("checking: /clients/7") << checking << "/clients/7" << "";
        QTest::newRow("out: /") << out << "/" << "/onboarding";
        QTest::newRow("out: /dashboard") << out << "/dashboard" << "/onboarding";
        QTest::newRow("out: /clients/7") << out << "/clients/7" << "/onboarding";
        QTest::newRow("out: /settings") << out << "/settings" << "/onboarding";
        // Signed out, "/login", "/onboarding" and the forgot-password locations stay public; the
        // rows below expect "/loginx" and "/setup/extra" to be private while "/forgot-passwordx"
        // is not.
        QTest::newRow("out: /login") << out << "/login" << "";
        QTest::newRow("out: /onboarding") << out << "/onboarding" << "";
        // "/setup" is private when signed out but, per the signed-in rows, reachable when signed
        // in.
        QTest::newRow("out: /setup needs a business") << out << "/setup" << "/onboarding";
        QTest::newRow("out: /forgot-password") << out << "/forgot-password" << "";
        QTest::newRow("out: /forgot-password/sent") << out << "/forgot-password/sent" << "";
        QTest::newRow("out: /forgot-passwordx") << out << "/forgot-passwordx" << "";
        QTest::newRow("out: /loginx is private") << out << "/loginx" << "/onboarding";
        QTest::newRow("out: /setup/extra is private") << out << "/setup/extra" << "/onboarding";
        // Signed in, the entry and sign-in locations send the user to "/dashboard".
        QTest::newRow("in: /") << in << "/" << "/dashboard";
        QTest::newRow("in: /login") << in << "/login" << "/dashboard";
        QTest::newRow("in: /onboarding") << in << "/onboarding" << "/dashboard";
        QTest::newRow("in: /setup") << in << "/setup" << "";
        QTest::newRow("in: /forgot-password") << in << "/forgot-password" << "";
        QTest::newRow("in: /dashboard") << in << "/dashboard" << "";
        QTest::newRow("in: /quotations/q1/pdf") << in << "/quotations/q1/pdf" << "";
        // An unknown location is not redirected; it reaches the not-found page checked in
        // unknownLocation.
        QTest::newRow("in: unknown") << in << "/nowhere" << "";
    }
    void redirect()
    {
        QFETCH(AuthStatus, status);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        // value_or(QString()) turns "no redirect" into an empty string so it can be compared with
        // the expected column.
        QCOMPARE(appRedirect(status, path).value_or(QString()), expected);
    }

    // The code screen arrives as the payload; without it there is no code to enter.
    void otpVerifyNeedsCodeScreen_data()
    {
        QTest::addColumn<AuthStatus>("status");
        QTest::addColumn<bool>("withScreen");
        QTest::addColumn<QString>("expected");
        QTest::newRow("out, with screen") << AuthStatus::unauthenticated << true << "";
        QTest::newRow("out, without") << AuthStatus::unauthenticated << false << "/login";
        QTest::newRow("in, with screen") << AuthStatus::authenticated << true << "";
        QTest::newRow("in, without") << AuthStatus::authenticated << false << "/login";
        // While checking, even a missing screen is not redirected.
        QTest::newRow("checking, without") << AuthStatus::checking << false << "";
    }
    void otpVerifyNeedsCodeScreen()
    {
        QFETCH(AuthStatus, status);
        QFETCH(bool, withScreen);
        QFETCH(QString, expected);
        QWidget screen;
        // The screen is passed as a QWidget pointer inside the QVariant; an invalid QVariant
        // stands for no screen. Only appRedirect sees it, no page is opened.
        const QVariant payload = withScreen ? QVariant::fromValue<QWidget *>(&screen) : QVariant();
        QCOMPARE(appRedirect(status, QStringLiteral("/otp-verify"), payload).value_or(QString()), expected);
    }

    // The gate runs again on every change of the session, with the payload the page was opened with.
    void gateRerunKeepsPayload()
    {
        Fixture f;
        f.status = AuthStatus::unauthenticated;
        f.router.go(QStringLiteral("/login"));
        auto *code = new QLabel(QStringLiteral("code screen"));
        // The label is handed over as the payload and becomes the page shown for "/otp-verify".
        f.router.push(QStringLiteral("/otp-verify"), QVariant::fromValue<QWidget *>(code));
        RouterRefresh refresh;
        f.router.setRefreshListenable(&refresh);
        // Notifying the listenable makes the router run the gate again on the page already open.
        refresh.notifyListeners();
        // The 20 ms wait lets a rerun that happens after notifyListeners returns finish before the
        // checks.
        QTest::qWait(20);
        // Had the rerun lost the payload, the redirect rows expect "/otp-verify" to send a
        // signed-out user to "/login".
        QCOMPARE(f.router.location(), QStringLiteral("/otp-verify"));
        QCOMPARE(f.router.currentPage(), code);
    }

    // Literal segments come before `:id`, so "new" never reaches a detail screen.
    void matching_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("title");
        // "/quotations/new/pdf" still matches the ":id/pdf" pattern with id "new": the literal
        // only wins over ":id" at the same depth.
        QTest::newRow("new quotation") << "/quotations/new" << "/quotations/new" << "" << "builderScreen";
        QTest::newRow("quotation") << "/quotations/q-12" << "/quotations/:id" << "q-12" << "quotationDetailScreen";
        QTest::newRow("quotation pdf") << "/quotations/new/pdf" << "/quotations/:id/pdf" << "new" << "pdfPreviewScreen";
        QTest::newRow("invoice pdf") << "/invoices/i-3/pdf" << "/invoices/:id/pdf" << "i-3" << "pdfPreviewScreen";
        QTest::newRow("rate card") << "/rate-card" << "/rate-card" << "" << "rateCardExportScreen";
        QTest::newRow("quotation edit") << "/quotations/q-12/edit" << "/quotations/:id/edit" << "q-12" << "quotationEditScreen";
        QTest::newRow("new invoice") << "/invoices/new" << "/invoices/new" << "" << "builderScreen";
        QTest::newRow("invoice") << "/invoices/i-3" << "/invoices/:id" << "i-3" << "invoiceDetailScreen";
        QTest::newRow("new client") << "/clients/new" << "/clients/new" << "" << "addClientScreen";
        QTest::newRow("client") << "/clients/c-9" << "/clients/:id" << "c-9" << "clientDetailScreen";
        // The query string is dropped before matching, so the id is "c-9", not "c-9?tab=notes".
        QTest::newRow("query is not part of the path") << "/clients/c-9?tab=notes" << "/clients/:id" << "c-9" << "clientDetailScreen";
        QTest::newRow("tax rates") << "/tax-rates" << "/tax-rates" << "" << "taxRatesScreen";
    }
    void matching()
    {
        QFETCH(QString, location);
        QFETCH(QString, pattern);
        QFETCH(QString, id);
        QFETCH(QString, title);
        // The fixture keeps the status at checking, so no redirect stands between go and the
        // matched screen.
        Fixture f;
        // match is checked on its own before go, so a wrong pattern is caught apart from a wrong
        // screen.
        const auto m = f.router.match(location);
        QVERIFY(m);
        QCOMPARE(m->pattern, pattern);
        QCOMPARE(m->param(QStringLiteral("id")), id);
        f.router.go(location);
        QCOMPARE(f.pageTitle(), title);
        // Full-window routes cover the navigation bar, even below "/clients".
        QVERIFY(!f.router.isShellShown());
    }

    void unknownLocation_data()
    {
        QTest::addColumn<QString>("location");
        QTest::newRow("no route") << "/reports";
        // Extra segments or an empty ":id" segment match no pattern.
        QTest::newRow("too deep") << "/clients/c-1/notes/2";
        QTest::newRow("empty id") << "/quotations//pdf";
    }
    void unknownLocation()
    {
        QFETCH(QString, location);
        Fixture f;
        f.router.go(location);
        // The location is kept as given even though no route matched.
        QCOMPARE(f.router.location(), location);
        QCOMPARE(f.router.currentPage()->objectName(), QStringLiteral("notFoundPage"));
    }

    void selectedArea_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<int>("index");
        QTest::newRow("dashboard") << "/dashboard" << 0;
        QTest::newRow("documents") << "/documents" << 1;
        QTest::newRow("clients") << "/clients" << 2;
        QTest::newRow("services") << "/services" << 3;
        QTest::newRow("settings") << "/settings" << 4;
        // The query is ignored when picking the selected item: "/clients?filter=active" still
        // selects index 2.
        QTest::newRow("with a query") << "/clients?filter=active" << 2;
    }
    void selectedArea()
    {
        QFETCH(QString, location);
        QFETCH(int, index);
        Fixture f;
        f.status = AuthStatus::authenticated;
        f.router.go(location);
        QVERIFY(f.router.isShellShown());
        auto *shell = qobject_cast<AppShell *>(f.router.shellWidget());
        QVERIFY(shell);
        QCOMPARE(shell->inner()->navBar()->selectedIndex(), index);
        QVERIFY(shell->inner()->navBar()->item(index)->isSelected());
    }

    // Tapping the bar switches areas with "go": the frame stays, the old area page goes, no way back.
    void navBarSwitchesAreasInsideOneShell()
    {
        Fixture f;
        f.status = AuthStatus::authenticated;
        f.router.go(QStringLiteral("/dashboard"));
        QWidget *frame = f.router.shellWidget();
        QPointer<QWidget> home = f.router.currentPage();
        auto *shell = qobject_cast<AppShell *>(frame);
        // Item 2 is the Clients area.
        QTest::mouseClick(shell->inner()->navBar()->item(2), Qt::LeftButton);
        QCOMPARE(f.router.location(), QStringLiteral("/clients"));
        QCOMPARE(f.router.shellWidget(), frame);
        QCOMPARE(shell->inner()->navBar()->selectedIndex(), 2);
        QCOMPARE(f.router.stack(), QStringList{QStringLiteral("/clients")});
        QVERIFY(!f.router.canPop());
        // The old page is deleted later, so QTRY_VERIFY polls the event loop until the QPointer is
        // cleared.
        QTRY_VERIFY(!home);
    }

    // Going to the area already on screen (its nav item tapped again) keeps its page as it is;
    // anything pushed over the frame still goes. Any other location builds a new page.
    void goToShownArea_data()
    {
        QTest::addColumn<QString>("pushed"); // pushed over the area first, or nothing
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("kept");
        // Only the exact location of the area on screen keeps its page, even with a full-window
        // page pushed over it.
        QTest::newRow("the same area") << "" << "/clients" << true;
        QTest::newRow("the same area under a full-window page") << "/clients/new" << "/clients" << true;
        QTest::newRow("another area") << "" << "/documents" << false;
        // A query makes it a different location, so a new page is built.
        QTest::newRow("the same area with a query") << "" << "/clients?filter=active" << false;
        // Pushing "/settings" over "/clients" puts a second area on screen, so going back to
        // "/clients" rebuilds it.
        QTest::newRow("the area under a pushed area") << "/settings" << "/clients" << false;
    }
    void goToShownArea()
    {
        QFETCH(QString, pushed);
        QFETCH(QString, target);
        QFETCH(bool, kept);
        Fixture f;
        f.status = AuthStatus::authenticated;
        f.router.go(QStringLiteral("/clients"));
        QWidget *frame = f.router.shellWidget();
        QPointer<QWidget> page = f.router.currentPage();
        if (!pushed.isEmpty())
            f.router.push(pushed);

        f.router.go(target);
        // Flushes deferred deletions so the QPointer below shows whether the old page was really
        // destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(f.router.location(), target);
        // Whatever was pushed, go leaves a one-entry stack holding the target.
        QCOMPARE(f.router.stack(), QStringList{target});
        QVERIFY(!f.router.canPop());
        QVERIFY(f.router.isShellShown());
        // The host shows the shell frame, not a leftover full-window page.
        QCOMPARE(f.host.currentWidget(), f.router.shellWidget());
        QVERIFY(f.router.currentPage()->isVisible());
        if (kept) {
            QCOMPARE(f.router.shellWidget(), frame);
            QVERIFY(page);
            QCOMPARE(f.router.currentPage(), page.data());
        } else {
            QVERIFY(!page);
            QVERIFY(f.router.currentPage());
        }
    }

    void pushPopWithResult()
    {
        Fixture f;
        f.status = AuthStatus::authenticated;
        f.router.go(QStringLiteral("/clients"));
        // The returned handle resolves with the value given to pop for this page.
        auto result = f.router.pushForResult(QStringLiteral("/clients/new"));
        QCOMPARE(f.router.stack(), (QStringList{QStringLiteral("/clients"), QStringLiteral("/clients/new")}));
        QVERIFY(!f.router.isShellShown());
        QVERIFY(f.router.canPop());
        f.router.pop(QStringLiteral("c-42"));
        // await waits at most 1000 ms for the result.
        QCOMPARE(testsupport::await(std::move(result), 1000).toString(), QStringLiteral("c-42"));
        QCOMPARE(f.router.location(), QStringLiteral("/clients"));
        QVERIFY(f.router.isShellShown());
    }

    // A saved document replaces the builder: back from the detail returns to the list, not the builder.
    void pushReplacement()
    {
        Fixture f;
        f.status = AuthStatus::authenticated;
        f.router.go(QStringLiteral("/documents"));
        auto closed = f.router.pushForResult(QStringLiteral("/quotations/new"));
        // pushReplacement swaps the top entry: the builder is replaced, not stacked under the
        // detail.
        f.router.pushReplacement(QStringLiteral("/quotations/q-1"));
        // The replaced page's pending result completes with an invalid QVariant.
        QVERIFY(!testsupport::await(std::move(closed), 1000).isValid());
        QCOMPARE(f.router.stack(), (QStringList{QStringLiteral("/documents"), QStringLiteral("/quotations/q-1")}));
        f.router.pop();
        QCOMPARE(f.router.location(), QStringLiteral("/documents"));
        // Popping a one-entry stack does nothing.
        f.router.pop(); // the last page stays
        QCOMPARE(f.router.location(), QStringLiteral("/documents"));
    }

    // An area pushed over a full-window page opens a second frame; switching areas afterwards keeps a
    // single frame and leaves nothing behind it to pop into.
    void goToAreaFromSecondShell()
    {
        Fixture f;
        f.status = AuthStatus::authenticated;
        f.router.go(QStringLiteral("/dashboard"));
        f.router.push(QStringLiteral("/clients/new"));
        // An area pushed over a full-window page shows a shell again on top of the stack.
        f.router.push(QStringLiteral("/settings"));
        QCOMPARE(f.router.stack(), (QStringList{QStringLiteral("/dashboard"), QStringLiteral("/clients/new"), QStringLiteral("/settings")}));
        QVERIFY(f.router.isShellShown());

        // go clears all three entries and leaves a single frame for "/clients".
        f.router.go(QStringLiteral("/clients"));
        QCOMPARE(f.router.stack(), QStringList{QStringLiteral("/clients")});
        QCOMPARE(f.router.location(), QStringLiteral("/clients"));
        QVERIFY(!f.router.canPop());
        auto *shell = qobject_cast<AppShell *>(f.router.shellWidget());
        QVERIFY(shell);
        QCOMPARE(f.host.currentWidget(), shell);
        QVERIFY(shell->isAncestorOf(f.router.currentPage()));
        QCOMPARE(shell->inner()->navBar()->selectedIndex(), 2);

        // With one entry left, these three pops change nothing.
        for (int i = 0; i < 3; ++i)
            f.router.pop();
        QCOMPARE(f.router.location(), QStringLiteral("/clients"));
        QCOMPARE(f.router.stack(), QStringList{QStringLiteral("/clients")});
        QVERIFY(f.router.isShellShown());
    }

    // The result given to pop reaches the caller even when the page was the only one in its frame.
    void popResultFromOwnShell()
    {
        Fixture f;
        f.status = AuthStatus::authenticated;
        // Started on a full-window page, so there is no shell until the area is pushed.
        f.router.go(QStringLiteral("/clients/new"));
        // "/services" gets a shell frame of its own, holding only this page.
        auto result = f.router.pushForResult(QStringLiteral("/services"));
        QVERIFY(f.router.isShellShown());
        QCOMPARE(f.router.stack(), (QStringList{QStringLiteral("/clients/new"), QStringLiteral("/services")}));
        f.router.pop(QStringLiteral("s-7"));
        QCOMPARE(testsupport::await(std::move(result), 1000).toString(), QStringLiteral("s-7"));
        QCOMPARE(f.router.location(), QStringLiteral("/clients/new"));
        // Popping the only page of that frame removes the frame as well, so shellWidget returns
        // null.
        QVERIFY(!f.router.isShellShown());
        QVERIFY(!f.router.shellWidget());
    }

    // The payload of "/otp-verify" is the screen itself.
    void payloadIsShown()
    {
        Fixture f;
        f.status = AuthStatus::unauthenticated;
        f.router.go(QStringLiteral("/login"));
        auto *code = new QWidget;
        code->setObjectName(QStringLiteral("codeScreen"));
        // The payload widget itself becomes the page and the host's current widget; no page is
        // built for it.
        f.router.push(QStringLiteral("/otp-verify"), QVariant::fromValue<QWidget *>(code));
        QCOMPARE(f.router.currentPage(), code);
        QCOMPARE(f.host.currentWidget(), code);
        // Without one there is no code to enter: the user asks for one.
        f.router.push(QStringLiteral("/otp-verify"));
        QCOMPARE(f.router.location(), QStringLiteral("/login"));
    }

    // A push to a private location while signed out lands on the redirect target instead.
    void navigationIsRedirected()
    {
        Fixture f;
        f.status = AuthStatus::unauthenticated;
        f.router.go(QStringLiteral("/login"));
        // Signed out, the private client location is redirected to "/onboarding".
        f.router.push(QStringLiteral("/clients/c-1"));
        QCOMPARE(f.router.location(), QStringLiteral("/onboarding"));
        f.router.go(QStringLiteral("/"));
        // "/" is redirected to "/onboarding" too, and go leaves only that one entry.
        QCOMPARE(f.router.stack(), QStringList{QStringLiteral("/onboarding")});
    }
};

// The .moc include below is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestRouter)
#include "tst_router.moc"
