// The layout and brand colour choices: what a fresh or odd store yields, what a choice writes, that it
// survives a restart, and that a failed write changes nothing.

#include "core/platform/platform_services.h"
#include "features/pdf/data/pdf_preferences.h"
#include "support/await.h"

#include <QTest>

namespace {

// A container as one run of the app sees it, over a store that outlives it.
struct Run {
    // Each Run builds a fresh container. The store registered in init outlives it, so a second Run
    // reads what the first one wrote.
    state::ProviderContainer container;
    // Both helpers read the provider and turn its async value into a plain choice, giving the
    // defaults the rows below expect when nothing usable is stored.
    PdfTemplate layout() { return pdfTemplateOrDefault(container.read(pdfTemplateProvider)); }
    QRgb color() { return pdfBrandColorOrDefault(container.read(pdfBrandColorProvider)); }
};

} // namespace

class TestPdfPreferences : public QObject {
    Q_OBJECT
    platform::PreferencesStore store;

private Q_SLOTS:
    // Every test starts with an empty in-memory store. The same store object is kept in the field
    // so the test can write to it beforehand and inspect it afterwards.
    void init()
    {
        platform::resetForTests();
        store = platform::inMemoryPreferences();
        platform::registerPreferencesStore(store);
    }

    void storedValuesAreRead_data()
    {
        QTest::addColumn<QVariant>("layoutText");
        QTest::addColumn<QVariant>("colorValue");
        QTest::addColumn<int>("layout");
        QTest::addColumn<quint32>("color");
        // The default brand colour expected whenever nothing valid is stored.
        const quint32 indigo = 0xFF3A3AE8u;
        QTest::newRow("fresh installation") << QVariant() << QVariant() << int(PdfTemplate::classic) << indigo;
        // 4279080072 is 0xFF0D9488, the teal used elsewhere, stored as a 64-bit integer.
        QTest::newRow("stored choices") << QVariant("minimal") << QVariant(qlonglong(4279080072ll))
                                        << int(PdfTemplate::minimal) << 0xFF0D9488u;
        // Layout names are matched exactly: "Bold" is not "bold", so the default is used.
        QTest::newRow("layout named in capitals") << QVariant("Bold") << QVariant() << int(PdfTemplate::classic) << indigo;
        QTest::newRow("unknown layout, text colour") << QVariant("fancy") << QVariant("teal") << int(PdfTemplate::classic) << indigo;
        QTest::newRow("negative colour") << QVariant("corporate") << QVariant(qlonglong(-5)) << int(PdfTemplate::corporate) << indigo;
        // Both a negative value and one above 32 bits fall back to indigo rather than being
        // truncated to a colour.
        QTest::newRow("colour wider than 32 bits") << QVariant() << QVariant(qlonglong(0x1FF0D9488ll)) << int(PdfTemplate::classic) << indigo;
        // A zero alpha byte is kept as stored, so the colour read is not forced opaque.
        QTest::newRow("transparent colour is used as stored") << QVariant() << QVariant(qlonglong(0x000D9488)) << int(PdfTemplate::classic) << 0x000D9488u;
    }
    void storedValuesAreRead()
    {
        QFETCH(QVariant, layoutText);
        QFETCH(QVariant, colorValue);
        QFETCH(int, layout);
        QFETCH(quint32, color);
        // An invalid variant in a row means the key is never written, which is different from
        // storing an empty value.
        if (layoutText.isValid())
            store.setValue(PdfTemplateService::storageKey, layoutText);
        if (colorValue.isValid())
            store.setValue(PdfBrandService::storageKey, colorValue);
        // The Run is built after the writes so its first read sees them.
        Run run;
        QCOMPARE(int(run.layout()), layout);
        QCOMPARE(quint32(run.color()), color);
    }

    void choicesAreWrittenAndSurviveARestart()
    {
        {
            Run run;
            QCOMPARE(run.layout(), PdfTemplate::classic);
            testsupport::await(run.container.notifier(pdfTemplateProvider)->select(PdfTemplate::bold));
            // The fourth preset is Teal, checked below, so selecting it must store 0xFF0D9488.
            testsupport::await(run.container.notifier(pdfBrandColorProvider)->select(pdf_brand::presets().at(3).color));
            QCOMPARE(run.layout(), PdfTemplate::bold);
            QCOMPARE(pdf_brand::presets().at(3).name, QStringLiteral("Teal"));
            QCOMPARE(quint32(run.color()), 0xFF0D9488u);
        }
        QCOMPARE(store.value(PdfTemplateService::storageKey).toString(), QStringLiteral("bold"));
        // The colour is written as the integer 4279080072, the same form the stored-choices row
        // reads back.
        QCOMPARE(store.value(PdfBrandService::storageKey).toLongLong(), 4279080072ll);
        Run restarted;
        QCOMPARE(restarted.layout(), PdfTemplate::bold);
        QCOMPARE(quint32(restarted.color()), 0xFF0D9488u);
    }

    void watchersFollowASelection()
    {
        Run run;
        QList<PdfTemplate> seen;
        // The listener stays registered while sub lives, here until the test ends.
        auto sub = run.container.listen(pdfTemplateProvider, [&](const state::AsyncValue<PdfTemplate> &v) {
            seen << pdfTemplateOrDefault(v);
        });
        testsupport::await(run.container.notifier(pdfTemplateProvider)->select(PdfTemplate::corporate));
        // value() rather than last() avoids a crash when the listener never fired; the last value
        // seen must be the new choice.
        QCOMPARE(seen.value(seen.size() - 1), PdfTemplate::corporate);
    }

    void aFailedWriteKeepsTheOldChoice()
    {
        Run run;
        QCOMPARE(run.layout(), PdfTemplate::classic);
        // A copy of the store whose setValue throws, while its reads are left unchanged;
        // registering it makes the next write fail.
        platform::PreferencesStore refusing = store;
        refusing.setValue = [](const QString &, const QVariant &) { throw std::runtime_error("disk full"); };
        platform::registerPreferencesStore(refusing);
        bool threw = false;
        try {
            // The failure surfaces as an exception from the awaited select, and it must reach the
            // caller.
            testsupport::await(run.container.notifier(pdfTemplateProvider)->select(PdfTemplate::bold));
        } catch (const std::exception &) {
            threw = true;
        }
        QVERIFY(threw);
        // After the failure the provider still reports the old layout, and the original store
        // holds no layout key.
        QCOMPARE(run.layout(), PdfTemplate::classic);
        QVERIFY(!store.value(PdfTemplateService::storageKey).isValid());
    }
};

QTEST_MAIN(TestPdfPreferences)
#include "tst_pdf_preferences.moc"
