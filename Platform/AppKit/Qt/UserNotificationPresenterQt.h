// The Qt backend of the alert presenter (UserNotificationPresenter.h).
#pragma once

#include "Platform/CoreFoundation/CFUserNotification.h"

#include <QObject>
#include <QPointer>
#include <map>

class QMessageBox;

namespace AppKitDetail {

class UserNotificationPresenterQt final : public QObject, public CFUserNotificationDetail::Presenter {
public:
    explicit UserNotificationPresenterQt(QObject* parent);
    // Unsets itself as the presenter and takes its open alerts down.
    ~UserNotificationPresenterQt() override;

    void present(const CFUserNotificationDetail::Alert& alert, CFUserNotificationDetail::Respond respond) override;
    void withdraw(uint64_t id) override;

private:
    struct Open {
        QPointer<QMessageBox> box;
        // Shared with the box's handler; emptied once it has answered.
        std::shared_ptr<CFUserNotificationDetail::Respond> respond;
    };
    std::map<uint64_t, Open> m_open;
};

}   // namespace AppKitDetail
