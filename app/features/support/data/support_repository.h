#pragma once

#include "core/state/providers.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

class ApiClient;

// Support requests go to the service, which answers the user by e-mail.
class SupportRepository {
public:
    explicit SupportRepository(std::shared_ptr<ApiClient> client);

    // Sends the request as given (the sheet trims it); failures arrive as AppException.
    QCoro::Task<> submit(QString title, QString description);

private:
    std::shared_ptr<ApiClient> _client;
};

extern const state::Provider<std::shared_ptr<SupportRepository>> supportRepositoryProvider;
