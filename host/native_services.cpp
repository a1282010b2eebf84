#include "native_services.h"

#include "core/network/app_exception.h"
#include "core/platform/platform_services.h"
#include "core/storage/secure_storage.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// Shared files go to a folder only this process knows (created 0700, removed at exit), never to a
// fixed name in a shared folder where another user could swap or read them.
QTemporaryDir &shareFolder()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/dorvelta-share-XXXXXX"));
    return dir;
}

// Only the last part of a suggested name is used, so a name cannot point outside the folder.
QString safeName(const QString &name)
{
    QString base = QFileInfo(name).fileName();
    if (base.isEmpty() || base.startsWith(QLatin1Char('.')))
        base = QStringLiteral("document.pdf");
    return base;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(bytes);
    return f.commit();
}

QCoro::Task<bool> sharePdf(QByteArray pdf, QString fileName)
{
    QTemporaryDir &dir = shareFolder();
    if (!dir.isValid())
        co_return false;
    const QString path = dir.filePath(safeName(fileName));
    if (!writeFile(path, pdf))
        co_return false;
    co_return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QCoro::Task<bool> savePdfAs(QWidget *parent, QByteArray pdf, QString suggestedName)
{
    const QString start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QLatin1Char('/') + safeName(suggestedName);
    const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Save PDF"), start, QStringLiteral("PDF documents (*.pdf)"));
    if (path.isEmpty())
        co_return false;
    co_return writeFile(path, pdf);
}

// Printing arrives with the PDF preview; until then it reports that nothing was printed.
QCoro::Task<bool> printPdf(QWidget *, QByteArray, QString) { co_return false; }

} // namespace

void registerNativeServices()
{
    platform::registerFileChooser({[](QWidget *parent, const QString &title, const QString &filter) {
        return QFileDialog::getOpenFileName(parent, title, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), filter);
    }});
    platform::registerCredentialStore([](std::function<void()> onUnavailable) {
        return keychainCredentialStore(QStringLiteral("Dorvelta"), std::move(onUnavailable));
    });
    platform::registerPrintShare({sharePdf, savePdfAs, printPdf});
    platform::registerPreferencesStore({
        [](const QString &key) { return QSettings().value(QStringLiteral("preferences/") + key); },
        [](const QString &key, const QVariant &value) {
            QSettings settings;
            settings.setValue(QStringLiteral("preferences/") + key, value);
            settings.sync();
            if (settings.status() != QSettings::NoError)
                throw AppException(QStringLiteral("Your preferences could not be saved."));
        },
        [](const QString &key) { QSettings().remove(QStringLiteral("preferences/") + key); },
    });
}
