// The client screens in each of their states, wide (1200 × 800) and narrow (430 wide), against the
// scripted server: the list empty, loading, failed, full, searching with and without hits; the
// add-client form empty, filled and refused; the same form editing a client, filled, saving and
// saved; a client with and without documents.

#include "clients/clients_fixture.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/async_view.h"
#include "features/clients/presentation/add_client_screen.h"
#include "features/clients/presentation/client_detail_screen.h"
#include "features/clients/presentation/clients_screen.h"
#include "gallery/gallery.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

using clientstest::clientJson;
using clientstest::ClientsFixture;
using clientstest::page;
using testsupport::RecordedRequest;
using testsupport::Reply;

namespace {

// The twelve rows get ids c0 to c11 in order, so c0 is the first row and c3 is the fourth, the row
// with only a name. The detail cases below fetch those two ids.
QJsonArray realisticClients()
{
    struct Row {
        const char *name, *contact, *city, *phone, *email;
    };
    const Row rows[] = {
        {"Acme Constructions", "Ravi Menon", "Pune", "98200 12345", "ravi@acmebuild.in"},
        {"Bharat Textiles", "", "Surat", "", "accounts@bharattextiles.in"},
        {"Kapoor Residence", "Meera Kapoor", "New Delhi", "98110 55501", ""},
        {"Zen Studio", "", "", "", ""},
        {"Peacock Decor and Furnishings Private Limited", "Anjali Deshpande-Kulkarni", "Bengaluru", "", "orders@peacockdecor.example.in"},
        {"Delta Logistics", "S. Iyer", "Chennai", "044 2345 6789", "ops@deltalog.in"},
        {"Evergreen Nursery", "Farah Khan", "Hyderabad", "", "hello@evergreen.in"},
        {"Fernhill Cafe", "Tenzing", "Darjeeling", "97330 11111", ""},
        {"green valley school", "Principal's office", "Nashik", "0253 245 1122", ""},
        {"Hotel Sagar", "", "Udupi", "", ""},
        {"Indus Motors", "Vikram Singh", "Jaipur", "99280 00007", "service@indusmotors.in"},
        {"Janata Medicals", "Dr. R. Patel", "Ahmedabad", "", ""},
    };
    QJsonArray out;
    int i = 0;
    for (const Row &r : rows) {
        QJsonObject extra;
        // Each test checks the first character of the C string. An empty field leaves its key out
        // of the JSON instead of sending an empty string.
        if (*r.contact) extra.insert("contact_name", r.contact);
        if (*r.city) extra.insert("city", r.city);
        if (*r.phone) extra.insert("phone", r.phone);
        if (*r.email) extra.insert("email", r.email);
        out.append(clientJson(QStringLiteral("c%1").arg(i++), QString::fromUtf8(r.name), extra));
    }
    return out;
}

void scriptList(ClientsFixture &f)
{
    // The handler filters on every request. It keeps the clients whose lowercased name contains
    // the lowercased search value. With no search parameter the term is empty, and contains("") is
    // true, so all twelve come back. meta.total is the number of hits.
    f.h.server.on("GET", "/clients", [](const RecordedRequest &r) {
        const QString term = r.query.queryItemValue("search", QUrl::FullyDecoded).toLower();
        QJsonArray hits;
        for (const QJsonValue &c : realisticClients())
            if (c["name"].toString().toLower().contains(term))
                hits.append(c);
        return Reply::json(200, page(hits));
    });
}

// The wait defaults to 450 ms. The caller's name already carries the wide or narrow tag.
void shot(ClientsFixture &f, const QString &name, int waitMs = 450)
{
    QTest::qWait(waitMs);
    f.w.window.grab().save(QDir(gallery::outDir()).filePath(name + QStringLiteral(".png")));
}

// The window is resized before navigating, so the first layout already uses the final size. The
// result is null if the route did not put a ClientsScreen in the window.
ClientsScreen *openList(ClientsFixture &f, QSize size)
{
    f.w.window.resize(size);
    f.router.go(QStringLiteral("/clients"));
    f.show();
    return f.w.window.findChild<ClientsScreen *>();
}

// Every quotation and invoice has client c0 as its owner, matching the detail case that serves
// them for /clients/c0/documents.
QJsonObject documents()
{
    const QJsonObject owner = clientJson("c0", "Acme Constructions");
    return QJsonObject{
        {"quotations", QJsonArray{QJsonObject{{"id", "q1"}, {"number", "QT-2024-0012"}, {"status", "accepted"}, {"client", owner}, {"total", 118000}},
                                  QJsonObject{{"id", "q2"}, {"number", "QT-2024-0019"}, {"status", "sent"}, {"client", owner}, {"total", 42500.5}}}},
        {"invoices", QJsonArray{QJsonObject{{"id", "i1"}, {"number", "INV-2024-0031"}, {"status", "partial"}, {"client", owner}, {"total", 123456.5}},
                                QJsonObject{{"id", "i2"}, {"number", "INV-2024-0040"}, {"status", "paid"}, {"client", owner}, {"total", 9440}}}}};
}

} // namespace

void gallery::clientScreens()
{
    for (const QSize size : {QSize(1200, 800), QSize(430, 800)}) {
        const QString tag = size.width() > 800 ? QStringLiteral("wide") : QStringLiteral("narrow");
        {
            ClientsFixture f;
            f.h.server.on("GET", "/clients", Reply::json(200, page({})));
            openList(f, size);
            shot(f, QStringLiteral("clients-%1-empty").arg(tag));
        }
        {
            ClientsFixture f;
            // An unanswered request keeps the list in its loading state for the shot.
            f.h.server.on("GET", "/clients", Reply::noAnswer());
            openList(f, size);
            shot(f, QStringLiteral("clients-%1-loading").arg(tag));
        }
        {
            ClientsFixture f;
            f.h.server.on("GET", "/clients", Reply::error(503, "The service is down for maintenance. Try again in a few minutes."));
            openList(f, size);
            shot(f, QStringLiteral("clients-%1-error").arg(tag));
        }
        {
            ClientsFixture f;
            scriptList(f);
            auto *s = openList(f, size);
            shot(f, QStringLiteral("clients-%1-full").arg(tag));
            // The toggle opens the search field before typing. The term "ac" matches two of the
            // twelve names, so the hits shot shows two rows.
            QTest::mouseClick(s->findChild<QWidget *>("searchToggle"), Qt::LeftButton);
            QTest::keyClicks(s->searchField(), QStringLiteral("ac"));
            shot(f, QStringLiteral("clients-%1-search-hits").arg(tag), 600);
            // keyClicks adds to the text already in the field, so the term becomes "acxyz". No
            // name matches it, which gives the no-results state.
            QTest::keyClicks(s->searchField(), QStringLiteral("xyz"));
            shot(f, QStringLiteral("clients-%1-search-none").arg(tag), 600);
        }
        {
            ClientsFixture f;
            // Every POST is refused with 422 and the code VALIDATION_ERROR. The long message shows
            // how the refusal wraps in both widths.
            f.h.server.on("POST", "/clients",
                          Reply::error(422, "This GSTIN is not valid: a character seems to be mistyped. Please check it against the GST "
                                            "registration certificate.",
                                       "VALIDATION_ERROR"));
            f.w.window.resize(size);
            f.router.go(QStringLiteral("/clients/new"));
            f.show();
            auto *s = f.page<AddClientScreen>();
            shot(f, QStringLiteral("add-client-%1-empty").arg(tag));
            auto *gstin = s->findChild<AppTextField *>("gstinField");
            // The window is activated before the editor takes focus, so the focus is real when the
            // gstin-hint shot is taken. The scroll then brings the field into view in the narrow
            // window.
            f.w.window.activateWindow();
            gstin->editor()->setFocus();
            s->findChild<QScrollArea *>("formScroll")->ensureWidgetVisible(gstin);
            shot(f, QStringLiteral("add-client-%1-gstin-hint").arg(tag), 300);
            // Seven fields are filled by object name using setText, without key events. The save
            // click that follows sends a POST, which the script refuses.
            for (auto [field, text] : {std::pair{"nameField", "Kapoor Residence"}, {"contactField", "Meera Kapoor"},
                                       {"emailField", "meera@kapoor.in"}, {"phoneField", "98110 55501"},
                                       {"addressField", "C-14, Greater Kailash II"}, {"cityField", "New Delhi"},
                                       {"gstinField", "07AABCU9603R1ZX"}})
                s->findChild<AppTextField *>(field)->setText(QString::fromUtf8(text));
            QTest::mouseClick(s->findChild<QWidget *>("saveButton"), Qt::LeftButton);
            shot(f, QStringLiteral("add-client-%1-refused").arg(tag), 600);
        }
        {
            ClientsFixture f;
            // Client c0 gets a gstin and an address, so the detail screen has those fields to
            // show.
            QJsonObject acme = realisticClients().at(0).toObject();
            acme.insert("gstin", "27AABCU9603R1ZN");
            acme.insert("address", "Plot 7, Hinjewadi Phase 2");
            f.h.server.on("GET", "/clients/c0", Reply::json(200, acme));
            f.h.server.on("GET", "/clients/c0/documents", Reply::json(200, documents()));
            f.w.window.resize(size);
            f.router.go(QStringLiteral("/clients/c0"));
            f.show();
            shot(f, QStringLiteral("client-detail-%1-documents").arg(tag));
        }
        {
            // The form in edit mode: filled in from the client's screen, then saved.
            ClientsFixture f;
            QJsonObject acme = realisticClients().at(0).toObject();
            acme.insert("gstin", "27AABCU9603R1ZN");
            acme.insert("address", "Plot 7, Hinjewadi Phase 2");
            f.h.server.on("GET", "/clients", [](const RecordedRequest &) { return Reply::json(200, page(realisticClients())); });
            // The GET and PUT handlers share one stored object. A PUT merges each sent key into
            // it, so a later GET of c0 returns the saved values.
            auto stored = std::make_shared<QJsonObject>(acme);
            f.h.server.on("GET", "/clients/c0", [stored](const RecordedRequest &) { return Reply::json(200, *stored); });
            f.h.server.on("GET", "/clients/c0/documents", Reply::json(200, documents()));
            f.h.server.on("PUT", "/clients/c0", [stored](const RecordedRequest &r) {
                const QJsonObject sent = QJsonDocument::fromJson(r.body).object();
                for (auto it = sent.begin(); it != sent.end(); ++it)
                    stored->insert(it.key(), it.value());
                // The reply is delayed by 300 ms. The saving shot 100 ms after the click falls
                // inside the delay. The saved shot comes 700 ms after that, 800 ms after the click
                // in total, once the reply is in.
                return Reply::json(200, *stored).after(300);
            });
            f.w.window.resize(size);
            f.router.go(QStringLiteral("/clients/c0"));
            f.show();
            // The detail screen gets 300 ms to load before its edit button is clicked.
            QTest::qWait(300);
            QTest::mouseClick(f.w.window.findChild<QWidget *>("editButton"), Qt::LeftButton);
            auto *s = f.page<AddClientScreen>();
            shot(f, QStringLiteral("edit-client-%1-filled").arg(tag));
            s->findChild<AppTextField *>("addressField")->setText(QStringLiteral("Plot 9, Hinjewadi Phase 3"));
            auto *save = s->findChild<QWidget *>("saveButton");
            // The save button is scrolled into view, so the saving and saved shots show it in the
            // narrow window.
            s->findChild<QScrollArea *>("formScroll")->ensureWidgetVisible(save);
            QTest::mouseClick(save, Qt::LeftButton);
            shot(f, QStringLiteral("edit-client-%1-saving").arg(tag), 100);
            shot(f, QStringLiteral("edit-client-%1-saved").arg(tag), 700);
        }
        {
            ClientsFixture f;
            // Client c3 has only a name. Its documents reply has empty quotation and invoice
            // arrays.
            f.h.server.on("GET", "/clients/c3", Reply::json(200, realisticClients().at(3).toObject()));
            f.h.server.on("GET", "/clients/c3/documents", Reply::json(200, QJsonObject{{"quotations", QJsonArray{}}, {"invoices", QJsonArray{}}}));
            f.w.window.resize(size);
            f.router.go(QStringLiteral("/clients/c3"));
            f.show();
            shot(f, QStringLiteral("client-detail-%1-no-documents").arg(tag));
        }
        {
            ClientsFixture f;
            // Only the client request is scripted, and it fails with 404.
            f.h.server.on("GET", "/clients/c3", Reply::error(404, "This client does not exist."));
            f.w.window.resize(size);
            f.router.go(QStringLiteral("/clients/c3"));
            f.show();
            shot(f, QStringLiteral("client-detail-%1-error").arg(tag));
        }
    }
}
