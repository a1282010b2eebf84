#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// Whether this installation has seen the guided tour, kept in the preferences store. Signing out
// does not reset it and nothing in the program clears it.
class TourService {
public:
    TourService() = delete;
    static inline const QString doneKey = QStringLiteral("tour_v1_done");

    // Yes only when stored as yes; no when stored as no or absent.
    static QCoro::Task<bool> isDone();
    static QCoro::Task<> markDone();
};
