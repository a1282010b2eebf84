/*
 * Hands the desktop's implementations of the app's services to the platform layer: Qt file
 * dialogs, a keychain credential store under the name Dorvelta, the desktop print and share, and
 * preferences kept in QSettings.
 */
#include "native_services.h"

#include "core/network/app_exception.h"
#include "core/platform/desktop_print_share.h"
#include "core/platform/platform_services.h"
#include "core/storage/secure_storage.h"

#include <QFileDialog>
#include <QSettings>
#include <QStandardPaths>

void registerNativeServices()
{
    platform::registerFileChooser({
        [](QWidget *parent, const QString &title, const QString &filter) {
            // Opening starts in the user's pictures folder; saving starts at the path the caller
            // suggests.
            return QFileDialog::getOpenFileName(parent, title, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                                                filter);
        },
        [](QWidget *parent, const QString &title, const QString &suggestedPath, const QString &filter) {
            return QFileDialog::getSaveFileName(parent, title, suggestedPath, filter);
        },
    });
    platform::registerCredentialStore([](std::function<void()> onUnavailable) {
        return keychainCredentialStore(QStringLiteral("Dorvelta"), std::move(onUnavailable));
    });
    // Printing goes through the system print dialog; sharing opens the file in the desktop's viewer.
    platform::registerPrintShare(platform::desktopPrintShare());
    platform::registerPreferencesStore({
        [](const QString &key) { return QSettings().value(QStringLiteral("preferences/") + key); },
        [](const QString &key, const QVariant &value) {
            // Every preference lives under the preferences/ group of the application's QSettings.
            QSettings settings;
            settings.setValue(QStringLiteral("preferences/") + key, value);
            // Synced at once so that a write the settings file refuses shows up in the status here
            // and reaches the caller as an AppException; removing a key is not checked this way.
            settings.sync();
            if (settings.status() != QSettings::NoError)
                throw AppException(QStringLiteral("Your preferences could not be saved."));
        },
        [](const QString &key) { QSettings().remove(QStringLiteral("preferences/") + key); },
    });
}
