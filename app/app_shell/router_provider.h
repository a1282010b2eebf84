#pragma once

#include "core/router/router.h"
#include "core/state/providers.h"

#include <memory>

// The app's one router, created on the first build of the root view and kept for the run. Its
// redirect follows the session (authControllerProvider).
extern const state::Provider<std::shared_ptr<Router>> routerProvider;

// The router of the current container, for screens:  appRouter().push("/clients/new");
Router &appRouter(state::ProviderContainer *c = state::ProviderContainer::current());
