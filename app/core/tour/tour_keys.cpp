#include "core/tour/tour_keys.h"

namespace TourKeys {

#define DORVELTA_TOUR_KEY(fn)                                                                                          \
    TourKey &fn()                                                                                                      \
    {                                                                                                                  \
        static TourKey key{QStringLiteral(#fn), {}};                                                                   \
        return key;                                                                                                    \
    }
DORVELTA_TOUR_KEY(stats)
DORVELTA_TOUR_KEY(newQuote)
DORVELTA_TOUR_KEY(newInvoice)
DORVELTA_TOUR_KEY(docsNav)
DORVELTA_TOUR_KEY(clientsNav)
DORVELTA_TOUR_KEY(servicesNav)
DORVELTA_TOUR_KEY(settingsNav)
#undef DORVELTA_TOUR_KEY

QList<TourKey *> all()
{
    return {&stats(), &newQuote(), &newInvoice(), &docsNav(), &clientsNav(), &servicesNav(), &settingsNav()};
}

} // namespace TourKeys
