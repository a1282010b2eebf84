// The profile setup step: what is stored (and what is left alone), the finishing pause, skipping,
// a refused save and the signed-out case.

#include "core/utils/app_snack.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text_field.h"
#include "features/auth/presentation/profile_setup_screen.h"
#include "auth_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using authtest::AuthFixture;
using testsupport::RecordedRequest;
using testsupport::Reply;

namespace {

// A profile that already has a city and a phone: empty fields must leave them as they are.
QJsonObject knownBusiness()
{
    // Adds a city and a phone to the shared signed-in business. The save rows can then show that
    // blank fields keep these stored values instead of clearing them.
    QJsonObject b = authtest::business;
    b["city"] = "Pune";
    b["phone"] = "020 1234 5678";
    return b;
}

// The service keeps what it is sent.
Reply storedAsSent(const RecordedRequest &r)
{
    // Echoes the request body back as the stored record, with an id added. The session's business
    // after a save is then exactly what the screen sent.
    QJsonObject o = r.json().toObject();
    o["id"] = "b1";
    return Reply::json(200, o);
}

// Opens a setup screen at /setup on the fixture's router and shows the window. pauseMs becomes the
// screen's finishing pause: 300 ms unless a test passes the screen's own default.
ProfileSetupScreen *openSetup(AuthFixture &f, int pauseMs = 300)
{
    auto *s = f.open(QStringLiteral("/setup"), new ProfileSetupScreen(*f.router, ProfileSetupTimings{pauseMs}));
    f.show();
    return s;
}

// Finds the named AppTextField and types into its inner line edit key by key, as a user would. An
// unknown field name dereferences null.
void type(ProfileSetupScreen *s, const char *field, const QString &text)
{
    QTest::keyClicks(s->findChild<AppTextField *>(QString::fromLatin1(field))->lineEdit(), text);
}

// Returns null when no button has that object name.
AppButton *button(ProfileSetupScreen *s, const char *name) { return s->findChild<AppButton *>(QString::fromLatin1(name)); }

} // namespace

// Each slot builds its own AuthFixture, so no server script, session or window carries over
// between tests. Each _data slot feeds rows to the slot of the same name.
class TestProfileSetupScreen : public QObject {
    Q_OBJECT

private slots:
    void save_data();
    void save();
    void skipSendsNothingAndPauses();
    void skipWhileSavingEntersOnce();
    void refusedSaveKeepsForm();
    void signedOutDoesNothing();
    void gstRegistration_data();
    void gstRegistration();
};

// Typed values come in the fixed order phone, address, city, GSTIN, PAN, matching the fields array
// in save(). A null QJsonValue in stored means the key must be present in the body as null, not
// missing.
void TestProfileSetupScreen::save_data()
{
    QTest::addColumn<QStringList>("typed"); // phone, address, city, GSTIN, PAN
    QTest::addColumn<QJsonObject>("stored"); // the five keys as sent

    // With nothing typed, phone and city go out as knownBusiness holds them and the other three go
    // out as null.
    QTest::newRow("all empty: profile unchanged")
        << QStringList{"", "", "", "", ""}
        << QJsonObject{{"phone", "020 1234 5678"}, {"address", QJsonValue()}, {"city", "Pune"}, {"gstin", QJsonValue()}, {"pan", QJsonValue()}};
    // Whitespace-only input counts as empty, so this row expects the same body as the row above.
    QTest::newRow("blanks count as empty")
        << QStringList{"   ", " ", "  ", "", "   "}
        << QJsonObject{{"phone", "020 1234 5678"}, {"address", QJsonValue()}, {"city", "Pune"}, {"gstin", QJsonValue()}, {"pan", QJsonValue()}};
    // Surrounding spaces are stripped before sending: " Mumbai" goes out as "Mumbai" and replaces
    // the stored city.
    QTest::newRow("entered values trimmed")
        << QStringList{" +91 98765 43210 ", "12 MG Road ", " Mumbai", "27AABCR1234F1Z5 ", " AABCR1234F"}
        << QJsonObject{{"phone", "+91 98765 43210"}, {"address", "12 MG Road"}, {"city", "Mumbai"}, {"gstin", "27AABCR1234F1Z5"},
                       {"pan", "AABCR1234F"}};
}

void TestProfileSetupScreen::save()
{
    QFETCH(QStringList, typed);
    QFETCH(QJsonObject, stored);
    AuthFixture f;
    f.signIn(knownBusiness());
    f.h.server.on("PUT", "/business", storedAsSent);
    auto *s = openSetup(f);
    // The subline names the signed-in business; signedOutDoesNothing checks the text shown without
    // one.
    QCOMPARE(s->findChild<QLabel *>(QStringLiteral("subline"))->text(),
             QString("Details for Rao Interiors — shown on every document you send."));
    const char *fields[] = {"phoneField", "addressField", "cityField", "gstinField", "panField"};
    for (int i = 0; i < 5; ++i)
        type(s, fields[i], typed.at(i));

    // isSaving is checked straight after the click, without waiting, so the screen must mark
    // itself busy before the request completes.
    QTest::mouseClick(button(s, "saveButton"), Qt::LeftButton);
    QVERIFY(s->isSaving());
    QTRY_VERIFY(s->isDone());
    QVERIFY(s->successOverlay()->isVisible());
    // QTRY_COMPARE waits out the 300 ms pause. A stack holding only /dashboard shows setup was
    // replaced rather than covered.
    QTRY_COMPARE(f.router->stack(), QStringList{"/dashboard"});

    const auto sent = f.h.server.requests("PUT", "/business");
    // One PUT carries the whole profile.
    QCOMPARE(sent.size(), 1);
    const QJsonObject body = sent.at(0).json().toObject();
    for (const QString &key : stored.keys())
        QCOMPARE(body.value(key), stored.value(key));
    // The name is not a form field, yet it must still travel in the body unchanged.
    QCOMPARE(body.value("name"), QJsonValue("Rao Interiors"));
    // Every screen sees the stored profile.
    const Business now = *f.h.container.read(authControllerProvider).business;
    // value_or("absent") and toString("absent") map an empty optional and a null JSON value to the
    // same text. A key sent as null must therefore leave that field empty in the session, while a
    // sent text must appear there.
    QCOMPARE(now.phone.value_or("absent"), stored.value("phone").toString("absent"));
    QCOMPARE(now.city.value_or("absent"), stored.value("city").toString("absent"));
    QCOMPARE(now.pan.value_or("absent"), stored.value("pan").toString("absent"));
}

// Skipping with text typed marks the screen done and shows the overlay at once, without a request.
// The default pause is used, and location is still /setup after 400 ms, so this passes only while
// that default outlasts the wait.
void TestProfileSetupScreen::skipSendsNothingAndPauses()
{
    AuthFixture f;
    f.signIn();
    auto *s = openSetup(f, ProfileSetupTimings{}.finishPauseMs);
    type(s, "phoneField", QStringLiteral("98765 43210"));
    QTest::mouseClick(button(s, "skipButton"), Qt::LeftButton);
    QVERIFY(s->isDone());
    QVERIFY(s->successOverlay()->isVisible());
    QTest::qWait(400);
    QCOMPARE(f.router->location(), QString("/setup"));
    QTRY_COMPARE(f.router->stack(), QStringList{"/dashboard"});
    QVERIFY(f.h.server.requests("PUT", "/business").isEmpty());
}

void TestProfileSetupScreen::skipWhileSavingEntersOnce()
{
    AuthFixture f;
    f.signIn();
    // The reply is held back 300 ms so that both the second save click and the skip land while the
    // request is still open.
    f.h.server.on("PUT", "/business", [](const RecordedRequest &r) { return storedAsSent(r).after(300); });
    auto *s = openSetup(f);
    int navigations = 0;
    // Counts arrivals at /dashboard only, so entering the dashboard twice would show up as 2.
    connect(f.router.get(), &Router::locationChanged, s, [&](const QString &l) { navigations += l == QLatin1String("/dashboard"); });
    type(s, "phoneField", QStringLiteral("98765 43210"));
    QTest::mouseClick(button(s, "saveButton"), Qt::LeftButton);
    QTest::mouseClick(button(s, "saveButton"), Qt::LeftButton); // busy: ignored
    // Skipping mid-save navigates at once instead of waiting for the reply.
    QTest::mouseClick(button(s, "skipButton"), Qt::LeftButton);
    QTRY_COMPARE(f.router->stack(), QStringList{"/dashboard"});
    // The save carries on after the screen has gone, and the session still learns its result.
    QTRY_COMPARE(f.h.container.read(authControllerProvider).business->phone.value_or(""), QString("98765 43210"));
    // A short wait after the save's result arrives gives any late second navigation time to happen
    // before counting.
    QTest::qWait(100);
    QCOMPARE(navigations, 1);
    QCOMPARE(f.h.server.requests("PUT", "/business").size(), 1);
}

void TestProfileSetupScreen::refusedSaveKeepsForm()
{
    AuthFixture f;
    f.signIn();
    // A 422 refusal whose message must reach the user word for word.
    f.h.server.on("PUT", "/business", Reply::error(422, "GSTIN must be 15 characters", "VALIDATION_ERROR"));
    auto *s = openSetup(f);
    type(s, "gstinField", QStringLiteral("27AAB"));
    QTest::mouseClick(button(s, "saveButton"), Qt::LeftButton);
    // Waits for the busy state to end, which means the refusal has been handled, before checking
    // what remained.
    QTRY_VERIFY(!s->isSaving());
    QCOMPARE(AppSnack::currentMessage(s), QString("GSTIN must be 15 characters"));
    QVERIFY(!s->isDone());
    QVERIFY(!s->successOverlay()->isVisible());
    QCOMPARE(s->findChild<AppTextField *>(QStringLiteral("gstinField"))->text(), QString("27AAB"));
    QCOMPARE(f.router->location(), QString("/setup"));
    // The refused GSTIN must not reach the session's business; it stays unset.
    QVERIFY(!f.h.container.read(authControllerProvider).business->gstin);
}

void TestProfileSetupScreen::signedOutDoesNothing()
{
    AuthFixture f;
    // Waits until the session has settled as signed out, so the screen opens with no business to
    // read.
    QTRY_COMPARE(f.status(), AuthStatus::unauthenticated);
    auto *s = openSetup(f);
    QCOMPARE(s->findChild<QLabel *>(QStringLiteral("subline"))->text(), QString("This appears on every quotation and invoice you send."));
    type(s, "phoneField", QStringLiteral("98765 43210"));
    QTest::mouseClick(button(s, "saveButton"), Qt::LeftButton);
    QTest::mouseClick(button(s, "skipButton"), Qt::LeftButton);
    // Gives any queued handling time to run before asserting that nothing happened, down to no
    // request of any kind.
    QTest::qWait(100);
    QVERIFY(!s->isDone());
    QVERIFY(!s->isSaving());
    QCOMPARE(f.router->location(), QString("/setup"));
    QVERIFY(f.h.server.requests().isEmpty());
}

// The two GST slots are defined below this line. They are declared in the class, so the
// meta-object code included here can still call them.
QTEST_MAIN(TestProfileSetupScreen)
#include "tst_profile_setup_screen.moc"

// A typed GSTIN offers the registration; a registered business sends its state (the GSTIN's own when it
// is valid), and without a state nothing is sent.
void TestProfileSetupScreen::gstRegistration_data()
{
    QTest::addColumn<QString>("gstin");
    QTest::addColumn<QString>("chosenState");
    QTest::addColumn<QString>("sentState"); // empty: nothing sent
    // No state chosen: the state sent is the GSTIN's own, 29.
    QTest::newRow("state from the GSTIN") << "29AAACR5055K1Z3" << "" << "29";
    // A GSTIN the row calls mistyped: the state the user chose, 33, is sent.
    QTest::newRow("mistyped GSTIN, state chosen") << "29AAACR5055K1Z4" << "33" << "33";
    // Mistyped and no state chosen: the save is refused before any request.
    QTest::newRow("mistyped GSTIN, no state") << "29AAACR5055K1Z4" << "" << "";
}

// The registration box stays hidden until a GSTIN is typed. Registration is chosen by item data,
// not by index, so reordering the list leaves the test valid.
void TestProfileSetupScreen::gstRegistration()
{
    QFETCH(QString, gstin);
    QFETCH(QString, chosenState);
    QFETCH(QString, sentState);
    AuthFixture f;
    f.signIn(knownBusiness());
    f.h.server.on("PUT", "/business", storedAsSent);
    auto *s = openSetup(f);
    auto *registration = s->findChild<QComboBox *>(QStringLiteral("gstRegistrationField"));
    QVERIFY(registration);
    // isVisibleTo(s) judges visibility relative to the screen, not to whether the window happens
    // to be shown.
    QVERIFY(!registration->isVisibleTo(s));
    type(s, "gstinField", gstin);
    QVERIFY(registration->isVisibleTo(s));
    registration->setCurrentIndex(registration->findData(QStringLiteral("regular")));
    auto *state = s->findChild<QComboBox *>(QStringLiteral("stateCodeField"));
    // findData returns -1 when the list lacks that code, and setCurrentIndex(-1) then clears the
    // selection.
    if (!chosenState.isEmpty())
        state->setCurrentIndex(state->findData(chosenState));
    QTest::mouseClick(button(s, "saveButton"), Qt::LeftButton);
    if (sentState.isEmpty()) {
        // The refusal is local: a notice and no PUT. The test returns here because there is no
        // body to inspect.
        QTRY_COMPARE(AppSnack::currentMessage(s), QStringLiteral("Choose the state where the business is registered."));
        QVERIFY(f.h.server.requests("PUT", "/business").isEmpty());
        return;
    }
    QTRY_VERIFY(s->isDone());
    // at(0) relies on isDone having been reached only after the PUT was sent.
    const QJsonObject body = f.h.server.requests("PUT", "/business").at(0).json().toObject();
    QCOMPARE(body.value("gst_registration").toString(), QStringLiteral("regular"));
    QCOMPARE(body.value("state_code").toString(), sentState);
}
