#pragma once

// A provider container wired to a ScriptedServer, with the tokens in an in-memory store that the
// test can seed and look at. Everything else is the app's own wiring (apiClientProvider and so on).

#include "core/network/api_client.h"
#include "core/storage/secure_storage.h"
#include "core/state/provider_container.h"
#include "support/scripted_server.h"

#include <QMap>

#include <chrono>
#include <memory>

namespace testsupport {

struct ServiceHarness {
    ScriptedServer server;
    state::ProviderContainer container;
    std::shared_ptr<QMap<QString, QString>> tokens = std::make_shared<QMap<QString, QString>>();
    bool listening = false;

    explicit ServiceHarness(std::chrono::milliseconds connectTimeout = std::chrono::milliseconds(15000))
    {
        listening = server.listen();
        container.set(credentialStoreProvider, memoryCredentialStore(tokens));
        ApiClientOptions options = container.read(apiClientOptionsProvider);
        options.baseUrl = server.baseUrl();
        options.connectTimeout = connectTimeout;
        container.set(apiClientOptionsProvider, options);
    }

    std::shared_ptr<ApiClient> client() { return container.read(apiClientProvider); }

    void signIn(const QString &access = QStringLiteral("access-1"), const QString &refresh = QStringLiteral("refresh-1"))
    {
        tokens->insert(QStringLiteral("access_token"), access);
        tokens->insert(QStringLiteral("refresh_token"), refresh);
    }
};

} // namespace testsupport
