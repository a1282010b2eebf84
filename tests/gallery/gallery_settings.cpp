// The settings area at a small and a large window: top and scrolled, in view and edit mode, a
// refused save, the logo upload under way, each picker close up, the support sheet and the account
// screen with its deletion sheet, and the export sheet offered, running, cancelled and failed.

#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/app_text_field.h"
#include "features/settings/presentation/delete_account_sheet.h"
#include "features/settings/presentation/export_data_sheet.h"
#include "features/settings/presentation/pdf_choice_cards.h"
#include "features/settings/presentation/settings_widgets.h"
#include "features/support/presentation/support_sheet.h"
#include "gallery/gallery.h"
#include "settings/settings_fixture.h"

#include <QDialog>
#include <QDir>
#include <QJsonArray>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

using namespace settingstest;
using testsupport::Reply;

namespace {

// Waits settleMs (600 by default) before the grab. Files are named "settings_" plus the name
// inside the gallery output directory. A failed save trips QVERIFY, which records the failure and
// returns from this helper only.
void shoot(QWidget *w, const QString &name, int settleMs = 600)
{
    QTest::qWait(settleMs);
    QVERIFY(w->grab().save(gallery::outDir() + QStringLiteral("/settings_") + name + QStringLiteral(".png")));
}

// The question on screen (not answered through the test hook), then closed with "no".
void shootDialog(QWidget &window, const QString &name)
{
    QDialog *dialog = nullptr;
    // QTRY_VERIFY polls until a QDialog named confirmDialog exists under the window, and fails
    // after QtTest's default timeout.
    QTRY_VERIFY((dialog = window.findChild<QDialog *>("confirmDialog")) != nullptr);
    // Grabs the dialog itself rather than the window, after a shorter 300 ms settle.
    shoot(dialog, name, 300);
    // reject() closes the question as "no". The short wait lets the close be processed before the
    // caller goes on.
    dialog->reject();
    QTest::qWait(50);
}

void scrollToEnd(SettingsScreen *s)
{
    // Sets the page's vertical scroll bar to its maximum so that the next shot shows the bottom of
    // the form.
    QScrollBar *bar = s->page()->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
}

} // namespace

void gallery::settingsScreens()
{
    // Six scenarios, each with its own SettingsFixture, run at both sizes. Every shot name ends
    // with the size tag.
    for (const QSize size : {QSize(380, 600), QSize(1366, 850)}) {
        // For example, QSize(1366, 850) gives "_1366x850".
        const QString tag = QStringLiteral("_%1x%2").arg(size.width()).arg(size.height());
        {
            SettingsFixture f;
            f.window.resize(size);
            SettingsScreen *s = f.open();
            // Waits until the hero card's logo box holds an image, so the first shot isn't taken
            // before the logo has arrived.
            QTRY_VERIFY(!s->heroCard()->logoBox()->image().isNull());
            shoot(&f.window, QStringLiteral("view_top") + tag);
            scrollToEnd(s);
            shoot(&f.window, QStringLiteral("view_scrolled") + tag);

            s->startEditing();
            // Edit mode starts at the top even though the view shots left the page scrolled to the
            // bottom.
            s->page()->scrollArea()->verticalScrollBar()->setValue(0);
            shoot(&f.window, QStringLiteral("edit_top") + tag);
            scrollToEnd(s);
            shoot(&f.window, QStringLiteral("edit_scrolled") + tag);

            // The PUT is answered with a 422 that carries a message, a code and a field error for
            // "pan", so the save is refused.
            f.h.server.on("PUT", "/business",
                          Reply::json(422, QJsonObject{{"error", QJsonObject{{"message", "PAN must be 10 characters like AAAAA0000A."},
                                                                               {"code", "VALIDATION_ERROR"},
                                                                               {"fields", QJsonObject{{"pan", "PAN must be 10 characters like AAAAA0000A."}}}}}}));
            s->save();
            // The snack appearing shows that the refusal was handled before the shot is taken.
            QTRY_VERIFY(!f.snack().isEmpty());
            shoot(&f.window, QStringLiteral("edit_refused") + tag, 300);
            // Another area tapped with the form changed: the question, then "Keep editing".
            s->findChild<AppTextField *>("nameField")->setText(QStringLiteral("Rao Interiors & Co"));
            QTest::mouseClick(f.window.findChild<QWidget *>("navHome"), Qt::LeftButton);
            shootDialog(f.window, QStringLiteral("discard_dialog") + tag);
            // The dialog was rejected, so the screen must still be in edit mode.
            QVERIFY(s->isEditing());
        }
        {
            // A business with a long name, no logo and the currency XAF. It feeds the no-logo,
            // logo-upload and unknown-currency shots.
            SettingsFixture f(QJsonObject{{"id", "b1"}, {"name", "Sharma & Sons Interior Decorators and Turnkey Contractors"},
                                          {"owner_name", "Priya Sharma"}, {"email", "priya@sharma.example"}, {"currency", "XAF"}});
            f.window.resize(size);
            SettingsScreen *s = f.open();
            shoot(&f.window, QStringLiteral("view_no_logo_long_name") + tag);
            // The temporary directory keeps the logo file on disk until the end of this block.
            QTemporaryDir dir;
            const QString file = QDir(dir.path()).filePath(QStringLiteral("logo.png"));
            // Writes an image from monogram to logo.png so that pickLogo has a real PNG to send.
            monogram(QColor(0x0D, 0x94, 0x88)).save(file);
            // The upload never answers, so the logo stays mid-upload for the shot.
            f.h.server.on("POST", "/business/logo", Reply::noAnswer());
            // The next file name is set on FileDialog before pickLogo runs.
            FileDialog::setNextFileName(file);
            s->pickLogo();
            shoot(&f.window, QStringLiteral("logo_uploading") + tag, 400);
            s->startEditing();
            shoot(&f.window, QStringLiteral("edit_unknown_currency") + tag);
        }
        {
            // A registered business: its GST card in view, and the edit form with the state taken
            // from the GSTIN.
            SettingsFixture f(QJsonObject{{"id", "b1"}, {"name", "Rao Interiors"}, {"owner_name", "Anil Rao"},
                                          {"email", "anil@rao.example"}, {"gstin", "27AABCU9603R1ZN"},
                                          {"gst_registration", "regular"}, {"state_code", "27"}, {"hsn_digits", 6},
                                          {"invoice_prefix", "INV/{FY}/"}});
            f.window.resize(size);
            SettingsScreen *s = f.open();
            scrollToEnd(s);
            shoot(&f.window, QStringLiteral("view_gst_registered") + tag);
            s->startEditing();
            // The GST fields are scrolled into view with a 40 px vertical margin only if a widget
            // with that name is found. Otherwise the shot is taken wherever edit mode left the
            // page.
            if (QWidget *gst = s->findChild<QWidget *>("gstRegistrationFields"))
                s->page()->scrollArea()->ensureWidgetVisible(gst, 0, 40);
            shoot(&f.window, QStringLiteral("edit_gst_registered") + tag);
        }
        {
            SettingsFixture f;
            f.window.resize(size);
            SettingsScreen *s = f.open();
            QTest::qWait(300);
            // Taps the fourth template thumbnail and the seventh colour swatch (indexes 3 and 6).
            // The shot names call these choices bold and rose.
            QTest::mouseClick(s->templateCard()->thumbnails().at(3), Qt::LeftButton);
            QTest::mouseClick(s->brandColorCard()->swatches().at(6), Qt::LeftButton);
            QTest::qWait(400);
            // These two shots grab the cards alone rather than the whole window.
            shoot(s->templateCard(), QStringLiteral("template_picker_bold") + tag);
            shoot(s->brandColorCard(), QStringLiteral("colour_picker_rose") + tag);
            showSupportSheet(s);
            shoot(&f.window, QStringLiteral("support_sheet") + tag);
        }
        {
            SettingsFixture f;
            f.window.resize(size);
            f.open();
            // Tapping logoutRow raises the confirm dialog, which shootDialog grabs and then
            // rejects.
            QTest::mouseClick(f.screen()->findChild<QWidget *>("logoutRow"), Qt::LeftButton);
            shootDialog(f.window, QStringLiteral("logout_dialog") + tag);
            // Goes to the account screen by pushing its route on the fixture's router.
            f.router->push(QStringLiteral("/manage-account"));
            shoot(&f.window, QStringLiteral("manage_account") + tag);
            QTest::mouseClick(f.window.findChild<QWidget *>("deleteAccountRow"), Qt::LeftButton);
            DeleteAccountSheet *sheet = nullptr;
            // Waits until the deletion sheet exists under the window after the row is tapped.
            QTRY_VERIFY((sheet = f.window.findChild<DeleteAccountSheet *>()) != nullptr);
            shoot(&f.window, QStringLiteral("delete_sheet") + tag);
            // Types a name into the confirmation field for the shot of the sheet with a name typed
            // in.
            sheet->findChild<AppTextField *>("confirmNameField")->setText(QStringLiteral("Rao Interiors"));
            shoot(&f.window, QStringLiteral("delete_sheet_name_typed") + tag, 300);
        }
        {
            // The export sheet: offered, under way (the clients never answer), and failed.
            SettingsFixture f;
            f.window.resize(size);
            f.h.server.on("GET", "/business", Reply::json(200, fullBusiness()));
            // Two replies for /clients. As the block's comment says, the first never answers,
            // which holds the first export running. The second carries an empty data array.
            f.h.server.on("GET", "/clients", QList<Reply>{Reply::noAnswer(), Reply::json(200, QJsonObject{{"data", QJsonArray{}}})});
            // /services fails with a 503, so the second export, which gets past /clients, ends in
            // failure.
            f.h.server.on("GET", "/services", Reply::error(503, "The service is down for maintenance."));
            SettingsScreen *s = f.open();
            QTest::mouseClick(s->findChild<QWidget *>("exportDataRow"), Qt::LeftButton);
            ExportPanel *panel = nullptr;
            QTRY_VERIFY((panel = f.window.findChild<ExportPanel *>("exportPanel")) != nullptr);
            shoot(&f.window, QStringLiteral("export_sheet") + tag);
            QTemporaryDir dir;
            // A file name is set before each press of the export button, because each export takes
            // the next name from FileDialog.
            FileDialog::setNextFileName(QDir(dir.path()).filePath(QStringLiteral("export.zip")));
            QTest::mouseClick(panel->findChild<QWidget *>("exportButton"), Qt::LeftButton);
            QTRY_VERIFY(panel->isRunning());
            shoot(&f.window, QStringLiteral("export_running") + tag, 400);
            // cancel() ends the run that is stuck on the unanswered clients request.
            panel->cancel();
            shoot(&f.window, QStringLiteral("export_cancelled") + tag, 300);
            FileDialog::setNextFileName(QDir(dir.path()).filePath(QStringLiteral("export.zip")));
            QTest::mouseClick(panel->findChild<QWidget *>("exportButton"), Qt::LeftButton);
            // The export counts as failed only once a snack shows and the panel has stopped
            // running.
            QTRY_VERIFY(!f.snack().isEmpty());
            QTRY_VERIFY(!panel->isRunning());
            shoot(&f.window, QStringLiteral("export_failed") + tag, 300);
        }
    }
}
