#pragma once

#include "core/state/providers.h"
#include "features/auth/domain/business.h"
#include "features/auth/domain/user.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class ApiClient;
class SecureStorage;

// Sign-in, the session's records and sign-out on the service. Service failures arrive as
// AppException; a body without the expected keys fails with JsonTypeError.
class AuthRepository {
public:
    struct Me {
        Business business;
        User user;
    };

    AuthRepository(std::shared_ptr<ApiClient> client, std::shared_ptr<SecureStorage> storage);

    // "business_name" and "owner_name" are sent only when given.
    QCoro::Task<> requestOtp(QString email, QString purpose, std::optional<QString> businessName = std::nullopt,
                             std::optional<QString> ownerName = std::nullopt);
    // Stores the new token pair at once, then reads the user.
    QCoro::Task<User> verifyOtp(QString code, QString email, QString purpose);
    QCoro::Task<Me> me();
    QCoro::Task<bool> hasSession();
    // Tells the service when there is a refresh token (ignoring any failure), then forgets both
    // tokens. Never fails because of the service.
    QCoro::Task<> logout();
    QCoro::Task<> forgotPassword(QString email);
    // Forgets the tokens only when the service deleted the account.
    QCoro::Task<> deleteAccount();

private:
    std::shared_ptr<ApiClient> _client;
    std::shared_ptr<SecureStorage> _storage;
};

extern const state::Provider<std::shared_ptr<AuthRepository>> authRepositoryProvider;
