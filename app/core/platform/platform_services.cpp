/*
 * Keeps one registry of the native services for the whole process. Each register call replaces
 * that service's functions and moves its name to the end of the registration order. The getters
 * return references into the same registry, so a reference kept across a later registration sees
 * the new functions. The preferences store is made lazily: the first read with none registered
 * installs an in-memory store that stays for the rest of the run.
 */
#include "core/platform/platform_services.h"

#include <QHash>

#include <memory>

namespace platform {

namespace {
struct Registry {
    FileChooser fileChooser;
    CredentialStoreFactory credentialStore;
    PrintShare printShare;
    std::optional<PreferencesStore> preferences;
    QStringList order;
};

Registry &registry()
{
    // Function-local static, built on the first call and shared by every register call and getter.
    static Registry r;
    return r;
}

void noteRegistered(const QString &name)
{
    auto &order = registry().order;
    // Removing first keeps each name once: registering fileChooser, printShare, then fileChooser
    // again gives ["printShare", "fileChooser"].
    order.removeAll(name);
    order.append(name);
}
} // namespace

void registerFileChooser(FileChooser service)
{
    registry().fileChooser = std::move(service);
    noteRegistered(QStringLiteral("fileChooser"));
}

void registerCredentialStore(CredentialStoreFactory service)
{
    registry().credentialStore = std::move(service);
    noteRegistered(QStringLiteral("credentialStore"));
}

void registerPrintShare(PrintShare service)
{
    registry().printShare = std::move(service);
    noteRegistered(QStringLiteral("printShare"));
}

void registerPreferencesStore(PreferencesStore service)
{
    registry().preferences = std::move(service);
    noteRegistered(QStringLiteral("preferencesStore"));
}

const FileChooser &fileChooser() { return registry().fileChooser; }
const CredentialStoreFactory &credentialStore() { return registry().credentialStore; }
const PrintShare &printShare() { return registry().printShare; }

const PreferencesStore &preferencesStore()
{
    auto &r = registry();
    if (!r.preferences)
        r.preferences = inMemoryPreferences();
    return *r.preferences;
}

bool hasCredentialStore() { return static_cast<bool>(registry().credentialStore); }

QStringList registrationOrder() { return registry().order; }

// Assigning a fresh Registry also empties `preferences` and the order, so the next
// preferencesStore() call makes a new in-memory store with no values.
void resetForTests() { registry() = Registry{}; }

PreferencesStore inMemoryPreferences()
{
    // The three functions share this one hash through the shared pointer, and copies of the store
    // share it too, so a value set through one copy is read through another.
    auto values = std::make_shared<QHash<QString, QVariant>>();
    return PreferencesStore{
        [values](const QString &key) { return values->value(key); },
        [values](const QString &key, const QVariant &v) { values->insert(key, v); },
        [values](const QString &key) { values->remove(key); },
    };
}

} // namespace platform
