#include "features/auth/presentation/auth_controller.h"

#include "core/network/interceptors/auth_interceptor.h"
#include "features/auth/data/auth_repository.h"

#include <QPointer>

AuthController::AuthController(state::Ref ref)
    : _state(ref, AuthState::checking()), _repository(ref.watch(authRepositoryProvider))
{
    // A lost session (the refresh failed) while signed in signs out here too, rather than leaving a
    // signed-in look on which every request fails. While signed out nothing changes: the screen
    // that was shown keeps its own message.
    QPointer<AuthController> self = this;
    ref.listen(sessionExpiredProvider, [self](int) {
        if (self)
            self->_onSessionExpired();
    });
    restore(); // runs on by itself; restore never fails
}

AuthController::~AuthController() = default;

void AuthController::_onSessionExpired()
{
    if (_state.get().status != AuthStatus::authenticated)
        return;
    _state.set(AuthState::unauthenticated());
    Q_EMIT sessionExpired(sessionExpiredMessage());
}

QCoro::Task<> AuthController::restore()
{
    QPointer<AuthController> self = this;
    auto repository = _repository;
    std::optional<AuthRepository::Me> me;
    try {
        if (co_await repository->hasSession())
            me = co_await repository->me();
    } catch (...) {
        // Whatever went wrong (no connection, a refused refresh, an unreadable answer), the user
        // signs in again; the tokens are left as they are.
        me.reset();
    }
    if (!self)
        co_return;
    self->_state.set(me ? AuthState::authenticated(me->user, me->business) : AuthState::unauthenticated());
}

QCoro::Task<> AuthController::requestOtp(OtpRequest request)
{
    auto repository = _repository;
    co_await repository->requestOtp(request.email, request.purpose, request.businessName, request.ownerName);
}

QCoro::Task<> AuthController::verifyOtp(OtpVerification verification)
{
    QPointer<AuthController> self = this;
    auto repository = _repository;
    co_await repository->verifyOtp(verification.code, verification.email, verification.purpose);
    const AuthRepository::Me me = co_await repository->me();
    if (self)
        self->_state.set(AuthState::authenticated(me.user, me.business));
}

void AuthController::updateBusiness(Business business)
{
    _state.set(_state.get().copyWith(std::move(business)));
}

QCoro::Task<> AuthController::logout()
{
    QPointer<AuthController> self = this;
    auto repository = _repository;
    co_await repository->logout();
    if (self)
        self->_state.set(AuthState::unauthenticated());
}

QCoro::Task<> AuthController::deleteAccount()
{
    QPointer<AuthController> self = this;
    auto repository = _repository;
    co_await repository->deleteAccount();
    if (self)
        self->_state.set(AuthState::unauthenticated());
}

const state::NotifierProvider<AuthController, AuthState> authControllerProvider{
    [](state::Ref ref) { return std::make_shared<AuthController>(ref); }};
