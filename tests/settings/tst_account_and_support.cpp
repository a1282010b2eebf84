// The support sheet and the account screen against a scripted service: what a support request
// sends and when the sheet closes, and what the account screen shows (its deletion: tst_export_sheets).

#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/modal_sheet.h"
#include "features/pdf/data/pdf_preferences.h"
#include "features/settings/presentation/manage_account_screen.h"
#include "features/support/presentation/support_sheet.h"
#include "settings/settings_fixture.h"
#include "support/await.h"

#include <QLabel>

using namespace settingstest;
using testsupport::Reply;

namespace {

// Clicks the support row, then waits for a SupportSheet anywhere under the top-level window, since
// the search starts at window(). If none appears, the failed check is recorded and null is
// returned.
SupportSheet *openSupport(SettingsFixture &f, SettingsScreen *s)
{
    QTest::mouseClick(s->findChild<QWidget *>("supportRow"), Qt::LeftButton);
    SupportSheet *sheet = nullptr;
    [&] { QTRY_VERIFY((sheet = f.window.window()->findChild<SupportSheet *>()) != nullptr); }();
    return sheet;
}

// Finds a text field by object name; gives null if there is none.
AppTextField *field(QWidget *w, const char *name) { return w->findChild<AppTextField *>(QString::fromLatin1(name)); }

} // namespace

class TestAccountAndSupport : public QObject {
    Q_OBJECT

private slots:
    void supportNeedsTitleAndDescription_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        // Blank-only texts count as empty, so trimming happens before the required check.
        QTest::newRow("both empty") << "" << "";
        QTest::newRow("title of blanks") << "   " << "The PDF has no logo";
        QTest::newRow("description of blanks") << "Logo missing" << " \n\t ";
    }
    void supportNeedsTitleAndDescription()
    {
        QFETCH(QString, title);
        QFETCH(QString, description);
        SettingsFixture f;
        // A fresh fixture per row, so no sheet or request carries over between rows.
        SupportSheet *sheet = openSupport(f, f.open());
        QVERIFY(sheet);
        field(sheet, "titleField")->setText(title);
        field(sheet, "descriptionField")->setText(description);
        QTest::mouseClick(sheet->findChild<QWidget *>("sendButton"), Qt::LeftButton);
        QTRY_COMPARE(f.snack(), QStringLiteral("Title and description are required"));
        // Nothing reaches the service, and the sheet stays open.
        QVERIFY(f.h.server.requests("POST", "/support").isEmpty());
        QVERIFY(!ModalSheet::of(sheet)->isDismissed());
    }

    void supportRequestIsSentTrimmedAndClosesSilently()
    {
        SettingsFixture f;
        f.h.server.on("POST", "/support", Reply::json(201, QJsonObject{{"id", "s1"}}));
        SupportSheet *sheet = openSupport(f, f.open());
        QVERIFY(sheet);
        // A QPointer, because the sheet may be deleted once it is dismissed. The wait below
        // accepts either outcome.
        QPointer<ModalSheet> holder = ModalSheet::of(sheet);
        field(sheet, "titleField")->setText("  Logo missing on PDF ");
        // Leading and trailing spaces and newlines are expected to be gone from the body that is
        // sent.
        field(sheet, "descriptionField")->setText("\nThe invoice PDF shows no logo.\n\n");
        QTest::mouseClick(sheet->findChild<QWidget *>("sendButton"), Qt::LeftButton);
        QTRY_VERIFY(!holder || holder->isDismissed());
        const auto sent = f.h.server.requests("POST", "/support");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().json().toObject(),
                 (QJsonObject{{"title", "Logo missing on PDF"}, {"description", "The invoice PDF shows no logo."}}));
        // Success closes the sheet with no snack message.
        QCOMPARE(f.snack(), QString());
    }

    void failedSupportRequestKeepsTheTexts()
    {
        SettingsFixture f;
        f.h.server.on("POST", "/support", Reply::error(503, "The service is busy. Try again shortly."));
        SupportSheet *sheet = openSupport(f, f.open());
        QVERIFY(sheet);
        field(sheet, "titleField")->setText("Logo missing");
        field(sheet, "descriptionField")->setText("Details");
        QTest::mouseClick(sheet->findChild<QWidget *>("sendButton"), Qt::LeftButton);
        // The service's error message is shown unchanged as the snack text, and both fields keep
        // what was typed.
        QTRY_COMPARE(f.snack(), QStringLiteral("The service is busy. Try again shortly."));
        QVERIFY(!ModalSheet::of(sheet)->isDismissed());
        QCOMPARE(field(sheet, "titleField")->text(), QStringLiteral("Logo missing"));
        QCOMPARE(field(sheet, "descriptionField")->text(), QStringLiteral("Details"));
    }

    // The name and email come from the /auth/me record the fixture scripts.
    void accountScreenShowsTheBusiness()
    {
        SettingsFixture f;
        f.open();
        // Pushed on top of the settings screen that open() showed.
        f.router->push(QStringLiteral("/manage-account"));
        auto *screen = f.window.findChild<ManageAccountScreen *>();
        QVERIFY(screen);
        // QTRY because the labels may fill in after the screen is built. Once the name shows, the
        // email is checked at once.
        QTRY_COMPARE(screen->findChild<QLabel *>("accountBusinessName")->text(), QStringLiteral("Rao Interiors"));
        QCOMPARE(screen->findChild<QLabel *>("accountBusinessEmail")->text(), QStringLiteral("anil@rao.in"));
        // The caption is expected in capitals.
        QCOMPARE(screen->findChild<QLabel *>("dangerCaption")->text(), QStringLiteral("DANGER ZONE"));
    }
};

QTEST_MAIN(TestAccountAndSupport)
#include "tst_account_and_support.moc"
