#pragma once

#include "core/state/providers.h"
#include "features/auth/domain/business.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

class ApiClient;

// The business profile and its logo on the service.
class BusinessRepository {
public:
    explicit BusinessRepository(std::shared_ptr<ApiClient> client);

    // Stores the profile and returns it as the service keeps it.
    QCoro::Task<Business> update(Business business);
    // Sends the image file as the form part "file" and returns the stored logo's path
    // ("logo_url"); the caller puts it into the Business. A file that cannot be read fails with
    // AppException before anything is sent.
    QCoro::Task<QString> uploadLogo(QString filePath);

    // The content type sent for a file name: by its extension, generic binary when unknown.
    static QByteArray contentTypeFor(const QString &fileName);

private:
    std::shared_ptr<ApiClient> _client;
};

extern const state::Provider<std::shared_ptr<BusinessRepository>> businessRepositoryProvider;
