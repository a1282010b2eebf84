#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "core/storage/secure_storage.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QPrinter;
class QWidget;

// The native services that the desktop program provides to the app. Each is a plain set of
// functions so that a test can put its own in place with `platform::registerX`.
namespace platform {

// Picks one existing file, or a place to write a new one; an empty text when the user cancels.
struct FileChooser {
    std::function<QString(QWidget *parent, const QString &title, const QString &nameFilter)> openFile;
    std::function<QString(QWidget *parent, const QString &title, const QString &suggestedPath, const QString &nameFilter)> saveFile;
};

// The secure credential store, made once the app knows whom to tell when no keychain can be reached
// (the tokens then live in memory for the run and the shell says so).
using CredentialStoreFactory = std::function<CredentialStore(std::function<void()> onUnavailable)>;

// Paints a document's pages on a printer the user has chosen and set up; false when it could not.
using PagePainter = std::function<bool(QPrinter &printer)>;

// PDF documents: `share` hands the bytes to the desktop (saved privately, opened in the viewer),
// `saveAs` asks where to keep a copy, `print` sends a document to a printer: painted by `pages`
// when given (text stays text), otherwise the pages of `pdf` as pictures. Each reports whether it
// happened.
struct PrintShare {
    std::function<QCoro::Task<bool>(QByteArray pdf, QString fileName)> share;
    std::function<QCoro::Task<bool>(QWidget *parent, QByteArray pdf, QString suggestedName)> saveAs;
    std::function<QCoro::Task<bool>(QWidget *parent, QByteArray pdf, QString jobName, PagePainter pages)> print;
};

// Small typed values by key that outlive the run. `setValue` throws when the value could not be kept.
struct PreferencesStore {
    std::function<QVariant(const QString &key)> value;
    std::function<void(const QString &key, const QVariant &value)> setValue;
    std::function<void(const QString &key)> remove;
};

void registerFileChooser(FileChooser service);
void registerCredentialStore(CredentialStoreFactory service);
void registerPrintShare(PrintShare service);
void registerPreferencesStore(PreferencesStore service);

// The registered services. A service that was never registered has empty functions, except the
// preferences store, which falls back to one that lives in memory for the run.
const FileChooser &fileChooser();
const CredentialStoreFactory &credentialStore();
const PrintShare &printShare();
const PreferencesStore &preferencesStore();

bool hasCredentialStore();
// Names of the services in the order they were registered ("fileChooser", "credentialStore", ...).
QStringList registrationOrder();
// Forgets every registration (tests).
void resetForTests();

// A preferences store kept in memory, for tests and as the fallback.
PreferencesStore inMemoryPreferences();

} // namespace platform
