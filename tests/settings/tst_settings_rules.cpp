// What the settings form sends, where the logo is fetched from, and how a picked logo is prepared.

#include "core/network/media_image.h"
#include "features/settings/data/logo_file.h"
#include "features/settings/domain/currencies.h"
#include "features/settings/domain/profile_form.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

namespace {

// A JPEG as a phone writes it: the pixels as the sensor saw them, and an EXIF orientation saying how
// to turn them for showing (1 upright, 3 upside down, 6 a quarter turn clockwise, 8 anticlockwise).
// The stored picture's top-left quarter is red, the rest blue.
QByteArray phonePhoto(QSize stored, int orientation)
{
    // Format_RGB32 filled blue, then the loop paints the top-left quarter red. For 3000×2000 that
    // is x < 1500 and y < 1000, so each corner sampled later lies well inside one colour.
    QImage img(stored, QImage::Format_RGB32);
    img.fill(Qt::blue);
    for (int y = 0; y < stored.height() / 2; ++y)
        for (int x = 0; x < stored.width() / 2; ++x)
            img.setPixel(x, y, qRgb(255, 0, 0));
    // The plain JPEG is encoded into memory first. The EXIF segment is spliced into those bytes
    // afterwards, not written by QImageWriter.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "jpeg").write(img);
    // APP1 "Exif": a big-endian TIFF header and one IFD holding the orientation (tag 0x0112, SHORT).
    QByteArray exif("Exif\0\0MM\0\x2a\0\0\0\x08", 14);
    exif += QByteArray("\0\x01\x01\x12\0\x03\0\0\0\x01", 10);
    exif += char(0);
    // The orientation goes in as one byte after a zero byte, forming the big-endian SHORT the
    // header declares. The rows pass 1, 3, 6 or 8.
    exif += char(orientation);
    exif += QByteArray(6, '\0'); // value padding, then no next IFD
    QByteArray app1("\xff\xe1", 2);
    // A JPEG segment length counts its own two length bytes but not the marker, hence exif.size()
    // + 2. It is stored high byte first.
    app1 += char((exif.size() + 2) >> 8);
    app1 += char((exif.size() + 2) & 0xff);
    app1 += exif;
    return jpeg.insert(2, app1); // right after the start-of-image marker
}

// A stored profile with city and state code left unset, so the rows can test both filling in an
// absent optional and emptying a present one (phone, GSTIN).
Business stored()
{
    Business b;
    b.id = QStringLiteral("b1");
    b.name = QStringLiteral("Rao Interiors");
    b.ownerName = QStringLiteral("Anil Rao");
    b.email = QStringLiteral("anil@rao.in");
    b.phone = QStringLiteral("+91 98765 43210");
    b.gstin = QStringLiteral("29AAGCR4375J1ZU");
    b.logoUrl = QStringLiteral("/media/logos/rao.png");
    b.currency = QStringLiteral("INR");
    b.taxLabel = QStringLiteral("GST");
    b.invoicePrefix = QStringLiteral("RI-INV-");
    b.quotePrefix = QStringLiteral("RI-QT-");
    return b;
}

// Flattens the text fields the form edits, so a row can check one key and the loop can check the
// rest. An empty optional reads as "<absent>", which tells a dropped value apart from one sent as
// an empty string. Currency, owner name, logo and id are not in it and are checked on their own.
QHash<QString, QString> valuesOf(const Business &b)
{
    return {{"name", b.name},
            {"email", b.email},
            {"phone", b.phone.value_or("<absent>")},
            {"city", b.city.value_or("<absent>")},
            {"gstin", b.gstin.value_or("<absent>")},
            {"taxLabel", b.taxLabel},
            {"invoicePrefix", b.invoicePrefix},
            {"quotePrefix", b.quotePrefix}};
}

} // namespace

// Rules of the settings feature without widgets: the form-to-profile mapping and its checks, the
// currency list, the logo address, which URLs may be fetched, and how a picked logo file is
// prepared.
class TestSettingsRules : public QObject {
    Q_OBJECT

private slots:
    void formRoundTripsTheStoredProfile()
    {
        const Business b = stored();
        // A form built from a profile and read back over that same profile gives an equal value,
        // so an untouched form never changes what is stored.
        QCOMPARE(profileFromForm(b, ProfileForm::of(b)), b);
    }

    // One field changed in the form, and what the stored profile then holds.
    void savedProfile_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected"); // the field's value in the profile sent
        // Name and e-mail are trimmed and kept even when nothing is left. Phone and GSTIN that
        // trim to nothing become absent instead.
        QTest::newRow("name trimmed") << "name" << "  Rao Studio  " << "Rao Studio";
        QTest::newRow("name emptied is sent empty") << "name" << "   " << "";
        QTest::newRow("e-mail emptied is sent empty") << "email" << "" << "";
        QTest::newRow("phone emptied is gone") << "phone" << "  " << "<absent>";
        QTest::newRow("phone changed") << "phone" << " 080 4000 1234 " << "080 4000 1234";
        QTest::newRow("city filled in") << "city" << "Mysuru" << "Mysuru";
        QTest::newRow("GSTIN emptied is gone") << "gstin" << "" << "<absent>";
        QTest::newRow("tax label changed") << "taxLabel" << "VAT" << "VAT";
        QTest::newRow("quote prefix trimmed") << "quotePrefix" << " Q- " << "Q-";
    }
    void savedProfile()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        const Business b = stored();
        ProfileForm form = ProfileForm::of(b);
        // Maps each row's field name to the form member it edits, so one test body serves every
        // row. A row's field must be one of these keys.
        QHash<QString, QString *> into{{"name", &form.name},         {"email", &form.email},
                                        {"phone", &form.phone},       {"city", &form.city},
                                        {"gstin", &form.gstin},       {"taxLabel", &form.taxLabel},
                                        {"invoicePrefix", &form.invoicePrefix}, {"quotePrefix", &form.quotePrefix}};
        *into.value(field) = typed;
        // The profile is rebuilt over the stored one, so fields the form lacks, such as id and
        // logo, can be kept from it, as checked below.
        const Business sent = profileFromForm(b, form);
        const QHash<QString, QString> got = valuesOf(sent);
        QCOMPARE(got.value(field), expected);
        // Nothing else moved, and the logo and id are never touched by the form.
        const QHash<QString, QString> before = valuesOf(b);
        // Every other key must equal its stored value, including the unset city staying
        // "<absent>".
        for (auto it = got.begin(); it != got.end(); ++it)
            if (it.key() != field)
                QCOMPARE(it.value(), before.value(it.key()));
        QCOMPARE(sent.logoUrl, b.logoUrl);
        QCOMPARE(sent.id, b.id);
    }

    // The tax label and both prefixes must have a value: an emptied one is named, not kept quietly.
    void requiredValues_data()
    {
        QTest::addColumn<QString>("taxLabel");
        QTest::addColumn<QString>("invoicePrefix");
        QTest::addColumn<QString>("quotePrefix");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("message");
        QTest::newRow("all there") << "GST" << "INV-" << "QT-" << QStringList{} << "";
        // A label of only spaces counts as empty, so the check trims before it tests.
        QTest::newRow("tax label blank") << "  " << "INV-" << "QT-" << QStringList{"tax_label"} << "Tax label cannot be empty";
        // With both prefixes empty, both fields are listed in form order, but the message names
        // only the first.
        QTest::newRow("both prefixes empty") << "GST" << "" << "" << QStringList{"invoice_prefix", "quote_prefix"}
                                             << "Invoice prefix cannot be empty";
        QTest::newRow("quote prefix empty") << "VAT" << "INV-" << "" << QStringList{"quote_prefix"} << "Quote prefix cannot be empty";
    }
    void requiredValues()
    {
        QFETCH(QString, taxLabel);
        QFETCH(QString, invoicePrefix);
        QFETCH(QString, quotePrefix);
        QFETCH(QStringList, fields);
        QFETCH(QString, message);
        ProfileForm form = ProfileForm::of(stored());
        form.taxLabel = taxLabel;
        form.invoicePrefix = invoicePrefix;
        form.quotePrefix = quotePrefix;
        const std::optional<ProfileFormProblem> problem = missingRequiredValue(form);
        // A problem is reported exactly when some field is expected. The "all there" row returns
        // here with nothing more to compare.
        QCOMPARE(problem.has_value(), !fields.isEmpty());
        if (!problem)
            return;
        QCOMPARE(problem->fields, fields);
        QCOMPARE(problem->message, message);
    }

    // A registered business needs a state and prefixes that fit a GST number; the GSTIN's state wins.
    void gstRegistration_data()
    {
        QTest::addColumn<QString>("registration");
        QTest::addColumn<QString>("gstin");
        QTest::addColumn<QString>("chosenState");
        QTest::addColumn<QString>("invoicePrefix");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("storedState");
        // Without registration a prefix with a space passes and nothing is reported. The stored
        // state is not compared for this row.
        QTest::newRow("not registered, anything goes") << "none" << "" << "" << "INV 1" << "" << "" << "";
        // A GSTIN is given and 27 is chosen, yet 29 is stored, so the number's state overrides the
        // pick. The prefix with {FY} is accepted.
        QTest::newRow("state from the GSTIN") << "regular" << "29AAACR5055K1Z3" << "27" << "INV/{FY}/" << "" << "" << "29";
        QTest::newRow("state chosen") << "composition" << "" << "33" << "BOS-" << "" << "" << "33";
        QTest::newRow("no state") << "regular" << "" << "" << "INV-" << "state_code"
                                  << "Choose the state where the business is registered." << "";
        QTest::newRow("a space in the prefix") << "regular" << "" << "27" << "INV 1" << "invoice_prefix"
                                               << "Invoice prefix may use only letters, digits, \"-\" and \"/\" (and {FY} "
                                                  "for the financial year)"
                                               << "27";
        // Thirteen characters plus the four-digit counter make 17, one over the 16 the message
        // allows.
        QTest::newRow("13 characters") << "regular" << "" << "27" << "ABCDEFGHIJKLM" << "invoice_prefix"
                                       << "Invoice prefix is too long: with a 4-digit counter a number may have at most 16 "
                                          "characters"
                                       << "27";
    }
    void gstRegistration()
    {
        QFETCH(QString, registration);
        QFETCH(QString, gstin);
        QFETCH(QString, chosenState);
        QFETCH(QString, invoicePrefix);
        QFETCH(QString, field);
        QFETCH(QString, message);
        QFETCH(QString, storedState);
        ProfileForm form = ProfileForm::of(stored());
        form.gstRegistration = registration;
        form.gstin = gstin;
        form.stateCode = chosenState;
        form.invoicePrefix = invoicePrefix;
        const std::optional<ProfileFormProblem> problem = gstProblem(form);
        // Only the first field is compared. value(0) on an empty list and the empty QString used
        // for no problem both give "", which matches rows that expect nothing.
        QCOMPARE(problem ? problem->fields.value(0) : QString(), field);
        QCOMPARE(problem ? problem->message : QString(), message);
        // The stored state is only checked for registered rows. value_or turns an absent state
        // into "", as the "no state" row expects.
        if (registration != QLatin1String("none"))
            QCOMPARE(profileFromForm(stored(), form).stateCode.value_or(QString()), storedState);
    }

    void currencyIsSentAsChosen()
    {
        ProfileForm form = ProfileForm::of(stored());
        form.currency = QStringLiteral("AED");
        QCOMPARE(profileFromForm(stored(), form).currency, QStringLiteral("AED"));
    }

    void currencyList()
    {
        // Forty distinct codes with INR first and KRW last. display() adds the name for a listed
        // code and falls back to the bare code otherwise, as for XAF.
        const QList<Currency> &all = currencies::all();
        QCOMPARE(all.size(), 40);
        QCOMPARE(all.first().code, QStringLiteral("INR"));
        QCOMPARE(all.last().code, QStringLiteral("KRW"));
        QSet<QString> codes;
        for (const Currency &c : all)
            codes.insert(c.code);
        QCOMPARE(codes.size(), 40);
        QCOMPARE(currencies::display(QStringLiteral("INR")), QStringLiteral("INR — Indian Rupee"));
        QCOMPARE(currencies::display(QStringLiteral("XAF")), QStringLiteral("XAF"));
    }

    void logoAddress_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("expected");
        // An absolute path takes the base's scheme, host and port, replacing its /api path, and
        // gets the version 42 as v.
        QTest::newRow("path on the service") << "/media/logos/a.png" << "http://127.0.0.1:8787/api"
                                             << "http://127.0.0.1:8787/media/logos/a.png?v=42";
        // A full address keeps its own query items and gets v appended; an existing v is replaced,
        // not repeated.
        QTest::newRow("address with a query keeps it") << "https://cdn.example.com/a.png?sig=abc&x=1" << "https://x/api"
                                                       << "https://cdn.example.com/a.png?sig=abc&x=1&v=42";
        QTest::newRow("an old version is replaced") << "https://cdn.example.com/a.png?v=1" << "https://x/api"
                                                    << "https://cdn.example.com/a.png?v=42";
        QTest::newRow("no logo") << "" << "https://x/api" << "";
    }
    void logoAddress()
    {
        QFETCH(QString, stored);
        QFETCH(QString, base);
        QFETCH(QString, expected);
        // An empty row value stands for a profile without a logo, which yields an empty QUrl whose
        // string is empty.
        const QUrl url = ::logoAddress(stored.isEmpty() ? std::nullopt : std::optional<QString>(stored), 42, base);
        QCOMPARE(url.toString(), expected);
    }

    void onlyHttpAddressesAreFetched_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("fetched");
        // Only http and https with a host are fetched, with the scheme compared regardless of
        // case. Other schemes, a missing host and a bare path are refused.
        QTest::newRow("http") << "http://127.0.0.1:8787/media/logos/a.png?v=1" << true;
        QTest::newRow("https") << "https://cdn.example.com/a.png" << true;
        QTest::newRow("upper-case scheme") << "HTTPS://cdn.example.com/a.png" << true;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
        QTest::newRow("data") << "data:image/png;base64,AAAA" << false;
        QTest::newRow("ftp") << "ftp://example.com/a.png" << false;
        QTest::newRow("no host") << "http:///a.png" << false;
        QTest::newRow("bare path") << "/media/logos/a.png" << false;
    }
    void onlyHttpAddressesAreFetched()
    {
        QFETCH(QString, address);
        QFETCH(bool, fetched);
        QCOMPARE(MediaImage::isFetchable(QUrl(address)), fetched);
    }

    void pickedLogoPreparation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("sent"); // empty: the picked file itself is sent
        // A file no wider than 1024 px comes back as its own path. A wider one is scaled to 1024
        // wide keeping its aspect: 3000×2000 gives 1024×682.67, rounded to 683, and 2048×512 gives
        // 1024×256.
        QTest::newRow("narrow PNG as picked") << "logo.png" << QSize(800, 400) << QSize();
        QTest::newRow("exactly 1024 wide as picked") << "logo.jpg" << QSize(1024, 1024) << QSize();
        QTest::newRow("wide JPEG scaled") << "photo.jpg" << QSize(3000, 2000) << QSize(1024, 683);
        QTest::newRow("wide PNG scaled") << "banner.png" << QSize(2048, 512) << QSize(1024, 256);
        // A file that is not a picture is handed back unchanged too, by its own path.
        QTest::newRow("text named .png as picked") << "notes.png" << QSize() << QSize();
    }
    void pickedLogoPreparation()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QFETCH(QSize, sent);
        QTemporaryDir picked;
        QTemporaryDir work;
        const QString file = QDir(picked.path()).filePath(name);
        // An invalid size marks the row whose file is text, not an image.
        if (size.isValid()) {
            QImage img(size, QImage::Format_RGB32);
            img.fill(Qt::darkCyan);
            // QImage::save picks the format from the suffix, which the final format comparison
            // relies on.
            QVERIFY(img.save(file));
        } else {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a picture");
        }
        // The second argument is the folder a resized copy is written to; the picked folder gets
        // nothing new.
        const QString result = LogoFile::prepared(file, work.path());
        if (!sent.isValid()) {
            QCOMPARE(result, file);
            return;
        }
        // A resized copy keeps the picked file name and image format but lives in the work folder.
        QCOMPARE(QFileInfo(result).fileName(), name);
        QCOMPARE(QFileInfo(result).path(), work.path());
        QImageReader reader(result);
        QCOMPARE(reader.size(), sent);
        QCOMPARE(reader.format(), QImageReader(file).format());
    }

    // The copy sent is upright and judged by the width it is shown at: its red corner (the stored
    // top-left) lands where the orientation puts it.
    void phonePhotoIsSentUpright_data()
    {
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("sent"); // empty: the picked file itself is sent
        QTest::addColumn<QPoint>("redCorner"); // 0 or 1 per axis: left/right, top/bottom
        QTest::newRow("upright and narrow, as picked") << QSize(800, 600) << 1 << QSize() << QPoint();
        // Orientation 1 behaves like any picture: a wide one is scaled to 1024×683 and a narrow
        // one is sent as picked.
        QTest::newRow("upright and wide, scaled") << QSize(3000, 2000) << 1 << QSize(1024, 683) << QPoint(0, 0);
        // Turned a quarter, 3000×2000 is shown as 2000×3000, and scaled to 1024 wide that is
        // 1024×1536. The stored top-left then shows at the top right.
        QTest::newRow("quarter turn, wide as stored") << QSize(3000, 2000) << 6 << QSize(1024, 1536) << QPoint(1, 0);
        // 900×1200 would pass by its stored width, but shown as 1200×900 it is wide and becomes
        // 1024×768.
        QTest::newRow("quarter turn, wide only as shown") << QSize(900, 1200) << 6 << QSize(1024, 768) << QPoint(1, 0);
        // Narrow pictures that need turning are still rewritten upright. 600×400 becomes 400×600
        // with the red corner bottom-left when turned anticlockwise, and stays 600×400 with red
        // bottom-right when upside down.
        QTest::newRow("quarter turn back, narrow") << QSize(600, 400) << 8 << QSize(400, 600) << QPoint(0, 1);
        QTest::newRow("upside down, narrow") << QSize(600, 400) << 3 << QSize(600, 400) << QPoint(1, 1);
    }
    void phonePhotoIsSentUpright()
    {
        QFETCH(QSize, stored);
        QFETCH(int, orientation);
        QFETCH(QSize, sent);
        QFETCH(QPoint, redCorner);
        QTemporaryDir picked;
        QTemporaryDir work;
        const QString file = QDir(picked.path()).filePath("photo.jpg");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(phonePhoto(stored, orientation));
        f.close();

        const QString result = LogoFile::prepared(file, work.path());
        if (!sent.isValid()) {
            QCOMPARE(result, file);
            return;
        }
        QCOMPARE(QFileInfo(result).path(), work.path());
        const QImage image(result); // read as stored: the copy must need no turning
        QCOMPARE(image.size(), sent);
        const auto red = [&](QPoint corner) {
            // Samples 8 px in from each corner, far from the colour border in the middle. The
            // loose thresholds allow for JPEG colour drift.
            const QRgb c = image.pixel(corner.x() ? image.width() - 8 : 8, corner.y() ? image.height() - 8 : 8);
            return qRed(c) > 200 && qBlue(c) < 60;
        };
        // Exactly one corner, the expected one, may read as red.
        for (const QPoint corner : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)})
            QVERIFY2(red(corner) == (corner == redCorner), qPrintable(QString("corner %1,%2").arg(corner.x()).arg(corner.y())));
    }
};

// A main without a GUI: the rules need image codecs but no windows.
QTEST_GUILESS_MAIN(TestSettingsRules)
#include "tst_settings_rules.moc"
