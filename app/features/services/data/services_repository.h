#pragma once

#include "core/network/rest_resource.h"
#include "core/state/providers.h"
#include "features/services/domain/service.h"

#include <QCoro/QCoroTask>

#include <memory>

// The rate card on the service. Failures arrive as AppException; a malformed answer fails with
// JsonTypeError.
class ServicesRepository {
public:
    explicit ServicesRepository(std::shared_ptr<ApiClient> client);

    // The first page of 100, active or not.
    QCoro::Task<Paginated<Service>> list();
    QCoro::Task<Service> create(Service service);
    QCoro::Task<Service> update(QString id, Service service);
    // The service keeps deactivated services; whether it lists them again is its choice.
    QCoro::Task<> deactivate(QString id);

private:
    RestResource<Service> _rest;
};

extern const state::Provider<std::shared_ptr<ServicesRepository>> servicesRepositoryProvider;
// The whole first page for the line item form's picker and the rate card export; kept for the run.
extern const state::FutureProvider<QList<Service>> servicesAllProvider;
// The same list for the rate card screen; dropped when the screen closes.
extern const state::FutureProvider<QList<Service>> servicesListProvider;

// A service was added, edited or deactivated: both lists fetch again.
void afterServiceChanged(state::ProviderContainer &container);
