#pragma once

#include "core/router/router.h"
#include "features/auth/domain/auth_state.h"

#include <QVariant>

#include <optional>
#include <vector>

// The app's routes in matching order: a literal segment ("new") comes before the `:id` route of the
// same prefix, because the first match wins.
std::vector<Route> appRoutes();
// The navigation shell around the five areas.
ShellRoute appShellRoute();

// The sign-in gate: where a navigation to `path` (carrying `payload`) goes instead, given the
// session status.
std::optional<QString> appRedirect(AuthStatus status, const QString &path, const QVariant &payload = {});
// Locations a signed-out user may see.
bool isPublicLocation(const QString &path);
