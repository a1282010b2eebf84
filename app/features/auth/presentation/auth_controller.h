#pragma once

#include "core/state/providers.h"
#include "features/auth/domain/auth_state.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class AuthRepository;

// What a one-time code is asked for: "login" or "signup". The two names go with a sign-up only;
// left out, they are not sent at all.
//   controller->requestOtp({.email = email, .purpose = "login"});
struct OtpRequest {
    QString email = {};
    QString purpose = {};
    std::optional<QString> businessName = std::nullopt;
    std::optional<QString> ownerName = std::nullopt;
};

// A code the user typed, with the address and purpose it was asked for.
//   controller->verifyOtp({.code = "123456", .email = email, .purpose = "signup"});
struct OtpVerification {
    QString code = {};
    QString email = {};
    QString purpose = {};
};

// The session: whether somebody is signed in and the current business profile. Its state starts as
// `checking` and the stored session is restored at once. Every method but restore lets service
// failures (AppException) reach the caller; the state changes only on success.
class AuthController : public QObject {
    Q_OBJECT
public:
    explicit AuthController(state::Ref ref);
    ~AuthController() override;

    const AuthState &state() const { return _state.get(); }

    // Signed in again from the stored tokens, or signed out; never fails.
    QCoro::Task<> restore();
    QCoro::Task<> requestOtp(OtpRequest request);
    // Stores the new tokens, fetches the profile and signs in.
    QCoro::Task<> verifyOtp(OtpVerification verification);
    // The profile as the service stored it; no request.
    void updateBusiness(Business business);
    // Signs out even when the service cannot be reached.
    QCoro::Task<> logout();
    // On failure the user stays signed in, with the tokens.
    QCoro::Task<> deleteAccount();

    static QString sessionExpiredMessage() { return QStringLiteral("Your session has expired. Please log in again."); }

Q_SIGNALS:
    // The stored session was lost while signed in: the state is now unauthenticated and the shell
    // shows `message` as an error notice (once per loss).
    void sessionExpired(const QString &message);

private:
    void _onSessionExpired();

    state::StateHolder<AuthState> _state;
    std::shared_ptr<AuthRepository> _repository;
};

// The one session controller; its value for watchers is the current AuthState.
extern const state::NotifierProvider<AuthController, AuthState> authControllerProvider;
