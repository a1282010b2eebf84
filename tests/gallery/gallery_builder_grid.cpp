// The builder on a wide window: the lines as a table (with the HSN/SAC column and the split as it
// prints for a GST-registered business), a cell open for typing, and the keyboard shortcuts list.

#include "app_shell/shortcuts_sheet.h"
#include "builder/builder_fixture.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/documents/presentation/line_grid.h"
#include "gallery/gallery.h"
#include "support/service_harness.h"

#include <QDir>

using testsupport::Reply;
using namespace buildertest;

namespace {

using gallery::saveShot;

// Signs in and scripts one client, one service and a CGST/SGST pair of rates. With `gst` set, it
// also makes the business GST-registered, before the window that reads it is created.
void script(testsupport::ServiceHarness &h, bool gst)
{
    h.signIn();
    h.server.on("GET", "/clients", Reply::json(200, page({clientJson("c1", "Kapoor Residence", "meera@kapoor.in")})));
    h.server.on("GET", "/services", Reply::json(200, page({serviceJson("s1", "Wall painting", 1500)})));
    h.server.on("GET", "/tax-rates", Reply::json(200, page({rateJson("r1", "CGST", 9, true), rateJson("r2", "SGST", 9, true)})));
    if (gst) {
        h.container.notifier(authControllerProvider)->updateBusiness(buildertest::registeredBusiness());
    }
}

// Adds five rows with units and HSN/SAC codes. In the rows table an empty string means "leave
// unset": with gst off no line gets a code, and "Site visit" gets neither a code nor a unit.
void fill(BuilderScreen *b, bool gst)
{
    Client c;
    c.id = QStringLiteral("c1");
    c.name = QStringLiteral("Kapoor Residence");
    if (gst)
        c.gstin = QStringLiteral("29AAACR5055K1Z3");
    b->setClient(c);
    b->setDate(QDate::currentDate().addDays(14));
    const QList<TaxComponent> halves = {{"CGST", Number(9)}, {"SGST", Number(9)}};
    struct Row {
        const char *description;
        const char *hsn;
        Number quantity;
        Number price;
        Number tax;
        bool split;
        const char *unit;
    };
    const QList<Row> rows = {
        {"Wall painting, two coats, living and dining rooms with ceiling", "998733", Number(2), Number(1500), Number(18), true, "room"},
        {"Wood polish, teak doors", "998733", Number(6.5), Number(240), Number(18), false, "door"},
        {"False ceiling, gypsum board with channels", "998736", Number(420), Number(95), Number(18), true, "sq ft"},
        {"Site visit", "", Number(1), Number(500), Number(0), false, ""},
        {"Modular kitchen shutters, laminate finish", "9403", Number(14), Number(3200), Number(18), true, "piece"},
    };
    for (const Row &r : rows) {
        // Rows marked split carry the CGST 9 plus SGST 9 halves, and the others carry no
        // components.
        LineItem line = lineOf(QString::fromUtf8(r.description), r.quantity, r.price, r.tax, r.split ? halves : QList<TaxComponent>{});
        if (gst && *r.hsn)
            line.hsnSac = QString::fromLatin1(r.hsn);
        if (*r.unit)
            line.unit = QString::fromLatin1(r.unit);
        b->addLine(line);
    }
    b->notesField()->setText(QStringLiteral("Prices include materials. Work starts within a week of acceptance."));
}

} // namespace

void gallery::builderGridScreens()
{
    // Two sizes times two modes give four shots, for example builder-grid-gst-1920x1080 and
    // builder-grid-plain-1366x850.
    for (const QSize size : {QSize(1366, 850), QSize(1920, 1080)}) {
        for (const bool gst : {false, true}) {
            testsupport::ServiceHarness h;
            script(h, gst);
            BuilderWindow w(h.container, size);
            BuilderScreen *b = w.open(gst ? "/invoices/new" : "/quotations/new");
            fill(b, gst);
            saveShot(w.window, QStringLiteral("builder-grid-%1-%2x%3").arg(gst ? "gst" : "plain").arg(size.width()).arg(size.height()));
            // The typing shot is taken once, in the 1366 plain pass.
            if (size.width() == 1366 && !gst) {
                // Typing into a new row: Enter from the last one.
                b->addBlankLine();
                // The keys go to the focus widget, which relies on addBlankLine having focused the
                // new row's first cell. Tab then moves on, so the shot shows the typed text
                // committed and the next cell open.
                QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Door handles"));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                saveShot(w.window, QStringLiteral("builder-grid-typing-1366x850"), 250);
            }
        }
    }
    {
        testsupport::ServiceHarness h;
        script(h, false);
        BuilderWindow w(h.container, QSize(1366, 850));
        // The builder is opened without fill, for the empty table.
        w.open("/invoices/new");
        saveShot(w.window, QStringLiteral("builder-grid-empty-1366x850"));
    }
}

void gallery::shortcutsList()
{
    for (const QSize size : {QSize(1366, 850), QSize(560, 900)}) {
        testsupport::ServiceHarness h;
        script(h, false);
        BuilderWindow w(h.container, size);
        BuilderScreen *b = w.open("/invoices/new");
        // The sheet opens over the invoice builder, and the 600 ms wait, longer than the default,
        // is there for it to finish appearing.
        showShortcutsSheet(b);
        saveShot(w.window, QStringLiteral("shortcuts-list-%1x%2").arg(size.width()).arg(size.height()), 600);
    }
}
