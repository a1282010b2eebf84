/*
 * Provides credential stores as triples of read, write and remove coroutines, one backed by the
 * system keychain through QtKeychain and one by a shared in-memory map. The three keychain
 * functions share one KeychainState. When there is no session bus, the keychain reports no
 * backend, or a job does not answer within answerLimit, the store switches to memory for good and
 * fires onUnavailable once; any other keychain error is thrown. SecureStorage keeps the access and
 * refresh tokens in such a store, and with a non-empty service also stores that name and treats
 * tokens saved under another name as absent. The providers at the end wire a keychain store into
 * SecureStorage and set keychainUnavailableProvider to true on fallback.
 */
#include "core/storage/secure_storage.h"

#include "core/network/api_client.h"

#include <QCoro/QCoroSignal>
#include <QFileInfo>
#include <qt6keychain/keychain.h>

#include <stdexcept>

namespace {

// Defers deletion to the event loop instead of deleting the job at once.
struct DeleteLater {
    void operator()(QObject *o) const
    {
        if (o)
            o->deleteLater();
    }
};

struct KeychainState {
    QString service;
    // How long each keychain job may take before the store gives up on the keychain.
    std::chrono::milliseconds answerLimit{0};
    std::function<void()> onUnavailable;
    // Once true it stays true, so every later operation of this store uses memory only.
    bool memoryOnly = false;
    // The fallback starts empty: tokens written to the keychain before the switch are not visible
    // here.
    QMap<QString, QString> memory;
};

// No keychain behind the API at all, as opposed to one that answers "no" (which must not silently
// lose the user's tokens into memory).
bool isUnreachable(QKeychain::Error e)
{
    return e == QKeychain::NoBackendAvailable || e == QKeychain::NotImplemented || e == QKeychain::OtherError;
}

void switchToMemory(KeychainState &s)
{
    // Ensures onUnavailable fires at most once per store.
    if (s.memoryOnly)
        return;
    s.memoryOnly = true;
    if (s.onUnavailable)
        s.onUnavailable();
}

// Before every keychain operation: with no bus the store goes to memory, and tells, at once.
bool keychainReachable(KeychainState &s)
{
    if (!s.memoryOnly && !sessionBusReachable())
        switchToMemory(s);
    return !s.memoryOnly;
}

template <class Job>
std::unique_ptr<Job, DeleteLater> makeJob(const KeychainState &s, const QString &key)
{
    std::unique_ptr<Job, DeleteLater> job(new Job(s.service));
    // The job must outlive its finished signal because its result is read after the wait; only an
    // abandoned job gets auto-delete back.
    job->setAutoDelete(false);
    job->setInsecureFallback(false); // never a plain file
    job->setKey(key);
    return job;
}

// Waits for the job's answer; false when none came in time. A D-Bus session without a secrets
// service does not say no: the call waits for the bus's own time-out, 25 seconds of blank splash at
// start-up. The late job stays with the keychain library, which still answers into it, and deletes
// itself when it is done.
template <class Job>
QCoro::Task<bool> answeredInTime(std::unique_ptr<Job, DeleteLater> &job, std::chrono::milliseconds limit)
{
    // Waits for finished for at most limit; the result is empty on a time-out.
    auto finished = qCoro(job.get(), &QKeychain::Job::finished, limit);
    const auto answer = co_await std::move(finished);
    if (answer.has_value())
        co_return true;
    // Ownership passes to the job: release stops the unique_ptr from calling deleteLater, and
    // auto-delete frees the job once its late answer arrives.
    job->setAutoDelete(true);
    job.release();
    co_return false;
}

[[noreturn]] void fail(const QKeychain::Job &job)
{
    throw std::runtime_error("The keychain refused: " + job.errorString().toStdString());
}

QCoro::Task<std::optional<QString>> keychainRead(std::shared_ptr<KeychainState> s, QString key)
{
    if (keychainReachable(*s)) {
        auto job = makeJob<QKeychain::ReadPasswordJob>(*s, key);
        job->start();
        // On a time-out answeredInTime releases job, so that path never touches job again.
        auto answered = answeredInTime(job, s->answerLimit);
        if (co_await answered) {
            if (job->error() == QKeychain::NoError)
                co_return job->textData();
            if (job->error() == QKeychain::EntryNotFound)
                co_return std::nullopt;
            // Any other error is thrown rather than falling back, so tokens never go quietly to
            // memory.
            if (!isUnreachable(job->error()))
                fail(*job);
        }
        // Reached on a time-out or an unreachable backend; this call and every later one use the
        // memory map.
        switchToMemory(*s);
    }
    if (!s->memory.contains(key))
        co_return std::nullopt;
    co_return s->memory.value(key);
}

QCoro::Task<> keychainWrite(std::shared_ptr<KeychainState> s, QString key, QString value)
{
    if (keychainReachable(*s)) {
        auto job = makeJob<QKeychain::WritePasswordJob>(*s, key);
        job->setTextData(value);
        job->start();
        auto answered = answeredInTime(job, s->answerLimit);
        if (co_await answered) {
            if (job->error() == QKeychain::NoError)
                co_return;
            if (!isUnreachable(job->error()))
                fail(*job);
        }
        switchToMemory(*s);
    }
    s->memory.insert(key, value);
}

QCoro::Task<> keychainRemove(std::shared_ptr<KeychainState> s, QString key)
{
    if (keychainReachable(*s)) {
        auto job = makeJob<QKeychain::DeletePasswordJob>(*s, key);
        job->start();
        auto answered = answeredInTime(job, s->answerLimit);
        if (co_await answered) {
            // A missing entry already counts as removed.
            if (job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound)
                co_return;
            if (!isUnreachable(job->error()))
                fail(*job);
        }
        switchToMemory(*s);
    }
    s->memory.remove(key);
}

QCoro::Task<std::optional<QString>> memoryRead(std::shared_ptr<QMap<QString, QString>> items, QString key)
{
    if (!items->contains(key))
        co_return std::nullopt;
    co_return items->value(key);
}

QCoro::Task<> memoryWrite(std::shared_ptr<QMap<QString, QString>> items, QString key, QString value)
{
    items->insert(key, value);
    // The co_return makes these functions coroutines, matching the Task-returning signatures the
    // store expects.
    co_return;
}

QCoro::Task<> memoryRemove(std::shared_ptr<QMap<QString, QString>> items, QString key)
{
    items->remove(key);
    co_return;
}

QCoro::Task<std::optional<QString>> readItem(CredentialStore store, QString key, QString service)
{
    if (!service.isEmpty()) {
        // The stored service name gates both tokens: stored A and asked for B gives no token,
        // while no stored name returns the token as it is.
        const std::optional<QString> owner = co_await store.read(SecureStorage::serviceKey);
        if (owner && *owner != service)
            co_return std::nullopt;
    }
    co_return co_await store.read(std::move(key));
}

QCoro::Task<> saveBoth(CredentialStore store, QString access, QString refresh, QString service)
{
    // Writes run one after another, tokens before the service name; if one throws, the later ones
    // are not attempted.
    co_await store.write(SecureStorage::accessTokenKey, std::move(access));
    co_await store.write(SecureStorage::refreshTokenKey, std::move(refresh));
    if (!service.isEmpty())
        co_await store.write(SecureStorage::serviceKey, std::move(service));
}

QCoro::Task<> removeBoth(CredentialStore store)
{
    co_await store.remove(SecureStorage::accessTokenKey);
    co_await store.remove(SecureStorage::refreshTokenKey);
    // The service name goes too, so the next saved session starts without an owner.
    co_await store.remove(SecureStorage::serviceKey);
}

} // namespace

bool sessionBusReachable()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // libdbus's own order: the address in the environment, else the per-user bus socket.
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // An address beginning with disabled: means no bus is to be used.
    if (!address.isEmpty())
        return !address.startsWith("disabled:");
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo(runtime + QStringLiteral("/bus")).exists();
#else
    // Other platforms have no session bus to check and count as reachable.
    return true;
#endif
}

CredentialStore keychainCredentialStore(const QString &service, std::function<void()> onUnavailable,
                                        std::chrono::milliseconds answerLimit)
{
    // One state per store, shared by its three functions, so a fallback seen by one applies to
    // all.
    auto s = std::make_shared<KeychainState>();
    s->service = service;
    s->answerLimit = answerLimit;
    s->onUnavailable = std::move(onUnavailable);
    return CredentialStore{
        [s](QString key) { return keychainRead(s, std::move(key)); },
        [s](QString key, QString value) { return keychainWrite(s, std::move(key), std::move(value)); },
        [s](QString key) { return keychainRemove(s, std::move(key)); },
    };
}

CredentialStore memoryCredentialStore(std::shared_ptr<QMap<QString, QString>> items)
{
    return CredentialStore{
        [items](QString key) { return memoryRead(items, std::move(key)); },
        [items](QString key, QString value) { return memoryWrite(items, std::move(key), std::move(value)); },
        [items](QString key) { return memoryRemove(items, std::move(key)); },
    };
}

// The store's functions are copied into each operation, so the storage may go while one runs.
QCoro::Task<std::optional<QString>> SecureStorage::accessToken() const { return readItem(_store, accessTokenKey, _service); }
QCoro::Task<std::optional<QString>> SecureStorage::refreshToken() const { return readItem(_store, refreshTokenKey, _service); }
QCoro::Task<> SecureStorage::saveSession(const QString &accessToken, const QString &refreshToken)
{
    return saveBoth(_store, accessToken, refreshToken, _service);
}
QCoro::Task<> SecureStorage::clear() { return removeBoth(_store); }

// Starts false; the credential store's onUnavailable sets it to true.
const state::StateProvider<bool> keychainUnavailableProvider{[](state::Ref) { return false; }};

const state::StateProvider<CredentialStore> credentialStoreProvider{[](state::Ref ref) {
    // A QPointer, so the callback, which may run long after this body, does nothing once the
    // container is gone.
    QPointer<state::ProviderContainer> container = ref.container();
    return keychainCredentialStore(QStringLiteral("Dorvelta"), [container]() {
        if (container)
            container->set(keychainUnavailableProvider, true);
    });
}};

const state::Provider<std::shared_ptr<SecureStorage>> secureStorageProvider{
    [](state::Ref ref) {
        // Watching both providers rebuilds the storage whenever the credential store or the API
        // options change; the base URL serves as the service name.
        return std::make_shared<SecureStorage>(ref.watch(credentialStoreProvider), ref.watch(apiClientOptionsProvider).baseUrl);
    }};
