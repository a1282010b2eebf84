/*
 * Defines each tour key as a function holding a static TourKey, built on the first call and kept
 * for the rest of the run, so a screen that rebuilds re-attaches the same key and its text. all()
 * returns pointers to those same keys in tour order.
 */
#include "core/tour/tour_keys.h"

namespace TourKeys {

// `#fn` makes the function's name the key's name as well; the widget starts empty until a screen
// attaches one, and `radius` sets the corner radius of the cut-out.
#define DORVELTA_TOUR_KEY(fn, radius, title, description)                                                              \
    TourKey &fn()                                                                                                      \
    {                                                                                                                  \
        static TourKey key{QStringLiteral(#fn), {}, QStringLiteral(title), QStringLiteral(description), radius};       \
        return key;                                                                                                    \
    }
// The three dashboard cards use radius 16; the navigation entries use 12.
DORVELTA_TOUR_KEY(stats, 16, "Business Overview",
                  "Track revenue, outstanding payments, client count and overdue invoices at a glance.")
DORVELTA_TOUR_KEY(newQuote, 16, "New Quotation",
                  "Build a professional branded quotation and send it to your client in seconds.")
DORVELTA_TOUR_KEY(newInvoice, 16, "New Invoice", "Bill clients directly — or convert an accepted quotation in one click.")
DORVELTA_TOUR_KEY(docsNav, 12, "Documents", "View and manage all your quotations and invoices in one place.")
DORVELTA_TOUR_KEY(clientsNav, 12, "Clients", "Store client contacts and pick them instantly when creating documents.")
DORVELTA_TOUR_KEY(servicesNav, 12, "Services",
                  "Build your services catalogue so you can add line items to quotes in one click.")
DORVELTA_TOUR_KEY(settingsNav, 12, "Brand & Settings",
                  "Add your logo, GST number and bank details so every document looks 100% yours.")
#undef DORVELTA_TOUR_KEY

QList<TourKey *> all()
{
    // Every call returns the same pointers, so the list stays valid for the whole run.
    return {&stats(), &newQuote(), &newInvoice(), &docsNav(), &clientsNav(), &servicesNav(), &settingsNav()};
}

} // namespace TourKeys
