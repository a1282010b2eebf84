/*
 * Reads and writes the tour's done flag in the preferences store; both coroutines do their work
 * synchronously.
 */
#include "core/tour/tour_service.h"

#include "core/platform/platform_services.h"

QCoro::Task<bool> TourService::isDone()
{
    const QVariant stored = platform::preferencesStore().value(doneKey);
    co_return stored.isValid() && stored.toBool();
}

QCoro::Task<> TourService::markDone()
{
    platform::preferencesStore().setValue(doneKey, true);
    co_return;
}
