#pragma once

#include "features/auth/domain/business.h"
#include "features/auth/domain/user.h"

#include <optional>

enum class AuthStatus { checking, authenticated, unauthenticated };

// Whether somebody is signed in, and who. `user` and `business` are present exactly when the status
// is authenticated.
struct AuthState {
    AuthStatus status = AuthStatus::checking;
    std::optional<User> user;
    std::optional<Business> business;

    static AuthState checking() { return AuthState{AuthStatus::checking, std::nullopt, std::nullopt}; }
    static AuthState unauthenticated() { return AuthState{AuthStatus::unauthenticated, std::nullopt, std::nullopt}; }
    static AuthState authenticated(User user, Business business)
    {
        return AuthState{AuthStatus::authenticated, std::move(user), std::move(business)};
    }

    bool isAuthenticated() const { return status == AuthStatus::authenticated; }

    // Same status and user, another business profile.
    AuthState copyWith(Business newBusiness) const
    {
        AuthState s = *this;
        s.business = std::move(newBusiness);
        return s;
    }

    bool operator==(const AuthState &) const = default;
};
