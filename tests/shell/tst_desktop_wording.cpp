// The app runs on a desktop with a mouse and a keyboard: no text it shows may ask for a tap or a
// swipe. Every text the app shows is a literal in its sources, sheets and dialogs included, so the
// literals are read here rather than the widget tree of each screen, which would miss whatever is
// only shown in a state the test did not reach.

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

class TestDesktopWording : public QObject {
    Q_OBJECT

private:
    // "path:line: text" for each string literal outside comments that matches `word`.
    static QStringList literalsMatching(const QRegularExpression &word)
    {
        // A double-quoted literal: its text up to the closing quote, escapes included.
        static const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\\\n]|\\\\.)*)\""));
        QStringList found;
        QDirIterator it(QStringLiteral(DORVELTA_APP_SOURCE_DIR), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
            for (int i = 0; i < lines.size(); ++i) {
                QString code = lines.at(i);
                if (code.trimmed().startsWith(QLatin1String("//")) || code.trimmed().startsWith(QLatin1Char('*')))
                    continue;
                for (auto m = literal.globalMatch(code); m.hasNext();) {
                    const QString text = m.next().captured(1);
                    if (word.match(text).hasMatch())
                        found << QStringLiteral("%1:%2: %3").arg(QDir(QStringLiteral(DORVELTA_APP_SOURCE_DIR)).relativeFilePath(path)).arg(i + 1).arg(text);
                }
            }
        }
        return found;
    }

private slots:
    void scanReachesTheScreens()
    {
        // A scan that read nothing would pass whatever the app says.
        const QStringList shown = literalsMatching(QRegularExpression(QStringLiteral("\\bAdd item\\b")));
        QVERIFY2(!shown.isEmpty(), DORVELTA_APP_SOURCE_DIR);
    }

    void noTouchWordsInShownText_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::newRow("tap") << QStringLiteral("\\b[Tt]ap(s|ped|ping)?\\b");
        QTest::newRow("swipe") << QStringLiteral("\\b[Ss]wip(e|es|ed|ing)\\b");
        QTest::newRow("pinch or long press") << QStringLiteral("\\b([Pp]inch|[Ll]ong[- ]press)\\b");
    }

    void noTouchWordsInShownText()
    {
        QFETCH(QString, pattern);
        const QStringList found = literalsMatching(QRegularExpression(pattern));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestDesktopWording)
#include "tst_desktop_wording.moc"
